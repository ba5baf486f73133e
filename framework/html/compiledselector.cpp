/*
 * Turns selector text into lists of compounds, stored from the rightmost to the leftmost. A
 * selector is cut into tokens at spaces and combinators, each compound is read character by
 * character, and the pseudo-classes that take selectors compile their arguments by the same route,
 * recursively. Nothing here reports an error: text that is not understood is passed over or leaves
 * a default value. Comma lists must be split before compiling. Finished selectors are shared
 * through a cache that belongs to the calling thread, which nested selectors do not enter.
 */
#include "compiledselector.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>

#include <framework/stdext/string.h>

namespace {

constexpr bool isLetter(const char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ASCII only: another byte, or a backslash, ends the name.
constexpr bool isNameChar(const char c)
{
    return isLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Parenthesis and bracket depth of a selector scan; a stray closer does not go below zero.
class BracketDepth
{
public:
    void step(const char c)
    {
        if (c == '(')
            ++m_parens;
        else if (c == ')')
            m_parens = std::max(0, m_parens - 1);
        else if (c == '[')
            ++m_brackets;
        else if (c == ']')
            m_brackets = std::max(0, m_brackets - 1);
    }
    // While this holds, spaces, commas and combinators are part of an argument and do not separate
    // anything.
    bool inside() const { return m_parens > 0 || m_brackets > 0; }

private:
    int m_parens { 0 };
    int m_brackets { 0 };
};

// "ul > li:not(b, c)" gives "ul", ">" and "li:not(b, c)". A space between compounds leaves no
// token of its own; compileSelector takes the absence of a combinator as the descendant relation.
std::vector<std::string> tokenize(const std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    // Runs of spaces add no empty tokens. The clear is needed because a moved-from string has no
    // defined content.
    const auto flush = [&] {
        if (!current.empty())
            tokens.push_back(std::move(current));
        current.clear();
    };
    BracketDepth depth;
    for (const char c : text) {
        if (!depth.inside() && (c == '+' || c == '>' || c == '~')) {
            flush();
            tokens.emplace_back(1, c);
            continue;
        }
        if (!depth.inside() && stdext::is_space(c)) {
            flush();
            continue;
        }
        // The depth changes only after the character has been judged and stored, so a bracket
        // stays in the token it belongs to.
        current += c;
        depth.step(c);
    }
    flush();
    return tokens;
}

// When no name character stands at i, the result is empty and i comes back unchanged; callers step
// over the "#" or "." themselves and so still advance.
size_t readName(const std::string_view text, size_t i, std::string& out)
{
    const size_t start = i;
    while (i < text.size() && isNameChar(text[i]))
        ++i;
    out = std::string(text.substr(start, i - start));
    return i;
}

size_t skipSpace(const std::string_view text, size_t i)
{
    while (i < text.size() && stdext::is_space(text[i]))
        ++i;
    return i;
}

// Reads the attribute condition whose "[" is at i and returns the position after its "]".
size_t readAttributeCondition(const std::string_view text, size_t i, AttributeCondition& condition)
{
    i = skipSpace(text, i + 1);
    const size_t nameStart = i;
    while (i < text.size() && !stdext::is_space(text[i]) && text[i] != ']'
        && std::string_view("=~^$*|").find(text[i]) == std::string_view::npos)
        ++i;
    condition.name = std::string(text.substr(nameStart, i - nameStart));
    // Attribute names are compared in lower case; the value below keeps its case.
    stdext::tolower(condition.name);
    i = skipSpace(text, i);

    static constexpr std::pair<std::string_view, int> Operators[] = {
        { "~=", AttributeCondition::Word },
        { "^=", AttributeCondition::Prefix },
        { "$=", AttributeCondition::Suffix },
        { "*=", AttributeCondition::Contains },
        { "|=", AttributeCondition::DashPrefix },
        { "=", AttributeCondition::Equals },
    };
    // No spelling is the beginning of another, so the order of the table does not matter. For
    // "[disabled]" none fits: the operator keeps its default and the value is empty.
    for (const auto& [spelling, op] : Operators) {
        if (text.substr(i).starts_with(spelling)) {
            condition.op = op;
            i += spelling.size();
            break;
        }
    }
    i = skipSpace(text, i);

    // A quoted value may contain "]": [title="a]b"] gives a]b. Without a closing quote the value
    // runs to the end of the text.
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const size_t close = text.find(text[i], i + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        condition.value = std::string(text.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        const size_t end = std::min(text.find(']', i), text.size());
        condition.value = std::string(text.substr(i, end - i));
        stdext::rtrim(condition.value);
        i = end;
    }
    // Anything between the value and the bracket is passed over. A missing bracket uses up the
    // text, which ends the caller's loop.
    const size_t close = text.find(']', i);
    return close == std::string_view::npos ? text.size() : close + 1;
}

// "li.item#main:hover" gives the tag "li", the class "item", the id "main" and one pseudo-class. A
// tag is recognised only at the very start, and "*" leaves it empty, as does a compound without a
// tag.
SelectorCompound parseCompound(const std::string_view text)
{
    SelectorCompound compound;
    size_t i = 0;
    if (!text.empty() && text[0] == '*') {
        i = 1;
    } else if (!text.empty() && isLetter(text[0])) {
        i = readName(text, 0, compound.tag);
        stdext::tolower(compound.tag);
    }
    // Every case moves i forward by at least one character, so malformed text cannot hang the
    // loop.
    while (i < text.size()) {
        switch (text[i]) {
            case '#':
                i = readName(text, i + 1, compound.id);
                break;
            case '.': {
                std::string name;
                i = readName(text, i + 1, name);
                if (!name.empty())
                    compound.classes.push_back(std::move(name));
                break;
            }
            case ':': {
                // Everything up to the next ":" belongs to this pseudo-class.
                const size_t end = std::min(text.find(':', i + 1), text.size());
                const std::string_view pseudo = text.substr(i + 1, end - i - 1);
                // The text and its parsed form are added together, so both lists share their
                // indexes.
                compound.pseudoClasses.emplace_back(pseudo);
                compound.parsedPseudoClasses.push_back(css::parsePseudoClass(pseudo));
                compound.textNodes
                    = compound.textNodes || pseudo == "nodes" || pseudo == "node-all" || pseudo == "all-node";
                i = end;
                break;
            }
            case '[':
                // The condition is added first and filled in place, so even an incomplete one
                // stays in the list.
                i = readAttributeCondition(text, i, compound.attributes.emplace_back());
                break;
            default:
                ++i;
                break;
        }
    }
    return compound;
}

// Two generations: a look-up that hits the older one moves the entry to the newer one, and when the
// newer one is full the older one is dropped. So the cache holds at most twice the generation size,
// and the selectors in steady use stay in it.
class SelectorCache
{
public:
    CompiledSelectorPtr get(const std::string_view text)
    {
        // Debian's abseil has its own string_view type; the heterogeneous look-ups take that one.
        const absl::string_view key(text.data(), text.size());
        // A hit in the newer generation is the cheap path: nothing is compiled, copied or moved.
        if (const auto it = m_current.find(key); it != m_current.end())
            return it->second;
        CompiledSelectorPtr compiled;
        // The entry is shared, not taken out: it stays in the older generation until that is
        // dropped, and size counts it twice meanwhile.
        if (const auto it = m_previous.find(key); it != m_previous.end())
            compiled = it->second;
        else
            compiled = std::make_shared<const CompiledSelector>(css::compileSelector(text));
        // The result is already held in compiled, so dropping the older generation here cannot
        // lose it. With a limit of 100, say, the turnover comes when a 51st selector is to join 50
        // others.
        if (m_current.size() >= css::SelectorCacheLimit / 2) {
            m_previous = std::move(m_current);
            // Needed after the move, which leaves the map in an unspecified state.
            m_current.clear();
        }
        // Callers share ownership, so a selector they hold outlives its removal from the cache.
        m_current.emplace(std::string(text), compiled);
        return compiled;
    }

    size_t size() const { return m_current.size() + m_previous.size(); }

private:
    absl::flat_hash_map<std::string, CompiledSelectorPtr> m_current;
    absl::flat_hash_map<std::string, CompiledSelectorPtr> m_previous;
};

SelectorCache& selectorCache()
{
    // One per thread, so the cache needs no lock; queries run on the user interface thread.
    static thread_local SelectorCache cache;
    return cache;
}

} // namespace

namespace css {

// Commas inside parentheses or brackets do not split: "a, :is(b,c)," gives "a" and " :is(b,c)".
// Empty pieces are dropped, while surrounding spaces stay and are removed later by tokenize.
std::vector<std::string> splitQuerySelectors(const std::string_view text)
{
    std::vector<std::string> selectors;
    BracketDepth depth;
    size_t start = 0;
    // Runs one step past the last character so that the final piece is closed by the same branch;
    // the end test comes first and keeps text[i] in range.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == ',' && !depth.inside())) {
            if (i > start)
                selectors.emplace_back(text.substr(start, i - start));
            start = i + 1;
        } else {
            depth.step(text[i]);
        }
    }
    return selectors;
}

// "ul > li a" gives a (descendant), li (child), ul (descendant). Each combinator ties its compound
// to the one on its left in the text, which after the reversal is the next in the list. Blank text
// gives no compounds.
CompiledSelector compileSelector(const std::string_view text)
{
    CompiledSelector selector;
    char pending = ' ';
    for (const std::string& token : tokenize(text)) {
        if (token == ">" || token == "+" || token == "~") {
            // Waits for the next compound: of several combinators in a row the last counts, and
            // one at the end has no effect. One at the start is kept, as in "> li".
            pending = token[0];
            continue;
        }
        SelectorCompound compound = parseCompound(token);
        switch (pending) {
            case '>':
                compound.combinator = SelectorCompound::Child;
                break;
            case '+':
                compound.combinator = SelectorCompound::Adjacent;
                break;
            case '~':
                compound.combinator = SelectorCompound::Sibling;
                break;
            default:
                compound.combinator = SelectorCompound::Descendant;
                break;
        }
        selector.compounds.push_back(std::move(compound));
        // Back to the descendant relation, or the combinator would also apply to the compound
        // after this one.
        pending = ' ';
    }
    // The subject of the selector comes first, so a match can begin at the element itself and work
    // outwards.
    std::reverse(selector.compounds.begin(), selector.compounds.end());
    return selector;
}

PseudoClass parsePseudoClass(const std::string_view text)
{
    // The names without an argument, and those of the forms "name(...)".
    static const absl::flat_hash_map<std::string_view, PseudoClass::Kind> Names = {
        { "nodes", PseudoClass::Always },
        { "node-all", PseudoClass::Always },
        { "all-node", PseudoClass::Always },
        { "hover", PseudoClass::Hover },
        { "focus", PseudoClass::Focus },
        { "focus-visible", PseudoClass::Focus },
        { "active", PseudoClass::Active },
        { "focus-within", PseudoClass::FocusWithin },
        { "disabled", PseudoClass::Disabled },
        { "enabled", PseudoClass::Enabled },
        { "checked", PseudoClass::Checked },
        { "root", PseudoClass::Root },
        { "scope", PseudoClass::Scope },
        { "first-child", PseudoClass::FirstChild },
        { "last-child", PseudoClass::LastChild },
        { "only-child", PseudoClass::OnlyChild },
        { "only-of-type", PseudoClass::OnlyOfType },
        { "empty", PseudoClass::Empty },
        { "first-of-type", PseudoClass::FirstOfType },
        { "last-of-type", PseudoClass::LastOfType },
    };
    // Only the text before the first parenthesis is looked up here, so "not" without one is not
    // recognised.
    static const absl::flat_hash_map<std::string_view, PseudoClass::Kind> Functions = {
        { "nth-child", PseudoClass::NthChild },
        { "nth-last-child", PseudoClass::NthLastChild },
        { "nth-of-type", PseudoClass::NthOfType },
        { "nth-last-of-type", PseudoClass::NthLastOfType },
        { "not", PseudoClass::Not },
        { "is", PseudoClass::Is },
        { "where", PseudoClass::Is },
        { "has", PseudoClass::Has },
    };

    PseudoClass pseudo;
    // The whole text must match, in lower case. An unknown name returns the object with its
    // default kind.
    if (const auto name = Names.find(text); name != Names.end()) {
        pseudo.kind = name->second;
        return pseudo;
    }
    const size_t paren = text.find('(');
    if (paren == std::string_view::npos)
        return pseudo;
    const auto function = Functions.find(text.substr(0, paren));
    if (function == Functions.end())
        return pseudo;
    std::string_view argument;
    // For "is(a, b)" the count is 5 - 1 = 4 bytes, "a, b". The maximum keeps the unsigned count
    // from wrapping when nothing follows the parenthesis.
    if (function->second == PseudoClass::Is) {
        // Everything after the parenthesis but the last byte, whatever that byte is.
        argument = text.substr(paren + 1, std::max<size_t>(text.size() - paren - 1, 1) - 1);
    } else if (text.ends_with(')') && text.size() >= paren + 2) {
        // "nth-child(2n+1)" has 15 characters with the parenthesis at 9, so 4 are taken: "2n+1".
        argument = text.substr(paren + 1, text.size() - paren - 2);
    } else {
        // The other forms count only when they end with ")".
        return pseudo;
    }
    // Set only now, so a form rejected above keeps the default kind.
    pseudo.kind = function->second;
    switch (pseudo.kind) {
        case PseudoClass::Not:
        case PseudoClass::Is:
            // Blank entries are skipped, so "not()" ends up with its kind set and no selectors.
            for (const std::string& selector : splitQuerySelectors(argument)) {
                if (CompiledSelector compiled = compileSelector(selector); !compiled.compounds.empty())
                    pseudo.selectors.push_back(std::make_shared<const CompiledSelector>(std::move(compiled)));
            }
            break;
        // A leading combinator survives: "> img" compiles to one compound marked as child.
        case PseudoClass::Has:
            // The whole argument is one selector: "a, b" is read as "a," and "b".
            if (CompiledSelector compiled = compileSelector(argument); !compiled.compounds.empty())
                pseudo.selectors.push_back(std::make_shared<const CompiledSelector>(std::move(compiled)));
            break;
        // The counting forms keep their argument as plain text; it is not checked here.
        default:
            pseudo.argument = std::string(argument);
            break;
    }
    return pseudo;
}

// Expects one selector, not a comma list. The key is the exact text, so two spellings that differ
// only in spaces are compiled and kept separately.
CompiledSelectorPtr cachedSelector(const std::string_view text)
{
    return selectorCache().get(text);
}

// Counts the calling thread's cache only.
size_t selectorCacheSize()
{
    return selectorCache().size();
}

} // namespace css
