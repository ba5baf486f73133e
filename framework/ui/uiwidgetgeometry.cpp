// Widget geometry: the rect with its size limits and its one deferred notification per dispatcher
// cycle, moves, box edges, the layout hooks and the anchors kept by the parent's anchor layout.
#include <algorithm>
#include <vector>

#include <framework/core/logger.h>
#include <framework/core/threadrole.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/exception.h>
#include <framework/util/rectfit.h>

#include "geometrylimit.h"

#include "uianchorlayout.h"
#include "uimanager.h"
#include "uiwidget.h"

// Returns true when the stored rect changed. An equal rect ends the call before any layout or
// notification, which keeps repeated calls from the layouts cheap and lets a layout pass settle.
// The limit setters below rely on this too when they hand m_rect back in.
bool UIWidget::setRect(const Rect& rect)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::setRect");
    Rect limited = geometrylimit::limit(rect, "rect", m_id);
    if (m_minSize != Size(-1, -1) || m_maxSize != Size(-1, -1)) {
        int width = std::max(rect.width(), std::max(m_minSize.width(), 0));
        // The maximum is applied after the minimum, so it wins when the two conflict: a minimum of
        // 50 with a maximum of 30 gives 30. A negative maximum means no cap, while 0 is a real cap
        // and forces the width to 0.
        if (m_maxSize.width() >= 0)
            width = std::min(width, m_maxSize.width());
        int height = std::max(std::max(rect.height(), m_minSize.height()), 0);
        if (m_maxSize.height() >= 0)
            height = std::min(height, m_maxSize.height());
        limited.setWidth(width);
        limited.setHeight(height);
    }
    if (limited == m_rect)
        return false;

    const Rect oldRect = m_rect;
    // The new rect must be stored before updateLayout, because the layouts read the widget's
    // geometry from m_rect.
    m_rect = limited;
    updateLayout();
    // Items follow the container here only when its size stayed the same. A container going from
    // (10, 10) to (30, 15) shifts its descendants by (20, 5); after a size change their places
    // have to be worked out again anyway.
    if (isOnHtml() && (m_display == DisplayFlex || m_display == DisplayInlineFlex) && oldRect.size() == m_rect.size())
        shiftHtmlDescendants(m_rect.topLeft() - oldRect.topLeft());
    notifyGeometryLater(oldRect);
    if (isOnHtml()) {
        // A flex container places its items by their sizes; content-sized ancestors follow.
        if (m_parent && m_positionType != PositionAbsolute
            && (m_parent->m_display == DisplayFlex || m_parent->m_display == DisplayInlineFlex))
            m_parent->scheduleHtmlUpdate(PropHtmlLayoutScheduled);
        // A text node takes its width from the box it stands in.
        if (oldRect.width() != m_rect.width()) {
            for (const UIWidgetPtr& child : m_children) {
                if (child->isHtmlTextNode())
                    child->scheduleHtmlUpdate(PropHtmlLayoutScheduled);
            }
        }
        refreshHtmlAutoSize(false);
    }
    return true;
}

void UIWidget::shiftHtmlDescendants(const Point& offset)
{
    // A moved flex container takes its items along at once: its own layout places them only on
    // the next pass, and until then they would stand where the container was. No layout and no
    // notification runs for them; they keep their places within the container.
    if (offset == Point(0, 0))
        return;
    // An explicit stack instead of recursion, so deep nesting costs no call stack. Raw pointers
    // are enough because the parents' child lists own the widgets and nothing in the loop runs
    // scripts or changes those lists.
    std::vector<UIWidget*> pending;
    for (const UIWidgetPtr& child : m_children)
        pending.push_back(child.get());
    while (!pending.empty()) {
        UIWidget* widget = pending.back();
        pending.pop_back();
        // Skips the whole subtree, since the children are pushed further down.
        if (widget->isDestroyed())
            continue;
        // Rects share one coordinate space and are not relative to the parent, so descendants at
        // any depth take the same offset.
        widget->m_rect.translate(offset);
        // The text event rects are kept in that same space and would be left behind without this.
        for (TextEvent& event : widget->m_textEvents)
            event.rect.translate(offset);
        for (const UIWidgetPtr& child : widget->m_children)
            pending.push_back(child.get());
    }
}

void UIWidget::notifyGeometryLater(const Rect& oldRect)
{
    // The first call of a cycle decides the old rect and later ones are dropped. Widths going 100,
    // 120, 150 before the event runs are reported as one change from 100 to 150.
    if (hasProp(PropUpdateGeometryScheduled))
        return;
    setProp(PropUpdateGeometryScheduled, true);
    // The captured pointer keeps the widget alive until the event has run, even if its parent lets
    // go of it first.
    g_dispatcher.deferEvent([self = static_self_cast(), oldRect] { self->runGeometryNotification(oldRect); });
}

