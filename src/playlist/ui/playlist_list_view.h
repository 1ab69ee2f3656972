// The playlist's list: owner-drawn rows, multi-selection kept in step with
// the list's own selection flags, double click / Enter to play, Delete to
// remove, right-button dragging to move the selection, dropped files, and
// the tag reader driven by what is on screen.
#pragma once

#include "playlist/playlist.h"
#include "playlist/ui/entry_list_view.h"

#include <QListView>

class TPlaylistListModel;
class TPlaylistRowDelegate;

using TPlaylistListViewBase = TEntryListView<QListView, TPlaylist>;

class TPlaylistListView : public TPlaylistListViewBase {
    Q_OBJECT
public:
    explicit TPlaylistListView(TPlaylist* list, QWidget* parent = nullptr);

    int VisibleRowCount() const;

Q_SIGNALS:
    void contextMenuAt(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    int RowHeight() const override;
    bool ListBusy() const override { return m_list->Busy(); }
    int FocusedRow() const override { return m_list->FocusedIndex(); }
    // The full rows on screen plus two.
    int TagPassEnd(int top) const override { return top + VisibleRowCount() + 2; }

private:
    TPlaylistListModel* m_model;
    TPlaylistRowDelegate* m_delegate;
    // Right-button dragging.
    int m_anchor = -1;
    bool m_rightDown = false;
    bool m_dragged = false;
};
