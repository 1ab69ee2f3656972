// The options window's hidden ten-key sequence: Up Up Down Down Left Right
// Left Right B A, typed as key releases anywhere in the program. A pause of
// more than two seconds, or a wrong key, starts it again.
#pragma once

#include <cstdint>

class TKeySequence {
public:
    static constexpr int64_t kPauseMs = 2000;

    // A released key (Qt::Key value) at a time in ms; true when it ends the sequence.
    bool Released(int key, int64_t atMs);
    int Matched() const { return m_matched; }

private:
    int m_matched = 0;
    int64_t m_lastMs = 0;
};
