// Matches compiled selectors against an HtmlNode tree, right to left: candidates come from the
// subject compound through the indexes of the top node, and each is tested against the whole
// selector. Runs on the user interface thread; the query scope of a running query is per thread.
#pragma once

#include <string_view>

#include "declarations.h"

class SelectorMatcher
{
public:
    // The nodes below the scope that match any selector of the list, ordered by selector and then by
    // candidate order, each once; the scope itself is never part of the result.
    static HtmlNodeList querySelectorAll(const HtmlNodePtr& scope, std::string_view selectors);
    static HtmlNodePtr querySelector(const HtmlNodePtr& scope, std::string_view selectors);

    // Whether the node matches the selector from its compound `from` on (0 for the whole selector).
    static bool matches(const HtmlNode& node, const CompiledSelector& selector, size_t from = 0);
    static bool matchesCompound(const HtmlNode& node, const SelectorCompound& compound);
    // The pseudo-class as written after its ":", or as read when the selector was compiled.
    static bool matchPseudoClass(const HtmlNode& node, std::string_view pseudo);
    static bool matchesPseudoClass(const HtmlNode& node, const PseudoClass& pseudo);
    // The an+b test of a structural pseudo-class argument against a position.
    static bool matchesNth(std::string_view expression, int64_t position);
};
