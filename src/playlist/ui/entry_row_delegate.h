// What the row delegates of the playlist and of the media library share:
// the plain colours of a row, and telling the view that a row whose tags are
// unread is being painted (the view then asks the tag reader for the rows on
// screen).
#pragma once

#include "playlist/playlist_entry.h"

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

#include <functional>

class TEntryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(int row)> OnUnreadRowPainted;

protected:
    struct TRowColours {
        QColor background;
        QColor text;
    };
    static TRowColours PlainRowColours(const QPalette& palette, bool selected) {
        return selected ? TRowColours{palette.color(QPalette::Highlight),
                                      palette.color(QPalette::HighlightedText)}
                        : TRowColours{palette.color(QPalette::Base), palette.color(QPalette::Text)};
    }
    // Not while the list is busy: a batch would only drop the pass.
    void NoteRowPainted(const TPlaylistEntry& entry, bool listBusy, int row) const {
        if (!entry.TagsRead && !listBusy && OnUnreadRowPainted)
            OnUnreadRowPainted(row);
    }
};
