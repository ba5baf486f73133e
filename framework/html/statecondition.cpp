/*
 * Breaks selector text into pieces and runs two walks over them: one gathers the widget state
 * pseudo-classes, the other rebuilds the selector without them. Both walks read through the same
 * piece reader, so quoted strings, attribute brackets and pseudo-class arguments are delimited
 * alike for each. Logical pseudo-classes with an argument are followed by recursion into every
 * selector of their list, under a shared depth limit. Nothing is kept between calls, and pieces
 * are views into the text being read, which must outlive them.
 */
#include "statecondition.h"

#include <algorithm>

#include <framework/stdext/string.h>

#include "cssparser.h"

namespace {

// Selectors nested deeper than this inside :is(), :not() and the like are not followed, so that a
// hostile sheet cannot exhaust the stack; such a pseudo-class is dropped.
constexpr int MaxNesting = 32;

// ASCII only: an escape or a byte outside this set ends a pseudo-class name.
constexpr bool isNameChar(const char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// One piece of a selector as both operations read it.
struct Piece
{
    enum Kind
    {
        Byte,
        // A quoted string or a bracketed attribute part, taken whole.
        Verbatim,
        PseudoElement,
        PseudoClass,
    };
    Kind kind { Byte };
    // Points into the reader's text, as does the argument; only the name is a copy, because it is
    // lower-cased.
    std::string_view text;
    // Pseudo-class name in lower case, and its argument when it has one.
    std::string name;
    bool hasArgument { false };
    std::string_view argument;
};

// The position after the string that starts at i.
size_t skipString(const std::string_view text, size_t i)
{
    const char quote = text[i++];
    // A backslash takes the next character with it, so an escaped quote does not end the string. A
    // backslash at the very end pushes i past the text, which the final clamp brings back; an
    // unclosed string likewise ends at the text's size.
    while (i < text.size() && text[i] != quote)
        i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
}

// The position of the bracket or parenthesis that closes the one at i, or npos when none does.
size_t findClosing(const std::string_view text, size_t i, const char open, const char close)
{
    // The character at i must be the opening one, so that depth starts by rising to 1. For
    // "(a(b)c)" from 0, depth reaches 2 at index 2, falls to 1 at index 4 and to 0 at index 6,
    // which is returned. Quoted brackets are not counted.
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skipString(text, i);
            continue;
        }
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return i;
        ++i;
    }
    return std::string_view::npos;
}

class PieceReader
{
public:
    explicit PieceReader(const std::string_view text)
        : m_text(text)
    { }

