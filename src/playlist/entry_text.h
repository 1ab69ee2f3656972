// A text of an entry held at its own length: a pointer to a piece of the text
// arena (text_arena.h) holding a flags byte, the piece's capacity, the text's
// length and its UTF-8 bytes. Empty texts share one static piece. Texts are cut
// to the field's capacity N at a character boundary, as ShortText<N> cuts them
// in a kvl record.
//
// A piece is never moved nor freed while its entry lives: a new text that fits
// is written in place (bytes first, then the length), a longer one gets a new
// piece and the old one is kept until the field dies. A reader on another
// thread therefore never reads freed memory, as with a fixed field. To keep the
// pieces bounded, a text that has outgrown its piece gets the field's full
// capacity (one growth at most after the first text).
#pragma once

#include "playlist/short_text.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace EntryTextPiece {
constexpr int Flags = 0, Cap = 1, Len = 2, Head = 3; // byte offsets in a piece
constexpr char HasPrev = 1; // the 8 bytes before the piece point to the one it replaced
extern char Empty[Head];    // capacity 0: never written

// A new piece of `capacity` holding `n` bytes of `data`, keeping `old`.
char* Grown(char* old, int capacity, const char* data, int n);
// Gives back a piece and every piece it replaced.
void Release(char* piece) noexcept;
// The addresses to give back for a piece and every piece it replaced (at most
// `room`; the rest is given back at once). Returns how many were written.
int Collect(char* piece, char** out, int room) noexcept;
} // namespace EntryTextPiece

class TEntryTextCore {
public:
    TEntryTextCore() = default;
    TEntryTextCore(const TEntryTextCore&) = delete;
    TEntryTextCore& operator=(const TEntryTextCore&) = delete;
    ~TEntryTextCore() { EntryTextPiece::Release(m_piece.load(std::memory_order_relaxed)); }

    QByteArrayView view() const {
        const char* p = m_piece.load(std::memory_order_acquire);
        using namespace EntryTextPiece;
        return {p + Head, std::min(uint8_t(p[Len]), uint8_t(p[Cap]))};
    }
    int size() const { return int(view().size()); }
    bool isEmpty() const { return view().isEmpty(); }
    QString get() const { return QString::fromUtf8(view()); }
    QByteArray raw() const { return view().toByteArray(); }

    // True while no text was ever set (the entry may carve a piece for it).
    bool unset() const { return m_piece.load(std::memory_order_relaxed) == EntryTextPiece::Empty; }
    // Empties the field (unset again), writing out what is to be given back
    // (see EntryTextPiece::Collect); for an entry being destroyed.
    int detach(char** out, int room) noexcept {
        char* p = m_piece.exchange(EntryTextPiece::Empty, std::memory_order_relaxed);
        return EntryTextPiece::Collect(p, out, room);
    }
    // Takes a filled piece for a field that is unset().
    void adopt(char* piece) { m_piece.store(piece, std::memory_order_release); }
    // The text cut to `capacity` (the field's) at a character boundary.
    void store(QByteArrayView utf8, int capacity);

private:
    std::atomic<char*> m_piece{EntryTextPiece::Empty};
};

template <int N> class EntryText : public TEntryTextCore {
    static_assert(N > 0 && N <= 255);

public:
    static constexpr int Capacity = N;

    EntryText() = default;
    EntryText(const EntryText& other) : TEntryTextCore() { setUtf8(other.view()); }
    EntryText& operator=(const EntryText& other) {
        if (this != &other)
            setUtf8(other.view());
        return *this;
    }

    // A display text: control characters become blanks.
    void set(const QString& text) { setUtf8(Utf8WithoutControls(text)); }
    // Bytes as they are (a file name may hold any character but "/" and NUL).
    void setUtf8(QByteArrayView utf8) { store(utf8, N); }
    bool operator==(const EntryText& other) const { return view() == other.view(); }
};
