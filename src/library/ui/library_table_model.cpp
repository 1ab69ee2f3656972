/*
 * Exposes the library as a flat Qt table. The row count comes from the cached m_rows, which
 * changes only in Reset when the library emits listReset, so the view and the model agree on the
 * count between resets. An entryChanged notice repaints the whole row of that entry. Cell text is
 * built on demand by LibraryColumnText, alignment follows the column, and the tooltip is the
 * entry's file name.
 */
#include "library/ui/library_table_model.h"

#include "app/debug_log.h"
#include "library/library.h"
#include "library/library_texts.h"

#include <exception>

namespace {
// Always vertically centred; horizontally right for columns that LibraryColumnRightAligned marks,
// left for the rest.
int AlignmentOf(int column) {
    return int(Qt::AlignVCenter) |
           int(LibraryColumnRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft);
}
} // namespace

TLibraryTableModel::TLibraryTableModel(TLibrary* library, QObject* parent)
    : QAbstractTableModel(parent), m_library(library), m_rows(library->Count()) {
    connect(library, &TLibrary::listReset, this, &TLibraryTableModel::Reset);
    connect(library, &TLibrary::entryChanged, this, [this](int row) {
        // A notice for a row outside the cached count is ignored, so Qt is never handed an index
        // beyond rowCount.
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, LibraryColumnCount - 1));
    });
}

void TLibraryTableModel::Reset() {
    // Begin/end reset around the count change makes attached views drop every cached row and
    // selection index before the new count is read.
    beginResetModel();
    m_rows = m_library->Count();
    endResetModel();
}

int TLibraryTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no item has children, so any valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

int TLibraryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LibraryColumnCount;
}

TPlaylistEntry* TLibraryTableModel::entryAt(int row) const {
    // Bounds-checked against the cached m_rows, not the library's live count, so rows the model
    // hasn't been reset for yet give null.
    return row >= 0 && row < m_rows ? m_library->EntryAt(row) : nullptr;
}

QVariant TLibraryTableModel::data(const QModelIndex& index, int role) const {
    const TPlaylistEntry* e = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        try {
            return LibraryColumnText(*e, index.column(), index.row());
        } catch (const std::exception& error) {
            // Out of memory or a bad name: this cell stays blank, the list goes on.
            DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(error.what())));
            // An empty QVariant paints the cell blank; the row's other cells are still asked for
            // separately.
            return {};
        }
    case Qt::TextAlignmentRole:
        return AlignmentOf(index.column());
    case Qt::ToolTipRole:
        return e->fileName();
    default:
        return {};
    }
}

QVariant TLibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return LibraryColumnCaption(section);
    if (role == Qt::TextAlignmentRole)
        return AlignmentOf(section);
    return {};
}

Qt::ItemFlags TLibraryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
