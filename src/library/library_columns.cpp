/*
 * Builds, reads and writes the library's column layout, which stores a display position and a
 * width for each of the thirteen columns. ReadColumnLayout starts from the designed layout and
 * overwrites it from stored settings. DisplayOrder turns stored positions, possibly damaged, into
 * a valid order for display, and OrderColumnsText writes positions back as text.
 */
#include "library/library_columns.h"

#include "app/common_proc.h"

#include <QStringList>

TLibraryColumnLayout TLibraryColumnLayout::Designed() {
    TLibraryColumnLayout l;
    for (int c = 0; c < LibraryColumnCount; ++c) {
        l.position[size_t(c)] = c;
        l.width[size_t(c)] = DefaultWidth(c);
    }
    return l;
}

int TLibraryColumnLayout::DefaultWidth(int column) {
    switch (column) {
    case ColIndex:
    case ColArtist:
    case ColTitle:
    case ColAlbum:
    case ColLength:
        return DesignedWidth;
    default:
        return -1;
    }
}

std::array<int, LibraryColumnCount> TLibraryColumnLayout::DisplayOrder() const {
    std::array<int, LibraryColumnCount> order;
    order.fill(-1);
    std::array<bool, LibraryColumnCount> placed{};
    // Index takes slot 0 whatever its stored position; any other column claiming 0 counts as out
    // of range.
    order[0] = ColIndex; // Index never moves
    placed[ColIndex] = true;
    for (int c = 1; c < LibraryColumnCount; ++c) {
        const int p = position[size_t(c)];
        // Example: columns 1 and 2 both stored at 3: column 1 takes slot 3, column 2 stays
        // unplaced and later gets the first free slot.
        if (p >= 1 && p < LibraryColumnCount && order[size_t(p)] < 0) {
            order[size_t(p)] = c;
            placed[size_t(c)] = true;
        }
    }
    int next = 1;
    for (int c = 1; c < LibraryColumnCount; ++c) {
        if (placed[size_t(c)])
            continue;
        // Free slots and unplaced columns are equal in number, so this search always finds a slot
        // inside the array.
        while (order[size_t(next)] >= 0)
            ++next;
        order[size_t(next)] = c;
    }
    return order;
}

QString ColumnOrderText() {
    QStringList parts;
    for (int c = 0; c < LibraryColumnCount; ++c)
        parts << QString::number(c);
    return parts.join(u',');
}

TLibraryColumnLayout ReadColumnLayout(const QString& orderColumns,
                                      const std::function<int(int)>& readWidth) {
    TLibraryColumnLayout layout = TLibraryColumnLayout::Designed();
    // Text shorter than the designed order, an empty value for instance, keeps the designed layout
    // and reads no widths.
    if (orderColumns.size() < ColumnOrderText().size())
        return layout;
    // Thirteen items; the last one runs to the end of the text.
    const QStringList items = orderColumns.split(u',');
    for (int c = 0; c < LibraryColumnCount; ++c) {
        QString item;
        // Text beyond the twelfth comma is joined back into the last item, so extra commas stay
        // inside it.
        if (c < LibraryColumnCount - 1)
            item = items.value(c);
        else
            item = items.mid(c).join(u',');
        layout.position[size_t(c)] = ParseIntOrMinusOne(item.trimmed());
        if (readWidth)
            layout.width[size_t(c)] = readWidth(c);
    }
    // Index cannot be hidden, so a stored -1 width becomes 70.
    if (layout.width[ColIndex] < 0)
        layout.width[ColIndex] = TLibraryColumnLayout::DesignedWidth; // cannot be hidden
    return layout;
}

QString OrderColumnsText(const std::array<int, LibraryColumnCount>& position) {
    QStringList parts;
    for (int p : position)
        parts << QString::number(p);
    return parts.join(u',');
}
