/*
 * Turns inline style text and presentational attributes into property and value pairs, and files
 * rule declarations into the style maps of a node. A declaration is weighed against the one
 * already stored by importance, weakness and origin. A strong inheritable one under the base key
 * then runs down the tree, leaving a record that names its source in the descendants it reaches.
 * An empty source marks a value as the node's own; both the storing and the walk read that mark,
 * so the order of storing affects the result.
 */
#include "htmlcascade.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include <framework/stdext/string.h>

#include "cssparser.h"
#include "stylealiases.h"

namespace css {

namespace {

// The result is a view into the argument and must not outlive it; text of nothing but blanks gives
// an empty view. The cast matters because std::isspace is undefined for a negative char.
std::string_view trimmed(const std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool isInherited(const std::string_view property)
{
    return isInheritedProperty(property.starts_with('*') ? property.substr(1) : property);
}

bool onlyDigits(const std::string_view text)
{
    // Empty text has to fail here, or withPixels would turn a missing value into a bare "px".
    // "120" becomes "120px", while "50%", "1.5" and "-5" stay as they are.
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!stdext::is_digit(c))
            return false;
    }
    return true;
}

// A bare count of pixels gets its unit; anything else is kept as written.
std::string withPixels(const std::string& value)
{
    return onlyDigits(value) ? value + "px" : value;
}

// The number the text begins with, as the standard conversion reads it; 0 without one.
double leadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

HtmlNodePtr nearestAncestor(const HtmlNode& node, const std::string_view tag)
{
    // The walk starts at the parent, so a cell of a nested table finds the inner table first.
    for (HtmlNodePtr at = node.parent(); at; at = at->parent()) {
        if (at->isElement() && at->tag() == tag)
            return at;
    }
    return nullptr;
}

bool isOneOf(const std::string_view tag, const std::initializer_list<std::string_view> tags)
{
    for (const std::string_view candidate : tags) {
        if (tag == candidate)
            return true;
    }
    return false;
}

} // namespace

void parseInlineStyle(const std::string_view text, HtmlNode::InheritedMap& out)
{
    for (const std::string& piece : stdext::split(text, ";")) {
        const std::string_view declaration = trimmed(piece);
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view rest = declaration.substr(colon + 1);
        const std::string_view value = rest.substr(0, rest.find(':'));
        out.insert_or_assign(std::string(trimmed(declaration.substr(0, colon))), std::string(trimmed(value)));
    }
}

void storeDeclaration(HtmlNode& node, const std::string_view key, const CssDeclaration& declaration, const bool weak,
    const std::string& sourceId)
{
    HtmlNode::PropertyMap& properties = node.ruleStyles()[std::string(key)];
    const auto it = properties.find(declaration.property);
    if (it != properties.end()) {
        const HtmlStyleDeclaration& existing = it->second;
        // A value the node only inherited gives way to any declaration of the node's own.
        const bool inherited = !existing.source.empty() && !existing.important;
        // A strong declaration replaces anything not important, and beats an important weak one
        // only by being important itself: after "* { color: red !important }", a plain "p { color:
        // blue }" leaves red. A weak one yields to a strong value of the node's own unless it
        // alone is important. Among plain declarations of equal strength the later call wins.
        bool replace = false;
        if (!weak)
            replace = !existing.important || (existing.weakSource && declaration.important);
        else if (!existing.weakSource)
            replace = inherited || (declaration.important && !existing.important);
        else
            replace = !existing.important || declaration.important;
        if (!replace)
            return;
        // The empty source makes this the node's own value, so a later push from an ancestor stops
        // here.
        it->second = HtmlStyleDeclaration { declaration.value, {}, declaration.important, weak };
    } else {
        properties.emplace(
            declaration.property, HtmlStyleDeclaration { declaration.value, {}, declaration.important, weak });
    }
    // Reached only when the declaration was stored. Weak ones are not pushed down, as the
    // universal selector matches the descendants itself.
    if (!weak && key == BaseStyleKey && isInherited(declaration.property))
        propagateInheritedStyle(sourceId, node, key, declaration.property, declaration.value);
}

