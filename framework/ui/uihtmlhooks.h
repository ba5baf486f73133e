// What a widget built from HTML asks of the HTML service above this layer: building markup under a
// widget, selector queries on its node, and keeping the node tree in step with the widget tree. The
// HTML manager installs itself at start-up; without it a widget is never on HTML. Logic thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "declarations.h"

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

class UIHtmlHooks
{
public:
    virtual ~UIHtmlHooks() = default;

    // The widget of the last top-level element of the markup built under the parent, or null.
    virtual UIWidgetPtr buildHtmlFragment(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId) = 0;
    virtual UIWidgetVector queryHtmlWidgets(const HtmlNodePtr& scope, const std::string& selector) = 0;
    virtual UIWidgetPtr queryHtmlWidget(const HtmlNodePtr& scope, const std::string& selector) = 0;

    // The node leaves its parent node and lets go of its widget.
    virtual void detachHtmlNode(const HtmlNodePtr& node) = 0;
    virtual void removeHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child) = 0;
    // Moves the child node to the 0-based position among the parent node's children; past the end
    // appends.
    virtual void moveHtmlChild(const HtmlNodePtr& parent, const HtmlNodePtr& child, size_t index) = 0;
    virtual void clearHtmlChildren(const HtmlNodePtr& parent) = 0;

    // The node's style value (inline first, then the rules'); empty when it has none.
    virtual std::string htmlStyle(const HtmlNodePtr& node, std::string_view property) = 0;
    // The node's attribute; empty when it has none.
    virtual std::string htmlAttribute(const HtmlNodePtr& node, std::string_view name) = 0;
    // Stores a value in the node's own rule styles, as a script set it.
    virtual void setHtmlStyle(const HtmlNodePtr& node, std::string_view property, const std::string& value) = 0;
    // What the white-space rules of a text need to know of its node and its neighbours.
    virtual HtmlTextContext htmlTextContext(const HtmlNodePtr& node) = 0;
    // The widget's generated id, and its id attribute as widget id unless another element of the
    // parent's subtree holds it first (which is logged with the document's name).
    virtual void assignHtmlId(const UIWidgetPtr& widget) = 0;
    // The widget takes its node's text content as text, tells Lua of it and loses its children.
    virtual void inheritHtmlText(const UIWidgetPtr& widget) = 0;
};
