// Walks the input as a node-structured binary file, every node and its children, reading values of
// each kind from each node's data: a read must return bytes of that node or throw, and the walk
// must end however the nodes nest.
#include <vector>

#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <fuzz/fuzzsupport.h>

namespace {

void readValues(BinaryTree& node, const uint8_t pattern)
{
    for (int i = 0; i < 8; ++i) {
        try {
            switch ((pattern >> (i % 4)) % 6) {
                case 0:
                    node.getU8();
                    break;
                case 1:
                    node.getU16();
                    break;
                case 2:
                    node.getU32();
                    break;
                case 3:
                    node.getU64();
                    break;
                case 4:
                    node.getString();
                    break;
                default:
                    node.getPoint();
                    break;
            }
        } catch (const stdext::exception&) {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;

    const auto stream = std::make_shared<FileStream>("fuzz.bin", fuzz::asText(data + 1, size - 1));
    try {
        // Children are listed from their parent, so the walk keeps its own stack: deep nesting in
        // the file must not become deep recursion here.
        std::vector<BinaryTreePtr> pending { stream->getBinaryTree() };
        while (!pending.empty()) {
            const BinaryTreePtr node = pending.back();
            pending.pop_back();
            readValues(*node, data[0]);
            try {
                for (const BinaryTreePtr& child : node->getChildren())
                    pending.push_back(child);
            } catch (const stdext::exception&) { }
        }
    } catch (const stdext::exception&) { }
    return 0;
}
