#include "qvmlparser.h"

#include <algorithm>
#include <iterator>

#include <framework/core/logger.h>
#include <framework/stdext/string.h>

#include "qvmldocument.h"
#include "qvmltext.h"

using qvmltext::trim;

QVMLParser::QVMLParser(QVMLDocumentPtr document, std::istream& in, const QVMLVariables& globals)
    : m_document(std::move(document))
    , m_currentParent(m_document)
    , m_in(in)
    , m_globals(globals)
{ }

void QVMLParser::parse()
{
    if (!m_in.good())
        fail("cannot read from input stream");
    m_text.assign(std::istreambuf_iterator<char>(m_in), std::istreambuf_iterator<char>());
    if (m_in.bad())
        fail("cannot read from input stream");
    // Every node line records its parent: size the map once instead of growing it step by step.
    m_parentMap.reserve(static_cast<size_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1);

    // As with line-wise stream reads, the read that meets the end still yields a (maybe empty) line.
    while (!m_ended)
        parseLine(readLine());

    resolveVariables(*m_document, m_globals, &m_document->getVariables());
}

std::string_view QVMLParser::readLine()
{
    ++m_currentLine;
    const std::string_view text(m_text);
    const size_t end = text.find('\n', m_position);
    std::string_view line;
    if (end == std::string_view::npos) {
        line = text.substr(m_position);
        m_position = text.size();
        m_ended = true;
    } else {
        line = text.substr(m_position, end - m_position);
        m_position = end + 1;
    }
    return line;
}

int QVMLParser::getLineDepth(const std::string_view line, const bool multiline) const
{
    if (trim(line).empty())
        return 0;

    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ')
        ++spaces;
    const int depth = static_cast<int>(spaces / 2);
    if (multiline && depth > m_currentDepth)
        return depth;

    if (spaces < line.size() && line[spaces] == '\t')
        fail("indentation with tabs are not allowed");
    if (spaces % 2 != 0)
        fail("must indent every 2 spaces");
    return depth;
}

QVMLNodePtr QVMLParser::parentOf(const QVMLNodePtr& node) const
{
    if (!node)
        return nullptr;
    const auto it = m_parentMap.find(node.get());
    return it == m_parentMap.end() ? nullptr : it->second;
}

void QVMLParser::parseLine(std::string_view line)
{
    const int depth = getLineDepth(line, false);
    line = trim(line);

    // Comments are whole lines only.
    if (line.empty() || line.starts_with("//") || line.front() == '#')
        return;

    if (depth == m_currentDepth + 1) {
        m_currentParent = m_previousNode;
    } else if (depth < m_currentDepth) {
        for (int i = 0; i < m_currentDepth - depth; ++i)
            m_currentParent = parentOf(m_currentParent);
    } else if (depth != m_currentDepth) {
        fail("invalid indentation depth, are you indenting correctly?");
    }

    m_currentDepth = depth;
    parseNode(line);
}

void QVMLParser::parseNode(const std::string_view line)
{
    constexpr auto npos = std::string_view::npos;

    size_t separator = npos;
    if (line.starts_with("http://") || line.starts_with("https://")) {
        // A web address as tag: its own colons are not separators.
        if (line.back() == ':') {
            separator = line.size() - 1;
        } else {
            const size_t afterScheme = line.find("://") + 3;
            separator = line.find(": ", afterScheme);
            if (separator == npos)
                separator = line.find(":\t", afterScheme);
        }
    } else {
        separator = line.find(':');
    }

    std::string_view tag;
    std::string_view value;
    if (line.front() == '-') {
        value = trim(line.substr(1));
    } else if (separator == npos) {
        tag = line;
    } else {
        tag = trim(line.substr(0, separator));
        value = trim(line.substr(separator + 1));
    }

    const int nodeLine = m_currentLine;
    std::string text(value);
    if (qvmltext::isBlockIndicator(value))
        text = parseMultiline(value);

    QVMLNodePtr node = QVMLNode::create(std::string(tag), separator != npos);
    node->setSource(m_document->source() + ":" + std::to_string(nodeLine));

    if (text.empty()) {
    } else if (text == "~") {
        node->setNull(true);
    } else if (text.front() == '[' && text.back() == ']') {
        for (const std::string& item : stdext::split(std::string_view(text).substr(1, text.size() - 2), ","))
            node->addValueChild(std::string(trim(item)));
    } else {
        node->setValue(text);
    }

    if (!m_currentParent)
        fail(fmt::format("orphaned node detected (indentation error?): '{}'", tag));

    m_currentParent->addChild(node);
    m_parentMap[node.get()] = m_currentParent;
    m_previousNode = node;
}

