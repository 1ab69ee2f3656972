// The title bar of a skinned frameless window: caption, optional buttons
// (added by the window), minimise and close; dragging it moves the window.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

class TTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBar(QWidget* window, const QString& caption, bool withMinimize = true);
    void setCaption(const QString& caption);
    // A button placed before minimise/close (for example "Debug").
    QPushButton* AddButton(const QString& objectName, const QString& text, const QString& hint);
    QPushButton* closeButton() const { return m_close; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QWidget* m_window;
    QLabel* m_caption;
    QHBoxLayout* m_buttons;
    QPushButton* m_close;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
