// The HTML side of one widget built from HTML: its node, its document and its generated id, and
// the CSS layout that sizes and places it, reached through the box the widget holds. The node and
// the widget hold each other until the widget is destroyed. Logic thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <framework/ui/uihtmlbox.h>

#include "declarations.h"
#include "htmlflow.h"

class HtmlBox final : public UIHtmlBox
{
public:
    HtmlBox(UIWidget& widget, HtmlNodePtr node, uint32_t documentId);

    const HtmlNodePtr& getNode() const { return m_node; }
    uint32_t getDocumentId() const { return m_documentId; }
    void setHtmlId(std::string id) { m_htmlId = std::move(id); }

    const std::string& getHtmlId() const override { return m_htmlId; }
    void assignHtmlId() override;
    void inheritHtmlText() override;
    void setHtmlStyle(std::string_view property, const std::string& value) override;

    UIWidgetPtr buildHtmlFragment(const std::string& html) override;
    UIWidgetVector queryHtmlWidgets(const std::string& selector) const override;
    UIWidgetPtr queryHtmlWidget(const std::string& selector) const override;

    void detachHtmlNode() override;
    void removeHtmlChild(UIHtmlBox& child) override;
    void moveHtmlChild(UIHtmlBox& child, size_t index) override;
    void reorderHtmlChildren(const UIWidgetList& children) override;

    void applyHtmlWhiteSpace() override;
    void scheduleHtmlUpdate(uint64_t flag) override;
    void refreshHtmlAutoSize(bool alsoSiblings) override;
    void layoutHtmlInline() override;

    void beginAnchoring(const UIAnchorGroup& group, const UIWidgetPtr& parent, const UIAnchorLayout& layout) override;
    UIWidgetPtr anchorParent(Fw::AnchorEdge anchoredEdge) const override;
    int anchorMargin(Fw::AnchorEdge anchoredEdge, Fw::AnchorEdge hookedEdge, const UIWidget& hooked,
        const UIWidget& anchorParent) const override;
    bool centresByAutoMargins(
        Fw::AnchorEdge anchoredEdge, const UIWidget& hooked, const UIWidget& anchorParent) const override;
    int autoMarginLeft(const Rect& rect, const UIWidget& anchorParent) const override;

private:
    // The box belongs to the widget, which outlives it.
    UIWidget& m_widget;
    HtmlNodePtr m_node;
    uint32_t m_documentId;
    std::string m_htmlId;
    std::optional<htmlflow::HtmlAnchorRules> m_anchorRules;
};

// The node and the document of a widget built from HTML; null and 0 for any other widget.
const HtmlNodePtr& htmlNodeOf(const UIWidget& widget);
uint32_t htmlDocumentOf(const UIWidget& widget);
// Puts the widget on HTML with the node (of the document), or takes it off with a null node.
void setHtmlNode(UIWidget& widget, HtmlNodePtr node, uint32_t documentId = 0);
