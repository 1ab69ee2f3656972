// The play order, in one place for the playlist model and the player's
// transport: the entry after and before the current one (the list always
// wraps), and what follows the end of a track (repeat, then shuffle, then
// the list's direction).
#pragma once

namespace TPlayOrder {

// -1 for an empty list; an index outside the list counts as before the first.
inline int Next(int current, int count) {
    if (count <= 0)
        return -1;
    return current < 0 || current + 1 >= count ? 0 : current + 1;
}

// -1 for an empty list; an index outside the list counts as after the last.
inline int Previous(int current, int count) {
    if (count <= 0)
        return -1;
    return current <= 0 || current >= count ? count - 1 : current - 1;
}

enum class AfterEnd { Replay, Random, Next, Previous };

inline AfterEnd AfterTrackEnd(bool repeat, bool shuffle, bool reversed) {
    if (repeat)
        return AfterEnd::Replay;
    if (shuffle)
        return AfterEnd::Random;
    return reversed ? AfterEnd::Previous : AfterEnd::Next;
}

} // namespace TPlayOrder
