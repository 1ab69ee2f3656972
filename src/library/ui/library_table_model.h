// Qt's view of a TLibrary: one row per entry and the thirteen columns,
// texts built from the record whenever a cell is asked for (only painted
// cells are). The row count changes only on the library's notifications.
#pragma once

#include <QAbstractTableModel>

class TLibrary;
struct TPlaylistEntry;

class TLibraryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLibraryTableModel(TLibrary* library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TLibrary* library() const { return m_library; }
    TPlaylistEntry* entryAt(int row) const;

private:
    void Reset();

    TLibrary* m_library;
    int m_rows = 0;
};
