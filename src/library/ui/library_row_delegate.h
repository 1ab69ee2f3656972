// Paints one library cell from its record (through the model's texts) on the
// black list, with vertical grid lines, and notices unread rows being painted.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TLibrary;

class TLibraryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TLibraryRowDelegate(TLibrary* library, int itemHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    std::function<void(int row)> OnUnreadRowPainted;

private:
    TLibrary* m_library;
    int m_itemHeight;
};
