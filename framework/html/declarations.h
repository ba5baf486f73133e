// Forward declarations and shared-pointer aliases of the HTML and CSS classes.
#pragma once

#include <memory>
#include <vector>

class HtmlNode;
class HtmlParser;
class UIWidget;

struct CssDeclaration;
struct CssRule;
struct StateCondition;
struct AttributeCondition;
struct SelectorCompound;
struct PseudoClass;
struct CompiledSelector;

using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using HtmlNodeWeakPtr = std::weak_ptr<HtmlNode>;
using HtmlNodeList = std::vector<HtmlNodePtr>;
using CompiledSelectorPtr = std::shared_ptr<const CompiledSelector>;

// The node kinds of a parsed document; the numbers are those scripts see.
enum class HtmlNodeType : int
{
    Element = 0,
    Text = 1,
    Comment = 2,
    Declaration = 3,
};
