// The CSS layout of widgets built from HTML, as layout objects of the HTML layer: the box update
// (sizes from the CSS records, the content and the containing block), tables, the inline and
// block flow the anchors follow, the white-space rules of texts and the deferred pass that runs
// the box updates and placements once per dispatcher cycle. The widget keeps the CSS values a
// style or a script stored; these read them and write what they resolved. Logic thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <framework/const.h>

class UIWidget;

// What the white-space rules of a text need to know of its node and its neighbours.
struct HtmlTextContext
{
    // "normal" when the node has none.
    std::string whiteSpace { "normal" };
    bool textNode { false };
    bool hasOverflowWrap { false };
    bool hasWordBreak { false };
    // The node has a sibling before (after) it that is a text or an inline element: a blank at
    // that end of the text separates the two, so one space stays.
    bool inlineBefore { false };
    bool inlineAfter { false };
};

class HtmlLayout
{
public:
    // The box update, which the pass runs before the placement: sizes the widget from its
    // records, its content and its containing block, then lays out its flex, table or text.
    static void layoutInline(UIWidget& w);
    // Measures the children's flow into outWidth (widest line) and outHeight (lines added);
    // availableWidth -1 is the widget's content width, or 0 for a fit-content width. A fit-content
    // size still to be computed is applied. Returns the widget's height.
    static int measureContent(UIWidget& w, int& outWidth, int& outHeight, int availableWidth);
    static int measureWidth(UIWidget& w);
    static int measureHeight(UIWidget& w);
    // Percent sizes still to be computed, and block widths left auto, against the given space (a
    // negative one is not given), then the children's against the widget's content box.
    static void resolvePercentSizes(UIWidget& w, int availableWidth, int availableHeight);
    // A text node's widget, or one whose node inherits its text.
    static bool isTextBox(const UIWidget& w);

    // Sizes the columns, rows, groups, captions and cells of a widget whose display is table.
    // Without setCellWidths the cells' widths are only recorded: the column pass that follows
    // sets them, so that a cell is not resized twice per update (each resize asks for another).
    static void layoutTable(UIWidget& w, bool setCellWidths = true);

    // The flow: anchors the widget after its in-flow siblings, by its placement, float, clear,
    // the parent's alignment and the table cell it sits in.
    static void anchor(UIWidget& w);
    // text-align (right 2, center 48, else left 1) and vertical-align (middle 1, bottom 2, else 0)
    // of the widget's node, looked up through the table family above it.
    static Fw::AlignmentFlag textAlign(const UIWidget& w);
    static int verticalAlign(const UIWidget& w);

    // The white-space rules applied to a text just set.
    static void applyWhiteSpace(UIWidget& w, const HtmlTextContext& context);
    // flag is PropHtmlLayoutScheduled or PropHtmlAlignmentScheduled; other values are ignored.
    static void scheduleUpdate(UIWidget& w, uint64_t flag);
    // Takes the widget off the pass's marks (its entry in the queue is passed over).
    static void clearUpdateFlags(UIWidget& w);
    // Re-applies the outermost content-sized ancestors and, with alsoSiblings, queues the
    // placement of every child of the parent.
    static void refreshAutoSize(UIWidget& w, bool alsoSiblings);
    // Incremented at the end of every pass; a record written in this generation is up to date.
    static uint32_t generation();
    // Widgets queued for the next pass.
    static size_t pendingUpdateCount();
    // Lets go of every queued widget; the interface is being torn down.
    static void clearUpdates();
};
