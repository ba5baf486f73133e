// The integer core of HTML table layout: cells placed on a grid by their column and row spans, and
// the column widths grown to the table's width or shrunk into the space it has. The widget side
// reads the cells' sizes into these records and writes the results back. Logic thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "declarations.h"

class UIWidget;

namespace htmltable {

// A span attribute is held to 1..MaxSpan, so that a hostile table cannot ask for millions of columns.
constexpr uint32_t MaxSpan = 1000;
uint32_t clampSpan(int value);

struct CellInput
{
    uint32_t colspan { 1 };
    uint32_t rowspan { 1 };
    // Width with margins and paddings; fixed when it came from a px or percent width.
    int minWidth { 0 };
    bool fixed { false };
    int height { 0 };
};

struct GridCell
{
    size_t row { 0 };
    size_t input { 0 };
    size_t column { 0 };
    uint32_t colspan { 1 };
    // Clipped at the rows left, this one included.
    uint32_t rowspan { 1 };
};

struct Grid
{
    size_t columns { 0 };
    std::vector<GridCell> cells;
};

// Each row's cells go to the first free columns, past those that cells of earlier rows still
// cover through their row spans.
Grid placeCells(const std::vector<std::vector<CellInput>>& rows);

struct Columns
{
    std::vector<int> widths;
    std::vector<bool> fixed;
};

// The widest minimum per column (a spanning cell shares its minimum, rounded up), then the free
// width up to avail shared among the columns that are not fixed (all of them when every one is).
Columns columnWidths(const Grid& grid, const std::vector<std::vector<CellInput>>& rows, int avail);

// Fits the columns into space when they are wider: the columns that are not fixed share what the
// fixed ones leave, or every column is scaled when nothing is left. Returns whether fixed columns
// were scaled too.
bool shrinkColumns(Columns& columns, int space);

// The span attribute of a cell's node (fallbackName when the first is empty and a fallback is
// given), held to 1..limit; a missing, empty, zero or negative span is 1.
uint32_t readSpanAttribute(
    uint32_t limit, const HtmlNodePtr& node, std::string_view name, std::string_view fallbackName);

// The width a table cell's content asks for: a pixel width with the margins, or the widest child
// with margins and padding; 0 past 32 levels, for a hidden widget and for content without one.
int htmlPreferredWidth(const UIWidget* widget, int depth);

// The second column pass over a table: per column the widest fixed, percent or content width,
// the rest of the table's width shared among the columns that have none, then every row's cells
// set to their column's width.
void computeAndApplyTableColumns(UIWidget& table);

} // namespace htmltable