void UIWidget::runGeometryNotification(const Rect& oldRect)
{
    // Cleared before the callbacks, so that a handler which changes the rect again gets a fresh
    // notification queued instead of having its change swallowed.
    setProp(PropUpdateGeometryScheduled, false);
    // A copy, so the handlers below are told the same new rect even when one of them moves or
    // resizes the widget.
    const Rect newRect = m_rect;
    // A widget that changed and came back to its old rect within the cycle reports nothing.
    if (newRect == oldRect || isDestroyed())
        return;
    if (newRect.contains(g_ui.getMousePosition()))
        g_ui.updateHoveredWidgetLater();
    if (newRect.width() != oldRect.width())
        callLuaField("onWidthChange", newRect.width(), oldRect.width());
    if (newRect.height() != oldRect.height())
        callLuaField("onHeightChange", newRect.height(), oldRect.height());
    // Reached for any difference in the rect, a pure move included; the width and height callbacks
    // above are the ones tied to a changed size. The order is width, height, resize, then the C++
    // hook.
    callLuaField("onResize", oldRect, newRect);
    onGeometryChange(oldRect, newRect);
}

// The position changes at once, so getters see it straight away, while layouts and callbacks wait
// for the deferred setRect. Moves from (0, 0) to (5, 0) and then (9, 0) cost one setRect from (0,
// 0) to (9, 0).
void UIWidget::move(int x, int y)
{
    x = geometrylimit::limit(x, "x", m_id);
    y = geometrylimit::limit(y, "y", m_id);
    if (m_rect.x() == x && m_rect.y() == y)
        return;
    if (!hasProp(PropUpdateMoveScheduled)) {
        setProp(PropUpdateMoveScheduled, true);
        m_rectBeforeMove = m_rect;
        g_dispatcher.deferEvent([self = static_self_cast()] {
            // The layouts and the notification hear of the move once, as a change from where the
            // widget stood before the first move of the cycle, so a pure move reports no new size.
            const Rect rect = self->m_rect;
            // Without putting the old rect back, setRect would compare the final rect with itself
            // and return early, and neither layouts nor callbacks would hear of the move.
            self->m_rect = self->m_rectBeforeMove;
            self->setRect(rect);
            self->setProp(PropUpdateMoveScheduled, false);
        });
    }
    // Runs on every accepted move, also when the event is already queued; the event reads m_rect
    // when it runs and so picks up the last position.
    m_rect.moveTo(x, y);
}

void UIWidget::resize(const int width, const int height)
{
    Rect rect = m_rect;
    rect.setWidth(geometrylimit::limit(width, "width", m_id));
    rect.setHeight(geometrylimit::limit(height, "height", m_id));
    setRect(rect);
}

// Handing the current rect to setRect makes the new limit take effect now. The clamp starts from
// the present width, not from one requested earlier: at width 40 a minimum of 60 grows the widget
// to 60, and lowering the minimum to 20 afterwards leaves it at 60.
void UIWidget::setMinWidth(const int value)
{
    const int width = geometrylimit::limit(value, "min-width", m_id);
    m_minSize.setWidth(width);
    setRect(m_rect);
}

// Raising the maximum later does not bring back a width it cut: 100 capped to 80 stays 80 until
// someone resizes the widget.
void UIWidget::setMaxWidth(const int value)
{
    const int width = geometrylimit::limit(value, "max-width", m_id);
    m_maxSize.setWidth(width);
    setRect(m_rect);
}

void UIWidget::setMinHeight(const int value)
{
    const int height = geometrylimit::limit(value, "min-height", m_id);
    m_minSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMaxHeight(const int value)
{
    const int height = geometrylimit::limit(value, "max-height", m_id);
    m_maxSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMinSize(const Size& size)
{
    m_minSize = geometrylimit::limit(size, "min-size", m_id);
    setRect(m_rect);
}

void UIWidget::setMaxSize(const Size& size)
{
    m_maxSize = geometrylimit::limit(size, "max-size", m_id);
    setRect(m_rect);
}

// The widget's own rect is untouched, so there is no geometry notification and the parent's layout
// is not asked to run.
void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = offset;
    if (m_layout)
        m_layout->update();
}

void UIWidget::bindRectToParent()
{
    if (isDestroyed())
        return;
    Rect rect = m_rect;
    // A null rect on either side means there is nothing sensible to fit, so the push is skipped
    // and the rect goes to setRect as it stands.
    if (m_parent && !rect.isNull()) {
        const Rect parentRect = m_parent->getPaddingRect();
        if (!parentRect.isNull())
            pushInside(rect, parentRect);
    }
    setRect(rect);
}

Rect UIWidget::getPaddingRect() const
{
    Rect rect = m_rect;
    // Negative amounts shrink the rect: a width of 100 with left and right paddings of 5 gives 90.
    rect.expand(-m_paddingTop, -m_paddingRight, -m_paddingBottom, -m_paddingLeft);
    return rect;
}

Rect UIWidget::getMarginRect() const
{
    Rect rect = m_rect;
    rect.expand(m_marginTop, m_marginRight, m_marginBottom, m_marginLeft);
    return rect;
}

Rect UIWidget::getChildrenRect() const
{
    const Rect padding = getPaddingRect();
    Rect united;
    bool any = false;
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid())
            continue;
        // The first counted child starts the union, so the default-constructed rect never takes
        // part in it.
        united = any ? united.united(child->getMarginRect()) : child->getMarginRect();
        any = true;
    }
    if (!any)
        return padding;
    // The result is at least as large as the padding rect: children spanning 120 in a padding
    // width of 200 give 200, while children spanning 260 give 260.
    if (united.width() < padding.width())
        united.setWidth(padding.width());
    if (united.height() < padding.height())
        united.setHeight(padding.height());
    return united;
}

