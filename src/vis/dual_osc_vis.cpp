/*
 * Draws the two-channel scope into a bitmap clamped to 1920 x 1080: the left waveform around the
 * quarter-height line, the right around the three-quarter line, a guide line across the middle and
 * a right-aligned label for each half. Lines go through the pixel-line helpers, while a QPainter
 * is begun only for filled polygons and label text. Each label's drawn pixels are cached so an
 * unchanged frame copies them back. The result is smoothed and copied to the target, offset to
 * centre it when the request is larger than the bitmap.
 */
#include "vis/dual_osc_vis.h"

#include "vis/pixel_lines.h"
#include "vis/vis_paint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPoint>

#include <algorithm>
#include <array>
#include <optional>

void TDualOscilloscope::Create(int width, int height) {
    BackgroundColor = kBlackRef;
    GuideColor = kWhiteRef;
    Amplitude = 50;
    TraceColor = kWhiteRef;
    DrawStyle = 0;
    SampleStride = 2;
    NewBitmap(width, height);
}

void TDualOscilloscope::Resize(int width, int height) {
    // Only an object that never ran Create has a null bitmap with both requested sizes at zero,
    // since NewBitmap raises them to at least 1.
    if (m_bitmap.isNull() && m_requestedWidth == 0 && m_requestedHeight == 0)
        return;
    NewBitmap(width, height);
    // This uses the clamped height, so a 1200-high request gives Amplitude 270.
    Amplitude = m_bitmap.height() / 4;
}

void TDualOscilloscope::NewBitmap(int width, int height) {
    m_requestedWidth = std::max(width, 0);
    m_requestedHeight = std::max(height, 0);
    m_bitmap = QImage(std::clamp(width, 0, kMaxWidth), std::clamp(height, 0, kMaxHeight),
                      QImage::Format_RGB32);
    // A zero-sized request still marks the renderer as created.
    m_requestedWidth = std::max(m_requestedWidth, 1);
    m_requestedHeight = std::max(m_requestedHeight, 1);
    if (!m_bitmap.isNull())
        m_bitmap.fill(0xFF000000u);
    m_rows.Build(m_bitmap);
}

void TDualOscilloscope::SetBackgroundColor(TColorRef colour) {
    BackgroundColor = colour;
    GuideColor = IsDarkColorRef(colour) ? BlendColors(colour, 153, kWhiteRef)
                                        : BlendColors(colour, 102, kBlackRef);
}

int TDualOscilloscope::TargetX() const {
    // For a 2560-wide request the bitmap is 1920 wide and x is 1280 - 960 = 320; at or below 1920
    // it is 0.
    return m_requestedWidth > kMaxWidth ? m_requestedWidth / 2 - m_bitmap.width() / 2 : 0;
}

int TDualOscilloscope::TargetY() const {
    return m_requestedHeight > kMaxHeight ? m_requestedHeight / 2 - m_bitmap.height() / 2 : 0;
}

void TDualOscilloscope::Draw(QPainter* target, const TWaveformBlock& samples) {
    const int w = m_bitmap.width();
    const int h = m_bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    m_bitmap.fill(ToQRgb(BackgroundColor));
    DrawPixelLine(m_bitmap, QPoint(0, h / 2), QPoint(w, h / 2), ToQRgb(GuideColor));

    const QRgb trace = ToQRgb(TraceColor);
    // For h = 200 the bases are 50 and 150; with w = 512 each step is 2 pixels, so point i lands
    // at x = 2i and the last at 510.
    const double step = w / 256.0;
    const int upperBase = h / 4;
    const int lowerBase = RoundEven(h * 0.75);
    if (DrawStyle == 1) {
        DrawPixelLine(m_bitmap, QPoint(0, upperBase), QPoint(w, upperBase), trace);
        DrawPixelLine(m_bitmap, QPoint(0, lowerBase), QPoint(w, lowerBase), trace);
    }
    const size_t stride = size_t(std::max(SampleStride, 0));
    std::array<QPoint, 256> upper;
    std::array<QPoint, 256> lower;
    for (int i = 0; i < 256; ++i) {
        const size_t frame = size_t(i) * stride;
        // Each channel is scaled on its own by Amplitude / 65535, with no summing of the two.
        const int a = TruncClamped(samples.Left(frame) / 65535.0 * Amplitude);
        const int b = TruncClamped(samples.Right(frame) / 65535.0 * Amplitude);
        const int px = RoundEven(i * step);
        // In Fill style the end points sit on the base line, so each polygon closes along it.
        const bool onBase = DrawStyle == 1 && (i == 0 || i == 255);
        upper[size_t(i)] = QPoint(px, onBase ? upperBase : upperBase + a);
        lower[size_t(i)] = QPoint(px, onBase ? lowerBase : lowerBase + b);
        if (DrawStyle == 2) {
            FillRectSafe(m_bitmap, px, upperBase + a, 2, 2, trace);
            FillRectSafe(m_bitmap, px, lowerBase + b, 2, 2, trace);
        }
    }
    // A painter is begun only for what needs one: the filled shapes, and
    // labels that cannot be put back from the last frame.
    std::optional<QPainter> painter;
    if (DrawStyle == 0) {
        DrawPixelPolyline(m_bitmap, upper.data(), int(upper.size()), trace);
        DrawPixelPolyline(m_bitmap, lower.data(), int(lower.size()), trace);
    } else if (DrawStyle == 1) {
        QPainter& p = Painter(painter);
        p.drawPolygon(upper.data(), int(upper.size()));
        p.drawPolygon(lower.data(), int(lower.size()));
    }
    DrawLabels(painter);
    // The painter is ended before SmoothPass and CopyToTarget read the bitmap, so everything
    // painted is already in its pixels.
    if (painter)
        painter->end();
    SmoothPass(m_bitmap, m_rows);
    CopyToTarget(target, m_bitmap, TargetX(), TargetY());
}

