// Two waveforms, left channel above and right below, with a guide line and
// labels: the visualizer window's built-in picture. The bitmap is at most
// 1920 x 1080; on larger windows the picture is centred.
#pragma once

#include "vis/scanline_table.h"
#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>

#include <optional>

class QPainter;

class TDualOscilloscope {
public:
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;

    TDualOscilloscope() = default;
    TDualOscilloscope(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    // Remembers the requested size, clamps the bitmap, sets Amplitude to the
    // clamped height / 4. Ignored before Create.
    void Resize(int width, int height);
    // One frame, copied to target (centred when the request exceeds the bitmap).
    void Draw(QPainter* target, const TWaveformBlock& samples);
    // Also derives GuideColor: lighter on a dark background, darker otherwise.
    void SetBackgroundColor(TColorRef colour);

    const QImage& Bitmap() const { return m_bitmap; }
    // Where Draw puts the bitmap on its target.
    int TargetX() const;
    int TargetY() const;

    TColorRef BackgroundColor = kBlackRef;
    TColorRef GuideColor = kWhiteRef;
    int Amplitude = 50;
    TColorRef TraceColor = kWhiteRef;
    int DrawStyle = 0; // 0 Line, 1 Fill, 2 Dot
    int SampleStride = 2;
    QString LabelFont = QStringLiteral("Arial");
    // Texts of the messages "SLeft" and "SRight"; the window sets them in the
    // current language.
    QString LeftLabel = QStringLiteral("left");
    QString RightLabel = QStringLiteral("right");

private:
    void NewBitmap(int width, int height);
    // The painter on the bitmap, begun on first use.
    QPainter& Painter(std::optional<QPainter>& painter);
    void DrawLabels(std::optional<QPainter>& painter);

    QImage m_bitmap;
    TScanlineTable m_rows;
    // The labels laid out once per font and text; the pixels around one as
    // it was last drawn (area null after a change of font or text), those
    // under it then, and its colour.
    struct Label {
        QString text;
        QStaticText layout;
        int width = 0;
        QRect ink; // around the start of the baseline
        QRect area;
        QImage under;
        QImage drawn;
        QRgb colour = 0;
    };
    QFont m_labelFont;
    QString m_labelFamily; // m_labelFont is built from this and m_labelSize
    int m_labelSize = -1;
    int m_labelAscent = 0;
    qreal m_labelAscentF = 0;
    Label m_labels[2];
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
};
