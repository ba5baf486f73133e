// Turns QVML text into a document tree, then substitutes the variables. Lives for one parse on the
// caller's thread.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "declarations.h"

class QVMLParser
{
public:
    QVMLParser(QVMLDocumentPtr document, std::istream& in, const QVMLVariables& globals);

    // Throws QVMLException on the first error.
    void parse();

    // The variable pass over node's subtree with globals as the outermost scope. Definitions made
    // by node's own children are copied into exports when it is given.
    static void resolveVariables(const QVMLNode& node, const QVMLVariables& globals, QVMLVariables* exports);

private:
    std::string_view readLine();
    int getLineDepth(std::string_view line, bool multiline) const;
    void parseLine(std::string_view line);
    void parseNode(std::string_view line);
    std::string parseMultiline(std::string_view indicator);
    QVMLNodePtr parentOf(const QVMLNodePtr& node) const;
    [[noreturn]] void fail(std::string_view error) const;

    int m_currentDepth { 0 };
    int m_currentLine { 0 };
    QVMLDocumentPtr m_document;
    QVMLNodePtr m_currentParent;
    QVMLNodePtr m_previousNode;
    absl::flat_hash_map<const QVMLNode*, QVMLNodePtr> m_parentMap;
    std::istream& m_in;
    const QVMLVariables& m_globals;

    // The whole input, read once: a block that ends moves back by one line, and lines are views.
    std::string m_text;
    size_t m_position { 0 };
    bool m_ended { false };
};
