#include "library/ui/library_list_view.h"
#include "app/language.h"
#include "app/ui/lang_labels.h"
#include "library/library_texts.h"

#include "library/library.h"
#include "library/ui/library_row_delegate.h"
#include "library/ui/library_table_model.h"
#include "playlist/display_tag.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

namespace {
// A pass over the same rows is asked again only after this long.
constexpr int RepeatPassMs = 2000;
// The order of the column menu's check items.
constexpr int kMenuOrder[LibraryColumnCount] = {
    ColIndex,  ColArtist,   ColTitle,    ColAlbum,    ColGenre, ColYear,    ColFileExt,
    ColLength, ColFileSize, ColFileDate, ColFilePath, ColTrack, ColFileName};
} // namespace

TLibraryListView::TLibraryListView(TLibrary* library, QWidget* parent)
    : QTreeView(parent), m_library(library) {
    setObjectName(QStringLiteral("LvPlaylist"));
    m_model = new TLibraryTableModel(library, this);
    m_delegate = new TLibraryRowDelegate(library, ItemHeight, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(220, 220, 220));
    setPalette(pal);

    QHeaderView* head = header();
    head->setSectionsMovable(true);
    head->setFirstSectionMovable(false);
    head->setStretchLastSection(false);
    head->setDefaultSectionSize(TLibraryColumnLayout::DesignedWidth);
    head->setMinimumSectionSize(16);
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    BuildColumnMenu();
    connect(head, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        m_menuColumn = header()->logicalIndexAt(at);
        RefreshColumnMenu();
        m_columnMenu->popup(header()->mapToGlobal(at));
    });
    // Index stays first: a drag that would move another column before it is undone.
    connect(head, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (header()->visualIndex(ColIndex) != 0)
            header()->moveSection(header()->visualIndex(ColIndex), 0);
    });
    ApplyLayout(TLibraryColumnLayout::Designed());

    m_tagTimer.setSingleShot(true);
    m_tagTimer.setInterval(0);
    connect(&m_tagTimer, &QTimer::timeout, this, &TLibraryListView::RunTagPass);
    m_delegate->OnUnreadRowPainted = [this](int row) {
        if (row == TopRow() || row == LastVisibleRow())
            ScheduleTagPass();
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_library->TagReader())
            m_library->TagReader()->SetTopRow(TopRow());
    });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &TLibraryListView::SyncSelectionFromLibrary);
    connect(library, &TLibrary::selectionReset, this, &TLibraryListView::SyncSelectionFromLibrary);
    m_lastPass.start();
}

// ------------------------------------------------------------ columns

void TLibraryListView::ApplyLayout(const TLibraryColumnLayout& layout) {
    QHeaderView* head = header();
    const auto order = layout.DisplayOrder();
    for (int pos = 0; pos < LibraryColumnCount; ++pos) {
        const int column = order[size_t(pos)];
        const int from = head->visualIndex(column);
        if (from != pos)
            head->moveSection(from, pos);
    }
    for (int c = 0; c < LibraryColumnCount; ++c) {
        const int w = layout.width[size_t(c)];
        const bool visible = c == ColIndex || w >= 0;
        head->setSectionHidden(c, !visible);
        if (visible)
            head->resizeSection(c, w > 0 ? w : TLibraryColumnLayout::DesignedWidth);
    }
    RefreshColumnMenu();
}

TLibraryColumnLayout TLibraryListView::CurrentLayout() const {
    TLibraryColumnLayout layout;
    const QHeaderView* head = header();
    for (int c = 0; c < LibraryColumnCount; ++c) {
        layout.position[size_t(c)] = head->visualIndex(c);
        layout.width[size_t(c)] = head->isSectionHidden(c) ? -1 : head->sectionSize(c);
    }
    return layout;
}

void TLibraryListView::SetColumnVisible(int column, bool visible) {
    if (column <= ColIndex || column >= LibraryColumnCount)
        return;
    header()->setSectionHidden(column, !visible);
    if (visible && header()->sectionSize(column) <= 0)
        header()->resizeSection(column, TLibraryColumnLayout::DesignedWidth);
    RefreshColumnMenu();
}

void TLibraryListView::FitColumn(int column) {
    if (column >= 0 && !header()->isSectionHidden(column))
        resizeColumnToContents(column);
}