    // Each successful call moves forward by at least one character, so a loop over it ends even on
    // malformed text. An unclosed bracket or parenthesis takes everything up to the end.
    bool next(Piece& piece)
    {
        if (m_pos >= m_text.size())
            return false;
        const size_t start = m_pos;
        const char c = m_text[m_pos];
        // Callers reuse one object, so the name and argument of the previous piece must be cleared
        // here.
        piece = {};
        if (c == '"' || c == '\'') {
            m_pos = skipString(m_text, m_pos);
            piece.kind = Piece::Verbatim;
        } else if (c == '[') {
            // Taken whole so that a colon in an attribute value, as in [title="a:hover"], is not
            // read as a pseudo-class.
            const size_t close = findClosing(m_text, m_pos, '[', ']');
            m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
            piece.kind = Piece::Verbatim;
        } else if (c == ':' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == ':') {
            m_pos += 2;
            piece.kind = Piece::PseudoElement;
        } else if (c == ':' && m_pos + 1 < m_text.size() && isNameChar(m_text[m_pos + 1])) {
            size_t end = m_pos + 1;
            while (end < m_text.size() && isNameChar(m_text[end]))
                ++end;
            piece.kind = Piece::PseudoClass;
            piece.name = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
            stdext::tolower(piece.name);
            m_pos = end;
            if (end < m_text.size() && m_text[end] == '(') {
                const size_t close = findClosing(m_text, end, '(', ')');
                const size_t argumentEnd = close == std::string_view::npos ? m_text.size() : close;
                m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
                piece.hasArgument = true;
                // Excludes both parentheses: for ":not(.a)" end is 4 and the closing one is at 7,
                // giving the two characters from 5, ".a".
                piece.argument = m_text.substr(end + 1, argumentEnd - end - 1);
            }
        } else {
            ++m_pos;
        }
        piece.text = m_text.substr(start, m_pos - start);
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos { 0 };
};

bool isStructural(const std::string_view name)
{
    static constexpr std::string_view Names[] = {
        "root",
        "empty",
        "scope",
        "first-child",
        "last-child",
        "only-child",
        "first-of-type",
        "last-of-type",
        "only-of-type",
    };
    return std::find(std::begin(Names), std::end(Names), name) != std::end(Names) || name.starts_with("nth-child")
        || name.starts_with("nth-last-child") || name.starts_with("nth-of-type")
        || name.starts_with("nth-last-of-type");
}

bool isLogical(const std::string_view name)
{
    return name == "is" || name == "where" || name == "not" || name == "has";
}

void collect(const std::string_view selector, const int negated, const int depth, std::vector<StateCondition>& out)
{
    PieceReader reader(selector);
    Piece piece;
    while (reader.next(piece)) {
        if (piece.kind != Piece::PseudoClass)
            continue;
        if (piece.hasArgument && isLogical(piece.name)) {
            if (depth >= MaxNesting)
                continue;
            // :not() marks its contents with 1, while the other logical ones pass on the value
            // they were given. Starting from 0, "a:not(:hover):focus" yields hover with 1, then
            // focus with 0.
            const int inner = piece.name == "not" ? 1 : negated;
            for (const std::string& part : css::splitSelectorList(piece.argument))
                collect(part, inner, depth + 1, out);
        } else if (css::isWidgetStateName(piece.name)) {
            out.push_back({ piece.name, negated });
        }
    }
}

// Never returns an empty string: a selector with nothing left becomes "*", which the recursive
// step relies on to recognise a part that has vanished.
std::string strip(const std::string_view selector, const int depth)
{
    std::string out;
    PieceReader reader(selector);
    Piece piece;
    while (reader.next(piece)) {
        switch (piece.kind) {
            case Piece::Byte:
            case Piece::Verbatim:
                out += piece.text;
                break;
            case Piece::PseudoElement:
                // The name that follows is copied as plain bytes: "p::before" gives "pbefore".
                break;
            case Piece::PseudoClass:
                if (piece.hasArgument && isLogical(piece.name)) {
                    if (depth >= MaxNesting)
                        break;
                    std::string joined;
                    for (const std::string& part : css::splitSelectorList(piece.argument)) {
                        const std::string inner(stdext::trim_ascii_space(strip(part, depth + 1)));
                        // A part made only of states comes back as "*". Keeping it would turn
                        // ":not(:hover)" into ":not(*)", which matches no element.
                        if (inner.empty() || inner == "*")
                            continue;
                        if (!joined.empty())
                            joined += ',';
                        joined += inner;
                    }
                    // With no part left the pseudo-class is omitted altogether, so
                    // "button:not(:hover)" becomes "button".
                    if (!stdext::trim_ascii_space(joined).empty())
                        out += ":" + piece.name + "(" + joined + ")";
                } else if (piece.hasArgument) {
                    if (piece.name.starts_with("nth-child") || piece.name.starts_with("nth-last-child")
                        || piece.name.starts_with("nth-of-type") || piece.name.starts_with("nth-last-of-type"))
                        out += ":" + piece.name + "(" + std::string(piece.argument) + ")";
                } else if (isStructural(piece.name)) {
                    // Any other name without an argument, widget states included, adds nothing to
                    // the output; this is where states disappear.
                    out += ":" + piece.name;
                }
                break;
        }
    }
    const std::string_view result = stdext::trim_ascii_space(out);
    return result.empty() ? "*" : std::string(result);
}

} // namespace

namespace css {

// Compares exactly, so the name must be in lower case and without its colon, as the piece reader
// delivers it.
bool isWidgetStateName(const std::string_view name)
{
    static constexpr std::string_view States[] = {
        "hover",
        "focus",
        "active",
        "focus-visible",
        "focus-within",
        "checked",
        "disabled",
        "enabled",
        "pressed",
        "dragging",
    };
    return std::find(std::begin(States), std::end(States), name) != std::end(States);
}

// Conditions come in the order they are written, with repeats kept; the negated value applies to
// states outside any :not().
std::vector<StateCondition> collectStateConditions(const std::string_view selector, const int negated)
{
    std::vector<StateCondition> conditions;
    collect(selector, negated, 0, conditions);
    return conditions;
}

// For example, "li:Nth-Child(2):hover" gives "li:nth-child(2)": the name is lower-cased, the
// argument copied as written.
std::string stripStatePseudoClasses(const std::string_view selector)
{
    return strip(selector, 0);
}

} // namespace css
