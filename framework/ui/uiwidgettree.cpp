// The widget tree: insertion, removal, order, locks, bulk operations and every lookup. Invariants
// kept by all of them: the child at position p (1-based) has index p, the id map holds each child
// under its id, and a locked child is also a child.
#include <algorithm>
#include <cmath>

#include <absl/container/flat_hash_set.h>

#include <framework/core/logger.h>
#include <framework/core/threadrole.h>
#include <framework/events/eventdispatcher.h>
#include <framework/qvml/qvmlnode.h>

#include "uilayout.h"
#include "uimanager.h"
#include "uiwidget.h"

// The first child to claim an id keeps the map entry, since try_emplace leaves an existing one
// alone. A second child with the same id is not stored; m_childIdsCollided records that such a
// child exists, so that unregisterChildId knows it has to look for a successor.
void UIWidget::registerChildId(const UIWidgetPtr& child)
{
    const auto [it, inserted] = m_childrenById.try_emplace(child->getId(), child);
    if (!inserted && it->second != child)
        m_childIdsCollided = true;
}

// The entry is looked up by the id the child has now, so the id must be the one it was registered
// under. With children A and B both called "x" and A in the map, removing A passes the entry to B,
// while removing B changes nothing.
void UIWidget::unregisterChildId(const UIWidgetPtr& child)
{
    const auto it = m_childrenById.find(child->getId());
    // Another child may hold the entry when two share an id; its entry stays.
    if (it == m_childrenById.end() || it->second != child)
        return;
    m_childrenById.erase(it);
    // Without a collision since the flag was last reset no sibling can be waiting for this id,
    // which spares the walk over the children.
    if (!m_childIdsCollided)
        return;
    // The walk goes in child order, so among several waiting siblings the one with the lowest
    // index gets the entry. The child itself is skipped in case it is still in the list.
    for (const UIWidgetPtr& other : m_children) {
        if (other != child && other->getId() == child->getId()) {
            m_childrenById.emplace(other->getId(), other);
            break;
        }
    }
}

// The range is half open and counts positions from 0, while the stored index counts from 1:
// position 4 gets index 5. An end beyond the list is cut to its size. The narrowing to int16_t
// holds because insertChild refuses to grow past INT16_MAX children.
void UIWidget::renumberChildren(const size_t from, const size_t to)
{
    for (size_t i = from; i < to && i < m_children.size(); ++i)
        m_children[i]->m_childIndex = static_cast<int16_t>(i + 1);
}

// Second half of insertChild: the child must already stand in m_children with its index set. Once
// m_parent is set, hasChild accepts the child, so the layout, Lua and state code that follows sees
// a complete link. The manager is told last, when the rest is in place.
void UIWidget::attachChild(const UIWidgetPtr& child)
{
    child->m_parent = static_self_cast();
    // The newcomer waits for no placement yet.
    m_childrenAlignmentQueued = false;
    registerChildId(child);
    if (m_layout)
        m_layout->addWidget(child);
    // A child with a custom id becomes a Lua field of its parent under that id. removeChild and
    // destroyChildren clear the field again.
    if (child->hasProp(PropCustomId))
        luaSetField(child->getId(), child);
    child->updateStates();
    updateChildrenIndexStates();
    g_ui.onWidgetAppear(child);
}

// One past the last index is the append position, also for an empty parent, where it is 1.
void UIWidget::addChild(const UIWidgetPtr& child)
{
    insertChild(getChildCount() + 1, child);
}

