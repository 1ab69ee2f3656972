// The album cover laid over the main window's small visual. It shows the
// picture the cover loader prepared (already scaled: painting only draws it)
// and a click hands the place back to the visual.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class TCoverView : public QWidget {
    Q_OBJECT
public:
    explicit TCoverView(QWidget* visual);

    void SetImage(const QImage& image);
    bool HasImage() const { return !m_image.isNull(); }
    // Asked on a click on the visual while a cover waits hidden: true brings
    // the cover back (backToCover) instead of the visual's own reaction.
    std::function<bool()> ReturnToCover;

Q_SIGNALS:
    void clicked();
    void backToCover();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QImage m_image;
};
