/*
 * Builds the node tree in one forward scan: the main loop looks at the byte at m_pos and hands
 * over to a routine that consumes one text run, comment, declaration or tag and leaves m_pos
 * behind it. Finished nodes are linked under the innermost open element, and elements enter the
 * top node's indexes at the same moment. A start tag may first close open elements; an end tag
 * pops the stack. Script and style elements met inside others wait in a separate list until the
 * scan is over. Text runs and attribute values pass through the entity decoder, which also serves
 * callers by itself.
 */
#include "htmlparser.h"

#include <algorithm>
#include <iterator>

#include <utf8.h>

#include <framework/stdext/string.h>

#include "htmlnode.h"

namespace {

// The parser's white space; a vertical tab is none.
constexpr bool isBlank(const char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Explicit ranges keep this independent of the locale; bytes of 0x80 and above never match,
// whether char is signed or not.
constexpr bool isAlnum(const char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A dot is no tag name character: "<a.b>" gives the tag "a", and ".b" is then read as an
// attribute.
constexpr bool isTagNameChar(const char c)
{
    return isAlnum(c) || c == '-' || c == ':' || c == '_';
}

// The punctuation lets names such as "[value]", "(click)", "*if" or "@x" come through whole. "=",
// quotes, "/" and ">" must stay out, since they end a name.
constexpr bool isAttributeNameChar(const char c)
{
    switch (c) {
        case '#':
        case '(':
        case ')':
        case '*':
        case '-':
        case '.':
        case ':':
        case '@':
        case '[':
        case ']':
        case '_':
            return true;
        default:
            return isAlnum(c);
    }
}

// The comparison is exact, so callers pass names already in lower case.
bool isOneOf(const std::string_view tag, const std::initializer_list<std::string_view> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// These elements are never pushed on the open stack, so whatever follows them becomes a sibling
// and not a child.
bool isVoidTag(const std::string_view tag)
{
    return isOneOf(
        tag, { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr" });
}

bool closesParagraph(const std::string_view tag)
{
    return isOneOf(tag,
        { "address", "article", "aside", "blockquote", "div", "dl", "fieldset", "footer", "form", "h1", "h2", "h3",
            "h4", "h5", "h6", "header", "hgroup", "hr", "main", "nav", "ol", "p", "pre", "section", "table", "ul",
            "figure", "figcaption", "menu" });
}

// Text directly inside these goes into the element's own text instead of a child node. Only script
// and style also skip tag parsing; in a title, "a<b>c</b>" still stores "a" as its text and makes
// a b child.
bool isRawTextTag(const std::string_view tag)
{
    return isOneOf(tag, { "script", "style", "title", "textarea", "option" });
}

// Whether a start tag of `tag` ends the open element `open`.
bool impliesEnd(const std::string_view open, const std::string_view tag)
{
    if (open == "p")
        return closesParagraph(tag);
    if (open == "li")
        return tag == "li";
    if (open == "dt" || open == "dd")
        return tag == "dt" || tag == "dd";
    if (open == "tr")
        return isOneOf(tag, { "tr", "tbody", "thead", "tfoot" });
    if (open == "th" || open == "td")
        return tag == "th" || tag == "td";
    if (open == "option")
        return tag == "option" || tag == "optgroup";
    if (open == "optgroup")
        return tag == "optgroup";
    return false;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    stdext::tolower(out);
    return out;
}

bool isAllBlank(const std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

// The code point of a numeric reference, read as the standard string-to-long conversion reads it:
// leading white space, a sign and (in base 16) a "0x" prefix are accepted, then the leading digits;
// -1 when there is no digit or the value is no code point. Reading stops once the value is out of
// range, so a long run of digits costs its length once.
int64_t numericReference(std::string_view text, const int base)
{
    size_t i = 0;
    while (i < text.size() && stdext::is_space(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // 99 lies above both bases, so one comparison rejects characters that are no digits as well as
    // digits too large for the base, such as "a" in base 10.
    const auto digitValue = [base](const char c) {
        int value = 99;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        return value < base ? value : -1;
    };
    // The prefix is skipped only when a hex digit follows. Otherwise "0xg" reads as the digit 0
    // and stops at "x", and the caller refuses the value 0.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')
        && digitValue(text[i + 2]) >= 0)
        i += 2;
    if (i >= text.size() || digitValue(text[i]) < 0)
        return -1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0)
            break;
        // Since value is at most 0x10FFFF here, the product cannot overflow 64 bits.
        value = value * base + digit;
        if (value > 0x10FFFF)
            return -1;
    }
    // The sign is accepted while reading but the result is refused, "-0" included.
    if (negative)
        return -1;
    return value;
}

// Appends the replacement of the reference name and returns true, or returns false when the name
// is not recognised.
bool decodeReference(const std::string_view name, std::string& out)
{
    // Names match in exact case, so "LT" is unknown. The name nbsp gives one byte, while the
    // number 160 goes through the UTF-8 encoder and gives the two bytes C2 A0.
    static constexpr std::pair<std::string_view, std::string_view> Named[] = {
        { "lt", "<" },
        { "gt", ">" },
        { "amp", "&" },
        { "quot", "\"" },
        { "apos", "'" },
        { "nbsp", "\xA0" },
    };
    for (const auto& [entity, replacement] : Named) {
        if (name == entity) {
            out += replacement;
            return true;
        }
    }
    // The length test comes first because name[1] is read below; a lone "#" is no reference.
    if (name.size() < 2 || name[0] != '#')
        return false;
    // "#x41" drops two characters and reads 41 in base 16, "#65" drops one and reads 65 in base
    // 10: both give "A".
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const int64_t code = hex ? numericReference(name.substr(2), 16) : numericReference(name.substr(1), 10);
    // Surrogate halves are no characters: written out they would make the text ill-formed UTF-8.
    if (code < 1 || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    utf8::append(static_cast<uint32_t>(code), std::back_inserter(out));
    return true;
}

} // namespace

// The output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decodeHtmlEntities(const std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // The ";" that ends the reference starting at an "&": one search serves every "&" before it,
    // so a long run of "&" without ";" is read once.
    size_t semicolon = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        // The start value 0 is never past an "&", so the first one always searches, even at
        // position 0. Once the search fails, npos stays: no later "&" can have a ";" behind it
        // either.
        if (semicolon != std::string_view::npos && semicolon <= amp)
            semicolon = text.find(';', amp + 1);
        if (semicolon != std::string_view::npos && decodeReference(text.substr(amp + 1, semicolon - amp - 1), out)) {
            i = semicolon + 1;
        } else {
            out += '&';
            // Resuming right behind the "&" gives a later one its chance: in "&x&lt;" the name
            // "x&lt" is unknown, then "lt" is found with the same semicolon, giving "&x<".
            i = amp + 1;
        }
    }
    return out;
}

// Only a view of the markup is kept, so the caller's buffer must live until parse() returns.
HtmlParser::HtmlParser(const std::string_view text)
    : m_text(text)
    , m_root(HtmlNode::create(HtmlNodeType::Element, "root"))
{
    m_open.push_back(m_root);
}

// The nodes hold their own copies of the strings, so the tree may outlive both the parser and the
// markup.
HtmlNodePtr parseHtml(const std::string_view text)
{
    return HtmlParser(text).parse();
}

HtmlNodePtr HtmlParser::parse()
{
    // Each routine moves m_pos forward by at least one byte, which is what ends this loop on any
    // input.
    while (m_pos < m_text.size()) {
        if (m_text[m_pos] != '<') {
            parseText();
            continue;
        }
        const std::string_view rest = m_text.substr(m_pos);
        // The comment test must come before the declaration test, as "<!--" also begins with "<!".
        if (rest.starts_with("<!--"))
            parseComment();
        else if (rest.starts_with("<!") && rest.size() > 2)
            parseDeclaration();
        else if (rest.size() > 1 && rest[1] == '/')
            parseEndTag();
        else
            parseStartTag();
    }
    // Elements still open need no further work: they were linked when they were opened, so only
    // the stack lets go of them.
    m_open.resize(1);
    placeDeferredElements();
    return m_root;
}

void HtmlParser::parseComment()
{
    const size_t start = m_pos + 4;
    // The search begins behind the opening mark, so "<!-->" does not close itself. Without an end
    // the comment takes the rest of the markup.
    const size_t end = m_text.find("-->", start);
    HtmlNodePtr comment = HtmlNode::create(HtmlNodeType::Comment);
    comment->m_text = std::string(m_text.substr(start, end == std::string_view::npos ? end : end - start));
    attach(comment);
    m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
}

void HtmlParser::parseDeclaration()
{
    const size_t start = m_pos + 2;
    const size_t end = m_text.find('>', start);
    HtmlNodePtr declaration = HtmlNode::create(HtmlNodeType::Declaration);
    declaration->m_text = std::string(m_text.substr(start, end == std::string_view::npos ? end : end - start));
    attach(declaration);
    m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
}

void HtmlParser::parseEndTag()
{
    size_t i = m_pos + 2;
    while (i < m_text.size() && isTagNameChar(m_text[i]))
        ++i;
    const std::string name = lowerAscii(m_text.substr(m_pos + 2, i - m_pos - 2));
    // Anything between the name and ">" is skipped.
    const size_t close = m_text.find('>', i);
    m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
    // Without a matching open element this closes every open element.
    while (m_open.size() > 1) {
        // Popping leaves the tree as it is and only changes where later nodes go. For
        // "<div><p>a</div>" the p is popped first, then the div matches and the loop stops.
        const HtmlNodePtr popped = std::move(m_open.back());
        m_open.pop_back();
        if (popped->m_type == HtmlNodeType::Element && popped->m_tag == name)
            break;
    }
}

// Closing one element can expose another that ends too: a new optgroup closes an open option, then
// the optgroup around it. The first element that is not ended stops the loop, so an li inside a
// nested ul leaves the outer li open. The top node is never popped.
void HtmlParser::closeImpliedElements(const std::string& tag)
{
    for (int round = 0; round < 32 && m_open.size() > 1; ++round) {
        const HtmlNode& open = *m_open.back();
        if (open.m_type != HtmlNodeType::Element || !impliesEnd(open.m_tag, tag))
            break;
        m_open.pop_back();
    }
}

void HtmlParser::parseStartTag()
{
    size_t i = m_pos + 1;
    while (i < m_text.size() && isTagNameChar(m_text[i]))
        ++i;
    std::string name = lowerAscii(m_text.substr(m_pos + 1, i - m_pos - 1));
    m_pos = i;
    // This has to precede attach, which links to whatever is then innermost.
    closeImpliedElements(name);

    const HtmlNodePtr element = HtmlNode::create(HtmlNodeType::Element, name);
    readAttributes(*element);
    bool selfClosing = false;
    // readAttributes stops at a "/" only when ">" follows, so a slash here means "/>".
    if (m_pos < m_text.size() && m_text[m_pos] == '/') {
        selfClosing = true;
        ++m_pos;
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '>')
        ++m_pos;

    // Any tag may close itself, and this is tested before the raw content below, so "<script/>"
    // does not swallow the markup behind it.
    if (selfClosing || isVoidTag(name)) {
        attach(element);
        return;
    }
    if (name == "script" || name == "style") {
        // The content is raw up to the end tag written exactly in lower case.
        const std::string endTag = "</" + name + ">";
        const size_t end = m_text.find(endTag, m_pos);
        // The content is copied as written, with no references decoded.
        element->m_text = std::string(m_text.substr(m_pos, end == std::string_view::npos ? end : end - m_pos));
        m_pos = end == std::string_view::npos ? m_text.size() : end + endTag.size();
        // At top level the element keeps its place among its siblings; only a nested one is held
        // back, unlinked and not indexed until the scan ends.
        if (m_open.size() == 1)
            attach(element);
        else
            m_deferred.push_back(element);
        return;
    }
    // Linked before it is pushed, or it would become its own parent. Its attributes are already
    // read, so the indexes can use its id and classes.
    attach(element);
    m_open.push_back(element);
}

void HtmlParser::readAttributes(HtmlNode& element)
{
    const size_t size = m_text.size();
    while (true) {
        while (m_pos < size && isBlank(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= size || m_text[m_pos] == '>'
            || (m_text[m_pos] == '/' && m_pos + 1 < size && m_text[m_pos + 1] == '>'))
            return;
        // Stray characters, such as a "/" without ">", are stepped over one at a time, so the loop
        // always advances.
        if (!isAttributeNameChar(m_text[m_pos])) {
            ++m_pos;
            continue;
        }
        const size_t nameStart = m_pos;
        while (m_pos < size && isAttributeNameChar(m_text[m_pos]))
            ++m_pos;
        std::string name = lowerAscii(m_text.substr(nameStart, m_pos - nameStart));
        while (m_pos < size && isBlank(m_text[m_pos]))
            ++m_pos;
        // Stays empty for a name without "=", so "disabled" is stored with an empty value.
        std::string_view value;
        if (m_pos < size && m_text[m_pos] == '=') {
            ++m_pos;
            while (m_pos < size && isBlank(m_text[m_pos]))
                ++m_pos;
            if (m_pos < size && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
                // Only the same quote character closes the value, so the other quote and ">" may
                // stand inside it. An unclosed value runs to the end of the markup.
                const size_t close = m_text.find(m_text[m_pos], m_pos + 1);
                const size_t end = close == std::string_view::npos ? size : close;
                value = m_text.substr(m_pos + 1, end - m_pos - 1);
                m_pos = close == std::string_view::npos ? size : close + 1;
            } else {
                const size_t start = m_pos;
                while (m_pos < size && !isBlank(m_text[m_pos]) && m_text[m_pos] != '>' && m_text[m_pos] != '/')
                    ++m_pos;
                value = m_text.substr(start, m_pos - start);
            }
        }
        std::string decoded = decodeHtmlEntities(value);
        // Splitting comes after decoding, so a space written as "&#32;" separates tokens too.
        if (name == "class") {
            size_t token = 0;
            while (token < decoded.size()) {
                while (token < decoded.size() && isBlank(decoded[token]))
                    ++token;
                size_t end = token;
                while (end < decoded.size() && !isBlank(decoded[end]))
                    ++end;
                if (end > token)
                    element.m_classes.emplace_back(decoded.substr(token, end - token));
                token = end;
            }
        }
        // A repeated attribute keeps its last value, while class tokens add up: class="a"
        // class="b" stores the value "b" and the classes a and b.
        element.m_attributes[std::move(name)] = std::move(decoded);
    }
}

void HtmlParser::parseText()
{
    const size_t end = std::min(m_text.find('<', m_pos), m_text.size());
    const std::string_view raw = m_text.substr(m_pos, end - m_pos);
    m_pos = end;
    // Most runs hold no reference at all and are used as they stand.
    std::string decoded;
    std::string_view run = raw;
    // Decoding precedes the search for braces, so "{{ a &lt; b }}" yields the expression "a < b";
    // a literal "<" would have ended the run.
    if (raw.find('&') != std::string_view::npos) {
        decoded = decodeHtmlEntities(raw);
        // run now views decoded, which must therefore outlive the loop below.
        run = decoded;
    }
    HtmlNode& parent = currentParent();
    if (parent.m_type == HtmlNodeType::Element && isRawTextTag(parent.m_tag)) {
        parent.m_text += run;
        return;
    }
    size_t pos = 0;
    while (true) {
        // "Hi {{ name }}!" becomes the text "Hi ", the expression "name" and the text "!".
        const size_t open = run.find("{{", pos);
        if (open == std::string_view::npos) {
            addPlainText(run.substr(pos));
            return;
        }
        addPlainText(run.substr(pos, open - pos));
        const size_t close = run.find("}}", open + 2);
        // Braces that are never closed stay in the text as written.
        if (close == std::string_view::npos) {
            addPlainText(run.substr(open));
            return;
        }
        const std::string_view expression = stdext::trim_ascii_space(run.substr(open + 2, close - open - 2));
        // An empty expression leaves no node, so the text on both sides joins: "a{{ }}b" gives one
        // node "ab".
        if (!expression.empty())
            attach(HtmlNode::createText(std::string(expression), true));
        pos = close + 2;
    }
}

void HtmlParser::addPlainText(const std::string_view piece)
{
    if (piece.empty())
        return;
    HtmlNode& parent = currentParent();
    HtmlNode* last = parent.m_children.empty() ? nullptr : parent.m_children.back().get();
    // An expression node is excluded, since appending to it would change the binding.
    const bool afterText = last && last->m_type == HtmlNodeType::Text && !last->m_expression;
    // After text, white space belongs to that text, as does any text that follows text. White
    // space after an element is kept as one space: between two inline elements it is the space
    // the reader sees, and the widget build drops it next to blocks, once displays are known.
    if (afterText) {
        last->m_text += piece;
        return;
    }
    // Blank text that comes first in its parent, or follows a comment, declaration or expression,
    // makes no node.
    if (!isAllBlank(piece))
        attach(HtmlNode::createText(std::string(piece)));
    else if (last && last->m_type == HtmlNodeType::Element)
        attach(HtmlNode::createText(" "));
}

// Elements are registered with the top node however deep they are linked, because the lookups read
// the indexes there.
void HtmlParser::attach(const HtmlNodePtr& node)
{
    HtmlNode& parent = currentParent();
    parent.linkChildAt(node, parent.m_children.size());
    if (node->m_type == HtmlNodeType::Element)
        m_root->registerElement(node);
}

void HtmlParser::placeDeferredElements()
{
    if (m_deferred.empty())
        return;
    // All of them go in front of the top node's children in one step, in document order.
    HtmlNodeList children = m_deferred;
    // The local list shares ownership of every child, so clearing the top node's list below frees
    // nothing.
    children.insert(children.end(), m_root->m_children.begin(), m_root->m_children.end());
    m_root->m_children.clear();
    for (const HtmlNodePtr& child : children) {
        // The old sibling links describe the previous order and are dropped before each child is
        // linked again at the end.
        child->m_previousSibling.reset();
        child->m_nextSibling.reset();
        m_root->linkChildAt(child, m_root->m_children.size());
    }
    // They are indexed last to first, in the order they are taken to the front.
    for (auto it = m_deferred.rbegin(); it != m_deferred.rend(); ++it)
        m_root->registerElement(*it);
    m_deferred.clear();
}