// Margins lie outside the rect, so it is the parent's layout that must run again. There is no
// check for an unchanged value: each call costs a layout pass, which is why layoutHtmlInline
// compares before it calls these setters.
void UIWidget::setMarginTop(int margin)
{
    margin = geometrylimit::limit(margin, "margin-top", m_id);
    m_marginTop = margin;
    // An explicit margin ends the automatic one on this side.
    m_marginAuto[SideTop] = false;
    updateParentLayout();
}

void UIWidget::setMarginRight(int margin)
{
    margin = geometrylimit::limit(margin, "margin-right", m_id);
    m_marginRight = margin;
    m_marginAuto[SideRight] = false;
    updateParentLayout();
}

void UIWidget::setMarginBottom(int margin)
{
    margin = geometrylimit::limit(margin, "margin-bottom", m_id);
    m_marginBottom = margin;
    m_marginAuto[SideBottom] = false;
    updateParentLayout();
}

void UIWidget::setMarginLeft(int margin)
{
    margin = geometrylimit::limit(margin, "margin-left", m_id);
    m_marginLeft = margin;
    m_marginAuto[SideLeft] = false;
    updateParentLayout();
}

void UIWidget::setMargin(int margin)
{
    margin = geometrylimit::limit(margin, "margin", m_id);
    m_marginTop = m_marginRight = m_marginBottom = m_marginLeft = margin;
    updateParentLayout();
}

void UIWidget::setMarginHorizontal(int margin)
{
    margin = geometrylimit::limit(margin, "margin-horizontal", m_id);
    m_marginRight = m_marginLeft = margin;
    updateParentLayout();
}

void UIWidget::setMarginVertical(int margin)
{
    margin = geometrylimit::limit(margin, "margin-vertical", m_id);
    m_marginTop = m_marginBottom = margin;
    updateParentLayout();
}

// Padding changes the area inside the widget, so its own layout runs, and updateLayout also queues
// the parent's. The rect stays as it is unless a layout resizes the widget.
void UIWidget::setPaddingTop(int padding)
{
    padding = geometrylimit::limit(padding, "padding-top", m_id);
    m_paddingTop = padding;
    updateLayout();
}

void UIWidget::setPaddingRight(int padding)
{
    padding = geometrylimit::limit(padding, "padding-right", m_id);
    m_paddingRight = padding;
    updateLayout();
}

void UIWidget::setPaddingBottom(int padding)
{
    padding = geometrylimit::limit(padding, "padding-bottom", m_id);
    m_paddingBottom = padding;
    updateLayout();
}

void UIWidget::setPaddingLeft(int padding)
{
    padding = geometrylimit::limit(padding, "padding-left", m_id);
    m_paddingLeft = padding;
    updateLayout();
}

void UIWidget::setPadding(int padding)
{
    padding = geometrylimit::limit(padding, "padding", m_id);
    m_paddingTop = m_paddingRight = m_paddingBottom = m_paddingLeft = padding;
    updateLayout();
}

void UIWidget::setPaddingHorizontal(int padding)
{
    padding = geometrylimit::limit(padding, "padding-horizontal", m_id);
    m_paddingRight = m_paddingLeft = padding;
    updateLayout();
}

void UIWidget::setPaddingVertical(int padding)
{
    padding = geometrylimit::limit(padding, "padding-vertical", m_id);
    m_paddingTop = m_paddingBottom = padding;
    updateLayout();
}

void UIWidget::updateLayout()
{
    // Advanced before the early return, so a call on a destroyed widget counts as well.
    ++s_htmlFlowStamp;
    if (isDestroyed())
        return;
    // The widget's own layout runs immediately, while the parent's is put off, so several changed
    // siblings can share one pass.
    if (m_layout)
        m_layout->update();
    // While the parent's layout is placing its children, the change came from that very pass: asking
    // for another would lay every child out twice per cycle.
    if (m_parent && m_parent->m_layout && !m_parent->m_layout->isUpdating())
        m_parent->m_layout->updateLater();
}

