// The integer core of table layout against grids and widths worked out by hand: span limits,
// cells moved past row spans, row spans clipped at the last row, column growth and shrinking.
#include <gtest/gtest.h>

#include <framework/html/htmltable.h>

namespace {

using htmltable::CellInput;

struct Placed
{
    size_t row, column;
    uint32_t colspan, rowspan;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> placed(const std::vector<std::vector<CellInput>>& rows, size_t* columns = nullptr)
{
    const htmltable::Grid grid = htmltable::placeCells(rows);
    if (columns)
        *columns = grid.columns;
    std::vector<Placed> result;
    for (const htmltable::GridCell& cell : grid.cells)
        result.push_back({ cell.row, cell.column, cell.colspan, cell.rowspan });
    return result;
}

CellInput span(const uint32_t colspan, const uint32_t rowspan = 1)
{
    return { colspan, rowspan, 0, false, 0 };
}

TEST(HtmlTableTest, SpansAreHeldToOneToAThousand)
{
    const std::pair<int, uint32_t> cases[]
        = { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 7, 7 }, { 1000, 1000 }, { 5000, 1000 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(htmltable::clampSpan(value), expected) << value;
}

TEST(HtmlTableTest, CellsTakeTheFreeColumnsPastRowSpans)
{
    size_t columns = 0;
    // A B B / C D E / - F G, with A spanning two columns and C two rows.
    EXPECT_EQ(placed({ { span(2), span(1) }, { span(1, 2), span(1), span(1) }, { span(1), span(1) } }, &columns),
        (std::vector<Placed> { { 0, 0, 2, 1 }, { 0, 2, 1, 1 }, { 1, 0, 1, 2 }, { 1, 1, 1, 1 }, { 1, 2, 1, 1 },
            { 2, 1, 1, 1 }, { 2, 2, 1, 1 } }));
    EXPECT_EQ(columns, 3u);

    // A row span of 3 in the last row but one covers two rows.
    EXPECT_EQ(placed({ { span(1) }, { span(1, 3) }, { span(1) } })[1].rowspan, 2u);

    // A two-column cell that would overlap a column still covered moves right past it.
    EXPECT_EQ(placed({ { span(1), span(1, 2) }, { span(2) } }, &columns)[2], (Placed { 1, 2, 2, 1 }));
    EXPECT_EQ(columns, 4u);
}

TEST(HtmlTableTest, ColumnsGrowIntoTheTableWidth)
{
    struct Case
    {
        std::vector<bool> fixed;
        std::vector<int> expected;
    };
    // Minimums 10, 20, 30 in a table 100 wide: 40 px to share.
    const Case cases[] = {
        { { false, false, false }, { 24, 33, 43 } },
        { { false, true, false }, { 30, 20, 50 } },
        { { true, true, true }, { 24, 33, 43 } },
    };
    for (const Case& c : cases) {
        std::vector<std::vector<CellInput>> rows { {} };
        for (size_t i = 0; i < 3; ++i)
            rows[0].push_back({ 1, 1, static_cast<int>(10 * (i + 1)), c.fixed[i], 0 });
        const htmltable::Columns columns = htmltable::columnWidths(htmltable::placeCells(rows), rows, 100);
        EXPECT_EQ(columns.widths, c.expected);
    }

    // A spanning cell gives each of its columns its minimum divided up, rounded up.
    const std::vector<std::vector<CellInput>> rows { { { 2, 1, 25, false, 0 } }, { { 1, 1, 5, false, 0 } } };
    EXPECT_EQ(htmltable::columnWidths(htmltable::placeCells(rows), rows, 0).widths, (std::vector<int> { 13, 13 }));
}

TEST(HtmlTableTest, ColumnsShrinkIntoTheSpaceLeft)
{
    struct Case
    {
        std::vector<int> widths;
        std::vector<bool> fixed;
        int space;
        std::vector<int> expected;
        bool fixedScaled;
    };
    const Case cases[] = {
        // The fixed column keeps its 100; the others share the 50 left.
        { { 100, 50, 50 }, { true, false, false }, 150, { 100, 25, 25 }, false },
        // Less space than the fixed column: every column is scaled.
        { { 100, 50, 50 }, { true, false, false }, 80, { 40, 20, 20 }, true },
        // All fixed: scaled, no division by an empty share.
        { { 30, 30 }, { true, true }, 40, { 20, 20 }, true },
        // The rounding loss goes back one pixel at a time from the left.
        { { 10, 10, 10 }, { false, false, false }, 20, { 7, 7, 6 }, false },
        // Wide enough already, or no space at all: nothing changes.
        { { 10, 10 }, { false, false }, 30, { 10, 10 }, false },
        { { 10, 10 }, { false, false }, 0, { 10, 10 }, false },
    };
    for (const Case& c : cases) {
        htmltable::Columns columns { c.widths, c.fixed };
        EXPECT_EQ(htmltable::shrinkColumns(columns, c.space), c.fixedScaled) << c.space;
        EXPECT_EQ(columns.widths, c.expected) << c.space;
    }
}

TEST(HtmlTableTest, AHostileTableStaysWithinTheSpanLimit)
{
    // 100 cells asking for 5,000 columns each make 100,000 columns, not 500,000.
    std::vector<std::vector<CellInput>> rows(1);
    for (int i = 0; i < 100; ++i)
        rows[0].push_back({ htmltable::clampSpan(5000), htmltable::clampSpan(5000), 3, false, 0 });
    size_t columns = 0;
    const std::vector<Placed> cells = placed(rows, &columns);
    EXPECT_EQ(columns, 100000u);
    EXPECT_EQ(cells.back(), (Placed { 0, 99000, 1000, 1 }));
}

} // namespace
