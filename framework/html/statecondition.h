// Widget-state pseudo-classes in CSS selectors. A selector such as "button:hover" describes a state
// style of the matching widgets, not a set of nodes: its state pseudo-classes are taken out as
// conditions of the rule and the rest is matched against the node tree. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "declarations.h"

struct StateCondition
{
    // One of the widget-state names, in lower case.
    std::string state;
    // 1 when the pseudo-class stood inside ":not(...)".
    int negated { 0 };

    bool operator==(const StateCondition&) const = default;
};

namespace css {

// "hover", "focus", "active", "focus-visible", "focus-within", "checked", "disabled", "enabled",
// "pressed" and "dragging".
bool isWidgetStateName(std::string_view name);

// The state pseudo-classes of the selector, also those inside :is(), :where(), :has() and :not().
std::vector<StateCondition> collectStateConditions(std::string_view selector, int negated = 0);

// The selector without its state pseudo-classes and without the pseudo-classes the matcher does not
// know; "*" when nothing is left.
std::string stripStatePseudoClasses(std::string_view selector);

} // namespace css