// The checks come before the first change, so a refused child leaves this widget and the child's
// old parent as they were. On success the child leaves its old parent, enters the list, the
// followers are renumbered and attachChild makes the links.
void UIWidget::insertChild(int index, const UIWidgetPtr& child)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::insertChild");
    if (isDestroyed())
        return;
    if (!child) {
        g_logger.error("attempt to insert a null widget into a UIWidget");
        return;
    }
    if (child->isDestroyed() || child.get() == this) {
        g_logger.error("attempt to insert widget '{}' into itself or after its destruction", child->getId());
        return;
    }
    // A second entry for the same widget could not be numbered, since a widget stores a single
    // index.
    if (hasChild(child)) {
        g_logger.error("attempt to insert child '{}' again into a UIWidget", child->getId());
        return;
    }
    // m_childIndex is an int16_t, so a further child would get an index that does not fit.
    if (getChildCount() >= INT16_MAX) {
        g_logger.error("widget '{}' cannot hold more than {} children", m_id, INT16_MAX);
        return;
    }
    // A widget has one parent: it leaves the old one first.
    if (child->m_parent && child->m_parent.get() != this && child->m_parent->hasChild(child))
        child->m_parent->removeChild(child);

    // An index out of range is moved to the nearest end instead of being refused: with 3 children,
    // 0 or -5 becomes 1 and 10 becomes 4. The count is read after the detachment above, which may
    // have run other code.
    index = std::clamp(index, 1, getChildCount() + 1);
    const auto pos = static_cast<size_t>(index - 1);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(pos), child);
    // The children from pos on moved one place back. Inserting at index 2 among 3 children gives
    // pos 1, and positions 1 to 3 get the indexes 2 to 4.
    renumberChildren(pos, m_children.size());
    attachChild(child);
}

// Undoes insertChild and attachChild. Focus and lock are released while the widget is still a
// child, because unlockChild refuses a stranger; after that come the list, the id map, the
// numbering, the parent link, the layout and the Lua field. The manager hears of it last.
void UIWidget::removeChild(const UIWidgetPtr& child)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::removeChild");
    if (!child || !hasChild(child)) {
        g_logger.error("attempt to remove an unknown child from a UIWidget");
        return;
    }
    // The argument may be a reference to the list element itself, as when removeChildren passes
    // m_children.front(). This copy keeps the widget alive and reachable after the erase.
    const UIWidgetPtr removed = child;
    const bool wasFocused = m_focusedChild == removed;
    if (wasFocused)
        focusChild(nullptr, Fw::ActiveFocusReason);
    // Unlocking also hands enablement to the next lock holder, or back to the children when no
    // lock is left.
    if (isChildLocked(removed))
        unlockChild(removed);

    const auto pos = static_cast<size_t>(removed->m_childIndex - 1);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(pos));
    unregisterChildId(removed);
    renumberChildren(pos, m_children.size());
    // With index -1 hasChild answers false, so the setParent call below merely clears m_parent and
    // does not enter removeChild a second time.
    removed->m_childIndex = -1;
    removed->setParent(nullptr);
    if (m_layout)
        m_layout->removeWidget(removed);
    if (removed->hasProp(PropCustomId) && hasLuaField(removed->getId()))
        clearLuaField(removed->getId());
    if (!removed->isDestroyed())
        removed->updateStates();
    updateChildrenIndexStates();
    // Focus moves on to another child if the removed one had it and the policy allows it, but not
    // when the code run in between has already focused something.
    if (wasFocused && m_autoFocusPolicy != Fw::AutoFocusNone && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    if (m_htmlBox && removed->m_htmlBox) {
        m_htmlBox->removeHtmlChild(*removed->m_htmlBox);
        refreshHtmlAutoSize(true);
    }
    g_ui.onWidgetDisappear(removed);
}

// Negative indexes count from the end, so -1 removes the last child. An index without a child,
// such as 0, does nothing.
void UIWidget::removeChildByIndex(const int index)
{
    if (isDestroyed())
        return;
    if (const UIWidgetPtr child = getChildByIndex(index))
        removeChild(child);
}

// Works hand in hand with insertChild and removeChild, which call back into it or are called by
// it. The hasChild tests end that circle: whichever side starts, the other finds its part done and
// stops.
void UIWidget::setParent(const UIWidgetPtr& parent)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::setParent");
    if (parent == m_parent)
        return;
    // Holds a reference to this widget while the old parent drops its own.
    const UIWidgetPtr self = static_self_cast();
    if (m_parent && m_parent->hasChild(self))
        m_parent->removeChild(self);
    m_parent = nullptr;
    if (parent) {
        // The link is set before addChild, so insertChild sees this widget as its parent already
        // and skips its own detaching step. hasChild still answers false, as the widget has no
        // place in the new list yet.
        m_parent = parent;
        if (!parent->hasChild(self))
            parent->addChild(self);
    }
}

