#include "qvmldocument.h"

#include <sstream>

#include <framework/core/resourcemanager.h>

#include "qvmlemitter.h"
#include "qvmlparser.h"

QVMLDocument::QVMLDocument() = default;
QVMLDocument::~QVMLDocument() = default;

QVMLDocumentPtr QVMLDocument::create()
{
    QVMLDocumentPtr document(new QVMLDocument);
    document->setTag("doc");
    return document;
}

QVMLDocumentPtr QVMLDocument::parse(const std::string& fileName, const QVMLVariables& globals)
{
    const std::string source = g_resources.resolvePath(fileName);
    std::stringstream in;
    g_resources.readFileStream(source, in);
    return parse(in, source, globals);
}

QVMLDocumentPtr QVMLDocument::parse(std::istream& in, const std::string& source, const QVMLVariables& globals)
{
    QVMLDocumentPtr document = create();
    document->setSource(source);
    QVMLParser parser(document, in, globals);
    parser.parse();
    return document;
}

std::string QVMLDocument::emit() const
{
    return QVMLEmitter::emitDocument(*this);
}

bool QVMLDocument::save(const std::string& fileName)
{
    setSource(fileName);
    return g_resources.writeFileContents(fileName, emit());
}
