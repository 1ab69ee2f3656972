/*
 * Moves the title text one step per Tick inside its box, scrolling right or left, bouncing, or
 * held still at the left edge. SetBox and SetTextSize each centre the text vertically again, and
 * Wrap brings text that has left the box back in from the other side.
 */
#include "engine/marquee.h"

#include <algorithm>
#include <cstdlib>

void TMarquee::SetBox(int width, int height) {
    m_boxW = width;
    m_boxH = height;
    m_y = m_boxH / 2 - m_textH / 2;
}

void TMarquee::SetTextSize(int width, int height) {
    m_textW = width;
    m_textH = height;
    m_y = m_boxH / 2 - m_textH / 2;
}

void TMarquee::SetMode(int mode) {
    m_mode = std::clamp(mode, 0, 3);
}

void TMarquee::Wrap(int& pos, int boxSize, int textSize) {
    if (pos > boxSize)
        pos = -textSize;
    else if (pos < -textSize)
        pos = boxSize;
}

void TMarquee::Tick() {
    switch (m_mode) {
    case ScrollRight:
        m_dx = std::abs(m_dx);
        m_dy = std::abs(m_dy);
        break;
    case ScrollLeft:
        m_dx = -std::abs(m_dx);
        m_dy = -std::abs(m_dy);
        break;
    case Bounce:
        // Turns back when the next step would pass the far edge or leave the text fully outside
        // the near edge: with box 100, text 40 and dx 2, it turns once x > 98 or x < -38.
        if (m_x > m_boxW - std::abs(m_dx) || m_x < std::abs(m_dx) - m_textW)
            m_dx = -m_dx;
        if (m_y > m_boxH - std::abs(m_dy) || m_y < std::abs(m_dy) - m_textH)
            m_dy = -m_dy;
        break;
    case Still:
        m_x = 0;
        m_y = m_boxH / 2 - m_textH / 2;
        return;
    }
    m_x += m_dx;
    Wrap(m_x, m_boxW, m_textW);
    m_y += m_dy;
    Wrap(m_y, m_boxH, m_textH);
}
