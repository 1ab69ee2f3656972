// TIntegerList: the search matches (entry indices, ascending) with one
// cursor, so Previous and Next can step through them from the focused row.
#pragma once

#include <cstddef>
#include <vector>

class TIntegerList {
public:
    void Clear();
    void Add(int value) { m_items.push_back(value); }
    int Get(int i) const { return m_items[size_t(i)]; }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    int Cursor() const { return m_cursor; }
    void SetCursor(int position) { m_cursor = position; }
    bool CursorSet() const { return m_cursor >= 0 && m_cursor < Count(); }

    // Position of the item closest to max(0, value) among those at or after
    // it (forward) or at or before it (backward); with none there, the first
    // (forward) or the last (backward) item. -1 for an empty list.
    int Nearest(int value, bool forward) const;
    // Step the cursor from the focused row: a cursor that no longer sits on
    // the focused row starts again from the nearest match.
    int Next(int focused);
    int Previous(int focused);

private:
    std::vector<int> m_items;
    int m_cursor = -1;
};
