/*
 * Turns rows of cell records into a grid and the grid into integer column widths, with no widget
 * access and no state kept between calls. placeCells settles where each cell stands, columnWidths
 * reads that grid together with the same rows, and shrinkColumns then narrows the result in place
 * when it exceeds the space at hand. Pixels left over from integer division go to the leftmost
 * columns that take part.
 */
#include "htmltable.h"

#include <algorithm>
#include <numeric>

namespace htmltable {

uint32_t clampSpan(const int value)
{
    // The sign is tested before the cast, as -1 cast to unsigned would end up as MaxSpan instead
    // of 1.
    return value > 0 ? std::min(static_cast<uint32_t>(value), MaxSpan) : 1;
}

Grid placeCells(const std::vector<std::vector<CellInput>>& rows)
{
    Grid grid;
    // The number of further rows each column is still covered for.
    std::vector<uint32_t> occupancy;
    const auto occupied = [&](const size_t column) { return column < occupancy.size() && occupancy[column] > 0; };
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t column = 0;
        for (size_t i = 0; i < rows[r].size(); ++i) {
            const CellInput& input = rows[r][i];
            const uint32_t colspan = std::clamp<uint32_t>(input.colspan, 1, MaxSpan);
            while (occupied(column))
                ++column;
            // A covered column inside the span moves the cell on past it.
            for (size_t c = column; c < column + colspan;) {
                if (occupied(c)) {
                    // With column 1 covered, a cell of colspan 2 tried at column 0 moves to column
                    // 2, and the check starts over from there.
                    column = c + 1;
                    while (occupied(column))
                        ++column;
                    c = column;
                } else {
                    ++c;
                }
            }
            const uint32_t rowsLeft = static_cast<uint32_t>(std::min<size_t>(rows.size() - r, MaxSpan));
            const uint32_t rowspan = std::clamp<uint32_t>(std::min(input.rowspan, rowsLeft), 1, MaxSpan);
            grid.columns = std::max(grid.columns, column + colspan);
            if (occupancy.size() < column + colspan)
                occupancy.resize(column + colspan, 0);
            for (size_t c = column; c < column + colspan; ++c)
                occupancy[c] = std::max(occupancy[c], rowspan);
            // Records go out row by row and left to right, an order computeAndApplyTableColumns
            // relies on.
            grid.cells.push_back({ r, i, column, colspan, rowspan });
            column += colspan;
        }
        // Counters include the row just placed: a rowspan of 2 drops to 1 and covers one more row,
        // a rowspan of 1 drops to 0.
        for (uint32_t& counter : occupancy) {
            if (counter > 0)
                --counter;
        }
    }
    return grid;
}

Columns columnWidths(const Grid& grid, const std::vector<std::vector<CellInput>>& rows, const int avail)
{
    Columns columns;
    columns.widths.assign(grid.columns, 0);
    columns.fixed.assign(grid.columns, false);
    for (const GridCell& cell : grid.cells) {
        const CellInput& input = rows[cell.row][cell.input];
        const size_t span = std::min<size_t>(cell.colspan, grid.columns - cell.column);
        // A minimum of 100 over 3 columns asks 34 of each, so the columns together are not
        // narrower than the cell.
        const int share
            = span > 1 ? (input.minWidth + static_cast<int>(span) - 1) / static_cast<int>(span) : input.minWidth;
        for (size_t c = cell.column; c < cell.column + span; ++c) {
            columns.widths[c] = std::max(columns.widths[c], share);
            if (input.fixed)
                columns.fixed[c] = true;
        }
    }
    const long long total = std::accumulate(columns.widths.begin(), columns.widths.end(), 0LL);
    // An avail of 0 stands for a width not known yet and grows nothing.
    if (avail != 0 && total < avail && grid.columns > 0) {
        std::vector<size_t> growing;
        for (size_t c = 0; c < grid.columns; ++c) {
            if (!columns.fixed[c])
                growing.push_back(c);
        }
        if (growing.empty()) {
            growing.resize(grid.columns);
            std::iota(growing.begin(), growing.end(), size_t(0));
        }
        const long long extra = avail - total;
        const long long n = static_cast<long long>(growing.size());
        // An extra of 7 over two columns gives 4 and 3.
        for (size_t i = 0; i < growing.size(); ++i)
            columns.widths[growing[i]] += static_cast<int>(extra / n + (static_cast<long long>(i) < extra % n ? 1 : 0));
    }
    return columns;
}

bool shrinkColumns(Columns& columns, const int space)
{
    const long long sum = std::accumulate(columns.widths.begin(), columns.widths.end(), 0LL);
    if (space <= 0 || space >= sum)
        return false;
    long long fixedSum = 0;
    bool allFixed = true;
    for (size_t c = 0; c < columns.widths.size(); ++c) {
        if (columns.fixed[c])
            fixedSum += columns.widths[c];
        else
            allFixed = false;
    }
    // With a fixed 100 and a free 200, a space of 150 leaves the free column 50, while a space of
    // 80 scales both, to 26 and 53 before the lost pixel is returned.
    const bool scaleAll = allFixed || space <= fixedSum;
    const long long share = scaleAll ? space : space - fixedSum;
    long long scaledSum = 0;
    for (size_t c = 0; c < columns.widths.size(); ++c) {
        if (scaleAll || !columns.fixed[c])
            scaledSum += columns.widths[c];
    }
    // Columns of width 0 alone leave nothing to scale by.
    if (scaledSum <= 0)
        return false;
    long long newSum = 0;
    for (size_t c = 0; c < columns.widths.size(); ++c) {
        if (scaleAll || !columns.fixed[c]) {
            columns.widths[c] = static_cast<int>(std::max<long long>(1, columns.widths[c] * share / scaledSum));
            newSum += columns.widths[c];
        }
    }
    // Rounding down loses less than one pixel per scaled column, so a single pass makes up the
    // loss.
    for (size_t c = 0; c < columns.widths.size() && newSum < share; ++c) {
        if (scaleAll || !columns.fixed[c]) {
            ++columns.widths[c];
            ++newSum;
        }
    }
    return fixedSum > 0 && scaleAll;
}

} // namespace htmltable
