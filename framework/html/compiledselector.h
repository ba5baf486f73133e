// Selector texts compiled for matching against the node tree: a list of compound selectors, the
// subject (rightmost) one first. Compiled selectors are shared, immutable and kept in a bounded
// per-thread cache by their text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "declarations.h"

struct AttributeCondition
{
    enum Operator
    {
        Present = 0,
        Equals = 1,
        Word = 2,
        Prefix = 3,
        Suffix = 4,
        Contains = 5,
        DashPrefix = 6,
    };

    // In ASCII lower case.
    std::string name;
    std::string value;
    int op { Present };
};

// A pseudo-class as the matcher reads it, made from its text when the selector is compiled.
struct PseudoClass
{
    enum Kind
    {
        // Names the matcher does not know, and forms it does not accept, match everything.
        Always,
        Hover,
        Focus,
        Active,
        FocusWithin,
        Disabled,
        Enabled,
        Checked,
        Root,
        Scope,
        FirstChild,
        LastChild,
        OnlyChild,
        OnlyOfType,
        Empty,
        FirstOfType,
        LastOfType,
        NthChild,
        NthLastChild,
        NthOfType,
        NthLastOfType,
        Not,
        Is,
        Has,
    };

    Kind kind { Always };
    // The an+b argument of the index forms.
    std::string argument;
    // The selectors of :not(), :is() and :where(), or the one of :has().
    std::vector<CompiledSelectorPtr> selectors;
};

struct SelectorCompound
{
    enum Combinator
    {
        Descendant = 0,
        Child = 1,
        Adjacent = 2,
        Sibling = 3,
    };

    // Empty for "*" or no tag; in ASCII lower case.
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeCondition> attributes;
    // Each the text after a ":" up to the next ":", as written: "nth-child(2n+1)".
    std::vector<std::string> pseudoClasses;
    // How this compound relates to the next one in the list, the one written to its left.
    int combinator { Descendant };
    // The pseudo-classes read, in the same order.
    std::vector<PseudoClass> parsedPseudoClasses;
    // Whether one of the pseudo-classes asks for text nodes too ("nodes", "node-all", "all-node").
    bool textNodes { false };

    bool selectsTextNodes() const { return textNodes; }
};

struct CompiledSelector
{
    std::vector<SelectorCompound> compounds;
};

namespace css {

// The selector list split of queries: at the commas outside parentheses and brackets; quotes are
// not special, pieces are not trimmed, empty pieces are dropped.
std::vector<std::string> splitQuerySelectors(std::string_view text);

CompiledSelector compileSelector(std::string_view text);
// The text after a ":" read as a pseudo-class: "nth-child(2n+1)", "not(.a, .b)".
PseudoClass parsePseudoClass(std::string_view text);
// Through the cache of the calling thread.
CompiledSelectorPtr cachedSelector(std::string_view text);
// The number of selectors the calling thread's cache holds; it never exceeds this limit.
size_t selectorCacheSize();
constexpr size_t SelectorCacheLimit = 8192;

} // namespace css
