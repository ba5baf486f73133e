// The forgiving HTML parser: one forward scan with an explicit stack of open elements. It never fails
// and reports nothing; malformed markup always gives a tree. Work on the byte string: bytes of 0x80
// and above pass through unchanged. Any thread may parse; the tree it returns belongs to the caller.
#pragma once

#include <string>
#include <string_view>

#include "declarations.h"

class HtmlParser
{
public:
    explicit HtmlParser(std::string_view text);

    // The top node of the tree, an element tagged "root". One call per parser.
    HtmlNodePtr parse();

private:
    void parseComment();
    void parseDeclaration();
    void parseEndTag();
    void parseStartTag();
    void parseText();
    void readAttributes(HtmlNode& element);
    void closeImpliedElements(const std::string& tag);
    void addPlainText(std::string_view piece);
    void attach(const HtmlNodePtr& node);
    void placeDeferredElements();
    HtmlNode& currentParent() const { return *m_open.back(); }

    std::string_view m_text;
    size_t m_pos { 0 };
    HtmlNodePtr m_root;
    // Open elements; the top node stays at the bottom for the whole parse.
    HtmlNodeList m_open;
    // Script and style elements met inside other elements; they end up first in the top node.
    HtmlNodeList m_deferred;
};

HtmlNodePtr parseHtml(std::string_view text);

// Replaces the character references the parser knows (lt, gt, amp, quot, apos, nbsp and numeric
// ones) and leaves every other "&" as written. nbsp is the single byte 0xA0.
std::string decodeHtmlEntities(std::string_view text);
