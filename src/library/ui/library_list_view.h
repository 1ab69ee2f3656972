// LvPlaylist: the library's list of thirteen columns. Rows are drawn from
// the records; the selection is kept in step with the library's flags; the
// header's menu shows, hides and fits columns, which can also be dragged into
// another order (all but Index); files dropped on it are added; the tag reader
// is asked for the unread rows on screen.
#pragma once

#include "library/library.h"
#include "library/library_columns.h"
#include "playlist/ui/entry_list_view.h"

#include <QTreeView>

#include <functional>

class QMenu;
class TLibraryTableModel;
class TLibraryRowDelegate;

using TLibraryListViewBase = TEntryListView<QTreeView, TLibrary>;

class TLibraryListView : public TLibraryListViewBase {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 30;

    explicit TLibraryListView(TLibrary* library, QWidget* parent = nullptr);

    TLibraryTableModel* tableModel() const { return m_model; }
    void ApplyLayout(const TLibraryColumnLayout& layout);
    TLibraryColumnLayout CurrentLayout() const;
    void SetColumnVisible(int column, bool visible);

    void SelectAndShow(int row); // the only selected row, scrolled into view

    std::function<void(int row)> OnPlayRow;
    QMenu* ColumnMenu() const { return m_columnMenu; }

Q_SIGNALS:
    void contextMenuAt(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    int RowHeight() const override { return ItemHeight; }
    bool ListBusy() const override { return m_list->LibraryBusy(); }

private:
    void BuildColumnMenu();
    void RefreshColumnMenu();
    void FitColumn(int column);

    TLibraryTableModel* m_model;
    TLibraryRowDelegate* m_delegate;
    QMenu* m_columnMenu = nullptr;
    QAction* m_columnChecks[LibraryColumnCount] = {};
    int m_menuColumn = -1;
};