// Moves the child to index 1. The lookups that walk from the back, such as getChildByPos, then
// reach it after its siblings.
void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.error("cannot find child");
        return;
    }
    if (child->m_childIndex == 1)
        return;
    const auto pos = static_cast<size_t>(child->m_childIndex - 1);
    // Keeps a pointer of its own, since the argument may refer to the list element about to be
    // erased.
    const UIWidgetPtr moved = child;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(pos));
    m_children.push_front(moved);
    renumberChildren(0, m_children.size());
    mirrorHtmlChildMove(moved, 0);
    updateChildrenIndexStates();
}

// Moves the child to the last index, where the lookups that walk from the back meet it first.
void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.error("cannot find child");
        return;
    }
    const auto pos = static_cast<size_t>(child->m_childIndex - 1);
    const UIWidgetPtr moved = child;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(pos));
    m_children.push_back(moved);
    // Children before the old position keep their index; the rest moved one place forward, and the
    // raised child is now the last.
    renumberChildren(pos, m_children.size());
    // SIZE_MAX lies beyond any real position and stands for the end of the list.
    mirrorHtmlChildMove(moved, SIZE_MAX);
    updateChildrenIndexStates();
}

// The index is the one the child has after the move. In A B C D, moving A to index 3 gives from 0
// and to 2: the erase leaves B C D, and inserting at position 2 makes B C A D.
void UIWidget::moveChildToIndex(const UIWidgetPtr& child, const int index)
{
    if (isDestroyed() || !child || index == child->m_childIndex)
        return;
    if (index < 1 || index > getChildCount()) {
        g_logger.error("moving {} to index {} on {}", child->getId(), index, m_id);
        return;
    }
    if (!hasChild(child)) {
        g_logger.error("cannot find child");
        return;
    }
    const auto from = static_cast<size_t>(child->m_childIndex - 1);
    const auto to = static_cast<size_t>(index - 1);
    const UIWidgetPtr moved = child;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(from));
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(to), moved);
    // Only positions between the old and the new place change. The end is exclusive, hence the +
    // 1: in the example above positions 0 to 2 are renumbered and D keeps index 4.
    renumberChildren(std::min(from, to), std::max(from, to) + 1);
    mirrorHtmlChildMove(moved, to);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::reorderChildren(const UIWidgetVector& widgets)
{
    if (isDestroyed())
        return;
    // Only a permutation of the current children keeps the tree sound: a foreign widget or a
    // repeated one would sit in this list while parented elsewhere.
    bool valid = widgets.size() == m_children.size();
    if (valid) {
        // Equal size, children only and no repeats together make a permutation. For the children A
        // B C, the list A A B passes the first two tests and fails here at the second A.
        absl::flat_hash_set<const UIWidget*> seen;
        seen.reserve(widgets.size());
        for (const UIWidgetPtr& widget : widgets) {
            if (!widget || !hasChild(widget) || !seen.insert(widget.get()).second) {
                valid = false;
                break;
            }
        }
    }
    if (!valid) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    m_children.assign(widgets.begin(), widgets.end());
    renumberChildren(0, m_children.size());
    if (m_htmlBox) {
        m_htmlBox->reorderHtmlChildren(m_children);
        refreshHtmlAutoSize(false);
    }
    updateChildrenIndexStates();
    updateLayout();
}

// Enables the holder and disables its siblings; with a null holder it enables the children again.
// What a child was set to before the lock is not stored. A child already in the wanted state is
// skipped, so its onEnabled handler is not called.
void UIWidget::applyChildrenLock(const UIWidgetPtr& holder)
{
    // The onEnabled handlers are Lua code and may add or remove children, so the loop walks a
    // copy.
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children) {
        const bool enabled = !holder || child == holder;
        if (child->hasProp(PropEnabled) == enabled)
            continue;
        child->setProp(PropEnabled, enabled);
        child->updateState(Fw::DisabledState);
        child->updateState(Fw::ActiveState);
        child->callLuaField("onEnabled", enabled);
    }
}

