/*
 * Sets up the library's tree view as a flat, black table over TLibraryTableModel, with each cell
 * painted by TLibraryRowDelegate at the fixed ItemHeight. It also manages the header. Columns can
 * be dragged into a new order, shown, hidden or fitted from a menu of check items, and a
 * TLibraryColumnLayout can be applied to the header or read back from it. Index stays at visual
 * position 0 and its menu item is disabled. While RefreshColumnMenu copies the header's hidden
 * state into the checks, m_syncing is raised so those toggles don't call back into
 * SetColumnVisible. Double-click or Enter plays a row, Delete removes the selection, and an empty
 * list paints a centred message instead of the table.
 */
#include "library/ui/library_list_view.h"
#include "app/language.h"
#include "app/ui/lang_labels.h"
#include "library/library_texts.h"

#include "library/library.h"
#include "library/ui/library_row_delegate.h"
#include "library/ui/library_table_model.h"
#include "playlist/display_tag.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The order of the column menu's check items.
constexpr int kMenuOrder[LibraryColumnCount] = {
    ColIndex,  ColArtist,   ColTitle,    ColAlbum,    ColGenre, ColYear,    ColFileExt,
    ColLength, ColFileSize, ColFileDate, ColFilePath, ColTrack, ColFileName};
} // namespace

TLibraryListView::TLibraryListView(TLibrary* library, QWidget* parent)
    : TLibraryListViewBase(library, parent) {
    setObjectName(QStringLiteral("LvPlaylist"));
    // Both the model and the delegate have the view as parent and are freed with it. The delegate
    // gets ItemHeight so every row reports the same height, which is what setUniformRowHeights
    // below relies on.
    m_model = new TLibraryTableModel(library, this);
    m_delegate = new TLibraryRowDelegate(library, ItemHeight, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // With uniform heights the view sizes every row from one row instead of asking each one.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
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
    // Must run before ApplyLayout below, because ApplyLayout ends in RefreshColumnMenu, which
    // dereferences every slot of m_columnChecks.
    BuildColumnMenu();
    connect(head, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        // logicalIndexAt gives -1 when the click lands past the last section; FitColumn ignores
        // that value, so "Fit column size" then does nothing.
        m_menuColumn = header()->logicalIndexAt(at);
        RefreshColumnMenu();
        m_columnMenu->popup(header()->mapToGlobal(at));
    });
    // Index stays first: a drag that would move another column before it is undone.
    connect(head, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        // The corrective moveSection emits sectionMoved again, but by then Index is at 0, so the
        // second call stops here.
        if (header()->visualIndex(ColIndex) != 0)
            header()->moveSection(header()->visualIndex(ColIndex), 0);
    });
    // The designed layout is applied first; the window's saved settings can apply another one over
    // it later.
    ApplyLayout(TLibraryColumnLayout::Designed());

    m_delegate->OnUnreadRowPainted = [this](int row) { UnreadRowPainted(row); };
    WatchList();
}

// ------------------------------------------------------------ columns

void TLibraryListView::ApplyLayout(const TLibraryColumnLayout& layout) {
    QHeaderView* head = header();
    // DisplayOrder maps each visual position to the logical column that belongs there.
    const auto order = layout.DisplayOrder();
    // Positions are filled from left to right, and each move only shifts sections at or after pos.
    // Example: wanted [0,2,1], current [0,1,2]. At pos 1, column 2 sits at visual 2 and is moved
    // to 1, giving [0,2,1]. At pos 2, column 1 is already at 2, so nothing moves.
    for (int pos = 0; pos < LibraryColumnCount; ++pos) {
        const int column = order[size_t(pos)];
        const int from = head->visualIndex(column);
        if (from != pos)
            head->moveSection(from, pos);
    }
    for (int c = 0; c < LibraryColumnCount; ++c) {
        const int w = layout.width[size_t(c)];
        // A negative width hides the column, except Index, which is shown whatever its width. A
        // width of 0 is shown at DesignedWidth: -1 gives hidden, 0 gives DesignedWidth, 120 gives
        // 120.
        const bool visible = c == ColIndex || w >= 0;
        head->setSectionHidden(c, !visible);
        if (visible)
            head->resizeSection(c, w > 0 ? w : TLibraryColumnLayout::DesignedWidth);
    }
    RefreshColumnMenu();
}

