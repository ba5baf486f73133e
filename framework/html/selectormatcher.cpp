#include "selectormatcher.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <framework/stdext/string.h>

#include "compiledselector.h"
#include "htmlnode.h"

namespace {

// What one query knows while it runs. Matching never changes the tree, so answers found for one
// candidate hold for the others.
struct QueryContext
{
    const HtmlNode* scope { nullptr };
    // The scope is a top node whose index entries all lie in its tree: its candidates need no
    // check.
    bool scopeHoldsEveryEntry { false };
    // Nodes known to lie inside the scope, or not.
    absl::flat_hash_map<const HtmlNode*, bool> inScope;
    // The top node of the scope's tree. Every node a query looks at is in that tree: candidates are
    // inside the scope, and matching goes to their ancestors and siblings only.
    HtmlNodePtr root;
    // For each :has() argument of the query: every node that has a matching element below it. The
    // entry holds the argument, so its address is not taken by another one while the query runs.
    struct HasSet
    {
        CompiledSelectorPtr selector;
        absl::flat_hash_set<const HtmlNode*> nodes;
    };
    absl::flat_hash_map<const CompiledSelector*, HasSet> hasSets;
};

thread_local QueryContext* t_query = nullptr;
const HtmlNode* previousElementSibling(const HtmlNode& node)
{
    HtmlNodePtr sibling = node.previousSibling();
    while (sibling && !sibling->isElement())
        sibling = sibling->previousSibling();
    // The sibling stays owned by the parent's child list while the match runs.
    return sibling.get();
}

const HtmlNode* nextForCombinator(const HtmlNode& node, const int combinator)
{
    if (combinator == SelectorCompound::Descendant || combinator == SelectorCompound::Child)
        return node.parent().get();
    return previousElementSibling(node);
}

// Right-to-left matching that gives up early: a failure tells the caller whether trying further
// ancestors or siblings can still help, so a chain of descendant combinators costs the depth of the
// tree times its length instead of growing with every combination of ancestors.
enum class Outcome
{
    Matched,
    RetryLaterSibling,
    RetryDescendant,
    FailedEverywhere,
};

Outcome failureWhenNoNode(const int combinator)
{
    return combinator == SelectorCompound::Adjacent || combinator == SelectorCompound::Sibling
        ? Outcome::RetryDescendant
        : Outcome::FailedEverywhere;
}

bool fullMatch(const HtmlNode& node, const CompiledSelector& selector, const size_t from)
{
    const std::vector<SelectorCompound>& compounds = selector.compounds;
    if (from >= compounds.size() || !SelectorMatcher::matchesCompound(node, compounds[from]))
        return false;
    if (from + 1 == compounds.size())
        return true;

    // The iterative form of the recursion: each frame is a compound that has matched and the node
    // now tried against the compound after it.
    struct Frame
    {
        size_t compound;
        const HtmlNode* next;
    };
    absl::InlinedVector<Frame, 8> frames;
    frames.push_back({ from, nextForCombinator(node, compounds[from].combinator) });
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const int combinator = compounds[frame.compound].combinator;
        Outcome outcome;
        if (!frame.next) {
            outcome = failureWhenNoNode(combinator);
            frames.pop_back();
        } else {
            const size_t inner = frame.compound + 1;
            if (!SelectorMatcher::matchesCompound(*frame.next, compounds[inner])) {
                outcome = Outcome::RetryLaterSibling;
            } else if (inner + 1 == compounds.size()) {
                return true;
            } else {
                frames.push_back({ inner, nextForCombinator(*frame.next, compounds[inner].combinator) });
                continue;
            }
        }
        // Hand the outcome of a tried node to the frames that wait for it.
        while (!frames.empty()) {
            Frame& waiting = frames.back();
            const int how = compounds[waiting.compound].combinator;
            if (outcome == Outcome::FailedEverywhere || how == SelectorCompound::Adjacent) {
                frames.pop_back();
                continue;
            }
            if (how == SelectorCompound::Child) {
                outcome = Outcome::RetryDescendant;
                frames.pop_back();
                continue;
            }
            if (outcome == Outcome::RetryDescendant && how == SelectorCompound::Sibling) {
                frames.pop_back();
                continue;
            }
            waiting.next = nextForCombinator(*waiting.next, how);
            break;
        }
    }
    return false;
}

bool insideScope(QueryContext& query, const HtmlNode* node)
{
    if (query.scopeHoldsEveryEntry)
        return true;
    std::vector<const HtmlNode*> path;
    bool inside = false;
    HtmlNodePtr owner;
    for (const HtmlNode* at = node; at; at = owner.get()) {
        if (at == query.scope) {
            inside = true;
            break;
        }
        if (const auto known = query.inScope.find(at); known != query.inScope.end()) {
            inside = known->second;
            break;
        }
        path.push_back(at);
        owner = at->parent();
    }
    for (const HtmlNode* at : path)
        query.inScope[at] = inside;
    return inside;
}

