// The playlist's list: owner-drawn rows, multi-selection kept in step with
// the list's own selection flags, double click / Enter to play, Delete to
// remove, right-button dragging to move the selection, dropped files, and
// the tag reader driven by what is on screen.
#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

class TPlaylist;
class TPlaylistListModel;
class TPlaylistRowDelegate;

class TPlaylistListView : public QListView {
    Q_OBJECT
public:
    explicit TPlaylistListView(TPlaylist* list, QWidget* parent = nullptr);

    int TopRow() const;
    int LastVisibleRow() const; // the last row at least partly visible
    int VisibleRowCount() const;
    void SyncSelectionFromList();
    // Asks the tag reader for the visible rows plus two (coalesced).
    void ScheduleTagPass();

Q_SIGNALS:
    void contextMenuAt(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void RunTagPass();
    int RowHeight() const;

    TPlaylist* m_list;
    TPlaylistListModel* m_model;
    TPlaylistRowDelegate* m_delegate;
    QTimer m_tagTimer;
    bool m_syncing = false;
    // Right-button dragging.
    int m_anchor = -1;
    bool m_rightDown = false;
    bool m_dragged = false;
    // The last pass asked for, so repaints do not repeat it at once.
    int m_lastTop = -1, m_lastLast = -1;
    quint64 m_lastGeneration = 0;
    QElapsedTimer m_lastPass;
};
