/*
 * Wires the playlist view to its model and row delegate, and turns mouse and key input into
 * playlist commands. Left-button input goes to QListView, and the shared base copies the resulting
 * selection changes into the list. The right button is handled here alone: a press records the row
 * under it, movement shifts the selected entries by the distance moved, and a release either asks
 * for the context menu or, after a drag, for a search refresh.
 */
#include "playlist/ui/playlist_list_view.h"

#include "playlist/display_tag.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_list_model.h"
#include "playlist/ui/playlist_row_delegate.h"

#include <QKeyEvent>
#include <QMouseEvent>

TPlaylistListView::TPlaylistListView(TPlaylist* list, QWidget* parent)
    : TPlaylistListViewBase(list, parent) {
    setObjectName(QStringLiteral("lbPlaylist"));
    m_model = new TPlaylistListModel(list, this);
    m_delegate = new TPlaylistRowDelegate(list, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Uniform sizes let the view take every row's height from one row, which is also why RowHeight
    // measures only row 0.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_delegate->OnUnreadRowPainted = [this](int row) { UnreadRowPainted(row); };
    // Must come after setModel, because WatchList connects to the model's reset signal.
    WatchList();
    // A change of the current entry only repaints the visible rows, so the current row's shade
    // moves.
    connect(list, &TPlaylist::currentChanged, viewport(), qOverload<>(&QWidget::update));
}

int TPlaylistListView::RowHeight() const {
    const int h = sizeHintForRow(0);
    // 14 pixels stands in while there is no row 0 to measure.
    return h > 0 ? h : 14;
}

int TPlaylistListView::VisibleRowCount() const {
    // Counts only full rows and never fewer than one: a 100-pixel viewport with 14-pixel rows
    // gives 7.
    return qMax(viewport()->height() / RowHeight(), 1);
}

void TPlaylistListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // A selection sync sets the current index itself, so it must not write that back as the list's
    // focus.
    if (!m_syncing)
        m_list->SetFocusedIndex(current.isValid() ? current.row() : -1);
}

void TPlaylistListView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The right button moves the selection; it never changes it.
        const QModelIndex at = indexAt(e->position().toPoint());
        // Only the anchor row is recorded; skipping the base handler leaves the selection exactly
        // as it was.
        m_anchor = at.isValid() ? at.row() : -1;
        m_rightDown = true;
        m_dragged = false;
        return;
    }
    QListView::mousePressEvent(e);
}

void TPlaylistListView::mouseMoveEvent(QMouseEvent* e) {
    if (!m_rightDown) {
        QListView::mouseMoveEvent(e);
        return;
    }
    if (m_list->Busy() || !(e->buttons() & Qt::RightButton))
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid())
        return;
    int row = at.row();
    const int top = TopRow(), last = LastVisibleRow();
    // Reaching the first or last visible row aims one row past it, so the scrollTo below brings
    // new rows in and the drag can go on. For example, with row 10 at the top and the pointer on
    // row 10, the target is row 9.
    if (row == top && top > 0)
        row = top - 1; // against the top edge: the row above, which scrolls
    else if (row == last && last + 1 < m_model->rowCount())
        row = last + 1;
    if (row != m_anchor && m_anchor >= 0 && row >= 0) {
        // The selection moves by the distance from the anchor, e.g. 3 rows down when going from
        // anchor 5 to row 8. The target then becomes the new anchor.
        m_list->MoveSelected(row - m_anchor);
        m_anchor = row;
        m_dragged = true;
        scrollTo(m_model->index(row));
    }
}

void TPlaylistListView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton || !m_rightDown) {
        QListView::mouseReleaseEvent(e);
        return;
    }
    // Without movement the release asks for the context menu at the pointer; after a drag it asks
    // the list to refresh its search.
    if (!m_dragged)
        Q_EMIT contextMenuAt(e->globalPosition().toPoint());
    else
        Q_EMIT m_list->searchRefreshRequested();
    m_rightDown = false;
    m_dragged = false;
    m_anchor = -1;
}

void TPlaylistListView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid())
        m_list->PlayIndex(at.row());
}

void TPlaylistListView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plays the list's focused row, not the row under the mouse.
        m_list->PlayIndex(m_list->FocusedIndex());
        return;
    case Qt::Key_Delete:
        m_list->RemoveSelected();
        return;
    default:
        QListView::keyPressEvent(e);
    }
}

void TPlaylistListView::contextMenuEvent(QContextMenuEvent* e) {
    // Menus opened by mouse come from the right-button release instead. The keyboard menu key
    // opens the menu at the current row's centre, or near the top-left corner when there is no
    // current row.
    if (e->reason() == QContextMenuEvent::Keyboard) {
        const QRect r = visualRect(currentIndex());
        Q_EMIT contextMenuAt(viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(4, 4)));
    }
}
