// A vertical peak meter (0..32768) in the skin's accent colours. A level
// that moves goes straight into the window on an X server (TDirectFrame);
// Qt paints the bar when it asks to, and where no picture can be put.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TDirectFrame;

namespace ks {

class TLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit TLevelBar(QWidget* parent);
    void setLevel(int level);
    int level() const { return m_level; }
    // The last move went straight to the X server.
    bool MovedPastQt() const;
    QSize sizeHint() const override { return {6, 60}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Rows of the bar the level fills: a level that fills as many rows as
    // the last one changes no pixel and is not repainted.
    int filledRows(int level) const;
    struct Colours {
        QColor groove, bottom, top;
        bool operator==(const Colours&) const = default;
    };
    Colours CurrentColours() const;
    void Compose(QPainter& p, const Colours& c, int level);
    // The frame of the current level, of the bar's size in device pixels.
    void ComposeRows(QImage& frame, const Colours& c);

    int m_level = 0;
    // The bar painted empty and full, in the colours and format of the last frame.
    QImage m_empty, m_full;
    Colours m_emptyColours;
    TDirectFrame* m_direct;
};

} // namespace ks
