// The root of a markup tree read from (or written to) a file, with the variables the file defines
// at its top level. Used by one thread at a time, like every tree.
#pragma once

#include <istream>

#include "qvmlnode.h"

class QVMLDocument : public QVMLNode
{
public:
    ~QVMLDocument() override;

    static QVMLDocumentPtr create();
    // Reads a file through the resource manager; the resolved path becomes the source.
    static QVMLDocumentPtr parse(const std::string& fileName, const QVMLVariables& globals);
    // Throws QVMLException on the first error; no partial document is returned.
    static QVMLDocumentPtr parse(std::istream& in, const std::string& source, const QVMLVariables& globals);

    std::string emit() const override;
    // Writes the emitted text through the resource manager; false when the write fails.
    bool save(const std::string& fileName);

    QVMLVariables& getVariables() { return m_variables; }
    const QVMLVariables& getVariables() const { return m_variables; }
    void setVariable(const std::string& name, const std::string& text) { m_variables[name] = text; }

private:
    QVMLDocument();

    QVMLVariables m_variables;
};
