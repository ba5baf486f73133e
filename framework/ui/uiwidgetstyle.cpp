// Widget styles: applying a style node (with Lua expressions in "!" keys), merging, named styles
// and the state style rebuilt from the "$" sub-styles whenever a state changes.
#include <framework/core/logger.h>
#include <framework/core/threadrole.h>
#include <framework/events/eventdispatcher.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/string.h>

#include "uimanager.h"
#include "uitranslator.h"
#include "uiwidget.h"

namespace {

// Whether every condition of a "$" sub-style holds: "name" wants the state, "!name" its absence.
// A name that is no state is never present.
bool conditionsHold(const UIWidget& widget, const std::vector<std::string>& conditions)
{
    for (const std::string& condition : conditions) {
        const bool negated = condition.front() == '!';
        const Fw::WidgetState state = Fw::translateState(negated ? condition.substr(1) : condition);
        if (widget.hasState(state) == negated)
            return false;
    }
    return true;
}

} // namespace

void UIWidget::evaluateStyleExpressions(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag.empty() || tag.front() != '!')
            continue;
        const std::string expression = "tostring(" + node->rawValue() + ")";
        const std::string chunk = "@" + node->source() + ": [" + tag + "]";
        g_lua.evaluateExpression(expression, chunk);
        const std::string value = g_lua.popString();
        // In place, so each node evaluates its expressions once.
        node->setTag(tag.substr(1));
        node->setValue(value);
    }
}

void UIWidget::applyStyle(const QVMLNodePtr& styleNode)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::applyStyle");
    if (isDestroyed() || !styleNode || !styleNode->hasChildren())
        return;
    setProp(PropUpdatingStyle, true);
    try {
        evaluateStyleExpressions(styleNode);
        onStyleApply(styleNode->tag(), styleNode);
        callLuaField("onStyleApply", styleNode->tag(), styleNode);
    } catch (...) {
        setProp(PropUpdatingStyle, false);
        throw;
    }

    if (hasProp(PropFirstOnStyle)) {
        const bool canFocus = isExplicitlyEnabled() && isExplicitlyVisible() && isFocusable() && m_parent;
        if (canFocus) {
            const Fw::AutoFocusPolicy policy = m_parent->getAutoFocusPolicy();
            if (policy == Fw::AutoFocusLast || (policy == Fw::AutoFocusFirst && !m_parent->getFocusedChild()))
                focus();
        }
    }
    setProp(PropFirstOnStyle, false);
    setProp(PropUpdatingStyle, false);
}

void UIWidget::mergeStyle(const QVMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    if (!m_style) {
        m_style = styleNode->clone();
    } else {
        // Merging takes the other node's tag and source; the widget keeps its own style's.
        const std::string tag = m_style->tag();
        const std::string source = m_style->source();
        m_style->merge(styleNode);
        m_style->setTag(tag);
        m_style->setSource(source);
    }
    m_stateStyleSource = nullptr;
    updateStyle();
}

void UIWidget::setStyle(const std::string& styleName)
{
    const QVMLNodePtr styleNode = g_ui.getStyle(styleName);
    if (!styleNode) {
        g_logger.error("unable to retrieve style '{}': not a defined style", styleName);
        return;
    }
    const QVMLNodePtr copy = styleNode->clone();
    applyStyle(copy);
    m_style = copy;
    m_stateStyleSource = nullptr;
    updateStyle();
}

void UIWidget::setStyleFromNode(const QVMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    m_style = styleNode;
    m_stateStyleSource = nullptr;
    updateStyle();
}

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;
    if (hasProp(PropUpdatingStyle)) {
        // A state changed while a style is being applied: one update once the application is over.
        if (!hasProp(PropUpdateStyleScheduled)) {
            setProp(PropUpdateStyleScheduled, true);
            g_dispatcher.deferEvent([self = static_self_cast()] {
                self->setProp(PropUpdateStyleScheduled, false);
                self->updateStyle();
            });
        }
        return;
    }
    if (!m_style)
        return;

    // Which "$" sub-styles hold now, by position. When it is the set the state style was built
    // from, rebuilding it would apply the very values already applied.
    std::vector<int> holding;
    for (int i = 0; i < m_style->size(); ++i) {
        const QVMLNodePtr child = m_style->get(i);
        const std::string& tag = child->tag();
        if (child->isNull() || tag.empty() || tag.front() != '$')
            continue;
        const std::vector<std::string> conditions = stdext::split(std::string_view(tag).substr(1), " \t");
        if (conditions.empty() || conditionsHold(*this, conditions))
            holding.push_back(i);
    }
    if (m_stateStyle && m_stateStyleSource == m_style && holding == m_stateStyleHolding)
        return;

    const QVMLNodePtr newStateStyle = QVMLNode::create();
    // Keys a sub-style changed fall back to their base values when it no longer applies.
    if (m_stateStyle) {
        for (int i = 0; i < m_stateStyle->size(); ++i) {
            if (const QVMLNodePtr base = m_style->get(m_stateStyle->get(i)->tag()))
                newStateStyle->addChild(base->clone());
        }
    }
    for (const int i : holding)
        newStateStyle->merge(m_style->get(i));
    // Merging took the sub-style's tag; the state style answers to the widget's style name.
    newStateStyle->setTag(m_style->tag());
    m_stateStyle = newStateStyle;
    m_stateStyleSource = m_style;
    m_stateStyleHolding = std::move(holding);
    applyStyle(newStateStyle);
}
