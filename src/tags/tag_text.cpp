/*
 * Text helpers for the tag readers and writers. They trim blanks and control characters, decode
 * 8-bit bytes as UTF-8 with a Latin-1 fallback, cut UTF-8 to a byte budget, and read whole numbers
 * from tag text.
 */
#include "tags/tag_text.h"

#include <QStringDecoder>

namespace {
bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}
} // namespace

QString TrimText(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString TrimTextRight(const QString& text) {
    qsizetype to = text.size();
    while (to > 0 && IsBlank(text[to - 1]))
        --to;
    return text.left(to);
}

QString Decode8Bit(const QByteArray& bytes) {
    // Stateless, so a sequence cut off at the end is not held back for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QByteArray CutUtf8(const QString& text, int capacity) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= capacity)
        return utf8;
    int n = capacity;
    // Step back over continuation bytes so no character is split.
    while (n > 0 && (uchar(utf8[n]) & 0xC0) == 0x80)
        --n;
    return utf8.left(n);
}

int LeadingNumber(const QString& text, int max) {
    const qsizetype slash = text.indexOf(u'/');
    bool ok = false;
    const qlonglong value = (slash < 0 ? text : text.left(slash)).trimmed().toLongLong(&ok);
    // Negatives, values above max and non-numbers all give 0. E.g. "3/12" → 3, "-1" → 0.
    return ok && value >= 0 && value <= max ? int(value) : 0;
}

int WholeNumber(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}
