// TPlaylistBtn: one saved internal playlist in the "Playlists" band. A click
// appends it to the library; dragging it carries its file (the library and
// the playlist accept it); "Rename" and "Delete" act on its file. The button
// is destroyed after its own click has returned, never inside it.
#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QPushButton;

class TPlaylistBtn : public QFrame {
    Q_OBJECT
public:
    static constexpr int Height = 36;

    TPlaylistBtn(const QString& name, const QString& path, QWidget* parent);
    const QString& Path() const { return m_path; }
    QString Name() const;
    void SetPlaylist(const QString& name, const QString& path);
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* renameButton() const { return m_rename; }

Q_SIGNALS:
    void clicked(const QString& path);
    void renameRequested(TPlaylistBtn* button);
    void deleteRequested(TPlaylistBtn* button); // queued: the click has returned

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_path;
    QLabel* m_name;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPoint m_pressAt;
    bool m_pressed = false;
};
