// What the playlist's and the media library's lists share, whatever Qt view
// they are built on: the selection kept in step with the list's own flags,
// the tag reader driven by the rows on screen (coalesced, and not repeated at
// once for the same rows), and local files dropped on the list.
//
// `List` offers Count(), IsSelected(i), SetSelected(i, on), Generation(),
// TagReader(), RequestTagRead(first, last, top), AddDroppedNames(names) and
// the signal selectionReset(). The derived view sets the model and calls
// WatchList() once it has.
#pragma once

#include "playlist/display_tag.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelection>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

template <class Base, class List> class TEntryListView : public Base {
public:
    explicit TEntryListView(List* list, QWidget* parent) : Base(parent), m_list(list) {
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DropOnly);
        this->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_tagTimer.setSingleShot(true);
        m_tagTimer.setInterval(0);
        QObject::connect(&m_tagTimer, &QTimer::timeout, this, [this] { RunTagPass(); });
        QObject::connect(this->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (m_list->TagReader())
                m_list->TagReader()->SetTopRow(TopRow());
        });
        m_lastPass.start();
    }

    int TopRow() const {
        const QModelIndex top = this->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : (RowCount() > 0 ? 0 : -1);
    }
    // The last row at least partly visible.
    int LastVisibleRow() const {
        const int top = TopRow();
        if (top < 0)
            return -1;
        const int partly = (this->viewport()->height() - 1 + RowHeight() - 1) / RowHeight();
        return qMin(top + partly - 1, RowCount() - 1);
    }
    // Asks the tag reader for the rows on screen plus two (coalesced).
    void ScheduleTagPass() {
        if (!m_tagTimer.isActive())
            m_tagTimer.start();
    }
    // The list's flags are the truth; the view's selection is rebuilt from runs.
    void SyncSelectionFromList() {
        m_syncing = true;
        QItemSelection selection;
        const int n = RowCount();
        const int lastColumn = this->model()->columnCount() - 1;
        for (int i = 0; i < n;) {
            if (!m_list->IsSelected(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && m_list->IsSelected(j + 1))
                ++j;
            selection.select(this->model()->index(i, 0), this->model()->index(j, lastColumn));
            i = j + 1;
        }
        this->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        const int focused = FocusedRow();
        if (focused >= 0 && focused < n)
            this->selectionModel()->setCurrentIndex(this->model()->index(focused, 0),
                                                    QItemSelectionModel::NoUpdate);
        m_syncing = false;
        this->viewport()->update();
    }

protected:
    virtual int RowHeight() const = 0;
    virtual bool ListBusy() const = 0;
    // The row the list keeps as focused, made current after a sync (-1: none).
    virtual int FocusedRow() const { return -1; }
    // The last row a tag pass starting at `top` asks for.
    virtual int TagPassEnd(int top) const {
        (void)top;
        return LastVisibleRow() + 2;
    }

    // Connects the model and the list's wholesale selection changes; called
    // by the derived view once its model is set.
    void WatchList() {
        QObject::connect(this->model(), &QAbstractItemModel::modelReset, this,
                         [this] { SyncSelectionFromList(); });
        QObject::connect(m_list, &List::selectionReset, this, [this] { SyncSelectionFromList(); });
    }
    // For the row delegate: an unread row at either edge of the screen starts a pass.
    void UnreadRowPainted(int row) {
        if (row == TopRow() || row == LastVisibleRow())
            ScheduleTagPass();
    }
    int RowCount() const { return this->model() ? this->model()->rowCount() : 0; }

    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        Base::selectionChanged(selected, deselected);
        if (m_syncing)
            return;
        for (const QItemSelectionRange& r : deselected)
            for (int i = r.top(); i <= r.bottom(); ++i)
                m_list->SetSelected(i, false);
        for (const QItemSelectionRange& r : selected)
            for (int i = r.top(); i <= r.bottom(); ++i)
                m_list->SetSelected(i, true);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        QStringList names;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                names << url.toLocalFile();
        if (names.isEmpty())
            return;
        e->acceptProposedAction();
        // Added after the drop returns: a folder scan pumps events, which must
        // not happen inside the drag-and-drop exchange with the source.
        QTimer::singleShot(0, this, [list = m_list, names] { list->AddDroppedNames(names); });
    }

    List* m_list;
    bool m_syncing = false;

private:
    void RunTagPass() {
        const int count = RowCount();
        const int top = TopRow();
        if (top < 0 || count == 0 || ListBusy())
            return;
        const int last = qMin(TagPassEnd(top), count - 1);
        const bool same =
            top == m_lastTop && last == m_lastLast && m_list->Generation() == m_lastGeneration;
        // Rows that cannot be read stay unread and would be asked for again at once.
        if (same && m_lastPass.elapsed() < RepeatPassMs)
            return;
        m_lastTop = top;
        m_lastLast = last;
        m_lastGeneration = m_list->Generation();
        m_lastPass.restart();
        m_list->RequestTagRead(top, last, top);
    }

    static constexpr int RepeatPassMs = 2000;
    QTimer m_tagTimer;
    int m_lastTop = -1, m_lastLast = -1;
    quint64 m_lastGeneration = 0;
    QElapsedTimer m_lastPass;
};
