// The forgiving CSS parser: a byte-level scanner that turns a style sheet into an ordered list of
// rules. It reports nothing and drops what it cannot use; at-rule blocks such as "@media" apply
// unconditionally. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "declarations.h"
#include "statecondition.h"

struct CssDeclaration
{
    // In ASCII lower case; a custom property is stored without its leading "--".
    std::string property;
    std::string value;
    bool important { false };

    bool operator==(const CssDeclaration&) const = default;
};

struct CssRule
{
    // Without their state pseudo-classes, never empty: an emptied selector is "*".
    std::vector<std::string> selectors;
    // One list per selector.
    std::vector<std::vector<StateCondition>> stateConditions;
    // In source order, duplicates kept.
    std::vector<CssDeclaration> declarations;
    // The running number of the rule within one parse, from 0.
    int order { 0 };
};

namespace css {

std::vector<CssRule> parse(std::string_view text);

// Splits at the commas outside strings, parentheses, brackets and braces; pieces are trimmed and
// empty ones dropped.
std::vector<std::string> splitSelectorList(std::string_view text);

namespace detail {

struct RawBlock
{
    // Empty for an at-rule block.
    std::string selector;
    std::string body;
    bool nested { false };
    // The at-rule as written up to its brace ("@media screen"), trimmed; empty for a plain block.
    std::string prelude;
};

// Comment removal does not know strings: "/*" inside a quoted value starts a comment too.
std::string removeComments(std::string_view text);
std::vector<RawBlock> splitBlocks(std::string_view text);
std::vector<CssDeclaration> parseDeclarations(std::string_view body);

} // namespace detail

} // namespace css
