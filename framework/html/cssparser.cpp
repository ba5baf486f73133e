/*
 * Turns style sheet text into a flat list of rules in passes: comments are cut out, the text is
 * split into blocks of selector and body, and each body is read into declarations. At-rule bodies
 * are split again and walked recursively, with one counter and one rule list passed by reference
 * through the levels. Separators in selector lists and values are found by a scanner that tracks
 * quotes and brackets, while block ends use a simpler brace matcher. No state outlives a call.
 */
#include "cssparser.h"

#include <algorithm>

#include <framework/stdext/string.h>

namespace {

// At-rule blocks nested deeper than this are dropped, so that a hostile sheet can neither exhaust
// the stack nor make the parse quadratic in its nesting.
constexpr int MaxAtRuleDepth = 32;

constexpr bool isBlank(const char c)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for a blank.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string trimmed(const std::string_view text)
{
    return std::string(stdext::trim_ascii_space(text));
}

// The depth counters and string state shared by the scanners that look for a separator outside
// strings and brackets. step() reads one byte and returns how many bytes it took (a backslash in a
// string takes the byte after it too).
class NestingScanner
{
public:
    // The caller keeps i below text.size() and adds the result to it; a quote or bracket passed
    // over without a step would leave the counters wrong.
    size_t step(const std::string_view text, const size_t i)
    {
        const char c = text[i];
        if (m_quote) {
            // Taking the escaped byte along keeps an escaped quote from ending the string; a
            // backslash at the very end counts as 1, so the position cannot pass the end of the
            // text.
            if (c == '\\')
                return i + 1 < text.size() ? 2 : 1;
            if (c == m_quote)
                m_quote = 0;
            return 1;
        }
        switch (c) {
            case '"':
            case '\'':
                m_quote = c;
                break;
            case '(':
                ++m_parens;
                break;
            case ')':
                // Clamped because a stray closer would otherwise leave the counter at -1, and
                // atTopLevel() would then refuse the separators that follow.
                m_parens = std::max(0, m_parens - 1);
                break;
            case '[':
                ++m_brackets;
                break;
            case ']':
                m_brackets = std::max(0, m_brackets - 1);
                break;
            case '{':
                ++m_braces;
                break;
            case '}':
                m_braces = std::max(0, m_braces - 1);
                break;
            default:
                break;
        }
        return 1;
    }

    // Whether the byte at i, not yet stepped over, is outside every string and bracket.
    bool atTopLevel() const { return !m_quote && m_parens == 0 && m_brackets == 0 && m_braces == 0; }

private:
    char m_quote { 0 };
    int m_parens { 0 };
    int m_brackets { 0 };
    int m_braces { 0 };
};

// The position of the brace that closes the block opened at `open`, or the end of the text.
size_t matchingBrace(const std::string_view text, const size_t open)
{
    // The opening brace is already counted. Braces inside quoted strings are passed over, and
    // parentheses play no part.
    int depth = 1;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    // An unclosed block reaches to the end of the text, so its contents are still used.
    return text.size();
}

// Recursion happens at the place of the at-rule, so a{} @media x{b{}} c{} numbers a, b and c as 0,
// 1 and 2. A body without inner braces, as in @font-face, splits into no blocks and adds nothing.
void handleBlocks(
    const std::vector<css::detail::RawBlock>& blocks, const int depth, int& order, std::vector<CssRule>& rules)
{
    for (const css::detail::RawBlock& block : blocks) {
        if (block.nested) {
            // The prelude is not looked at: the rules inside apply whatever it says.
            if (depth < MaxAtRuleDepth)
                handleBlocks(css::detail::splitBlocks(block.body), depth + 1, order, rules);
            continue;
        }
        // A list of nothing but blanks and commas is skipped before it takes a number, so the
        // order values have no gaps.
        std::vector<std::string> selectors = css::splitSelectorList(block.selector);
        if (selectors.empty())
            continue;
        CssRule rule;
        for (const std::string& selector : selectors) {
            // Conditions are read from the selector as written, before stripping. Both lists grow
            // once per pass, so the same index in each belongs to the same selector.
            rule.stateConditions.push_back(css::collectStateConditions(selector, 0));
            std::string stripped = trimmed(css::stripStatePseudoClasses(selector));
            rule.selectors.push_back(stripped.empty() ? "*" : std::move(stripped));
        }
        rule.declarations = css::detail::parseDeclarations(block.body);
        rule.order = order++;
        rules.push_back(std::move(rule));
    }
}

} // namespace

