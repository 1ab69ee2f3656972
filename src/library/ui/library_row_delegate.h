// Paints one library cell from its record (through the model's texts) on the
// black list, with vertical grid lines, and notices unread rows being painted.
#pragma once

#include "playlist/ui/entry_row_delegate.h"

class TLibrary;

class TLibraryRowDelegate : public TEntryRowDelegate {
    Q_OBJECT
public:
    TLibraryRowDelegate(TLibrary* library, int itemHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TLibrary* m_library;
    int m_itemHeight;
};