void TLibraryListView::BuildColumnMenu() {
    m_columnMenu = new QMenu(this);
    m_columnMenu->setObjectName(QStringLiteral("ColumnMenu"));
    QAction* fit =
        LangEnglish(m_columnMenu->addAction(QString(), this, [this] { FitColumn(m_menuColumn); }),
                    "MediaLib", "Fit column size");
    fit->setVisible(false);
    LangEnglish(m_columnMenu->addAction(QString(), this,
                                        [this] {
                                            for (int c = 0; c < LibraryColumnCount; ++c)
                                                FitColumn(c);
                                        }),
                "MediaLib", "Fit all columns size");
    m_columnMenu->addSeparator();
    for (int column : kMenuOrder) {
        QAction* a = LangEnglish(m_columnMenu->addAction(QString()), "MediaLib",
                                 LibraryColumnEnglishCaption(column));
        a->setCheckable(true);
        a->setObjectName(QStringLiteral("Column%1").arg(column));
        connect(a, &QAction::toggled, this, [this, column](bool on) {
            if (!m_syncing)
                SetColumnVisible(column, on);
        });
        m_columnChecks[column] = a;
    }
    m_columnChecks[ColIndex]->setEnabled(false);
    RefreshColumnMenu();
    connect(m_columnMenu, &QMenu::aboutToShow, this, &TLibraryListView::RefreshColumnMenu);
}

void TLibraryListView::RefreshColumnMenu() {
    m_syncing = true;
    for (int c = 0; c < LibraryColumnCount; ++c)
        m_columnChecks[c]->setChecked(!header()->isSectionHidden(c));
    m_syncing = false;
}

// ------------------------------------------------------------ rows

int TLibraryListView::TopRow() const {
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : (m_model->rowCount() > 0 ? 0 : -1);
}

int TLibraryListView::LastVisibleRow() const {
    const int top = TopRow();
    if (top < 0)
        return -1;
    const int partly = (viewport()->height() + ItemHeight - 2) / ItemHeight;
    return qMin(top + partly - 1, m_model->rowCount() - 1);
}

void TLibraryListView::ScheduleTagPass() {
    if (!m_tagTimer.isActive())
        m_tagTimer.start();
}

void TLibraryListView::RunTagPass() {
    const int count = m_model->rowCount();
    const int top = TopRow();
    if (top < 0 || count == 0 || m_library->LibraryBusy())
        return;
    const int last = qMin(LastVisibleRow() + 2, count - 1);
    const bool same =
        top == m_lastTop && last == m_lastLast && m_library->Generation() == m_lastGeneration;
    if (same && m_lastPass.elapsed() < RepeatPassMs)
        return;
    m_lastTop = top;
    m_lastLast = last;
    m_lastGeneration = m_library->Generation();
    m_lastPass.restart();
    m_library->RequestTagRead(top, last, top);
}

void TLibraryListView::SyncSelectionFromLibrary() {
    m_syncing = true;
    QItemSelection selection;
    const int n = m_model->rowCount();
    const int lastColumn = LibraryColumnCount - 1;
    for (int i = 0; i < n;) {
        if (!m_library->IsSelected(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && m_library->IsSelected(j + 1))
            ++j;
        selection.select(m_model->index(i, 0), m_model->index(j, lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    viewport()->update();
}

void TLibraryListView::SelectAndShow(int row) {
    m_library->SelectOnly(row);
    if (row < 0)
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    scrollTo(m_model->index(row, 0));
}

void TLibraryListView::selectionChanged(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    for (const QItemSelectionRange& r : deselected)
        for (int i = r.top(); i <= r.bottom(); ++i)
            m_library->SetSelected(i, false);
    for (const QItemSelectionRange& r : selected)
        for (int i = r.top(); i <= r.bottom(); ++i)
            m_library->SetSelected(i, true);
}

void TLibraryListView::paintEvent(QPaintEvent* e) {
    if (m_model->rowCount() > 0) {
        QTreeView::paintEvent(e);
        return;
    }
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(viewport()->rect(), Qt::AlignCenter, SectionText("MediaLib", "List is empty now"));
}

void TLibraryListView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_model->rowCount() == 0)
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && OnPlayRow)
        OnPlayRow(at.row());
}

void TLibraryListView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid() && OnPlayRow)
            OnPlayRow(currentIndex().row());
        return;
    case Qt::Key_Delete:
        m_library->RemoveLibraryEntries(false);
        return;
    default:
        QTreeView::keyPressEvent(e);
    }
}

void TLibraryListView::contextMenuEvent(QContextMenuEvent* e) {
    Q_EMIT contextMenuAt(e->globalPos());
}

void TLibraryListView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TLibraryListView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TLibraryListView::dropEvent(QDropEvent* e) {
    QStringList names;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    if (names.isEmpty())
        return;
    e->acceptProposedAction();
    // Added after the drop returns: a folder scan lets events run.
    QTimer::singleShot(0, this, [library = m_library, names] { library->AddDroppedNames(names); });
}