void propagateInheritedStyle(const std::string& sourceId, HtmlNode& node, const std::string_view key,
    const std::string& property, const std::string& value)
{
    // A walk of its own, as a document may nest deeper than the stack would allow.
    std::vector<HtmlNode*> pending { &node };
    bool first = true;
    while (!pending.empty()) {
        HtmlNode* const at = pending.back();
        pending.pop_back();
        if (at->isElement())
            at->inheritedStyles()[std::string(key)].insert_or_assign(property, value);
        // The starting node gets no record here, since storeDeclaration has just written its own;
        // a record with a source would turn that into a replaceable inherited value.
        if (!first) {
            HtmlNode::PropertyMap& properties = at->ruleStyles()[std::string(key)];
            HtmlStyleDeclaration& record = properties[property];
            // The source must not be empty, or the test on the children below would take this
            // record for an own value and a later push would stop at it.
            record = HtmlStyleDeclaration { value, sourceId, false, false };
        }
        first = false;
        // Skipping a child leaves out its whole subtree. The order of visits does not matter, as
        // each node reached gets the same value.
        for (const HtmlNodePtr& child : at->children()) {
            // An own value of the child, or an important one, holds against what comes from above.
            auto& childRules = child->ruleStyles();
            if (const auto keyIt = childRules.find(key); keyIt != childRules.end()) {
                if (const auto it = keyIt->second.find(property); it != keyIt->second.end()) {
                    if (it->second.important || it->second.source.empty())
                        continue;
                }
            }
            pending.push_back(child.get());
        }
    }
}

std::string htmlStyleAttributeLower(const HtmlNode& node, const std::string_view name)
{
    std::string value(trimmed(node.getAttr(name)));
    stdext::tolower(value);
    return value;
}

std::vector<PresentationalHint> presentationalHints(const HtmlNode& node)
{
    std::vector<PresentationalHint> hints;
    if (!node.isElement())
        return hints;
    const std::string& tag = node.tag();
    const auto add = [&](std::string property, std::string value, std::string_view attribute) {
        hints.push_back({ std::move(property), std::move(value), std::string(attribute) });
    };
    const auto attr = [&](const std::string_view name) { return htmlStyleAttributeLower(node, name); };

    if (isOneOf(tag, { "td", "th", "table", "img" })) {
        for (const std::string_view name : { "width", "height" }) {
            const std::string value = attr(name);
            if (value.empty())
                continue;
            // An image drops a size that does not begin with a positive number, such as "0" or
            // "auto"; a cell or table keeps it, so "0" becomes "0px" there.
            if (tag == "img" && leadingNumber(value) <= 0)
                continue;
            add(std::string(name), withPixels(value), name);
        }
    }
    if (isOneOf(tag, { "td", "th", "tr", "table" })) {
        if (const std::string value = attr("bgcolor"); !value.empty())
            add("background-color", value, "bgcolor");
    }
    if (const std::string align = attr("align"); !align.empty()) {
        // The meaning of align depends on the tag, and the first matching branch takes it:
        // "center" gives a table auto side margins but a cell centred text. A pair that matches no
        // branch adds nothing.
        if ((tag == "img" || tag == "table") && (align == "left" || align == "right")) {
            add("float", align, "align");
        } else if (tag == "table" && align == "center") {
            add("margin-left", "auto", "align");
            add("margin-right", "auto", "align");
        } else if (tag == "img" && (align == "middle" || align == "top" || align == "bottom")) {
            add("vertical-align", align, "align");
        } else if (isOneOf(tag, { "td", "th", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "div", "p" })
            && (align == "left" || align == "right" || align == "center" || align == "justify")) {
            add("text-align", align, "align");
        }
    }
    if (isOneOf(tag, { "tr", "td", "th" })) {
        if (const std::string value = attr("valign"); !value.empty())
            add("vertical-align", value, "valign");
    }
    if (tag == "img") {
        if (const std::string value = attr("hspace"); !value.empty()) {
            add("margin-left", withPixels(value), "hspace");
            add("margin-right", withPixels(value), "hspace");
        }
        if (const std::string value = attr("vspace"); !value.empty()) {
            add("margin-top", withPixels(value), "vspace");
            add("margin-bottom", withPixels(value), "vspace");
        }
    }
    if (tag == "table") {
        if (const std::string value = attr("border"); leadingNumber(value) > 0) {
            add("border-width", withPixels(value), "border");
            add("border-color", "#808080", "border");
        }
    }
    if (tag == "td" || tag == "th") {
        // These come from the table's attributes, not the cell's, so the attribute name stays
        // empty. A table with border 5 gets 5px itself, while its cells get 1px.
        if (const HtmlNodePtr table = nearestAncestor(node, "table")) {
            if (const std::string padding = htmlStyleAttributeLower(*table, "cellpadding"); !padding.empty())
                add("padding", withPixels(padding), {});
            if (leadingNumber(htmlStyleAttributeLower(*table, "border")) > 0) {
                add("border-width", "1px", {});
                add("border-color", "#808080", {});
            }
        }
    }
    return hints;
}

bool isLuaStyleKey(const std::string_view property)
{
    return !property.empty() && (property.front() == '@' || property.front() == '&' || property.front() == '!');
}

} // namespace css
