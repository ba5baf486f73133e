#include "uianchorlayout.h"

#include <framework/core/logger.h>

#include "uihtmlbox.h"
#include "uiwidget.h"

UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) const
{
    if (!parentWidget)
        return nullptr;
    if (m_hookedWidgetId == "parent")
        return parentWidget;
    if (m_hookedWidgetId == "next")
        return parentWidget->getChildAfter(widget);
    if (m_hookedWidgetId == "prev")
        return parentWidget->getChildBefore(widget);
    return parentWidget->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) const
{
    const bool isParent = hookedWidget == parentWidget;
    const Rect rect = isParent ? parentWidget->getPaddingRect() : hookedWidget->getRect();
    const Point offset = isParent ? parentWidget->getVirtualOffset() : Point();
    switch (m_hookedEdge) {
        case Fw::AnchorTop:
            return rect.top() - offset.y;
        case Fw::AnchorBottom:
            return rect.bottom() - offset.y;
        case Fw::AnchorLeft:
            return rect.left() - offset.x;
        case Fw::AnchorRight:
            return rect.right() - offset.x;
        case Fw::AnchorVerticalCenter:
            return rect.verticalCenter() - offset.y;
        case Fw::AnchorHorizontalCenter:
            return rect.horizontalCenter() - offset.x;
        default:
            return 0;
    }
}

bool UIAnchorGroup::addAnchor(
    const Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, const Fw::AnchorEdge hookedEdge)
{
    for (const UIAnchorPtr& anchor : m_anchors) {
        if (anchor->getAnchoredEdge() != anchoredEdge)
            continue;
        if (anchor->getHookedWidgetId() == hookedWidgetId && anchor->getHookedEdge() == hookedEdge)
            return false;
        anchor->setHook(hookedWidgetId, hookedEdge);
        return true;
    }
    if (hookedWidgetId == "none")
        return false;
    m_anchors.push_back(std::make_shared<UIAnchor>(anchoredEdge, hookedWidgetId, hookedEdge));
    return true;
}

