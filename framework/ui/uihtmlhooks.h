// What a widget built from HTML asks of the HTML service above this layer: building markup under a
// widget, selector queries on its node, and keeping the node tree in step with the widget tree. The
// HTML manager installs itself at start-up; without it a widget is never on HTML. Logic thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "declarations.h"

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
    // The node's value of a CSS property as the cascade stored it; empty when it has none.
    virtual std::string getHtmlStyle(const HtmlNodePtr& node, const std::string& property) = 0;
};
