#include "playlist/entry_text.h"

#include "playlist/text_arena.h"

#include <cstring>

namespace EntryTextPiece {

char Empty[Head] = {0, 0, 0};

char* Grown(char* old, int capacity, const char* data, int n) {
    char* start = TextArena::Take(sizeof(char*) + Head + size_t(capacity));
    char* prev = old == Empty ? nullptr : old;
    std::memcpy(start, &prev, sizeof prev);
    char* piece = start + sizeof(char*);
    piece[Flags] = HasPrev;
    piece[Cap] = char(uint8_t(capacity));
    piece[Len] = char(uint8_t(n));
    std::memcpy(piece + Head, data, size_t(n));
    return piece;
}

int Collect(char* piece, char** out, int room) noexcept {
    int n = 0;
    while (piece && piece != Empty) {
        if (n == room) {
            Release(piece);
            break;
        }
        if (!(piece[Flags] & HasPrev)) {
            out[n++] = piece;
            break;
        }
        char* start = piece - sizeof(char*);
        std::memcpy(&piece, start, sizeof piece);
        out[n++] = start;
    }
    return n;
}

void Release(char* piece) noexcept {
    while (piece && piece != Empty) {
        if (!(piece[Flags] & HasPrev)) {
            TextArena::Give(piece);
            return;
        }
        char* start = piece - sizeof(char*);
        std::memcpy(&piece, start, sizeof piece);
        TextArena::Give(start);
    }
}

} // namespace EntryTextPiece

void TEntryTextCore::store(QByteArrayView utf8, int capacity) {
    using namespace EntryTextPiece;
    const int n = Utf8CutLength(utf8.data(), int(utf8.size()), capacity);
    char* p = m_piece.load(std::memory_order_relaxed);
    const int room = uint8_t(p[Cap]);
    if (n <= room) {
        if (room == 0)
            return; // the shared empty piece already says ""
        if (n > 0)
            std::memcpy(p + Head, utf8.data(), size_t(n));
        p[Len] = char(uint8_t(n)); // as a fixed field: the bytes, then the length
        return;
    }
    // The first text gets a piece of its own length; a text outgrowing that
    // gets the whole capacity, so a field replaces its piece twice at most.
    m_piece.store(Grown(p, p == Empty ? n : capacity, utf8.data(), n), std::memory_order_release);
}