void UIAnchorGroup::addAnchor(const UIAnchorPtr& anchor)
{
    for (UIAnchorPtr& existing : m_anchors) {
        if (existing->getAnchoredEdge() == anchor->getAnchoredEdge()) {
            existing = anchor;
            return;
        }
    }
    m_anchors.push_back(anchor);
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& widget, const Fw::AnchorEdge anchoredEdge,
    const std::string& hookedWidgetId, const Fw::AnchorEdge hookedEdge)
{
    if (!widget)
        return;
    UIAnchorGroupPtr& group = m_anchorsGroups[widget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    if (group->addAnchor(anchoredEdge, hookedWidgetId, hookedEdge))
        update();
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& widget, const UIAnchorPtr& anchor)
{
    if (!widget || !anchor)
        return;
    UIAnchorGroupPtr& group = m_anchorsGroups[widget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    group->addAnchor(anchor);
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& widget)
{
    if (m_anchorsGroups.erase(widget) > 0)
        update();
}

UIAnchorGroupPtr UIAnchorLayout::getAnchorGroup(const UIWidgetPtr& widget) const
{
    const auto it = m_anchorsGroups.find(widget);
    return it == m_anchorsGroups.end() ? nullptr : it->second;
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& widget, const std::string& hookedWidgetId)
{
    addAnchor(widget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(widget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& widget, const std::string& hookedWidgetId)
{
    addAnchor(widget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(widget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(widget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(widget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

void UIAnchorLayout::addWidget(const UIWidgetPtr&)
{
    update();
}

void UIAnchorLayout::removeWidget(const UIWidgetPtr& widget)
{
    removeAnchors(widget);
}

bool UIAnchorLayout::internalUpdate()
{
    for (auto& [widget, group] : m_anchorsGroups)
        group->setUpdated(false);
    bool changed = false;
    // A placement may run Lua that adds or removes anchors: walk a copy of the groups.
    const std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> groups(m_anchorsGroups.begin(), m_anchorsGroups.end());
    for (const auto& [widget, group] : groups) {
        if (!group->isUpdated() && updateWidget(widget, group, nullptr))
            changed = true;
    }
    return changed;
}

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& anchorGroup, UIWidgetPtr first)
{
    const UIWidgetPtr parentWidget = getParentWidget();
    if (!parentWidget)
        return false;
    if (first == widget) {
        g_logger.error("Child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
            widget->getId(), parentWidget->getId());
        return false;
    }
    if (!first)
        first = widget;

    Rect rect = widget->getRect();
    bool verticalMoved = false;
    bool horizontalMoved = false;
    UIHtmlBox* const html = widget->getHtmlBox();
    if (html)
        html->beginAnchoring(*anchorGroup, parentWidget, *this);
    for (const UIAnchorPtr& anchor : anchorGroup->getAnchors()) {
        if (anchor->getHookedEdge() == Fw::AnchorNone)
            continue;
        const Fw::AnchorEdge edge = anchor->getAnchoredEdge();
        // An absolutely positioned HTML box measures its set offsets from its positioned parent.
        const UIWidgetPtr anchorParent = html ? html->anchorParent(edge) : parentWidget;
        const UIWidgetPtr hookedWidget = anchor->getHookedWidget(widget, anchorParent);
        if (!hookedWidget)
            continue;
        if (hookedWidget != anchorParent) {
            if (const UIAnchorGroupPtr hookedGroup = getAnchorGroup(hookedWidget);
                hookedGroup && !hookedGroup->isUpdated()) {
                // Each widget a chain of anchors hangs on is one level deeper on the stack.
                if (m_hookDepth >= MaxHookDepth) {
                    g_logger.error("Child '{}' of parent widget '{}' hangs on a chain of more than {} anchored "
                                   "widgets; it is placed with the rect that '{}' has now",
                        widget->getId(), parentWidget->getId(), MaxHookDepth, hookedWidget->getId());
                } else {
                    ++m_hookDepth;
                    updateWidget(hookedWidget, hookedGroup, first);
                    --m_hookDepth;
                }
            }
        }

        const int point = anchor->getHookedPoint(hookedWidget, anchorParent);
        if (html && html->centresByAutoMargins(edge, *hookedWidget, *anchorParent)) {
            rect.moveTo(html->autoMarginLeft(rect, *anchorParent), rect.y());
            horizontalMoved = true;
            continue;
        }
        const auto marginOf = [&](const int plain) {
            return html ? html->anchorMargin(edge, anchor->getHookedEdge(), *hookedWidget, *anchorParent) : plain;
        };
        switch (edge) {
            case Fw::AnchorTop: {
                const int y = point + marginOf(widget->getMarginTop());
                if (verticalMoved)
                    rect.setTop(y);
                else
                    rect.moveTo(rect.x(), y);
                verticalMoved = true;
                break;
            }
            case Fw::AnchorBottom: {
                const int y = point - marginOf(widget->getMarginBottom());
                if (verticalMoved)
                    rect.setBottom(y);
                else
                    rect.translate(0, y - rect.bottom());
                verticalMoved = true;
                break;
            }
            case Fw::AnchorLeft: {
                const int x = point + marginOf(widget->getMarginLeft());
                if (horizontalMoved)
                    rect.setLeft(x);
                else
                    rect.moveTo(x, rect.y());
                horizontalMoved = true;
                break;
            }
            case Fw::AnchorRight: {
                const int x = point - marginOf(widget->getMarginRight());
                if (horizontalMoved)
                    rect.setRight(x);
                else
                    rect.translate(x - rect.right(), 0);
                horizontalMoved = true;
                break;
            }
            case Fw::AnchorVerticalCenter: {
                const int h = rect.bottom() - rect.top();
                const int y1 = point + marginOf(widget->getMarginTop() - widget->getMarginBottom()) - h / 2;
                rect.setTop(y1);
                rect.setBottom(y1 + h);
                verticalMoved = true;
                break;
            }
            case Fw::AnchorHorizontalCenter: {
                const int w = rect.right() - rect.left();
                const int x1 = point + marginOf(widget->getMarginLeft() - widget->getMarginRight()) - w / 2;
                rect.setLeft(x1);
                rect.setRight(x1 + w);
                horizontalMoved = true;
                break;
            }
            default:
                break;
        }
    }
    anchorGroup->setUpdated(true);
    return widget->setRect(rect);
}
