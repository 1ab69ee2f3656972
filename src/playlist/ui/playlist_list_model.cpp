/*
 * Presents a TPlaylist to Qt views as a flat list whose rows are read from the playlist when asked
 * for. The row count is taken at construction and refreshed only inside a model reset, which
 * listReset triggers. A single entry's change becomes dataChanged, but only for rows inside the
 * cached count.
 */
#include "playlist/ui/playlist_list_model.h"

#include "playlist/playlist.h"
#include "playlist/playlist_texts.h"

TPlaylistListModel::TPlaylistListModel(TPlaylist* list, QObject* parent)
    : QAbstractListModel(parent), m_list(list), m_rows(list->Count()) {
    connect(list, &TPlaylist::listReset, this, &TPlaylistListModel::Reset);
    connect(list, &TPlaylist::entryChanged, this, [this](int row) {
        // A change to a row beyond the cached count is ignored; the next reset brings the count up
        // to date.
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row), index(row));
    });
}

void TPlaylistListModel::Reset() {
    beginResetModel();
    m_rows = m_list->Count();
    endResetModel();
}

int TPlaylistListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

TPlaylistEntry* TPlaylistListModel::entryAt(const QModelIndex& index) const {
    // Returns null for an invalid index and for any row at or beyond the cached count.
    return index.isValid() && index.row() < m_rows ? m_list->EntryAt(index.row()) : nullptr;
}

QVariant TPlaylistListModel::data(const QModelIndex& index, int role) const {
    const TPlaylistEntry* e = entryAt(index);
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole: // built on demand (accessibility, keyboard search)
        return m_list->RowText(index.row());
    case Qt::ToolTipRole:
        return e->fileName();
    case EntryRole:
        // The pointer leaves as an integer, and a reader casts it back to TPlaylistEntry*.
        return QVariant::fromValue(quintptr(e));
    default:
        return {};
    }
}

Qt::ItemFlags TPlaylistListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
