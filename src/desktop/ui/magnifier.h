// The screen magnifier of Ctrl+Alt+M: a small always-on-top window beside
// the pointer that shows the screen around it twice as large. It redraws
// only while shown.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

class TMagnifier : public QWidget {
    Q_OBJECT
public:
    static constexpr int Size = 200; // device-independent pixels
    static constexpr int Zoom = 2;

    explicit TMagnifier(QWidget* parent = nullptr);
    void Toggle();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Follow();
    QTimer* m_timer;
    QImage m_view;
};
