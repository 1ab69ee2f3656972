// The selection of an entry list (the playlist, the media library): one
// flag a row, kept beside the entries by the list. A change of the whole
// selection is told by the list's selectionReset signal; a single row's
// flag changes quietly (the views set it themselves).
#pragma once

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <vector>

template <class List> class TEntrySelection {
public:
    bool IsSelected(int index) const {
        return index >= 0 && size_t(index) < m_selected.size() && m_selected[size_t(index)];
    }
    void SetSelected(int index, bool on) {
        if (index >= 0 && size_t(index) < m_selected.size())
            m_selected[size_t(index)] = on ? 1 : 0;
    }
    // Clears the rest; -1 clears all.
    void SelectOnly(int index) {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        SetSelected(index, true);
        Reset();
    }
    void SelectAll() {
        std::fill(m_selected.begin(), m_selected.end(), 1);
        Reset();
    }
    void SelectNone() {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        Reset();
    }
    void InvertSelection() {
        for (auto& s : m_selected)
            s = s ? 0 : 1;
        Reset();
    }
    int FirstSelected() const { // -1 when none
        const auto it = std::find(m_selected.begin(), m_selected.end(), 1);
        return it == m_selected.end() ? -1 : int(it - m_selected.begin());
    }
    int SelectedCount() const { return int(std::count(m_selected.begin(), m_selected.end(), 1)); }
    std::vector<int> SelectedIndices() const {
        std::vector<int> out;
        for (size_t i = 0; i < m_selected.size(); ++i)
            if (m_selected[i])
                out.push_back(int(i));
        return out;
    }

protected:
    // One flag per entry, in the entries' order; the list keeps it in step.
    std::vector<uint8_t> m_selected;

private:
    void Reset() { Q_EMIT static_cast<List*>(this)->selectionReset(); }
};
