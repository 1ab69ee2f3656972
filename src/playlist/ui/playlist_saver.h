// TPlaylistSaver: the small progress form shown while a long list is saved
// and freed at close ("Saving Playlist...", "Flushing Playlist..."). The
// close runs on the GUI thread, so the form repaints itself as it changes
// instead of waiting for the event loop (at most once a frame: a long list
// moves the gauge far more often than a screen can show).
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

class TPlaylistSaver : public QWidget {
    Q_OBJECT
public:
    explicit TPlaylistSaver(QWidget* parent = nullptr);

    void SetInfo(const QString& text);
    void SetPercent(int percent); // 0..100
    QString Info() const;
    int Percent() const;

private:
    void RepaintNow();
    void RepaintSoon();

    QLabel* m_info;
    QElapsedTimer m_lastPaint;
    QProgressBar* m_gauge;
};
