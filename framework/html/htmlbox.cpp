/*
 * Connects a widget to the HTML code by forwarding: calls about the node tree, styles and queries
 * go to g_html, sizing and scheduling go to HtmlLayout, and anchor questions go to a rules object
 * kept in the box. The box adds the widget, node and document number those calls need. The free
 * functions at the end create, replace and read the box of a widget.
 */
#include "htmlbox.h"

#include <framework/ui/uiwidget.h>

#include "htmllayout.h"
#include "htmlmanager.h"
#include "htmlnode.h"

HtmlBox::HtmlBox(UIWidget& widget, HtmlNodePtr node, const uint32_t documentId)
    : m_widget(widget)
    , m_node(std::move(node))
    , m_documentId(documentId)
{ }

void HtmlBox::assignHtmlId()
{
    g_html.assignHtmlId(m_widget.static_self_cast());
}

void HtmlBox::inheritHtmlText()
{
    g_html.inheritHtmlText(m_widget.static_self_cast());
}

void HtmlBox::setHtmlStyle(const std::string_view property, const std::string& value)
{
    g_html.setHtmlStyle(m_node, property, value);
}

UIWidgetPtr HtmlBox::buildHtmlFragment(const std::string& html)
{
    return g_html.buildHtmlFragment(html, m_widget.static_self_cast(), m_documentId);
}

UIWidgetVector HtmlBox::queryHtmlWidgets(const std::string& selector) const
{
    return g_html.queryHtmlWidgets(m_node, selector);
}

UIWidgetPtr HtmlBox::queryHtmlWidget(const std::string& selector) const
{
    return g_html.queryHtmlWidget(m_node, selector);
}

void HtmlBox::detachHtmlNode()
{
    g_html.detachHtmlNode(m_node);
}

void HtmlBox::removeHtmlChild(UIHtmlBox& child)
{
    // The cast is unchecked and relies on setHtmlNode making the boxes that widgets hold.
    g_html.removeHtmlChild(m_node, static_cast<HtmlBox&>(child).m_node);
}

void HtmlBox::moveHtmlChild(UIHtmlBox& child, const size_t index)
{
    g_html.moveHtmlChild(m_node, static_cast<HtmlBox&>(child).m_node, index);
}

void HtmlBox::reorderHtmlChildren(const UIWidgetList& children)
{
    // The node's children are cleared and then added again in the given order, each at the end.
    // Widgets without a node are skipped: for A, a plain widget and B, the node receives A and B.
    g_html.clearHtmlChildren(m_node);
    for (const UIWidgetPtr& child : children) {
        if (const HtmlNodePtr& node = htmlNodeOf(*child))
            g_html.moveHtmlChild(m_node, node, SIZE_MAX);
    }
}

void HtmlBox::applyHtmlWhiteSpace()
{
    HtmlLayout::applyWhiteSpace(m_widget, g_html.htmlTextContext(m_node));
}

void HtmlBox::scheduleHtmlUpdate(const uint64_t flag)
{
    HtmlLayout::scheduleUpdate(m_widget, flag);
}

void HtmlBox::refreshHtmlAutoSize(const bool alsoSiblings)
{
    HtmlLayout::refreshAutoSize(m_widget, alsoSiblings);
}

void HtmlBox::layoutHtmlInline()
{
    // The layout may run Lua that destroys the widget, so a caller that goes on using it should
    // check isDestroyed() afterwards.
    HtmlLayout::layoutInline(m_widget);
}

void HtmlBox::beginAnchoring(const UIAnchorGroup& group, const UIWidgetPtr& parent, const UIAnchorLayout& layout)
{
    // Replaces the rules of the previous call, so the anchor methods below answer for the latest
    // group, parent and layout.
    m_anchorRules.emplace(m_widget, group, parent, layout);
}

UIWidgetPtr HtmlBox::anchorParent(const Fw::AnchorEdge anchoredEdge) const
{
    // Dereferences the optional without a test, as the three methods below do, so beginAnchoring()
    // must have run on this box first.
    return m_anchorRules->anchorParent(anchoredEdge);
}

int HtmlBox::anchorMargin(const Fw::AnchorEdge anchoredEdge, const Fw::AnchorEdge hookedEdge, const UIWidget& hooked,
    const UIWidget& anchorParent) const
{
    return m_anchorRules->margin(anchoredEdge, hookedEdge, hooked, anchorParent);
}

bool HtmlBox::centresByAutoMargins(
    const Fw::AnchorEdge anchoredEdge, const UIWidget& hooked, const UIWidget& anchorParent) const
{
    return m_anchorRules->centresByAutoMargins(anchoredEdge, hooked, anchorParent);
}

int HtmlBox::autoMarginLeft(const Rect& rect, const UIWidget& anchorParent) const
{
    return m_anchorRules->autoMarginLeft(rect, anchorParent);
}

// Every box a widget holds is made here, so a widget's box is an HtmlBox.
const HtmlNodePtr& htmlNodeOf(const UIWidget& widget)
{
    // Gives the function something to refer to when there is no box. Otherwise the reference
    // points into the box and ends with it, so copy the pointer before calling setHtmlNode().
    static const HtmlNodePtr none;
    const UIHtmlBox* box = widget.getHtmlBox();
    return box ? static_cast<const HtmlBox*>(box)->getNode() : none;
}

uint32_t htmlDocumentOf(const UIWidget& widget)
{
    // 0 is also the default number in setHtmlNode(), so it does not prove that the widget has no
    // box; a null htmlNodeOf() does.
    const UIHtmlBox* box = widget.getHtmlBox();
    return box ? static_cast<const HtmlBox*>(box)->getDocumentId() : 0;
}

void setHtmlNode(UIWidget& widget, HtmlNodePtr node, const uint32_t documentId)
{
    // A new box is made even for the same node, so the generated id and anchor rules start empty
    // again.
    widget.setHtmlBox(node ? std::make_unique<HtmlBox>(widget, std::move(node), documentId) : nullptr);
}
