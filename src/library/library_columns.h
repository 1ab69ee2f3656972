// Where the thirteen library columns stand and how wide they are, as kept in
// [MediaLib] OrderColumns and ColWidth0..ColWidth12.
#pragma once

#include "library/library_texts.h"

#include <QString>

#include <array>
#include <functional>

struct TLibraryColumnLayout {
    std::array<int, LibraryColumnCount> position{}; // display position of each column
    std::array<int, LibraryColumnCount> width{};    // pixels; -1 = hidden

    static constexpr int DesignedWidth = 70;
    // Positions 0..12; Index, Artist, Title, Album and Length visible at 70.
    static TLibraryColumnLayout Designed();
    static int DefaultWidth(int column); // 70 or -1, as for a missing ColWidthN key

    // The column shown at each display position: a permutation of 0..12 with
    // Index first. Positions that are out of range or taken twice (a damaged
    // OrderColumns) give way; those columns fill the free places in column order.
    std::array<int, LibraryColumnCount> DisplayOrder() const;
};

// "0,1,2,...,12": the designed order (28 characters).
QString ColumnOrderText();

// The stored layout: applied only when `orderColumns` has at least as many
// characters as the designed text; otherwise the designed layout, and the
// widths are not read. `readWidth(column)` reads ColWidthN (with its default).
TLibraryColumnLayout ReadColumnLayout(const QString& orderColumns,
                                      const std::function<int(int column)>& readWidth);

// Each column's display position, comma-separated, no trailing comma.
QString OrderColumnsText(const std::array<int, LibraryColumnCount>& position);