// A widget without a parent falls back to its own layout.
void UIWidget::updateParentLayout()
{
    if (isDestroyed())
        return;
    if (m_parent)
        m_parent->updateLayout();
    else
        updateLayout();
}

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    // Checked before anything is touched, so a failed call leaves the current layout and its
    // children as they were.
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    const UILayoutPtr oldLayout = m_layout;
    if (oldLayout)
        oldLayout->disableUpdates();
    layout->setParent(static_self_cast());
    // Updates stay off while the children are handed over, so the layout does not place a
    // half-filled set after each addWidget.
    layout->disableUpdates();
    // A copy, so the loop does not depend on m_children staying unchanged during the calls into
    // the layouts.
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children) {
        if (oldLayout)
            oldLayout->removeWidget(child);
        layout->addWidget(child);
    }
    if (oldLayout) {
        oldLayout->enableUpdates();
        oldLayout->setParent(nullptr);
        oldLayout->update();
    }
    layout->enableUpdates();
    // Assigned last: until this line, code reached from the calls above still finds the old layout
    // in m_layout.
    m_layout = layout;
}

void UIWidget::disableUpdateTemporarily()
{
    // The flag pairs one disableUpdates with one enableUpdates, however often this is called in a
    // cycle. Without a layout the flag stays unset, so a later call can still take effect.
    if (hasProp(PropUpdatesSuspended) || !m_layout)
        return;
    setProp(PropUpdatesSuspended, true);
    m_layout->disableUpdates();
    g_dispatcher.deferEvent([self = static_self_cast()] {
        if (self->m_layout) {
            self->m_layout->enableUpdates();
            // Catches up on what was held back, and must follow enableUpdates to have an effect.
            self->updateLayout();
        }
        self->setProp(PropUpdatesSuspended, false);
    });
}

// Null is an ordinary answer here, for a widget without a parent or under another kind of layout.
// The query and removal methods use it silently; those that add anchors go through
// anchorLayoutForAnchoring, which logs an error.
UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    if (!m_parent || !m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        return nullptr;
    // The static cast relies on the isUIAnchorLayout check above.
    return std::static_pointer_cast<UIAnchorLayout>(m_parent->m_layout);
}

UIAnchorLayoutPtr UIWidget::anchorLayoutForAnchoring() const
{
    UIAnchorLayoutPtr layout = getAnchoredLayout();
    if (!layout)
        g_logger.error("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
    return layout;
}

void UIWidget::addAnchor(
    const Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, const Fw::AnchorEdge hookedEdge)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = anchorLayoutForAnchoring())
        layout->addAnchor(static_self_cast(), anchoredEdge, hookedWidgetId, hookedEdge);
}

// Goes through addAnchor, so under a parent without an anchor layout it logs the same error,
// unlike breakAnchors.
void UIWidget::removeAnchor(const Fw::AnchorEdge anchoredEdge)
{
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = anchorLayoutForAnchoring())
        layout->centerIn(static_self_cast(), hookedWidgetId);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = anchorLayoutForAnchoring())
        layout->fill(static_self_cast(), hookedWidgetId);
}

void UIWidget::breakAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(static_self_cast());
}

// Clears the anchors on the group itself, where breakAnchors goes through the layout's
// removeAnchors. A widget with no group is left alone.
void UIWidget::resetAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout()) {
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(static_self_cast()))
            group->clearAnchors();
    }
}

std::vector<Fw::AnchorEdge> UIWidget::getAnchors() const
{
    std::vector<Fw::AnchorEdge> edges;
    if (isDestroyed())
        return edges;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout()) {
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(constSelf())) {
            for (const UIAnchorPtr& anchor : group->getAnchors())
                edges.push_back(anchor->getAnchoredEdge());
        }
    }
    return edges;
}

// Answers with the edge hooked to, not the edge asked about: a left edge anchored to another
// widget's right edge yields the right edge. The first match wins, and AnchorNone also covers a
// destroyed widget or a parent without an anchor layout.
Fw::AnchorEdge UIWidget::getAnchorType(const Fw::AnchorEdge anchoredEdge) const
{
    if (isDestroyed())
        return Fw::AnchorNone;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout()) {
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(constSelf())) {
            for (const UIAnchorPtr& anchor : group->getAnchors()) {
                if (anchor->getAnchoredEdge() == anchoredEdge)
                    return anchor->getHookedEdge();
            }
        }
    }
    return Fw::AnchorNone;
}

bool UIWidget::isAnchored() const
{
    if (isDestroyed())
        return false;
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    return layout && layout->hasAnchors(constSelf());
}