namespace css {

std::vector<CssRule> parse(const std::string_view text)
{
    std::vector<CssRule> rules;
    int order = 0;
    // Comments must go first, since splitBlocks would take a brace or semicolon within one as
    // real.
    handleBlocks(detail::splitBlocks(detail::removeComments(text)), 0, order, rules);
    return rules;
}

std::vector<std::string> splitSelectorList(const std::string_view text)
{
    std::vector<std::string> selectors;
    const auto add = [&](const std::string_view piece) {
        if (std::string selector = trimmed(piece); !selector.empty())
            selectors.push_back(std::move(selector));
    };
    NestingScanner scanner;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        // The scanner keeps "a:is(.x, .y), b" to two pieces, "a:is(.x, .y)" and "b".
        if (text[i] == ',' && scanner.atTopLevel()) {
            add(text.substr(start, i - start));
            start = ++i;
            continue;
        }
        i += scanner.step(text, i);
    }
    add(text.substr(start));
    return selectors;
}

namespace detail {

std::string removeComments(const std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (i + 1 < text.size() && text[i] == '/' && text[i + 1] == '*') {
            if (i + 3 < text.size()) {
                const size_t end = text.find("*/", i + 2);
                if (end == std::string_view::npos)
                    break;
                i = end + 2;
            } else {
                i += 2;
            }
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::vector<RawBlock> splitBlocks(const std::string_view text)
{
    std::vector<RawBlock> blocks;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        // After an unclosed block the position is one past the size, so this test has to come
        // before the text is indexed again.
        if (pos >= text.size())
            break;
        if (text[pos] == '@') {
            const size_t stop = text.find_first_of("{;", pos);
            if (stop == std::string_view::npos)
                break;
            if (text[stop] == ';') {
                // A statement such as "@import ...;" or "@charset ...;" gives nothing.
                pos = stop + 1;
                continue;
            }
            const size_t close = matchingBrace(text, stop);
            blocks.push_back({ {}, std::string(text.substr(stop + 1, close - stop - 1)), true,
                trimmed(text.substr(pos, stop - pos)) });
            pos = close + 1;
            continue;
        }
        // A tail without a brace is dropped. The selector stays untrimmed here, as
        // splitSelectorList trims each piece.
        const size_t open = text.find('{', pos);
        if (open == std::string_view::npos)
            break;
        const size_t close = matchingBrace(text, open);
        blocks.push_back({ std::string(text.substr(pos, open - pos)),
            std::string(text.substr(open + 1, close - open - 1)), false, {} });
        pos = close + 1;
    }
    return blocks;
}

std::vector<CssDeclaration> parseDeclarations(const std::string_view body)
{
    std::vector<CssDeclaration> declarations;
    size_t pos = 0;
    while (true) {
        while (pos < body.size() && isBlank(body[pos]))
            ++pos;
        if (pos >= body.size())
            break;
        const size_t stop = std::min(body.find_first_of(":;{}", pos), body.size());
        std::string property = trimmed(body.substr(pos, stop - pos));
        stdext::tolower(property);
        // Without a name and a colon there is no declaration, and reading resumes after the next
        // semicolon: "color; width: 5px" yields just the width.
        if (property.empty() || stop == body.size() || body[stop] != ':') {
            const size_t semicolon = body.find(';', stop);
            pos = semicolon == std::string_view::npos ? body.size() : semicolon + 1;
            continue;
        }
        // A fresh scanner per value keeps the semicolon of url(data:image/png;base64,AA) inside
        // it. A quote or bracket left open runs the value to the end of the body.
        NestingScanner scanner;
        size_t end = stop + 1;
        while (end < body.size() && !(body[end] == ';' && scanner.atTopLevel()))
            end += scanner.step(body, end);
        end = std::min(end, body.size());
        std::string value = trimmed(body.substr(stop + 1, end - stop - 1));
        bool important = false;
        constexpr std::string_view Important = "!important";
        // The mark has 10 bytes, so values of 10 or more pass and the subtraction cannot wrap.
        // "red !IMPORTANT" becomes "red" with the flag set, while "! important" stays in the
        // value.
        if (value.size() > Important.size() - 1) {
            std::string tail = value.substr(value.size() - Important.size());
            stdext::tolower(tail);
            if (tail == Important) {
                // trimmed() builds a new string, so the view into value is finished with before
                // the assignment overwrites it.
                value = trimmed(std::string_view(value).substr(0, value.rfind('!')));
                important = true;
            }
        }
        if (property.size() >= 2 && property.starts_with("--"))
            property.erase(0, 2);
        declarations.push_back({ std::move(property), std::move(value), important });
        pos = end + 1;
    }
    return declarations;
}

} // namespace detail

} // namespace css
