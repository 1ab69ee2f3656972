/*
 * Matches released keys one by one against a fixed ten-key table. TKeySequence keeps how many keys
 * have matched so far and when the last key came.
 */
#include "options/key_sequence.h"

#include <Qt>

#include <iterator>

namespace {
constexpr int kKeys[] = {Qt::Key_Up,    Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Down, Qt::Key_Left,
                         Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_B,    Qt::Key_A};
constexpr int kLength = int(std::size(kKeys));
} // namespace

bool TKeySequence::Released(int key, int64_t atMs) {
    // A gap longer than kPauseMs drops a partial match before this key is tested, so a late key is
    // tried as the first one.
    if (m_matched > 0 && atMs - m_lastMs > kPauseMs)
        m_matched = 0;
    m_lastMs = atMs;
    if (key == kKeys[m_matched])
        ++m_matched;
    else if (key == Qt::Key_Up) // a wrong Up begins again; after "Up Up" a third keeps two
        m_matched = m_matched == 2 ? 2 : 1;
    else
        m_matched = 0;
    if (m_matched == kLength) {
        // Resets so the next release starts a new sequence.
        m_matched = 0;
        return true;
    }
    return false;
}
