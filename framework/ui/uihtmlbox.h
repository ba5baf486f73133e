// What a widget built from HTML is beyond a plain widget: its node in a document and the CSS rules
// that size and place it. The HTML layer makes one for every widget it builds and hands it to the
// widget, which calls it where the CSS rules take over from its own; a widget without one is not
// on HTML. Logic thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <framework/const.h>
#include <framework/util/rect.h>

#include "declarations.h"

class UIAnchorGroup;
class UIAnchorLayout;

class UIHtmlBox
{
public:
    virtual ~UIHtmlBox() = default;

    // The generated id of the widget's element ("html_" and a number), empty until given.
    virtual const std::string& getHtmlId() const = 0;
    // The generated id, and the element's id attribute as widget id unless another element below
    // the parent holds it first.
    virtual void assignHtmlId() = 0;
    // Inherit-text: the widget shows its node's text in place of its children.
    virtual void inheritHtmlText() = 0;
    // Stores a value in the node's own rule styles, as a script set it.
    virtual void setHtmlStyle(std::string_view property, const std::string& value) = 0;

    // The widget of the last top-level element of the markup built under the widget, or null.
    virtual UIWidgetPtr buildHtmlFragment(const std::string& html) = 0;
    virtual UIWidgetVector queryHtmlWidgets(const std::string& selector) const = 0;
    virtual UIWidgetPtr queryHtmlWidget(const std::string& selector) const = 0;

    // The node tree follows the widget tree: the widget is destroyed (its node leaves its parent
    // node), a child left, a child moved to a 0-based place (past the end appends), and the
    // children were set again in a new order.
    virtual void detachHtmlNode() = 0;
    virtual void removeHtmlChild(UIHtmlBox& child) = 0;
    virtual void moveHtmlChild(UIHtmlBox& child, size_t index) = 0;
    virtual void reorderHtmlChildren(const UIWidgetList& children) = 0;

    // The text rules and the deferred pass: the white-space rules applied to a text just set, its
    // widget queued for its box update or placement (flag is
    // PropHtmlLayoutScheduled or PropHtmlAlignmentScheduled), the content-sized ancestors applied
    // again, and the box update itself.
    virtual void applyHtmlWhiteSpace() = 0;
    virtual void scheduleHtmlUpdate(uint64_t flag) = 0;
    virtual void refreshHtmlAutoSize(bool alsoSiblings) = 0;
    virtual void layoutHtmlInline() = 0;

    // The anchor pass over this widget: the CSS rules are worked out once when it begins, then
    // asked per anchor. anchorParent is the widget whose edges an anchor of the edge hooks to as
    // "parent"; the margin is the signed distance from the hooked point (added for top, left and
    // the centres, subtracted for bottom and right); auto margins can replace a horizontal anchor
    // to the parent, which then gives the left edge.
    virtual void beginAnchoring(const UIAnchorGroup& group, const UIWidgetPtr& parent, const UIAnchorLayout& layout)
        = 0;
    virtual UIWidgetPtr anchorParent(Fw::AnchorEdge anchoredEdge) const = 0;
    virtual int anchorMargin(Fw::AnchorEdge anchoredEdge, Fw::AnchorEdge hookedEdge, const UIWidget& hooked,
        const UIWidget& anchorParent) const = 0;
    virtual bool centresByAutoMargins(
        Fw::AnchorEdge anchoredEdge, const UIWidget& hooked, const UIWidget& anchorParent) const = 0;
    virtual int autoMarginLeft(const Rect& rect, const UIWidget& anchorParent) const = 0;
};
