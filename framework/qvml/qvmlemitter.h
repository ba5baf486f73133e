// Writes a markup tree back as QVML text. A value is written as it reads (quotes removed, escapes
// decoded), except that a value the parser would read back differently is written in double
// quotes with escapes. Used on the caller's thread for one emit.
#pragma once

#include <string>
#include <string_view>

#include "declarations.h"

class QVMLEmitter
{
public:
    // The node and its subtree, the node's own line first; no line feed after the last line.
    static std::string emitNode(const QVMLNode& node);
    // Only the document's children, followed by one line feed.
    static std::string emitDocument(const QVMLDocument& document);

    // Why a node with this tag, written with a colon after it, would not read back with this very
    // tag (it would read as another tag, a list item or a comment); empty when it reads back.
    static std::string_view tagProblem(std::string_view tag);

private:
    explicit QVMLEmitter(bool document)
        : m_document(document)
    { }

    void emit(const QVMLNode& node, int depth, bool endsText);
    void emitValue(const QVMLNode& node, int depth, bool endsText);
    void emitBlock(const std::string& text, int depth);
    void emitQuoted(const std::string& text);

    std::string m_out;
    // Document text ends with a line feed, which the parser reads as one more (empty) line.
    bool m_document;
};