QPainter& TDualOscilloscope::Painter(std::optional<QPainter>& painter) {
    if (!painter) {
        painter.emplace(&m_bitmap);
        // It is prepared with the trace colour for the polygons; DrawLabels sets its own font and
        // pen afterwards.
        PreparePlainPainter(*painter, ToQRgb(TraceColor));
    }
    return *painter;
}

void TDualOscilloscope::DrawLabels(std::optional<QPainter>& painter) {
    const int w = m_bitmap.width();
    const int h = m_bitmap.height();
    // At 1920 x 1080, s = 30.49 - 1, rounded to 29, giving a 49-pixel font and a right edge at
    // 1920 - 22 = 1898; at 400 x 300, s is 1, the font 12 pixels and the right edge 392.
    const int s = RoundEven(double(w) * h / 68000.0 - 1.0);
    // The font is built again only when the family or the size changes.
    const bool newFont = s != m_labelSize || LabelFont != m_labelFamily;
    if (newFont) {
        QFont font(LabelFont);
        font.setBold(true);
        // The size is in points of a 96-dpi screen.
        font.setPixelSize(std::max(1, RoundEven((s + 8) * 96.0 / 72.0)));
        m_labelSize = s;
        m_labelFamily = LabelFont;
        m_labelFont = font;
        m_labelAscent = QFontMetrics(font).ascent();
        m_labelAscentF = QFontMetricsF(font).ascent();
    }
    const QFont& font = m_labelFont;
    const int right = w - (s / 2 + 8);
    auto drawRightAligned = [&](Label& label, const QString& text, int top) {
        // A new font lays out every label again, even when its text is unchanged, and the null
        // area then forces a real draw below.
        if (newFont || label.text != text) {
            label.text = text;
            label.layout = QStaticText(text);
            label.layout.setTextFormat(Qt::PlainText);
            label.layout.prepare(QTransform(), font);
            const QFontMetrics metrics(font);
            label.width = metrics.horizontalAdvance(text);
            // Where its glyphs put ink around the start of the baseline, with
            // a margin for their smoothed edges.
            label.ink = metrics.boundingRect(text).adjusted(-3, -3, 3, 3);
            label.area = QRect();
        }
        // What the glyphs make of the pixels under them is kept, and used
        // again while those pixels, the colour and the place stay the same
        // (the trace seldom reaches the labels).
        const QRect area = label.ink.translated(right - label.width, top + m_labelAscent)
                               .intersected(m_bitmap.rect());
        const QRgb colour = ToQRgb(GuideColor);
        // A label wholly outside the bitmap draws nothing and leaves its cache as it was.
        if (area.isEmpty())
            return;
        if (area == label.area && colour == label.colour &&
            SamePixels(m_bitmap, area, label.under)) {
            CopyPixels(label.drawn, m_bitmap, area.topLeft());
            return;
        }
        // The pixels are saved before painting, so the next frame can tell whether the background
        // under the label has changed.
        label.under = m_bitmap.copy(area);
        QPainter& p = Painter(painter);
        p.setFont(font);
        p.setPen(QColor::fromRgb(colour));
        // The baseline where drawText would put it: top + the whole-pixel ascent.
        p.drawStaticText(QPointF(right - label.width, top + m_labelAscent - m_labelAscentF),
                         label.layout);
        label.drawn = m_bitmap.copy(area);
        label.area = area;
        label.colour = colour;
    };
    drawRightAligned(m_labels[0], LeftLabel, 5);
    // The right label starts 5 pixels below the middle guide line, and the left label 5 pixels
    // below the top.
    drawRightAligned(m_labels[1], RightLabel, h / 2 + 5);
}
