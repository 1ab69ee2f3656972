/*
 * Keeps ascending match indices and a cursor into them. Next and Previous either move the cursor
 * one step with wraparound or, when it has left the focused row, re-anchor it with Nearest.
 */
#include "playlist/ordering/integer_list.h"

#include <algorithm>
#include <cstdlib>

void TIntegerList::Clear() {
    m_items.clear();
    m_cursor = -1;
}

int TIntegerList::Nearest(int value, bool forward) const {
    if (m_items.empty())
        return -1;
    const long target = std::max(0, value);
    int best = -1;
    long bestDistance = 0;
    // For items {2,5,9} and value 6, forward skips 2 and 5 and gives position 2, while backward
    // gives position 1; value 10 forward finds none and wraps to 0.
    for (int i = 0; i < Count(); ++i) {
        const long item = m_items[size_t(i)];
        if (forward ? item < value : item > value)
            continue;
        if (item == target)
            return i;
        const long distance = std::labs(item - target);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best >= 0)
        return best;
    return forward ? 0 : Count() - 1;
}

int TIntegerList::Next(int focused) {
    if (m_items.empty())
        return m_cursor = -1;
    if (!CursorSet() || Get(m_cursor) != focused)
        m_cursor = Nearest(focused, true);
    else
        m_cursor = m_cursor + 1 >= Count() ? 0 : m_cursor + 1;
    return m_cursor;
}

int TIntegerList::Previous(int focused) {
    if (m_items.empty())
        return m_cursor = -1;
    if (!CursorSet() || Get(m_cursor) != focused)
        m_cursor = Nearest(focused, false);
    else
        m_cursor = m_cursor <= 0 ? Count() - 1 : m_cursor - 1;
    return m_cursor;
}
