// Feeds arbitrary text to the markup parser and its variable pass, reads every node's value as the
// loaders do, then emits the tree and parses the emitted text again, as settings are saved and read
// at the next start. Parse errors of the input are exceptions; anything else is a finding.
#include <cstdlib>
#include <sstream>
#include <string>

#include <framework/qvml/qvmldocument.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/stdext/exception.h>
#include <framework/util/color.h>

#include <fuzz/fuzzsupport.h>

namespace {

template <typename T> void readAs(const QVMLNode& node)
{
    try {
        (void)node.value<T>();
    } catch (const stdext::exception&) { }
}

void walk(const QVMLNode& node)
{
    readAs<int>(node);
    readAs<double>(node);
    readAs<bool>(node);
    readAs<Color>(node);
    readAs<std::string>(node);
    for (const auto& child : node.children())
        walk(*child);
}

QVMLDocumentPtr reparsed(const std::string& text)
{
    std::istringstream in(text);
    try {
        return QVMLDocument::parse(in, "emitted.qvml", {});
    } catch (const stdext::exception&) {
        std::abort();
    }
}

QVMLDocumentPtr emitAndReparse(const QVMLDocument& document)
{
    return reparsed(document.emit());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();

    std::istringstream in { std::string(fuzz::asText(data, size)) };
    QVMLDocumentPtr document;
    try {
        document = QVMLDocument::parse(in, "fuzz.qvml", {});
    } catch (const stdext::exception&) {
        return 0;
    }
    walk(*document);

    // What the emitter writes must read back; after one pass through it the text is stable. (The
    // first pass may differ: a variable defined twice is kept twice until it is read back as one,
    // and the last definition wins either way.)
    const std::string emitted = emitAndReparse(*document)->emit();
    fuzz::check(reparsed(emitted)->emit() == emitted);
    return 0;
}