// Walks the subtree last child first, as the order of results for universal subjects has it.
template <typename Take> void walkSubtree(const HtmlNode& top, const bool withText, Take&& take)
{
    std::vector<const HtmlNode*> stack { &top };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->isElement() || (withText && node->type() == HtmlNodeType::Text))
            take(node);
        for (const HtmlNodePtr& child : node->children())
            stack.push_back(child.get());
    }
}

template <typename Take>
bool takeIndexed(QueryContext& query, const std::vector<HtmlNodeWeakPtr>* entries, const std::string& tag, Take&& take)
{
    bool found = false;
    if (!entries)
        return false;
    for (const HtmlNodeWeakPtr& entry : *entries) {
        const HtmlNodePtr node = entry.lock();
        if (!node || !node->isElement() || (!tag.empty() && node->tag() != tag) || !insideScope(query, node.get()))
            continue;
        found = true;
        take(node.get());
    }
    return found;
}

template <typename Take>
void forEachCandidate(QueryContext& query, const HtmlNodePtr& scope, const SelectorCompound& subject, Take&& take)
{
    if (subject.selectsTextNodes()) {
        walkSubtree(*scope, true, take);
        return;
    }
    const HtmlNodePtr& root = query.root;
    if (!subject.id.empty()) {
        if (const HtmlNodeWeakPtr* entry = root->indexedById(subject.id)) {
            const HtmlNodePtr node = entry->lock();
            if (node && node->isElement() && insideScope(query, node.get()))
                take(node.get());
        }
        return;
    }
    if (!subject.classes.empty() && takeIndexed(query, root->indexedByClass(subject.classes[0]), subject.tag, take))
        return;
    if (!subject.tag.empty() && takeIndexed(query, root->indexedByTag(subject.tag), {}, take))
        return;
    walkSubtree(*scope, false, take);
}

template <typename Take> void runQuery(const HtmlNodePtr& scope, const std::string_view selectors, Take&& take)
{
    QueryContext query;
    query.scope = scope.get();
    query.root = scope->findRoot();
    query.scopeHoldsEveryEntry = query.root == scope && scope->indexesStayInTree();
    QueryContext* const outer = t_query;
    t_query = &query;
    struct Restore
    {
        QueryContext* outer;
        ~Restore() { t_query = outer; }
    } restore { outer };

    for (const std::string& text : css::splitQuerySelectors(selectors)) {
        const CompiledSelectorPtr selector = css::cachedSelector(text);
        if (selector->compounds.empty())
            continue;
        bool done = false;
        forEachCandidate(query, scope, selector->compounds[0], [&](const HtmlNode* node) {
            if (!done && node != scope.get() && fullMatch(*node, *selector, 0))
                done = take(std::const_pointer_cast<HtmlNode>(node->shared_from_this()));
        });
        if (done)
            return;
    }
}

// The nodes of the tree under root that have an element matching the selector below them.
absl::flat_hash_set<const HtmlNode*> nodesWithMatchBelow(const HtmlNode& root, const CompiledSelector& selector)
{
    absl::flat_hash_set<const HtmlNode*> found;
    std::vector<const HtmlNode*> path;
    const auto mark = [&](const HtmlNode* element) {
        if (!fullMatch(*element, selector, 0))
            return;
        // Index entries may name elements that have moved to another tree; those count only once
        // the walk up ends at this root.
        path.clear();
        HtmlNodePtr at = element->parent();
        while (at && !found.contains(at.get())) {
            path.push_back(at.get());
            if (at.get() == &root)
                break;
            at = at->parent();
        }
        if ((at && found.contains(at.get())) || (!path.empty() && path.back() == &root))
            found.insert(path.begin(), path.end());
    };
    const SelectorCompound& subject = selector.compounds[0];
    const auto markIndexed = [&](const std::vector<HtmlNodeWeakPtr>* entries) {
        if (!entries)
            return;
        for (const HtmlNodeWeakPtr& entry : *entries) {
            if (const HtmlNodePtr element = entry.lock(); element && element->isElement())
                mark(element.get());
        }
    };
    // Every element that carries a class or a tag (other than "root") is in the indexes, so those
    // lists hold every element the subject can match; otherwise all elements are tried.
    if (!subject.classes.empty())
        markIndexed(root.indexedByClass(subject.classes[0]));
    else if (!subject.tag.empty() && subject.tag != "root")
        markIndexed(root.indexedByTag(subject.tag));
    else
        walkSubtree(root, false, mark);
    return found;
}

