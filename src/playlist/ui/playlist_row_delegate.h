// Draws one playlist row straight from its record: number and text by the
// display format on the left, the length on the right; the current row in
// the skin's own shade.
#pragma once

#include "playlist/ui/entry_row_delegate.h"

class TPlaylist;

class TPlaylistRowDelegate : public TEntryRowDelegate {
    Q_OBJECT
public:
    explicit TPlaylistRowDelegate(TPlaylist* list, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TPlaylist* m_list;
};
