// Texts of HTML node trees for the tests.
//
// compact(): one line for a whole tree, for tables of small documents. An element is its tag
// (or "?" when empty), then its attributes in name order as [name=value ...], then its own text as
// {"text"}, then its children in parentheses: div[id=a](p("x") br). A text node is "text" (quoted as
// the QVML tests quote, line breaks, tabs, quotes and backslashes escaped), a binding
// expression {{x}}, a comment <!--x-->, a declaration <!x>. The top node is left out.
//
// neutral(): the form shared with the reference parser's script, one line per node, two spaces per
// depth: an element is its tag followed by ' name="value"' per attribute in name order, a text node
// is '#text "text"', a comment '#comment "text"'; strings are written as JSON strings. Text nodes
// made only of white space are left out, and bytes that are not UTF-8 are read as Latin-1 (the
// parser writes a no-break space as the single byte 0xA0).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <framework/html/htmlnode.h>

#include "framework/qvml/qvmltreedump.h"

namespace htmltest {

using qvmltest::quoted;

inline void compactNode(const HtmlNode& node, std::string& out)
{
    switch (node.type()) {
        case HtmlNodeType::Text:
            out += node.isExpression() ? "{{" + node.text() + "}}" : quoted(node.text());
            return;
        case HtmlNodeType::Comment:
            out += "<!--" + node.text() + "-->";
            return;
        case HtmlNodeType::Declaration:
            out += "<!" + node.text() + ">";
            return;
        case HtmlNodeType::Element:
            break;
    }
    out += node.tag().empty() ? "?" : node.tag();
    if (!node.attributes().empty()) {
        out += '[';
        bool first = true;
        for (const auto& [name, value] : node.attributes()) {
            out += first ? "" : " ";
            out += name + "=" + value;
            first = false;
        }
        out += ']';
    }
    if (!node.text().empty())
        out += "{" + quoted(node.text()) + "}";
    if (!node.children().empty()) {
        out += '(';
        for (size_t i = 0; i < node.children().size(); ++i) {
            if (i > 0)
                out += ' ';
            compactNode(*node.children()[i], out);
        }
        out += ')';
    }
}

// The children of the node, one after another.
inline std::string compact(const HtmlNodePtr& top)
{
    std::string out;
    for (size_t i = 0; i < top->children().size(); ++i) {
        if (i > 0)
            out += ' ';
        compactNode(*top->children()[i], out);
    }
    return out;
}

// The length of the UTF-8 sequence at i, or 0 when none starts there.
inline size_t utf8Length(const std::string& text, const size_t i)
{
    const auto byte = [&](const size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = lead < 0x80       ? 1
        : lead >= 0xC2 && lead < 0xE0 ? 2
        : lead >= 0xE0 && lead < 0xF0 ? 3
        : lead >= 0xF0 && lead < 0xF5 ? 4
                                      : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// A JSON string as the reference script's JSON.stringify writes it: UTF-8 kept, control bytes
// escaped.
inline std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8Length(text, i);
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        if (length == 0) {
            // A byte that begins no UTF-8 sequence stands for the Latin-1 character of its value.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof(hex), "\\u%04x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
                break;
        }
    }
    return out + "\"";
}

inline bool isBlankText(const std::string& text)
{
    return text.find_first_not_of(" \t\n\f\r") == std::string::npos;
}

inline void neutralNode(const HtmlNode& node, const int depth, std::string& out)
{
    const std::string indent(2 * depth, ' ');
    switch (node.type()) {
        case HtmlNodeType::Text:
            if (!isBlankText(node.text()))
                out += indent + "#text " + jsonString(node.text()) + "\n";
            return;
        case HtmlNodeType::Comment:
            out += indent + "#comment " + jsonString(node.text()) + "\n";
            return;
        case HtmlNodeType::Declaration:
            out += indent + "#declaration " + jsonString(node.text()) + "\n";
            return;
        case HtmlNodeType::Element:
            break;
    }
    out += indent + node.tag();
    for (const auto& [name, value] : node.attributes())
        out += " " + name + "=" + jsonString(value);
    out += "\n";
    // Raw text of an element is shown as the text child the reference parser makes of it.
    if (!node.text().empty() && !isBlankText(node.text()))
        out += std::string(2 * depth + 2, ' ') + "#text " + jsonString(node.text()) + "\n";
    for (const HtmlNodePtr& child : node.children())
        neutralNode(*child, depth + 1, out);
}

inline std::string neutral(const HtmlNodePtr& top)
{
    std::string out;
    for (const HtmlNodePtr& child : top->children())
        neutralNode(*child, 0, out);
    return out;
}

// Every element below the top node in document order.
inline std::vector<HtmlNodePtr> elementsInOrder(const HtmlNodePtr& top)
{
    std::vector<HtmlNodePtr> out;
    std::vector<HtmlNodePtr> stack(top->children().rbegin(), top->children().rend());
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        if (!node->isElement())
            continue;
        out.push_back(node);
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

} // namespace htmltest
