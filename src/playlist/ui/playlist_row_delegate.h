// Draws one playlist row straight from its record: number and text by the
// display format on the left, the length on the right; the current row in
// the skin's own shade.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TPlaylist;

class TPlaylistRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TPlaylistRowDelegate(TPlaylist* list, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Called while painting a row whose tags are unread (the view starts a pass).
    std::function<void(int row)> OnUnreadRowPainted;

private:
    TPlaylist* m_list;
};