// m_lockedChildren works as a stack with the newest lock in front, and the front child is the
// enabled one. After locking A and then B the list is B, A and B is enabled; unlocking B gives the
// turn back to A.
void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.error("cannot find child");
        return;
    }
    // Locking a child again moves it to the front instead of listing it twice, so a single
    // unlockChild releases it.
    std::erase(m_lockedChildren, child);
    applyChildrenLock(child);
    m_lockedChildren.push_front(child);
    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

// Unlocking the front child passes the turn to the lock below it. Unlocking one further down
// leaves the same holder in front, so the enablement stays as it was, though the holder is focused
// again if it can be.
void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.error("cannot find child");
        return;
    }
    if (!isChildLocked(child))
        return;
    std::erase(m_lockedChildren, child);
    const UIWidgetPtr holder = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    applyChildrenLock(holder);
    if (holder && holder->isFocusable())
        focusChild(holder, Fw::ActiveFocusReason);
}

// The lock list lives in the parent, so a widget without a parent ignores the call. The three
// methods below follow the same rule.
void UIWidget::lock()
{
    if (m_parent)
        m_parent->lockChild(static_self_cast());
}

void UIWidget::unlock()
{
    if (m_parent)
        m_parent->unlockChild(static_self_cast());
}

void UIWidget::lower()
{
    if (m_parent)
        m_parent->lowerChild(static_self_cast());
}

void UIWidget::raise()
{
    if (m_parent)
        m_parent->raiseChild(static_self_cast());
}

// Empties the list through removeChild, with layout updates held back until the end. The local
// pointer makes sure that the layout enabled again is the one that was disabled, even if m_layout
// changes meanwhile.
void UIWidget::removeChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    // With focus and locks cleared beforehand, removeChild finds nothing to hand over, and does
    // not focus or enable siblings that are about to go as well.
    m_focusedChild = nullptr;
    m_lockedChildren.clear();
    while (!m_children.empty())
        removeChild(m_children.front());
    if (layout)
        layout->enableUpdates();
}

// Does not go through removeChild: the shared records are cleared at once, then each child is
// unlinked and destroyed. The manager's onWidgetDisappear is therefore not called from here.
void UIWidget::destroyChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild = nullptr;
    m_lockedChildren.clear();
    m_childrenById.clear();
    // The one place where the flag is reset: with an empty id map no child can be waiting for an
    // entry.
    m_childIdsCollided = false;
    while (!m_children.empty()) {
        // Keeps the child alive after pop_front drops the list's reference.
        const UIWidgetPtr child = m_children.front();
        m_children.pop_front();
        // The child has left the list, so hasChild is false and setParent clears the link without
        // calling removeChild.
        child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        child->destroy();
        child->m_childIndex = -1;
        if (child->hasProp(PropCustomId) && hasLuaField(child->getId()))
            clearLuaField(child->getId());
    }
    if (layout)
        layout->enableUpdates();
}

void UIWidget::hideChildren()
{
    // Walks a copy, so that code run by setVisible may change the list.
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children)
        child->setVisible(false);
}

void UIWidget::showChildren()
{
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children)
        child->setVisible(true);
}

// Moves and insertions often come in groups, so the work is deferred and the flag lets a group
// share one event. The event holds a pointer to this widget, which keeps it alive until then.
void UIWidget::updateChildrenIndexStates()
{
    if (isDestroyed() || hasProp(PropChildIndexStatesScheduled))
        return;
    setProp(PropChildIndexStatesScheduled, true);
    g_dispatcher.deferEvent([self = static_self_cast()] {
        // The list is read when the event runs, so the states follow the final order and not the
        // one at the time of the call.
        const UIWidgetList children = self->m_children;
        for (const UIWidgetPtr& child : children) {
            if (child->isDestroyed())
                continue;
            child->updateState(Fw::FirstState);
            child->updateState(Fw::MiddleState);
            child->updateState(Fw::LastState);
            child->updateState(Fw::AlternateState);
        }
        self->setProp(PropChildIndexStatesScheduled, false);
    });
}

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    // The index says where the child must stand, so no search is needed.
    if (!child || child->m_parent.get() != this)
        return false;
    // The range test is needed because m_parent and the index are not set together: setParent
    // links a widget whose index may still be -1 from its last removal. The final comparison
    // rejects a stale index that points at a sibling.
    const int index = child->m_childIndex;
    return index >= 1 && index <= getChildCount() && m_children[static_cast<size_t>(index - 1)] == child;
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    return std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

