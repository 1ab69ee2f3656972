// TPlaylistSaver: the small progress form shown while a long list is saved
// and freed at close ("Saving Playlist...", "Flushing Playlist..."). The
// close runs on the GUI thread, so the form repaints itself on each change
// instead of waiting for the event loop.
#pragma once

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
    QLabel* m_info;
    QProgressBar* m_gauge;
};
