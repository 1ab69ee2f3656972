/*
 * Draws bars and captions into an RGB32 bitmap that keeps its contents between frames. After each
 * drawing, RunTimeCycle moves the cycle colour on. SmoothPass then averages each pixel with the
 * three below it and resets the edges to the background, so old drawing spreads upward and fades.
 * m_rows holds the bitmap's row addresses for SmoothPass and is rebuilt on Resize.
 */
#include "vis/spectrum_about.h"

#include "vis/vis_paint.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// The clock starts on the first call, so ticks are milliseconds since then, wrapping as a
// uint32_t.
uint32_t SystemTicks() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(clock.elapsed());
}

} // namespace

void TSpectrumAbout::Create(int width, int height) {
    m_background = 0;
    BinStride = 3;
    BarDecay = 3;
    BarGap = 2;
    auto* random = QRandomGenerator::global();
    BaseColor = MakeColorRef(int(random->bounded(255)), int(random->bounded(255)),
                             int(random->bounded(255)));
    Ticks = SystemTicks;
    m_current = CurrentColorAt(Ticks());
    Resize(width, height);
}

void TSpectrumAbout::Resize(int width, int height) {
    m_bitmap = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    m_bitmap.fill(ToQRgb(m_background));
    m_rows.Build(m_bitmap);
    m_bar.fill(0);
}

int TSpectrumAbout::BarWidth() const {
    // For a 900-pixel-wide bitmap, (900 - 84) / 42 = 19.43, which rounds to 19; widths below 84
    // are held at 0.
    return std::max(0, RoundEven((m_bitmap.width() - 84) / 42.0));
}

void TSpectrumAbout::SetBackgroundColor(TColorRef colour) {
    if (colour == m_background)
        return;
    m_background = colour;
    m_bitmap.fill(ToQRgb(m_background));
}

TColorRef TSpectrumAbout::CurrentColorAt(uint32_t t) const {
    // f runs 0..16383 within each 16384-ms phase, and the four phases repeat every 65536 ms. Each
    // phase ends at the colour the next one starts with. For example, t = 8192 in phase 0 gives
    // red and blue at half their base values.
    const int f = int(t % 16384);
    const int g = 16384 - f;
    const int phase = int((t / 16384) % 4);
    const int r0 = RedOf(BaseColor);
    const int g0 = GreenOf(BaseColor);
    const int b0 = BlueOf(BaseColor);
    switch (phase) {
    case 0:
        return MakeColorRef(r0 * g / 16384, g0, b0 * f / 16384);
    case 1:
        return MakeColorRef(r0 * f / 16384, g0 * g / 16384, b0);
    case 2:
        return MakeColorRef(r0, g0 * f / 16384, b0);
    default:
        return MakeColorRef(r0, g0, b0 * g / 16384);
    }
}

void TSpectrumAbout::RunTimeCycle() {
    m_current = CurrentColorAt(Ticks ? Ticks() : SystemTicks());
}

void TSpectrumAbout::Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y) {
    const int h = m_bitmap.height();
    if (m_bitmap.isNull())
        return;
    const int maxBar = MaxBarHeight();
    const int barWidth = BarWidth();
    const QColor light = QColor::fromRgb(ToQRgb(LightColor()));
    const QColor current = QColor::fromRgb(ToQRgb(m_current));
    const size_t stride = size_t(std::max(BinStride, 0));
    QPainter p(&m_bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < kBars; ++i) {
        // With a 200-pixel-high bitmap, MaxBarHeight is 180, and a magnitude of 0.025 gives 180 *
        // 20 * 0.025 = 90.
        const double level = double(maxBar) * 20.0 * fft.Magnitude(size_t(i) * stride);
        const int v = std::min(TruncClamped(level), maxBar);
        int& bar = m_bar[size_t(i)];
        // A bar jumps up at once but falls by BarDecay per frame, never below 0.
        bar = v >= bar ? v : std::max(bar - BarDecay, 0);
        const int left = x + i * (barWidth + BarGap);
        // The fill is barWidth + BarGap - 1 wide, one pixel less than the step: with 19 and 2,
        // bars are 20 wide every 21 pixels.
        const int right = left + barWidth + BarGap - 1;
        if (bar <= 0 || right <= left)
            continue;
        p.fillRect(left, y + h - bar, right - left, bar, light);
        p.fillRect(left, y + h - bar, right - left, 1, current);
    }
    p.end();
    RunTimeCycle();
    SmoothPass(m_bitmap, m_rows, true, ToQRgb(m_background));
    CopyToTarget(target, m_bitmap, 0, 0);
}

void TSpectrumAbout::DrawCaption(QPainter* target, const QString& text, int y, int x, int size) {
    if (m_bitmap.isNull())
        return;
    QFont font;
    // Points to pixels at 96 per 72, so size 12 gives 16 pixels.
    font.setPixelSize(std::max(1, RoundEven(size * 96.0 / 72.0)));
    const QFontMetrics metrics(font);
    const int left = x - metrics.horizontalAdvance(text) / 2;
    const int top = y - size;
    auto drawAt = [&](int textTop, TColorRef colour) {
        QPainter p(&m_bitmap);
        p.setFont(font);
        p.setPen(QColor::fromRgb(ToQRgb(colour)));
        p.drawText(left, textTop + metrics.ascent(), text);
    };
    // These three copies are drawn before smoothing so they blur into a glow. The light copy at
    // top is drawn after smoothing, so the text itself stays sharp.
    drawAt(top - 2, LightColor());
    drawAt(top - 1, m_current);
    drawAt(top + 3, m_current);
    RunTimeCycle();
    SmoothPass(m_bitmap, m_rows, true, ToQRgb(m_background));
    drawAt(top, LightColor());
    CopyToTarget(target, m_bitmap, 0, 0);
}

void TSpectrumAbout::DrawMark(QPoint pt) {
    if (m_bitmap.isNull())
        return;
    const int px = pt.x();
    const int py = pt.y();
    const QPoint heart[] = {{px, py - 4},     {px + 2, py - 6}, {px + 4, py - 6}, {px + 6, py - 4},
                            {px + 6, py},     {px, py + 6},     {px - 6, py},     {px - 6, py - 4},
                            {px - 4, py - 6}, {px - 2, py - 6}};
    QPainter p(&m_bitmap);
    PreparePlainPainter(p, ToQRgb(MarkColor()));
    p.drawPolygon(heart, int(std::size(heart)));
}