// The inverse of ApplyLayout: each logical column's visual index, and -1 as the width of hidden
// sections, so feeding the result back to ApplyLayout restores the same state.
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
    // Rejects Index (and any number at or below it) and numbers past the last column, so Index
    // can't be hidden from here.
    if (column <= ColIndex || column >= LibraryColumnCount)
        return;
    header()->setSectionHidden(column, !visible);
    // A section that comes back at zero width would still be invisible, so it gets the designed
    // width.
    if (visible && header()->sectionSize(column) <= 0)
        header()->resizeSection(column, TLibraryColumnLayout::DesignedWidth);
    RefreshColumnMenu();
}

void TLibraryListView::FitColumn(int column) {
    // Skips -1 from a click outside the sections, and hidden columns, which have nothing on screen
    // to fit.
    if (column >= 0 && !header()->isSectionHidden(column))
        resizeColumnToContents(column);
}

void TLibraryListView::BuildColumnMenu() {
    m_columnMenu = new QMenu(this);
    m_columnMenu->setObjectName(QStringLiteral("ColumnMenu"));
    // "Fit column size" acts on m_menuColumn, the column under the pointer when the menu was
    // opened; the action is created hidden.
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
    // Items are added in kMenuOrder but stored by logical column, so RefreshColumnMenu can walk
    // them by column number. kMenuOrder must therefore name every column once, or a slot stays
    // null.
    for (int column : kMenuOrder) {
        QAction* a = LangEnglish(m_columnMenu->addAction(QString()), "MediaLib",
                                 LibraryColumnEnglishCaption(column));
        a->setCheckable(true);
        a->setObjectName(QStringLiteral("Column%1").arg(column));
        connect(a, &QAction::toggled, this, [this, column](bool on) {
            // Toggles caused by RefreshColumnMenu arrive while m_syncing is set and are dropped;
            // only the user's clicks change visibility.
            if (!m_syncing)
                SetColumnVisible(column, on);
        });
        m_columnChecks[column] = a;
    }
    // Index can't be hidden, so its check stays ticked and can't be clicked.
    m_columnChecks[ColIndex]->setEnabled(false);
    RefreshColumnMenu();
    // The checks are re-read each time the menu opens, so columns hidden by other means still show
    // correctly.
    connect(m_columnMenu, &QMenu::aboutToShow, this, &TLibraryListView::RefreshColumnMenu);
}

void TLibraryListView::RefreshColumnMenu() {
    m_syncing = true;
    for (int c = 0; c < LibraryColumnCount; ++c)
        m_columnChecks[c]->setChecked(!header()->isSectionHidden(c));
    m_syncing = false;
}

// ------------------------------------------------------------ rows

void TLibraryListView::SelectAndShow(int row) {
    // The library's flags are the selection. A negative row stops after SelectOnly, without moving
    // the current index or scrolling.
    m_list->SelectOnly(row);
    if (row < 0)
        return;
    m_syncing = true;
    // NoUpdate moves the focus row without touching the selection model's selection, which stays
    // as the library's flags made it.
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    scrollTo(m_model->index(row, 0));
}

void TLibraryListView::paintEvent(QPaintEvent* e) {
    // With no rows the table isn't painted at all; the viewport gets the base colour and a centred
    // line of text.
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
    // Only the left button plays a row; a double-click below the last row gives an invalid index
    // and is ignored.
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
        // false removes only the selected entries, the same command as the "Remove Selected" menu
        // items.
        m_list->RemoveLibraryEntries(false);
        return;
    default:
        QTreeView::keyPressEvent(e);
    }
}

void TLibraryListView::contextMenuEvent(QContextMenuEvent* e) {
    // The view builds no menu itself; the window connects this signal and opens its own context
    // menu at the global position.
    Q_EMIT contextMenuAt(e->globalPos());
}
