// The transport panel's position gauge: a bar with the main window's time text
// that hands mouse presses, moves and releases to the main seek bar's handling.
#pragma once

#include <QWidget>

#include <functional>

class TVisGauge : public QWidget {
    Q_OBJECT
public:
    explicit TVisGauge(QWidget* parent = nullptr);

    void SetRange(int maximum);
    void SetPosition(int position);
    int position() const { return m_position; }
    int maximum() const { return m_maximum; }
    // Shown text: the time display's text without its paragraph markup.
    void SetTimeText(const QString& html);
    const QString& text() const { return m_text; }
    static QString StripParagraph(const QString& html);

    std::function<void(int x, int width)> onPress;
    std::function<void(int x, int width)> onMove;
    std::function<void(int x, int width)> onRelease;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_position = 0;
    int m_maximum = 0;
    QString m_text;
};
