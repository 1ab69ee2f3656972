#include "playlist/short_text.h"

int Utf8CutLength(const char* bytes, int length, int capacity) {
    if (length <= capacity)
        return length;
    int cut = capacity;
    // Step back over continuation bytes (10xxxxxx) so the cut lands on a character start.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

QByteArray Utf8WithoutControls(const QString& text) {
    QString clean = text;
    for (QChar& c : clean)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u' ';
    return clean.toUtf8();
}