std::string QVMLParser::parseMultiline(const std::string_view indicator)
{
    const int depth = m_currentDepth;
    const size_t strip = 2 * static_cast<size_t>(depth + 1);
    std::string content;

    while (!m_ended) {
        const size_t position = m_position;
        const std::string_view line = readLine();
        const int lineDepth = getLineDepth(line, true);
        if (lineDepth > depth) {
            content.append(line.substr(strip));
            content += '\n';
        } else if (trim(line).empty()) {
            content += '\n';
        } else {
            // The first line of what follows the block: read it again as a node line.
            m_position = position;
            m_ended = false;
            --m_currentLine;
            break;
        }
    }

    if (indicator != "|+") {
        while (!content.empty() && content.back() == '\n')
            content.pop_back();
        if (indicator == "|")
            content += '\n';
    }
    return content;
}

void QVMLParser::fail(const std::string_view error) const
{
    const bool lineApplies = m_currentLine > 0;
    throw QVMLException(m_document.get(), error, lineApplies ? m_currentLine : -1);
}

namespace {
// The variables visible at one level of the tree: the level's own definitions over the scopes of
// the levels above. Definitions never leak upward, and no level copies the tables above it.
struct Scope
{
    const QVMLVariables* table;
    const Scope* outer;

    const std::string* find(const std::string& name) const
    {
        for (const Scope* scope = this; scope; scope = scope->outer) {
            if (const auto it = scope->table->find(name); it != scope->table->end())
                return &it->second;
        }
        return nullptr;
    }
};

// Follows a chain of references to its end; nullopt (with the reason logged) when it breaks.
std::optional<std::string> resolveName(std::string name, const Scope& scope)
{
    std::vector<std::string> chain;
    while (true) {
        if (name.empty()) {
            g_logger.error("Undefined QVML variable: {}", name);
            return std::nullopt;
        }
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            g_logger.error("Circular QVML variable reference: {}", name);
            return std::nullopt;
        }
        const std::string* text = scope.find(name);
        if (!text) {
            g_logger.error("Undefined QVML variable: {}", name);
            return std::nullopt;
        }
        if (!qvmltext::isReference(*text))
            return *text;
        chain.push_back(std::move(name));
        name = std::string(qvmltext::referenceName(*text));
    }
}

void resolveLevel(const QVMLNode& node, const Scope& outer, QVMLVariables* exports)
{
    const QVMLNodeList children = node.children();
    QVMLVariables local;
    const Scope scope { &local, &outer };
    const auto isDefinition = [](const QVMLNodePtr& child) { return child->tag().starts_with('&'); };

    // Definitions first, so that they are visible to every sibling, even one written before them.
    for (const auto& child : children) {
        if (!isDefinition(child))
            continue;
        const std::string name(trim(std::string_view(child->tag()).substr(1)));
        if (name.empty()) {
            g_logger.error("Malformed QVML variable: {}", child->tag());
            continue;
        }
        const std::string_view defined = qvmltext::stripQuotes(trim(child->rawValue()));
        std::string text(defined);
        bool failed = false;
        if (qvmltext::isReference(defined)) {
            if (auto resolved = resolveName(std::string(qvmltext::referenceName(defined)), scope))
                text = std::move(*resolved);
            else
                failed = true;
        }
        if (exports && !failed) {
            if (exports->contains(name))
                g_logger.warning("Overriding global QVML variable: {}", name);
            (*exports)[name] = text;
        }
        local[name] = std::move(text);
        child->setUnique(true);
    }

    for (const auto& child : children) {
        if (isDefinition(child) || !qvmltext::isReference(child->rawValue()))
            continue;
        if (const auto resolved = resolveName(std::string(qvmltext::referenceName(child->rawValue())), scope))
            child->setValue(std::string(qvmltext::stripQuotes(trim(*resolved))));
    }

    for (const auto& child : children)
        resolveLevel(*child, scope, nullptr);
}
} // namespace

void QVMLParser::resolveVariables(const QVMLNode& node, const QVMLVariables& globals, QVMLVariables* exports)
{
    const Scope outer { &globals, nullptr };
    resolveLevel(node, outer, exports);
}