bool hasMatchBelow(const HtmlNode& node, const CompiledSelectorPtr& selector)
{
    if (t_query) {
        // Within a query every candidate may ask the same question: answer it for the whole tree once.
        auto it = t_query->hasSets.find(selector.get());
        if (it == t_query->hasSets.end()) {
            QueryContext::HasSet set { selector, nodesWithMatchBelow(*t_query->root, *selector) };
            it = t_query->hasSets.emplace(selector.get(), std::move(set)).first;
        }
        return it->second.nodes.contains(&node);
    }
    std::vector<const HtmlNode*> stack;
    for (const HtmlNodePtr& child : node.children())
        stack.push_back(child.get());
    while (!stack.empty()) {
        const HtmlNode* element = stack.back();
        stack.pop_back();
        if (!element->isElement())
            continue;
        if (fullMatch(*element, *selector, 0))
            return true;
        for (const HtmlNodePtr& child : element->children())
            stack.push_back(child.get());
    }
    return false;
}

bool anySubjectMatches(const HtmlNode& node, const std::vector<CompiledSelectorPtr>& selectors)
{
    return std::any_of(selectors.begin(), selectors.end(), [&](const CompiledSelectorPtr& selector) {
        return SelectorMatcher::matchesCompound(node, selector->compounds[0]);
    });
}

bool focusWithin(const HtmlNode& node)
{
    std::vector<const HtmlNode*> stack { &node };
    while (!stack.empty()) {
        const HtmlNode* element = stack.back();
        stack.pop_back();
        if (element->isFocused())
            return true;
        for (const HtmlNodePtr& child : element->children()) {
            if (child->isElement())
                stack.push_back(child.get());
        }
    }
    return false;
}

bool isTrueFlag(const std::string& value)
{
    return value == "true" || value == "1";
}

bool isDisabled(const HtmlNode& node)
{
    return node.hasAttr("disabled") || isTrueFlag(node.getAttr("aria-disabled"));
}

bool attributeHolds(const HtmlNode& node, const AttributeCondition& condition)
{
    if (condition.op == AttributeCondition::Present)
        return node.attributes().contains(condition.name);
    const auto it = node.attributes().find(condition.name);
    const std::string_view value = it == node.attributes().end() ? std::string_view() : std::string_view(it->second);
    const std::string_view wanted = condition.value;
    switch (condition.op) {
        case AttributeCondition::Equals:
            return value == wanted;
        case AttributeCondition::Word:
            for (const std::string& word : stdext::split(value, " \t\n\v\f\r")) {
                if (word == wanted)
                    return true;
            }
            return false;
        case AttributeCondition::Prefix:
            return value.starts_with(wanted);
        case AttributeCondition::Suffix:
            return value.ends_with(wanted);
        case AttributeCondition::Contains:
            return value.find(wanted) != std::string_view::npos;
        case AttributeCondition::DashPrefix:
            return value == wanted
                || (value.starts_with(wanted) && value.size() > wanted.size() && value[wanted.size()] == '-');
        default:
            return false;
    }
}

// A signed decimal number at the start of the text, as the standard conversion reads it; false when
// the text does not begin with one. Kept within a range that no position reaches, so that the
// arithmetic of the an+b test cannot overflow.
bool leadingInteger(const std::string_view text, int64_t& value, const int64_t limit)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !stdext::is_digit(text[i]))
        return false;
    value = 0;
    for (; i < text.size() && stdext::is_digit(text[i]); ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (negative)
        value = -value;
    return true;
}

} // namespace

HtmlNodeList SelectorMatcher::querySelectorAll(const HtmlNodePtr& scope, const std::string_view selectors)
{
    HtmlNodeList result;
    if (!scope)
        return result;
    absl::flat_hash_set<const HtmlNode*> taken;
    runQuery(scope, selectors, [&](const HtmlNodePtr& node) {
        if (taken.insert(node.get()).second)
            result.push_back(node);
        return false;
    });
    return result;
}

HtmlNodePtr SelectorMatcher::querySelector(const HtmlNodePtr& scope, const std::string_view selectors)
{
    HtmlNodePtr result;
    if (!scope)
        return result;
    runQuery(scope, selectors, [&](const HtmlNodePtr& node) {
        result = node;
        return true;
    });
    return result;
}

bool SelectorMatcher::matches(const HtmlNode& node, const CompiledSelector& selector, const size_t from)
{
    return fullMatch(node, selector, from);
}

