// The widget side of HTML table layout: the rows, groups, captions and cells of a table read into
// the integer core's records, the grid's column widths and row heights written back to the
// cells, rows, groups and the table, and the second, per-column pass that sets the cell widths.
// Sizes are set through setRect keeping the top-left corner; the anchors place the cells. Logic
// thread.
#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include <framework/stdext/string.h>

#include <framework/ui/uilayout.h>
#include <framework/ui/uiwidget.h>

#include "htmlbox.h"
#include "htmlflow.h"
#include "htmllayout.h"
#include "htmlnode.h"
#include "htmlpadding.h"
#include "htmltable.h"

namespace {

using namespace htmlbox;

bool isRowGroup(const uint8_t display)
{
    return display == UIWidget::DisplayTableRowGroup || display == UIWidget::DisplayTableHeaderGroup
        || display == UIWidget::DisplayTableFooterGroup;
}

// These are the sizes the layout works out itself and may write back; a pixel size stays as the
// style gave it.
bool isContentSized(const HtmlLength& record)
{
    return record.unit == HtmlLength::Auto || record.unit == HtmlLength::FitContent;
}

// Callers use the record's value directly as a pixel count when this holds.
bool isPixels(const HtmlLength& record)
{
    return record.unit == HtmlLength::Px || record.unit == HtmlLength::Em;
}

// The rect's side, or what the layout resolved while the rect has none.
int knownWidth(const UIWidget& widget)
{
    return widget.getWidth() < 0 ? widget.getCssWidth().resolved : widget.getWidth();
}

int knownHeight(const UIWidget& widget)
{
    return widget.getHeight() < 0 ? widget.getCssHeight().resolved : widget.getHeight();
}

// Sets one side and marks its record as resolved in the current generation, so that later readers
// take the new size. The record stores what the rect reports after the change, not the size passed
// in, so setSide has to come first.
void setRecorded(UIWidget& widget, const bool horizontal, const int size)
{
    setSide(widget, horizontal, size);
    HtmlLength& record = horizontal ? widget.cssWidth() : widget.cssHeight();
    record.resolved = horizontal ? widget.getWidth() : widget.getHeight();
    record.generation = HtmlLayout::generation();
    record.pending = false;
}

// The height of a content-sized cell: block children stacked, the others on lines that wrap at
// the cell's content width.
int cellContentHeight(const UIWidget& cell)
{
    const int available = contentWidth(cell);
    int total = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    for (const UIWidgetPtr& child : cell.getChildren()) {
        // Children out of the flow and floats add nothing to the height.
        if (!htmlflow::isInFlow(*child) || child->getFloat() != 0)
            continue;
        const int outerWidth = child->getWidth() + child->getMarginLeft() + child->getMarginRight();
        const int outerHeight = child->getHeight() + child->getMarginTop() + child->getMarginBottom();
        if (htmlflow::isBlockLevel(child->getDisplay())) {
            // A block child closes the open line first: inline children of heights 10 and 12
            // followed by a block of 20 make 12 + 20 = 32.
            total += lineHeight + outerHeight;
            lineWidth = 0;
            lineHeight = 0;
            continue;
        }
        // A child wider than the cell does not wrap when it is first on its line, as that would
        // only end an empty line. With 100 available, children of 60 and 50 take two lines.
        // Without a known content width everything stays on one line.
        if (available > 0 && lineWidth > 0 && lineWidth + outerWidth > available) {
            total += lineHeight;
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += outerWidth;
        lineHeight = std::max(lineHeight, outerHeight);
    }
    // The last line has no child after it to close it, so its height is added here.
    return total + lineHeight;
}

// The widgets of one table as layoutTable works on them. The position of a row in rows is also its
// index in the cells, inputs and row heights built later. The map uses plain pointers, which stay
// valid because rows and groups hold the widgets; a row directly under the table has no entry.
struct TableParts
{
    std::vector<UIWidgetPtr> rows;
    absl::flat_hash_map<UIWidget*, UIWidget*> rowGroupOf;
    std::vector<UIWidgetPtr> groups;
    std::vector<UIWidgetPtr> captions;
};

// The rows in document order, through the row groups, with their groups and the table's captions.
TableParts collectTableParts(UIWidget& table)
{
    TableParts parts;
    struct Visit
    {
        UIWidgetPtr widget;
        UIWidget* group;
    };
    // An explicit stack walks the tree depth first. Only row groups are entered, so the rows of a
    // table nested inside a cell are not mixed in with this table's rows.
    std::vector<Visit> stack;
    const auto pushChildren = [&](UIWidget& parent, UIWidget* group) {
        const UIWidgetList& children = parent.getChildren();
        // Pushed last to first, so that the first child is popped first and document order holds.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({ *it, group });
    };
    pushChildren(table, nullptr);
    while (!stack.empty()) {
        // Copied, not referenced: the pop destroys the entry and pushChildren may move the stack's
        // storage.
        const Visit visit = stack.back();
        stack.pop_back();
        UIWidget& widget = *visit.widget;
        const uint8_t display = widget.getDisplay();
        if (isRowGroup(display)) {
            parts.groups.push_back(visit.widget);
            pushChildren(widget, &widget);
        } else if (display == UIWidget::DisplayTableRow) {
            parts.rows.push_back(visit.widget);
            if (visit.group)
                parts.rowGroupOf[&widget] = visit.group;
        } else if (display == UIWidget::DisplayTableCaption && widget.getParent().get() == &table) {
            // Only a caption directly under the table counts; one inside a row group is passed
            // over.
            parts.captions.push_back(visit.widget);
        }
    }
    return parts;
}

// The rows of a table as the second pass counts them: its own rows and those of its row groups.
template <typename Visit> void forEachTableRow(const UIWidget& table, const Visit& visit)
{
    // Looks one level into each row group, so a group nested in another group is not entered.
    for (const UIWidgetPtr& child : table.getChildren()) {
        if (child->getDisplay() == UIWidget::DisplayTableRow) {
            visit(*child);
        } else if (isRowGroup(child->getDisplay())) {
            for (const UIWidgetPtr& row : child->getChildren()) {
                if (row->getDisplay() == UIWidget::DisplayTableRow)
                    visit(*row);
            }
        }
    }
}

} // namespace

namespace htmltable {

uint32_t readSpanAttribute(
    const uint32_t limit, const HtmlNodePtr& node, const std::string_view name, const std::string_view fallbackName)
{
    if (!node)
        return 1;
    std::string text = node->getAttr(name);
    // The fallback is read only for an empty text; a span of "0" under the first name gives 1
    // without looking further.
    if (text.empty() && !fallbackName.empty())
        text = node->getAttr(fallbackName);
    const int value = stdext::to_rounded_int(text);
    // Tested for sign before the cast, since a negative value cast to unsigned would become the
    // limit.
    return value > 0 ? std::min(static_cast<uint32_t>(value), limit) : 1;
}

int htmlPreferredWidth(const UIWidget* widget, const int depth)
{
    // The depth limit bounds the recursion on deeply nested content.
    if (depth > 32 || !widget || !widget->isVisible())
        return 0;
    // Negative margins count as 0 here, so they cannot make the content ask for less than its own
    // width.
    const int margins = std::max(0, widget->getMarginLeft()) + std::max(0, widget->getMarginRight());
    const HtmlLength& width = widget->getCssWidth();
    // A pixel width settles the answer and the children are not looked at.
    if (isPixels(width))
        return width.value > 0 ? margins + width.value : margins;
    // The widest child counts, not the sum. A child of 40 pixels with margins of 5 on both sides
    // gives 50, and a parent with 6 of padding and no margins then asks for 56.
    int widest = 0;
    for (const UIWidgetPtr& child : widget->getChildren())
        widest = std::max(widest, htmlPreferredWidth(child.get(), depth + 1));
    // Without a child that asks for width, the widget's own margins and padding do not count
    // either.
    if (widest <= 0)
        return 0;
    return margins + widest + horizontalPadding(*widget);
}

// Runs in four steps: place the cells by their spans, collect what each column is asked for,
// settle the column widths within the table's content width, and set the cell rects. It works in
// long long and comes down to int only when a rect or shift is set.
void computeAndApplyTableColumns(UIWidget& table)
{
    const long long avail = table.getWidth() - horizontalPadding(table);
    if (avail < 0)
        return;
    // The cells on the grid their spans make, as the first pass places them: a cell after the
    // columns a row span above covers starts past them, a spanning cell covers its columns.
    // Held, as a geometry change may run Lua that edits the rows.
    std::vector<std::vector<UIWidgetPtr>> rows;
    // Only the spans are filled in, which is all placeCells reads; the widths are worked out below
    // instead of through columnWidths.
    std::vector<std::vector<CellInput>> inputs;
    forEachTableRow(table, [&](const UIWidget& row) {
        std::vector<UIWidgetPtr>& cells = rows.emplace_back();
        std::vector<CellInput>& spans = inputs.emplace_back();
        for (const UIWidgetPtr& child : row.getChildren()) {
            if (child->getDisplay() != UIWidget::DisplayTableCell)
                continue;
            // A cell and its record are pushed together, so that the input index of a GridCell
            // finds both. Children that are not cells take no index.
            cells.push_back(child);
            CellInput input;
            input.colspan = readSpanAttribute(MaxSpan, htmlNodeOf(*child), "colspan", "");
            input.rowspan = readSpanAttribute(MaxSpan, htmlNodeOf(*child), "rowspan", "colrows");
            spans.push_back(input);
        }
    });
    const Grid grid = placeCells(inputs);
    const size_t n = grid.columns;
    if (n == 0)
        return;
    const auto spanOf = [n](const GridCell& placed) { return std::min<size_t>(placed.colspan, n - placed.column); };

    // A spanning cell asks each of its columns for an even share, rounded up.
    std::vector<long long> percentWidth(n, 0);
    std::vector<long long> fixedWidth(n, 0);
    std::vector<long long> preferredWidth(n, 0);
    for (const GridCell& placed : grid.cells) {
        const UIWidget& cell = *rows[placed.row][placed.input];
        const auto span = static_cast<long long>(spanOf(placed));
        const auto share = [span](const long long value) { return (value + span - 1) / span; };
        const auto raise = [&](std::vector<long long>& column, const long long value) {
            // Where several cells ask for the same column, the largest share wins.
            for (size_t c = placed.column; c < placed.column + static_cast<size_t>(span); ++c)
                column[c] = std::max(column[c], share(value));
        };
        const HtmlLength& width = cell.getCssWidth();
        // Each cell raises one of the three lists. A percent or pixel width of 0 or less falls
        // through to the content width.
        if (width.unit == HtmlLength::Percent && width.value > 0) {
            raise(percentWidth, width.value);
        } else if (isPixels(width) && width.value > 0) {
            raise(fixedWidth, width.value + horizontalPadding(cell));
        } else {
            int preferred = 0;
            for (const UIWidgetPtr& child : cell.getChildren())
                preferred = std::max(preferred, htmlPreferredWidth(child.get(), 0));
            // A column with no wish at all stays at 0 and later shares what is left.
            if (preferred >= 1)
                raise(preferredWidth, preferred + horizontalPadding(cell));
        }
    }

    std::vector<long long> widths(n, 0);
    std::vector<bool> set(n, false);
    // May go below 0 when the wishes exceed the table, so the shares taken from it are held to at
    // least 0.
    long long remaining = avail;
    for (size_t i = 0; i < n; ++i) {
        if (fixedWidth[i] > 0) {
            widths[i] = fixedWidth[i];
            set[i] = true;
            remaining -= widths[i];
        }
    }
    // A pixel width wins over a percent in the same column, and both win over content. The percent
    // is taken of the whole width, not of what is left: 25 of 300 gives 75.
    for (size_t i = 0; i < n; ++i) {
        if (!set[i] && percentWidth[i] > 0) {
            widths[i] = static_cast<long long>(
                static_cast<unsigned long long>(percentWidth[i]) * static_cast<unsigned long long>(avail) / 100ULL);
            set[i] = true;
            remaining -= widths[i];
        }
    }
    // Columns that want more than an even share of what is left take it; the rest share the
    // remainder. With every column set already there is nothing to share.
    for (bool changed = true; changed;) {
        changed = false;
        const long long unset = std::count(set.begin(), set.end(), false);
        if (unset == 0)
            break;
        // The share holds for one pass and is worked out anew after columns took more. With 300
        // left and wishes of 150, 90 and 20, the share is 100 and the first column takes 150; then
        // it is 75 and the second takes 90; the last gets the remaining 60. Each repeat needs a
        // newly set column, so the loop ends.
        const long long share = std::max<long long>(0, remaining / unset);
        for (size_t i = 0; i < n; ++i) {
            if (!set[i] && preferredWidth[i] > share) {
                widths[i] = preferredWidth[i];
                set[i] = true;
                remaining -= widths[i];
                changed = true;
            }
        }
    }
    // 100 left for three columns gives 34, 33 and 33. When every column is set already, width left
    // over is not handed out.
    if (const long long count = std::count(set.begin(), set.end(), false); count > 0) {
        const long long v = std::max<long long>(0, remaining / count);
        long long extra = std::max<long long>(0, remaining - count * v);
        for (size_t i = 0; i < n; ++i) {
            if (set[i])
                continue;
            widths[i] = v + (extra > 0 ? 1 : 0);
            if (extra > 0)
                --extra;
        }
    }

    const long long sum = std::accumulate(widths.begin(), widths.end(), 0LL);
    // Fixed columns are scaled like the others here. With 101 available, widths of 151 and 51 are
    // halved to 75 and 25, and the lost pixel makes the first 76. A column keeps at least 1 pixel,
    // so very many columns can still exceed the space.
    if (sum > avail) {
        const double scale = static_cast<double>(avail) / static_cast<double>(sum);
        long long scaled = 0;
        for (long long& width : widths) {
            width = std::max<long long>(1, static_cast<long long>(std::floor(static_cast<double>(width) * scale)));
            scaled += width;
        }
        if (scaled < avail) {
            const long long add = std::min<long long>(static_cast<long long>(n), avail - scaled);
            for (long long i = 0; i < add; ++i)
                ++widths[static_cast<size_t>(i)];
        }
    }

    // Each cell takes the columns it spans, less its padding, and cells follow each other's rects:
    // a cell after columns that a cell of a row above covers stands past that cell's rect.
    std::vector<long long> columnLeft(n + 1, 0);
    // Running sums give the width of a span by one subtraction: widths of 30, 50 and 20 make edges
    // 0, 30, 80 and 100, so a cell over the last two columns gets 100 - 30 = 70 before padding.
    for (size_t c = 0; c < n; ++c)
        columnLeft[c + 1] = columnLeft[c] + widths[c];
    const auto rectWidth = [&](const GridCell& placed) {
        const long long width = columnLeft[placed.column + spanOf(placed)] - columnLeft[placed.column]
            - horizontalPadding(*rows[placed.row][placed.input]);
        return static_cast<int>(std::clamp<long long>(width, 0, std::numeric_limits<int>::max()));
    };
    // Per column, the cell of an earlier row that covers it, and the last row it covers.
    std::vector<const GridCell*> coveredBy(n, nullptr);
    std::vector<size_t> coveredUntil(n, 0);
    size_t rowEnd = 0;
    for (const GridCell& placed : grid.cells) {
        // Input 0 is the first cell of a row, so the walk starts again at the left edge.
        if (placed.input == 0)
            rowEnd = 0;
        long long shift = 0;
        // Looks only at the columns between the previous cell's end and this cell's start, which
        // are the ones skipped because of row spans.
        for (size_t c = rowEnd; c < placed.column; ++c) {
            const GridCell* cover = coveredBy[c];
            // A covering cell several columns wide is counted once, at its first column. An entry
            // whose last row has passed is ignored, so the lists need no clearing between rows.
            if (cover && coveredUntil[c] >= placed.row && cover->column == c)
                shift += rectWidth(*cover);
        }
        rowEnd = placed.column + spanOf(placed);
        if (placed.rowspan > 1) {
            for (size_t c = placed.column; c < rowEnd; ++c) {
                // The pointer stays valid because grid is const and its cells do not move. A
                // rowspan of 2 in row 0 covers until row 0 + 2 - 1 = 1.
                coveredBy[c] = &placed;
                coveredUntil[c] = placed.row + placed.rowspan - 1;
            }
        }
        UIWidget& cell = *rows[placed.row][placed.input];
        // Checked only after the row end and cover were recorded, so the cells that follow still
        // get their proper places.
        if (cell.isDestroyed())
            continue;
        const int clampedShift = static_cast<int>(std::min<long long>(shift, std::numeric_limits<int>::max()));
        // The row's layout is asked to update only when the shift changed, which spares the work
        // on repeated passes.
        if (clampedShift != cell.getHtmlTableShift()) {
            cell.setHtmlTableShift(clampedShift);
            if (const UIWidgetPtr row = cell.getParent(); row && row->getLayout())
                row->getLayout()->updateLater();
        }
        setSide(cell, true, rectWidth(placed));
    }
}

} // namespace htmltable

// Sizes a table from its cells up: cells are measured, the grid gives column widths and row
// heights, and these go back to the cells, rows, groups, captions and the table itself. With
// setCellWidths false, cell widths are only recorded and the cells' rects keep their width; the
// other sizes are set either way.
void HtmlLayout::layoutTable(UIWidget& w, const bool setCellWidths)
{
    if (w.m_display != UIWidget::DisplayTable || w.isDestroyed())
        return;
    // Held to the end: a geometry change may run Lua that lets go of the table or its cells.
    const UIWidgetPtr self = w.static_self_cast();
    const TableParts parts = collectTableParts(w);
    if (parts.rows.empty())
        return;
    // 0 means the table has no width yet: percent cells then use the width they already have, and
    // columnWidths does not grow the columns.
    const int avail = w.getWidth() < 1 ? 0 : contentWidth(w);

    // The cells of each row, read into the core's records.
    std::vector<std::vector<UIWidgetPtr>> cells(parts.rows.size());
    std::vector<std::vector<htmltable::CellInput>> inputs(parts.rows.size());
    for (size_t r = 0; r < parts.rows.size(); ++r) {
        for (const UIWidgetPtr& cell : parts.rows[r]->getChildren()) {
            if (cell->getDisplay() != UIWidget::DisplayTableCell)
                continue;
            htmltable::CellInput input;
            input.colspan = htmltable::readSpanAttribute(htmltable::MaxSpan, htmlNodeOf(*cell), "colspan", {});
            input.rowspan = htmltable::readSpanAttribute(htmltable::MaxSpan, htmlNodeOf(*cell), "rowspan", "colrows");
            const HtmlLength& width = cell->getCssWidth();
            int w = knownWidth(*cell);
            if (isPixels(width)) {
                w = width.value;
                input.fixed = true;
            } else if (width.unit == HtmlLength::Percent && avail != 0) {
                w = static_cast<int>(std::lround(static_cast<double>(width.value) * avail / 100.0));
                input.fixed = true;
            } else {
                w = std::max(w, 0);
            }
            // Margins and padding are included so that columns can be compared whole; they are
            // taken off again before the cell's width is set.
            input.minWidth = w + cell->getMarginLeft() + cell->getMarginRight() + horizontalPadding(*cell);
            const HtmlLength& height = cell->getCssHeight();
            int h = knownHeight(*cell);
            if (isContentSized(height))
                h = cellContentHeight(*cell);
            else if (isPixels(height))
                h = height.value;
            input.height = std::max(h, 0) + verticalPadding(*cell);
            cells[r].push_back(cell);
            inputs[r].push_back(input);
        }
    }

    const htmltable::Grid grid = htmltable::placeCells(inputs);
    htmltable::Columns columns;
    // With no columns the widths stay empty, the sum below is 0 and the width steps that depend on
    // it do nothing.
    if (grid.columns != 0)
        columns = htmltable::columnWidths(grid, inputs, avail);

    bool shrunkWithFixed = false;
    // A table with a pixel width is not shrunk, so its columns may be wider than it is.
    const bool shrinks = isContentSized(w.m_cssWidth) || (w.m_cssWidth.unit == HtmlLength::Percent && avail != 0);
    if (shrinks && w.m_parent && grid.columns != 0) {
        int space = avail;
        // A content-sized table gets its width from the columns, so its limit has to come from the
        // parent.
        if (isContentSized(w.m_cssWidth))
            space = contentWidth(*w.m_parent) - std::max(w.m_marginLeft, 0) - std::max(w.m_marginRight, 0)
                - horizontalPadding(w);
        shrunkWithFixed = htmltable::shrinkColumns(columns, space);
    }

    const long long sum = std::accumulate(columns.widths.begin(), columns.widths.end(), 0LL);
    const int columnsSum = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
    if (isContentSized(w.m_cssWidth) && horizontalPadding(w) + columnsSum > 0)
        setRecorded(w, true, columnsSum);

    std::vector<int> rowHeights(parts.rows.size(), 0);
    for (size_t r = 0; r < parts.rows.size(); ++r) {
        UIWidget& row = *parts.rows[r];
        if ((isContentSized(row.getCssWidth()) || row.getCssWidth().unit == HtmlLength::Percent) && columnsSum > 0)
            setRecorded(row, true, columnsSum);
    }
    for (const htmltable::GridCell& placed : grid.cells) {
        UIWidget& cell = *cells[placed.row][placed.input];
        const htmltable::CellInput& input = inputs[placed.row][placed.input];
        const size_t span = std::min<size_t>(placed.colspan, grid.columns - placed.column);
        long long spanWidth = 0;
        for (size_t c = placed.column; c < placed.column + span; ++c)
            spanWidth += columns.widths[c];
        // Undoes what minWidth added: a cell on 100 pixels of columns with margins of 4 in total
        // and padding of 6 in total gets 90.
        const long long inner = std::max<long long>(0, spanWidth - cell.getMarginLeft() - cell.getMarginRight());
        const int cellWidth = static_cast<int>(std::min<long long>(
            std::max<long long>(0, inner - horizontalPadding(cell)), std::numeric_limits<int>::max()));
        const HtmlLength& width = cell.getCssWidth();
        if (isContentSized(width) || width.unit == HtmlLength::Percent) {
            // Without setCellWidths the record still gets the width, so that later steps can read
            // it although the rect is unchanged.
            if (setCellWidths) {
                setRecorded(cell, true, cellWidth);
            } else {
                HtmlLength& record = cell.cssWidth();
                record.resolved = cellWidth;
                record.generation = HtmlLayout::generation();
                record.pending = false;
            }
        } else if (setCellWidths && isPixels(width) && shrunkWithFixed && cell.getWidth() > cellWidth) {
            // A pixel cell is only made narrower, and only after fixed columns were scaled.
            // setSide leaves its record alone.
            setSide(cell, true, cellWidth);
        }

        const uint32_t rowspan = placed.rowspan;
        // A height of 50 over 3 rows asks 17 of each, rounded up so that the rows together hold
        // the cell.
        const int h
            = rowspan >= 2 ? (input.height + static_cast<int>(rowspan) - 1) / static_cast<int>(rowspan) : input.height;
        for (size_t r = placed.row; r < placed.row + rowspan && r < rowHeights.size(); ++r)
            rowHeights[r] = std::max(rowHeights[r], h);
    }
    // A second loop, because a row's height is final only after every cell that touches it was
    // seen.
    for (const htmltable::GridCell& placed : grid.cells) {
        UIWidget& cell = *cells[placed.row][placed.input];
        if (isContentSized(cell.getCssHeight()) && rowHeights[placed.row] > 0)
            setRecorded(cell, false, std::max(0, rowHeights[placed.row] - verticalPadding(cell)));
    }

    absl::flat_hash_map<UIWidget*, int> groupHeights;
    for (size_t r = 0; r < parts.rows.size(); ++r) {
        UIWidget& row = *parts.rows[r];
        int rowHeight = rowHeights[r];
        if (isContentSized(row.getCssHeight()) && rowHeight > 0)
            setRecorded(row, false, rowHeight);
        // A row whose cells gave no height counts with the height of its own rect.
        if (rowHeight <= 0)
            rowHeight = std::max(row.getHeight(), 0);
        // A new entry starts at 0, so the rows of a group add up, each with its padding and
        // margins.
        if (const auto it = parts.rowGroupOf.find(&row); it != parts.rowGroupOf.end())
            groupHeights[it->second] += rowHeight + verticalPadding(row) + row.getMarginTop() + row.getMarginBottom();
    }
    const auto widthToColumns = [&](UIWidget& widget) {
        if ((isContentSized(widget.getCssWidth()) || widget.getCssWidth().unit == HtmlLength::Percent)
            && columnsSum > 0)
            setRecorded(widget, true, columnsSum);
    };
    // Groups come after the rows, as their height is the sum just built. A group without rows has
    // no entry and keeps its height.
    for (const UIWidgetPtr& group : parts.groups) {
        widthToColumns(*group);
        const auto it = groupHeights.find(group.get());
        if (isContentSized(group->getCssHeight()) && it != groupHeights.end() && it->second > 0)
            setRecorded(*group, false, it->second);
    }
    for (const UIWidgetPtr& caption : parts.captions)
        widthToColumns(*caption);

    // Added up last, since it reads the heights just set on rows and groups. Only direct children
    // count: rows inside a group are already part of the group's height.
    int height = 0;
    for (const UIWidgetPtr& child : w.m_children) {
        if (!htmlflow::isTableFamily(child->getDisplay()))
            continue;
        height += std::max(knownHeight(*child), 0) + verticalPadding(*child) + child->getMarginTop()
            + child->getMarginBottom();
    }
    if (isContentSized(w.m_cssHeight) && height > 0)
        setRecorded(w, false, height);
}
