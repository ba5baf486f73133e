// The cascade of an HTML element's styles: the inline style attribute, the presentational
// attributes of the old table and image tags, the storing of matched rule declarations with their
// importance, and the pushing of inherited properties down the node tree. Pure functions over
// nodes; the user interface thread, as the nodes are.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlnode.h"

struct CssDeclaration;

namespace css {

// The style key of the values that hold in every state; state rules use "$" keys.
inline constexpr std::string_view BaseStyleKey = "styles";

// "a: b; c: d" into the map; a later property of the same name replaces the earlier value. A value
// holding ":" keeps only the text before it.
void parseInlineStyle(std::string_view text, HtmlNode::InheritedMap& out);

// Stores one declaration of a matched rule under the key, unless a stronger one is there. weak marks
// a declaration of the universal selector. An inheritable declaration under the base key goes on to
// the children, with sourceId naming where it came from.
void storeDeclaration(
    HtmlNode& node, std::string_view key, const CssDeclaration& declaration, bool weak, const std::string& sourceId);

// Sets the inherited value on the node and hands it to every descendant that has no value of its
// own (an own declaration or an important one stops the walk there).
void propagateInheritedStyle(const std::string& sourceId, HtmlNode& node, std::string_view key,
    const std::string& property, const std::string& value);

// The attribute value, trimmed and in ASCII lower case.
std::string htmlStyleAttributeLower(const HtmlNode& node, std::string_view name);

// The styles the presentational attributes of the element stand for, in order, each with the
// attribute it was read from.
struct PresentationalHint
{
    std::string property;
    std::string value;
    std::string attribute;
};
std::vector<PresentationalHint> presentationalHints(const HtmlNode& node);

// Style keys that run Lua when a widget applies them: "@" methods, "&" fields and "!" expressions.
bool isLuaStyleKey(std::string_view property);

} // namespace css
