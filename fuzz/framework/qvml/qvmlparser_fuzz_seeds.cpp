// Starting corpus: the markup files of the parser's tests, and a document written by the emitter.
#include <framework/qvml/qvmldocument.h>

#include <fuzz/fuzzsupport.h>

// Copies the parser's fixtures into the corpus under their own names, then builds a small tree by
// hand and adds the text emit() gives for it.
int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        // The source path is fixed at compile time, so that tree must exist when this runs:
        // directory_iterator throws on a missing folder.
        const std::filesystem::path fixtures
            = std::filesystem::path(QUARVEL_SOURCE_DIR) / "tests/framework/qvml/fixtures";
        for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
            if (entry.path().extension() != ".qvml")
                continue;
            // Binary mode keeps line endings as they are on disk.
            std::ifstream in(entry.path(), std::ios::binary);
            write(entry.path().filename().string(),
                std::string { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() });
        }
        const QVMLDocumentPtr document = QVMLDocument::create();
        const QVMLNodePtr window = QVMLNode::create("Window");
        window->addChild(QVMLNode::create("id", "main"));
        // A line break, a colon and quotes in one value.
        window->addChild(QVMLNode::create("text", "two\nlines: \"quoted\""));
        const QVMLNodePtr list = QVMLNode::create("list", true);
        list->addValueChild("a");
        list->addValueChild("b c");
        window->addChild(list);
        document->addChild(window);
        write("emitted.qvml", document->emit());
    });
}