// A null child asks for this widget's own index in its parent; a widget that is not a child gives
// -1.
int UIWidget::getChildIndexOf(const UIWidgetPtr& child) const
{
    if (!child)
        return m_childIndex;
    return hasChild(child) ? child->m_childIndex : -1;
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& child) const
{
    if (!hasChild(child) || child->m_childIndex >= getChildCount())
        return nullptr;
    // The index counts from 1 and the list from 0, so the child's index is already the position of
    // its successor: index 2 reads position 2, the third child.
    return m_children[static_cast<size_t>(child->m_childIndex)];
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& child) const
{
    if (!hasChild(child) || child->m_childIndex <= 1)
        return nullptr;
    // Two less for the same reason: index 3 reads position 1, the second child.
    return m_children[static_cast<size_t>(child->m_childIndex - 2)];
}

// When children share an id, the one holding the map entry is returned, which need not be the
// first in child order.
UIWidgetPtr UIWidget::getChildById(const std::string& id) const
{
    const auto it = m_childrenById.find(id);
    return it == m_childrenById.end() ? nullptr : it->second;
}

UIWidgetPtr UIWidget::getChildByIndex(const int index) const
{
    const int count = getChildCount();
    if (index >= 1 && index <= count)
        return m_children[static_cast<size_t>(index - 1)];
    // Counts from the end: with 5 children, -1 reads position 4, the last, and -2 position 3.
    // Index 0 matches neither range and gives null.
    if (index <= -1 && -index <= count)
        return m_children[static_cast<size_t>(count + index)];
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByPos(const Point& point) const
{
    if (!containsPaddingPoint(point))
        return nullptr;
    // Later children win where several overlap, hence the walk from the back. Phantom children
    // count here, unlike in recursiveGetChildByPos.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->isExplicitlyVisible() && (*it)->containsPoint(point))
            return *it;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByState(const Fw::WidgetState state) const
{
    if (state == Fw::InvalidState)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->hasState(state))
            return *it;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByStyleName(const std::string& name) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->m_style && (*it)->m_style->tag() == name)
            return *it;
    }
    return nullptr;
}

// Measures from the point to the centre of each visible child, not to its edge. On a tie the
// earlier child stays, as the comparison is strict. Without a visible child the result is null.
UIWidgetPtr UIWidget::getNearestChild(const Point& point) const
{
    UIWidgetPtr nearest;
    float best = 0;
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible())
            continue;
        const Rect& rect = child->getRect();
        const float dx = static_cast<float>((rect.left() + rect.right()) / 2 - point.x);
        const float dy = static_cast<float>((rect.top() + rect.bottom()) / 2 - point.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (!nearest || distance < best) {
            nearest = child;
            best = distance;
        }
    }
    return nearest;
}

UIWidgetPtr UIWidget::getNextWidget() const
{
    if (!m_parent || m_childIndex >= m_parent->getChildCount())
        return nullptr;
    return m_parent->getChildByIndex(m_childIndex + 1);
}

UIWidgetPtr UIWidget::getPrevWidget() const
{
    // The test also stops a widget with index -1: one less would be -2, which getChildByIndex
    // counts from the end.
    if (!m_parent || m_childIndex <= 1)
        return nullptr;
    return m_parent->getChildByIndex(m_childIndex - 1);
}

UIWidgetPtr UIWidget::getRootParent()
{
    UIWidgetPtr widget = static_self_cast();
    while (widget->m_parent)
        widget = widget->m_parent;
    return widget;
}

// Direct children come first, then each child's whole subtree in child order. A match deep below
// the first child therefore beats a grandchild below the second.
UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    if (UIWidgetPtr child = getChildById(id))
        return child;
    for (const UIWidgetPtr& child : m_children) {
        if (UIWidgetPtr found = child->recursiveGetChildById(id))
            return found;
    }
    return nullptr;
}

