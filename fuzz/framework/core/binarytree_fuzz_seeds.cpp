// Writes small node trees with the binary tree writer as the starting corpus; the first byte of
// each seed chooses the reads, the rest is the file.
#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>

#include <fuzz/fuzzsupport.h>

namespace {

std::string tree(const std::function<void(BinaryTreeWriter&)>& build)
{
    auto stream = std::make_shared<FileStream>("seed.bin", std::string_view());
    {
        BinaryTreeWriter writer(stream);
        build(writer);
        writer.endNode(); // the root the writer opened
    }
    stream->seek(0);
    std::string bytes(stream->size(), '\0');
    stream->read(bytes.data(), 1, stream->size());
    return bytes;
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("flat.bin", '\x05' + tree([](BinaryTreeWriter& w) {
            w.addU8(0xFE); // escaped as data
            w.addU16(0xFFFD);
            w.addString("root");
        }));
        write("nested.bin", '\x21' + tree([](BinaryTreeWriter& w) {
            w.addU32(7);
            w.startNode(1);
            w.addPosition(100, 200, 7);
            w.startNode(2);
            w.addPoint({ 3, 4 });
            w.endNode();
            w.endNode();
            w.startNode(3);
            w.addString(std::string(300, 'x'));
            w.endNode();
        }));
    });
}
