#include "playlist/ui/playlist_list_view.h"

#include "playlist/display_tag.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_list_model.h"
#include "playlist/ui/playlist_row_delegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

namespace {
// A pass over the same rows is asked again only after this long (entries
// that cannot be read stay unread and would otherwise be asked for at once).
constexpr int RepeatPassMs = 2000;
} // namespace

TPlaylistListView::TPlaylistListView(TPlaylist* list, QWidget* parent)
    : QListView(parent), m_list(list) {
    setObjectName(QStringLiteral("lbPlaylist"));
    m_model = new TPlaylistListModel(list, this);
    m_delegate = new TPlaylistRowDelegate(list, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    m_tagTimer.setSingleShot(true);
    m_tagTimer.setInterval(0);
    connect(&m_tagTimer, &QTimer::timeout, this, &TPlaylistListView::RunTagPass);
    m_delegate->OnUnreadRowPainted = [this](int row) {
        if (row == TopRow() || row == LastVisibleRow())
            ScheduleTagPass();
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_list->TagReader())
            m_list->TagReader()->SetTopRow(TopRow());
    });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &TPlaylistListView::SyncSelectionFromList);
    connect(list, &TPlaylist::selectionReset, this, &TPlaylistListView::SyncSelectionFromList);
    connect(list, &TPlaylist::currentChanged, viewport(), qOverload<>(&QWidget::update));
    m_lastPass.start();
}

int TPlaylistListView::RowHeight() const {
    const int h = sizeHintForRow(0);
    return h > 0 ? h : 14;
}

int TPlaylistListView::TopRow() const {
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : (m_model->rowCount() > 0 ? 0 : -1);
}

int TPlaylistListView::VisibleRowCount() const {
    return qMax(viewport()->height() / RowHeight(), 1);
}

int TPlaylistListView::LastVisibleRow() const {
    const int top = TopRow();
    if (top < 0)
        return -1;
    const int partly = (viewport()->height() - 1 + RowHeight() - 1) / RowHeight();
    return qMin(top + partly - 1, m_model->rowCount() - 1);
}

void TPlaylistListView::ScheduleTagPass() {
    if (!m_tagTimer.isActive())
        m_tagTimer.start();
}

void TPlaylistListView::RunTagPass() {
    const int count = m_model->rowCount();
    const int top = TopRow();
    if (top < 0 || count == 0 || m_list->Busy())
        return;
    const int last = qMin(top + VisibleRowCount() + 2, count - 1);
    const bool same =
        top == m_lastTop && last == m_lastLast && m_list->Generation() == m_lastGeneration;
    if (same && m_lastPass.elapsed() < RepeatPassMs)
        return;
    m_lastTop = top;
    m_lastLast = last;
    m_lastGeneration = m_list->Generation();
    m_lastPass.restart();
    m_list->RequestTagRead(top, last, top);
}

void TPlaylistListView::SyncSelectionFromList() {
    // The list's flags are the truth; rebuild the view's selection from runs.
    m_syncing = true;
    QItemSelection selection;
    const int n = m_model->rowCount();
    for (int i = 0; i < n;) {
        if (!m_list->IsSelected(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && m_list->IsSelected(j + 1))
            ++j;
        selection.select(m_model->index(i), m_model->index(j));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_list->FocusedIndex();
    if (focused >= 0 && focused < n)
        selectionModel()->setCurrentIndex(m_model->index(focused), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    viewport()->update();
}

void TPlaylistListView::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    for (const QItemSelectionRange& r : deselected)
        for (int i = r.top(); i <= r.bottom(); ++i)
            m_list->SetSelected(i, false);
    for (const QItemSelectionRange& r : selected)
        for (int i = r.top(); i <= r.bottom(); ++i)
            m_list->SetSelected(i, true);
}

void TPlaylistListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!m_syncing)
        m_list->SetFocusedIndex(current.isValid() ? current.row() : -1);
}

void TPlaylistListView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The right button moves the selection; it never changes it.
        const QModelIndex at = indexAt(e->position().toPoint());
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
    if (row == top && top > 0)
        row = top - 1; // against the top edge: the row above, which scrolls
    else if (row == last && last + 1 < m_model->rowCount())
        row = last + 1;
    if (row != m_anchor && m_anchor >= 0 && row >= 0) {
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
    if (e->reason() == QContextMenuEvent::Keyboard) {
        const QRect r = visualRect(currentIndex());
        Q_EMIT contextMenuAt(viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(4, 4)));
    }
}

void TPlaylistListView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TPlaylistListView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TPlaylistListView::dropEvent(QDropEvent* e) {
    QStringList names;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    if (names.isEmpty())
        return;
    e->acceptProposedAction();
    // Added after the drop returns: a folder scan pumps events, which must not
    // happen inside the drag-and-drop exchange with the source.
    QTimer::singleShot(0, this, [list = m_list, names] { list->AddDroppedNames(names); });
}
