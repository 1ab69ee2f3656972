/*
 * Paints each library cell directly. The cell's display text is elided at the right to fit 4 px
 * inside each edge, drawn on row colours from PlainRowColours that depend on selection, then a
 * vertical line is drawn down the cell's right edge in the palette's Mid colour. Rows take the
 * fixed height given at construction, and the first column of each painted row reports the entry
 * to NoteRowPainted along with whether the library is busy.
 */
#include "library/ui/library_row_delegate.h"

#include "library/library.h"

#include <QPainter>

TLibraryRowDelegate::TLibraryRowDelegate(TLibrary* library, int itemHeight, QObject* parent)
    : TEntryRowDelegate(parent), m_library(library), m_itemHeight(itemHeight) {}

QSize TLibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Keeps Qt's natural width for the text but forces the fixed height, so every row matches the
    // view's uniform row height.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_itemHeight);
}

void TLibraryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const TPlaylistEntry* e = m_library->EntryAt(index.row());
    // A row with no entry in the library paints nothing.
    if (!e)
        return;
    // Only column 0 reports the row, so a row is noted once per paint rather than once per column.
    if (index.column() == 0)
        NoteRowPainted(*e, m_library->LibraryBusy(), index.row());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const TRowColours colours = PlainRowColours(opt.palette, opt.state & QStyle::State_Selected);
    p->save();
    p->fillRect(opt.rect, colours.background);
    p->setPen(colours.text);
    // Text is inset 4 px on each side; elidedText trims it with "…" to that inner width.
    const QRect text = opt.rect.adjusted(4, 0, -4, 0);
    p->drawText(text, opt.displayAlignment.toInt(),
                opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
    p->setPen(opt.palette.color(QPalette::Mid));
    p->drawLine(opt.rect.topRight(), opt.rect.bottomRight()); // vertical grid line
    p->restore();
}
