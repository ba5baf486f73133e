// The inline flow of HTML widgets: which siblings a widget is laid out after and where its line
// breaks, as the anchoring of HTML widgets reads them. Logic thread.
#pragma once

#include <cstdint>

#include <framework/const.h>
#include <framework/util/rect.h>

#include <framework/ui/declarations.h>

class UIWidget;
class UIAnchorGroup;
class UIAnchorLayout;

namespace htmlflow {

bool isBlockLevel(uint8_t display);
bool isInlineLevel(uint8_t display);
bool isTableFamily(uint8_t display);
// Shown, flagged in flow and not absolutely positioned.
bool isInFlow(const UIWidget& widget);

// What the in-flow siblings before a widget leave for it: the last non-floating one, the last
// float of each side, and the current line of inline-level siblings.
struct FlowContext
{
    UIWidget* previous { nullptr };
    UIWidget* lastLeftFloat { nullptr };
    UIWidget* lastRightFloat { nullptr };
    int lineWidth { 0 };
    UIWidget* lineTallest { nullptr };
};

// Whether an inline-level widget starts a new line within its parent's content width, and the
// tallest widget of the line before it.
struct LineBreak
{
    bool startsLine { false };
    UIWidget* previousLineTallest { nullptr };
};

FlowContext collectHtmlFlowSiblings(const UIWidget& widget);
LineBreak findInlineLineBreak(const UIWidget& widget);

} // namespace htmlflow

namespace htmlflow {

// The CSS rules the anchor pass applies to an HTML widget: collapsing block margins, the margins
// and vertical centring of inline lines, centred lines, auto-margin centring and the offsets of
// positioned boxes. Worked out once per widget per pass, then asked per anchor.
class HtmlAnchorRules
{
public:
    HtmlAnchorRules(
        const UIWidget& widget, const UIAnchorGroup& group, const UIWidgetPtr& parent, const UIAnchorLayout& layout);

    // The widget whose edges an anchor of this edge hooks to as "parent".
    UIWidgetPtr anchorParent(Fw::AnchorEdge anchoredEdge) const;
    // The signed distance from the hooked point: added for top, left and the centres' own term,
    // subtracted for bottom and right.
    int margin(Fw::AnchorEdge anchoredEdge, Fw::AnchorEdge hookedEdge, const UIWidget& hooked,
        const UIWidget& anchorParent) const;
    // A horizontal anchor to the parent that auto margins replace: the left edge it gives.
    bool centresByAutoMargins(Fw::AnchorEdge anchoredEdge, const UIWidget& hooked, const UIWidget& anchorParent) const;
    int autoMarginLeft(const Rect& rect, const UIWidget& anchorParent) const;

private:
    const UIWidget& m_widget;
    UIWidgetPtr m_positionedParent;
    bool m_inline { false };
    int m_lineMarginTop { 0 };
    int m_lineShift { 0 };
    int m_vAlignOffset { 0 };
    bool m_autoCentre { false };
};

} // namespace htmlflow