bool SelectorMatcher::matchesCompound(const HtmlNode& node, const SelectorCompound& compound)
{
    if (!node.isElement()) {
        return node.type() == HtmlNodeType::Text && compound.selectsTextNodes() && compound.tag.empty()
            && compound.id.empty() && compound.classes.empty() && compound.attributes.empty();
    }
    if (!compound.tag.empty() && compound.tag != node.tag())
        return false;
    if (!compound.id.empty()) {
        const auto id = node.attributes().find("id");
        if (id == node.attributes().end() || id->second != compound.id)
            return false;
    }
    for (const std::string& name : compound.classes) {
        if (std::find(node.classes().begin(), node.classes().end(), name) == node.classes().end())
            return false;
    }
    for (const AttributeCondition& condition : compound.attributes) {
        if (!attributeHolds(node, condition))
            return false;
    }
    for (const PseudoClass& pseudo : compound.parsedPseudoClasses) {
        if (!matchesPseudoClass(node, pseudo))
            return false;
    }
    return true;
}

bool SelectorMatcher::matchPseudoClass(const HtmlNode& node, const std::string_view pseudo)
{
    return matchesPseudoClass(node, css::parsePseudoClass(pseudo));
}

bool SelectorMatcher::matchesPseudoClass(const HtmlNode& node, const PseudoClass& pseudo)
{
    switch (pseudo.kind) {
        case PseudoClass::Always:
            return true;
        case PseudoClass::Hover:
            return node.isHovered();
        case PseudoClass::Focus:
            return node.isFocused();
        case PseudoClass::Active:
            return node.isActive();
        case PseudoClass::FocusWithin:
            return focusWithin(node);
        case PseudoClass::Disabled:
            return isDisabled(node);
        case PseudoClass::Enabled:
            return !isDisabled(node);
        case PseudoClass::Checked:
            return isTrueFlag(node.getAttr("aria-checked")) || node.hasAttr("checked");
        case PseudoClass::Scope:
            return t_query && t_query->scope == &node;
        case PseudoClass::Empty:
            return node.isEmpty();
        case PseudoClass::LastChild:
            return node.isLastElementChild();
        case PseudoClass::OnlyChild:
            return node.isOnlyElementChild();
        case PseudoClass::NthChild:
            return matchesNth(pseudo.argument, node.elementIndex());
        case PseudoClass::NthOfType:
            return matchesNth(pseudo.argument, node.elementIndexOfType());
        case PseudoClass::Not:
            return !anySubjectMatches(node, pseudo.selectors);
        case PseudoClass::Is:
            return anySubjectMatches(node, pseudo.selectors);
        case PseudoClass::Has:
            return !pseudo.selectors.empty() && hasMatchBelow(node, pseudo.selectors[0]);
        default:
            break;
    }
    const HtmlNodePtr parent = node.parent();
    switch (pseudo.kind) {
        case PseudoClass::Root:
            return !parent;
        case PseudoClass::FirstChild:
            return parent && node.elementIndex() == 1;
        case PseudoClass::OnlyOfType:
            return parent && node.siblingElementCountOfType() == 1;
        case PseudoClass::FirstOfType:
            return parent && node.elementIndexOfType() == 1;
        case PseudoClass::LastOfType:
            return parent && node.elementIndexOfType() == node.siblingElementCountOfType();
        case PseudoClass::NthLastChild:
            return matchesNth(pseudo.argument, parent ? node.siblingElementCount() - node.elementIndex() + 1 : 1);
        case PseudoClass::NthLastOfType:
            return matchesNth(
                pseudo.argument, parent ? node.siblingElementCountOfType() - node.elementIndexOfType() + 1 : 1);
        default:
            return true;
    }
}

bool SelectorMatcher::matchesNth(const std::string_view expression, const int64_t position)
{
    std::string e(expression);
    stdext::erase_whitespace(e);
    stdext::tolower(e);
    if (e == "even")
        return position % 2 == 0;
    if (e == "odd")
        return position % 2 == 1;
    const size_t n = e.find('n');
    if (n == std::string::npos) {
        int64_t value = 0;
        return leadingInteger(e, value, int64_t(1) << 40) && position == value;
    }
    const std::string_view before = std::string_view(e).substr(0, n);
    const std::string_view after = std::string_view(e).substr(n + 1);
    int64_t a = 0;
    if (before.empty() || before == "+")
        a = 1;
    else if (before == "-")
        a = -1;
    else if (!leadingInteger(before, a, int64_t(1) << 50))
        return false;
    int64_t b = 0;
    if (!after.empty() && !leadingInteger(after, b, int64_t(1) << 40))
        return false;
    if (a == 0)
        return position == b;
    const int64_t offset = position - b;
    return offset % a == 0 && offset / a >= 0;
}
