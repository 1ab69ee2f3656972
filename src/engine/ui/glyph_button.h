// A skinned button that draws its picture as a vector glyph in the skin's
// icon tint, so every skin and hue shift colours it without image files.
#pragma once

#include <QToolButton>

class TGlyphButton : public QToolButton {
    Q_OBJECT
public:
    enum Glyph {
        Options,
        Debug,
        MiniMode,
        Minimize,
        Quit,
        Equalizer,
        Playlist,
        Visualizer,
        MediaLibrary,
        Repeat,
        Shuffle,
        Previous,
        Stop,
        Play,
        Pause,
        Next,
        Open,
        Record,
        Tempo,
        Speaker,
        Muted,
        StopRec
    };

    TGlyphButton(Glyph glyph, const QString& objectName, const QString& hint,
                 QWidget* parent = nullptr);
    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void DrawGlyph(QPainter& p, const QRectF& r) const;
    Glyph m_glyph;
};