// Finds the deepest match, with later children first. A phantom child is passed over unless
// wanted, yet its descendants are still tried, so one of them can be the answer. This widget
// itself is not a candidate.
UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& point, const bool wantsPhantom) const
{
    if (!containsPaddingPoint(point))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() || !child->containsPoint(point))
            continue;
        if (UIWidgetPtr deeper = child->recursiveGetChildByPos(point, wantsPhantom))
            return deeper;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

// Descends only through children that have the state, so a match below a child without it is not
// found.
UIWidgetPtr UIWidget::recursiveGetChildByState(const Fw::WidgetState state, const bool wantsPhantom) const
{
    if (state == Fw::InvalidState)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        if (UIWidgetPtr deeper = child->recursiveGetChildByState(state, wantsPhantom))
            return deeper;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

// Tries the direct children here, then those of the parent, and so on up to the root. The nearest
// level wins; the subtrees of siblings are not entered.
UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id) const
{
    if (UIWidgetPtr child = getChildById(id))
        return child;
    return m_parent ? m_parent->backwardsGetWidgetById(id) : nullptr;
}

// Descendants come before their parent: A with children A1 and A2, followed by B, gives A1, A2, A,
// B.
UIWidgetVector UIWidget::recursiveGetChildren() const
{
    UIWidgetVector result;
    for (const UIWidgetPtr& child : m_children) {
        const UIWidgetVector deeper = child->recursiveGetChildren();
        result.insert(result.end(), deeper.begin(), deeper.end());
        result.push_back(child);
    }
    return result;
}

// Ordered by depth with later children first, so the first entry is what recursiveGetChildByPos
// returns when phantoms are wanted.
UIWidgetVector UIWidget::recursiveGetChildrenByPos(const Point& point) const
{
    UIWidgetVector result;
    if (!containsPaddingPoint(point))
        return result;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible() || !child->containsPoint(point))
            continue;
        const UIWidgetVector deeper = child->recursiveGetChildrenByPos(point);
        result.insert(result.end(), deeper.begin(), deeper.end());
        result.push_back(child);
    }
    return result;
}

UIWidgetVector UIWidget::recursiveGetChildrenByMarginPos(const Point& point) const
{
    UIWidgetVector result;
    // An HTML box that scrolls or clips hides what lies outside it.
    const bool clips = isClipping() || (isOnHtml() && (m_overflow == OverflowScroll || m_overflow == OverflowClip));
    if (clips && !containsPaddingPoint(point))
        return result;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        // The descent comes before the margin test and does not depend on it, since a descendant
        // may reach outside its parent when nothing clips it.
        const UIWidgetVector deeper = child->recursiveGetChildrenByMarginPos(point);
        result.insert(result.end(), deeper.begin(), deeper.end());
        if (child->containsMarginPoint(point))
            result.push_back(child);
    }
    return result;
}

UIWidgetVector UIWidget::recursiveGetChildrenByState(const Fw::WidgetState state) const
{
    UIWidgetVector result;
    if (state == Fw::InvalidState)
        return result;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        const UIWidgetVector deeper = child->recursiveGetChildrenByState(state);
        result.insert(result.end(), deeper.begin(), deeper.end());
        result.push_back(child);
    }
    return result;
}

// Here a match stands before its own descendants and children go in forward order, the reverse of
// the lookups above. The subtree is searched whether or not the child itself matches.
UIWidgetVector UIWidget::recursiveGetChildrenByStyleName(const std::string& name) const
{
    UIWidgetVector result;
    for (const UIWidgetPtr& child : m_children) {
        if (child->m_style && child->m_style->tag() == name)
            result.push_back(child);
        const UIWidgetVector deeper = child->recursiveGetChildrenByStyleName(name);
        result.insert(result.end(), deeper.begin(), deeper.end());
    }
    return result;
}

// Keeps the HTML tree in the same order as the widget list. The index counts from 0, and nothing
// happens unless both widgets have an HTML box.
void UIWidget::mirrorHtmlChildMove(const UIWidgetPtr& child, const size_t index)
{
    if (m_htmlBox && child->m_htmlBox)
        m_htmlBox->moveHtmlChild(*child->m_htmlBox, index);
}
