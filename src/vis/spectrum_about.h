// Glowing bars and a glowing caption for the About page. Frames are never
// cleared; the smoothing pass turns old bars into a rising glow, and the
// colours drift through a 65.5-second cycle.
#pragma once

#include "vis/scanline_table.h"
#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

class TSpectrumAbout {
public:
    static constexpr int kBars = 43;

    TSpectrumAbout(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    void Resize(int width, int height);
    void Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y);
    // Text centred on x; y - size is the top of its light copy.
    void DrawCaption(QPainter* target, const QString& text, int y, int x, int size);
    // A small heart centred near p, in the mark colour.
    void DrawMark(QPoint p);
    // Fills the bitmap when the colour changes.
    void SetBackgroundColor(TColorRef colour);

    TColorRef GetBackgroundColor() const { return m_background; }
    const QImage& Bitmap() const { return m_bitmap; }
    int MaxBarHeight() const { return m_bitmap.height() - m_bitmap.height() / 10; }
    int BarWidth() const;
    int Bar(int i) const { return m_bar.at(size_t(i)); }

    // The cycle's colour for a tick count (milliseconds).
    TColorRef CurrentColorAt(uint32_t ticks) const;
    TColorRef CurrentColor() const { return m_current; }
    TColorRef LightColor() const { return BlendColors(kWhiteRef, 127, m_current); }
    TColorRef MarkColor() const { return BlendColors(kPureRedRef, 204, m_current); }

    int BinStride = 3;
    int BarDecay = 3;
    int BarGap = 2;
    TColorRef BaseColor = 0; // random at creation, each channel 0..254
    // Millisecond tick source of the colour cycle (tests fix it).
    std::function<uint32_t()> Ticks;

private:
    void RunTimeCycle();

    QImage m_bitmap;
    TScanlineTable m_rows;
    TColorRef m_background = 0;
    TColorRef m_current = 0;
    std::array<int, kBars> m_bar{};
};
