// Motion of the scrolling title: where the text sits in its box on each
// 33 ms tick. The box and text sizes come from the window that draws it.
#pragma once

class TMarquee {
public:
    enum Mode { ScrollRight = 0, ScrollLeft = 1, Bounce = 2, Still = 3 };

    void SetBox(int width, int height);
    // New text measured by the window; the text starts vertically centred.
    void SetTextSize(int width, int height);
    void SetMode(int mode); // clamped to 0..3
    void CycleMode() { SetMode((m_mode + 1) % 4); }
    void Tick();

    int Mode() const { return m_mode; }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int DX() const { return m_dx; }
    int DY() const { return m_dy; }

private:
    static void Wrap(int& pos, int boxSize, int textSize);

    int m_mode = ScrollRight;
    int m_boxW = 0, m_boxH = 0;
    int m_textW = 0, m_textH = 0;
    int m_x = 0, m_y = 0;
    int m_dx = 2, m_dy = 0;
};
