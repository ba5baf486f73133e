#include "qvmlemitter.h"

#include "qvmldocument.h"
#include "qvmltext.h"

namespace {
void indent(std::string& out, const int depth)
{
    out.append(2 * static_cast<size_t>(depth), ' ');
}

bool looksLikeList(const std::string_view text)
{
    return !text.empty() && text.front() == '[' && text.back() == ']';
}
bool looksQuoted(const std::string_view text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// Whether "tag: text" on one line gives back this very text.
bool readsBackOnOneLine(const std::string_view text, const bool webAddressTag, const bool definition)
{
    // A quoted empty text: written bare, the node would read back as having no value at all.
    if (text.empty())
        return false;
    if (text != qvmltext::trim(text) || text == "~" || qvmltext::isBlockIndicator(text))
        return false;
    if (looksLikeList(text) || looksQuoted(text))
        return false;
    // A definition's own value is never substituted, so only other values can turn into references.
    if (!definition && qvmltext::isReference(text))
        return false;
    // Such a line would end with a colon, which the parser takes as the separator.
    if (webAddressTag && text.ends_with(':'))
        return false;
    return true;
}

// Whether the text written as a block gives back this very text.
bool readsBackAsBlock(const std::string_view text, const bool endsDocument, const bool definition)
{
    if (looksLikeList(text) || looksQuoted(text) || (!definition && qvmltext::isReference(text)))
        return false;
    // Blank lines of a block are read as empty lines: spaces on them would be lost.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && qvmltext::trim(line).empty())
            return false;
        start = end + 1;
    }
    // A kept block that ends the document would take in the document's final line feed as well.
    if (endsDocument && text.ends_with("\n\n"))
        return false;
    return true;
}
} // namespace

std::string_view QVMLEmitter::tagProblem(const std::string_view tag)
{
    if (tag.empty())
        return "it is empty";
    if (tag != qvmltext::trim(tag))
        return "it begins or ends with white space";
    if (tag.find('\n') != std::string_view::npos)
        return "it holds a line break";
    if (tag.front() == '-')
        return "it begins with '-'";
    if (tag.front() == '#' || tag.starts_with("//"))
        return "it begins like a comment";
    // A web address keeps its own colons; only a colon and a space after its scheme separate.
    if (tag.starts_with("http://") || tag.starts_with("https://")) {
        if (tag.find(": ", tag.find("://") + 3) != std::string_view::npos)
            return "it holds ': '";
        return {};
    }
    if (tag.find(':') != std::string_view::npos)
        return "it holds ':'";
    return {};
}

std::string QVMLEmitter::emitNode(const QVMLNode& node)
{
    QVMLEmitter emitter(false);
    emitter.emit(node, 0, true);
    return std::move(emitter.m_out);
}

std::string QVMLEmitter::emitDocument(const QVMLDocument& document)
{
    QVMLEmitter emitter(true);
    emitter.emit(document, -1, true);
    emitter.m_out += '\n';
    return std::move(emitter.m_out);
}

void QVMLEmitter::emit(const QVMLNode& node, const int depth, const bool endsText)
{
    const QVMLNodeList& children = node.m_children;
    if (depth >= 0) {
        indent(m_out, depth);
        if (node.hasTag()) {
            m_out += node.tag();
            if (node.hasValue() || node.isUnique() || node.isNull())
                m_out += ':';
        } else {
            m_out += '-';
        }
        if (node.isNull()) {
            m_out += " ~";
        } else if (node.hasValue()) {
            m_out += ' ';
            emitValue(node, depth, endsText && children.empty());
        }
    }

    for (size_t i = 0; i < children.size(); ++i) {
        if (depth >= 0 || i != 0)
            m_out += '\n';
        emit(*children[i], depth + 1, endsText && i + 1 == children.size());
    }
}

void QVMLEmitter::emitValue(const QVMLNode& node, const int depth, const bool endsText)
{
    const std::string text = node.value<std::string>();
    const std::string& tag = node.tag();
    const bool webAddressTag = tag.starts_with("http://") || tag.starts_with("https://");
    const bool definition = tag.starts_with('&');

    if (text.find('\n') == std::string::npos) {
        if (readsBackOnOneLine(text, webAddressTag, definition))
            m_out += text;
        else
            emitQuoted(text);
        return;
    }

    // Lines of a block are read up to the next line less indented, so children would join the block.
    if (node.m_children.empty() && readsBackAsBlock(text, endsText && m_document, definition))
        emitBlock(text, depth);
    else
        emitQuoted(text);
}

void QVMLEmitter::emitBlock(const std::string& text, const int depth)
{
    if (text.ends_with("\n\n"))
        m_out += "|+";
    else if (text.ends_with('\n'))
        m_out += '|';
    else
        m_out += "|-";

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        m_out += '\n';
        indent(m_out, depth + 1);
        m_out.append(text, start, end - start);
        start = end + 1;
    }
}

void QVMLEmitter::emitQuoted(const std::string& text)
{
    m_out += '"';
    for (const char c : text) {
        switch (c) {
            case '\\':
                m_out += "\\\\";
                break;
            case '"':
                m_out += "\\\"";
                break;
            case '\n':
                m_out += "\\n";
                break;
            default:
                m_out += c;
                break;
        }
    }
    m_out += '"';
}
