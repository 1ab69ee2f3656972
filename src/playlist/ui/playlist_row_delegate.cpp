/*
 * Paints each playlist row from the TPlaylist entry it stands for, not from the model's data. The
 * colours come from the palette, and the current entry takes the skin's Accent2. The text from
 * RowText is elided on the reading side, and the formatted length is drawn at the opposite edge.
 * An unread entry is reported to the view through NoteRowPainted before anything is drawn.
 */
#include "playlist/ui/playlist_row_delegate.h"

#include "playlist/playlist.h"
#include "playlist/playlist_texts.h"

#include "app/ui/skin.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {
constexpr int TextInset = 2;
constexpr int BaseItemHeight = 14;
constexpr int LengthReserve = 110; // room kept for the length in full-path rows
} // namespace

TPlaylistRowDelegate::TPlaylistRowDelegate(TPlaylist* list, QObject* parent)
    : TEntryRowDelegate(parent), m_list(list) {}

QSize TPlaylistRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height is the font height plus 2, but never below 14 pixels: a 16-pixel font gives 18.
    return QSize(100, qMax(BaseItemHeight, option.fontMetrics.height() + 2));
}

void TPlaylistRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int row = index.row();
    const TPlaylistEntry* e = m_list->EntryAt(row);
    if (!e)
        return;
    // Reported even though the painting below still goes ahead; the view only schedules a pass for
    // a row at the top or bottom edge.
    NoteRowPainted(*e, m_list->Busy(), row);

    const TSkin& skin = TSkin::Current();
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const bool current = row == m_list->CurrentIndex();
    const bool focused = option.state & QStyle::State_HasFocus;
    // The plain selected colours are used only for a selected row that is not current; the current
    // row gets its own colours below.
    auto [background, text] = PlainRowColours(pal, selected && !current);
    if (current) {
        background = skin.Colour(QStringLiteral("Accent2"), pal.color(QPalette::Highlight));
        // A current row that is also selected is darkened with factor 115, so the selection still
        // shows on it.
        if (selected)
            background = background.darker(115);
        // With focus the text uses the palette's highlighted text colour; without focus it uses
        // the skin's own, white by default.
        text = focused ? pal.color(QPalette::HighlightedText)
                       : skin.Colour(QStringLiteral("HighlightedText"), Qt::white);
    }
    p->save();
    p->fillRect(option.rect, background);
    p->setPen(text);
    p->setFont(option.font);

    const QRect area = option.rect.adjusted(TextInset, 0, -TextInset, 0);
    const QString length = FormatEntryLength(e->Length);
    // Six pixels separate the length from the text, and an empty length leaves the whole width to
    // the text.
    const int lengthWidth = length.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(length) + 6;
    const int textWidth = area.width() - lengthWidth;
    QString rowText;
    // Format 0 hands RowText a fit test against the row's width less 110 pixels, which RowText can
    // use in choosing the text. Other formats take RowText's text as it is.
    if (m_list->DisplayFormat == 0) {
        const int limit = option.rect.width() - LengthReserve;
        rowText = m_list->RowText(row, [&](const QString& s) {
            return option.fontMetrics.horizontalAdvance(s) <= limit;
        });
    } else {
        rowText = m_list->RowText(row);
    }
    const Qt::Alignment dir = option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    p->drawText(QRect(area.left(), area.top(), textWidth, area.height()), dir | Qt::AlignVCenter,
                option.fontMetrics.elidedText(rowText, Qt::ElideRight, textWidth));
    // The length sits at the edge opposite the text direction, i.e. the right edge for
    // left-to-right rows.
    if (!length.isEmpty())
        p->drawText(area,
                    (dir == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    length);
    // The dotted focus frame is drawn only on an unselected row; a selected row is already marked
    // by its colour.
    if (focused && (option.state & QStyle::State_Selected) == 0) {
        p->setPen(QPen(text, 1, Qt::DotLine));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
}
