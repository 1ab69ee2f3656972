// Qt's view of a TPlaylist: one row per entry, no strings stored. The row
// count is cached and only changes on the list's notifications, so a view
// never sees a count that moved under it in the middle of a batch.
#pragma once

#include <QAbstractListModel>

class TPlaylist;
struct TPlaylistEntry;

class TPlaylistListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int EntryRole = Qt::UserRole + 1; // TPlaylistEntry* as quintptr

    explicit TPlaylistListModel(TPlaylist* list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

    TPlaylist* list() const { return m_list; }
    TPlaylistEntry* entryAt(const QModelIndex& index) const;

private:
    void Reset();

    TPlaylist* m_list;
    int m_rows = 0;
};
