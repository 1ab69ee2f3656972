// A text of fixed byte capacity N stored as one length byte and N bytes of
// UTF-8. Longer texts are cut at a character boundary, never rejected.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>

// Cuts UTF-8 bytes to at most `capacity` bytes without splitting a character.
int Utf8CutLength(const char* bytes, int length, int capacity);
// UTF-8 of the text with every control character (line breaks, NUL, ESC...)
// replaced by a blank: texts from outside (tags, stream titles) are shown in
// one row and written into line-based playlist files.
QByteArray Utf8WithoutControls(const QString& text);

template <int N> struct ShortText {
    uint8_t len = 0;
    std::array<char, N> bytes{};

    static constexpr int Capacity = N;

    // A display text: control characters become blanks.
    void set(const QString& text) { setUtf8(Utf8WithoutControls(text)); }
    // Bytes as they are (a file name may hold any character but "/" and NUL).
    void setUtf8(QByteArrayView utf8) {
        const int n = Utf8CutLength(utf8.data(), int(utf8.size()), N);
        if (n > 0)
            std::memcpy(bytes.data(), utf8.data(), size_t(n));
        std::memset(bytes.data() + n, 0, size_t(N - n));
        len = uint8_t(n);
    }
    QByteArrayView view() const { return {bytes.data(), qMin<int>(len, N)}; }
    int size() const { return qMin<int>(len, N); }
    QString get() const { return QString::fromUtf8(view()); }
    QByteArray raw() const { return view().toByteArray(); }
    bool isEmpty() const { return len == 0; }
    // Bytes after the length carry no meaning.
    bool operator==(const ShortText& o) const { return view() == o.view(); }
};
