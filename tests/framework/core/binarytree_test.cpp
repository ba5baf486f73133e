/*
 * Checks a tree format held in plain bytes, where FE opens a node, FF closes it and FD marks the
 * next byte as data. rootOf turns a byte string into a root node for the reading tests, while
 * written runs a writer over an empty memory stream and returns the bytes it made. The last test
 * joins both halves by reading back what the writer produced. Failures are compared by their exact
 * text through errorOf.
 */
#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

BinaryTreePtr rootOf(const std::string& data)
{
    // The local handle to the stream ends here, yet later reads still report errors under its
    // name, so the tree has to keep the stream alive.
    return std::make_shared<FileStream>("tree.bin", data)->getBinaryTree();
}

std::string written(const std::function<void(BinaryTreeWriter&)>& write)
{
    auto stream = std::make_shared<FileStream>("out.bin", std::string_view());
    BinaryTreeWriter writer(stream);
    write(writer);
    stream->seek(0);
    std::string out(stream->size(), '\0');
    stream->read(out.data(), 1, stream->size());
    return out;
}

TEST(BinaryTreeTest, EscapedBytesAreData)
{
    auto root = rootOf(bytes({ 0xFE, 0x05, 0xFD, 0xFE, 0x07, 0xFF }));
    EXPECT_EQ(root->getU8(), 5);
    EXPECT_EQ(root->getU8(), 0xFE);
    EXPECT_EQ(root->getU8(), 7);
    EXPECT_EQ(errorOf([&] { root->getU8(); }), "BinaryTree: getU8 failed");
}

TEST(BinaryTreeTest, ChildrenAreSkippedInTheDataAndListedInOrder)
{
    // The root's own data is 01 0A 0C, with one child lying between 0A and 0C. In the second child
    // FD FF is an escaped data byte, so that node holds 03 FF and closes at the next FF.
    auto root = rootOf(bytes({ 0xFE, 0x01, 0x0A, 0xFE, 0x02, 0x0B, 0xFF, 0x0C, 0xFE, 0x03, 0xFD, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(root->getU8(), 1);
    // Listing the children leaves the node's own data and position alone.
    const auto children = root->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(root->getU16(), 0x0C0A);
    EXPECT_EQ(errorOf([&] { root->getU8(); }), "BinaryTree: getU8 failed");

    EXPECT_EQ(children[0]->getU16(), 0x0B02);
    EXPECT_EQ(children[1]->getU16(), 0xFF03);
    EXPECT_TRUE(children[0]->getChildren().empty());
}

TEST(BinaryTreeTest, ReadsFailWithTheirOwnTexts)
{
    // The length prefix 03 00 asks for three bytes but just 'a' and 'b' follow.
    auto root = rootOf(bytes({ 0xFE, 0x03, 0x00, 'a', 'b', 0xFF }));
    EXPECT_EQ(errorOf([&] { root->getString(); }), "BinaryTree: getString failed: string length exceeded buffer size.");
    root->seek(1);
    EXPECT_EQ(errorOf([&] { root->getU32(); }), "BinaryTree: getU32 failed");
    root->seek(0);
    EXPECT_EQ(errorOf([&] { root->getU64(); }), "BinaryTree: getU64 failed");
    EXPECT_EQ(errorOf([&] { root->seek(5); }), "BinaryTree: seek failed");
    root->seek(2);
    EXPECT_EQ(root->getString(2), "ab");
    root->seek(1);
    // From position 1 a skip of 4 would reach 5, past the four data bytes. The failed skip leaves
    // the position at 1, which the next skip relies on to reach 'a'.
    EXPECT_EQ(errorOf([&] { root->skip(4); }), "BinaryTree: seek failed");
    root->skip(1);
    const auto point = root->getPoint();
    EXPECT_EQ(point.x, 'a');
    EXPECT_EQ(point.y, 'b');
}

TEST(BinaryTreeTest, TruncatedFilesEndInAReadError)
{
    auto root = rootOf(bytes({ 0xFE, 0x01, 0xFE, 0x02 }));
    // The byte 01 is present, yet reading it fails, because the node's end is never found.
    EXPECT_EQ(errorOf([&] { root->getU8(); }), "in file 'tree.bin': read failed");
    EXPECT_EQ(errorOf([&] { rootOf(bytes({ 0xFE, 0x01, 0xFD }))->getChildren(); }), "in file 'tree.bin': read failed");
}

TEST(BinaryTreeTest, DeepNestingCannotExhaustTheStack)
{
    constexpr int Depth = 2'000'000;
    // The root's data is 01 and 0B, on either side of two million nested nodes, so reading 0B
    // means passing over all of them.
    std::string data = bytes({ 0xFE, 0x01 });
    for (int i = 0; i < Depth; ++i)
        data += bytes({ 0xFE, 0x02 });
    data += bytes({ 0x0A });
    data += std::string(Depth, static_cast<char>(0xFF));
    data += bytes({ 0x0B, 0xFF });

    auto root = rootOf(data);
    EXPECT_EQ(root->getU8(), 1);
    EXPECT_EQ(root->getU8(), 0x0B);
    const auto children = root->getChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getChildren().size(), 1u);

    // Unbalanced: the nested nodes never close.
    auto open = rootOf(bytes({ 0xFE, 0x01 }) + std::string(Depth, static_cast<char>(0xFE)));
    EXPECT_EQ(errorOf([&] { open->getU8(); }), "in file 'tree.bin': read failed");
}

TEST(BinaryTreeWriterTest, MarkerBytesInDataAreEscaped)
{
    EXPECT_EQ(written([](BinaryTreeWriter& w) { w.addU16(0xFDFD); }), bytes({ 0xFE, 0x00, 0xFD, 0xFD, 0xFD, 0xFD }));
    EXPECT_EQ(written([](BinaryTreeWriter& w) {
        w.startNode(0xFE);
        // Little-endian order gives FE 02 FF 01, and the two marker values each gain an FD in
        // front.
        w.addU32(0x01FF02FE);
        w.endNode();
        w.endNode();
    }),
        bytes({ 0xFE, 0x00, 0xFE, 0xFD, 0xFE, 0xFD, 0xFE, 0x02, 0xFD, 0xFF, 0x01, 0xFF, 0xFF }));
    EXPECT_EQ(written([](BinaryTreeWriter& w) {
        w.addPosition(0x0102, 0xFFFF, 7);
        // A point stores one byte per coordinate, so 0x1FD is written as FD, which then needs its
        // escape.
        w.addPoint({ 0x1FD, 3 });
        w.addString("a");
    }),
        bytes({ 0xFE, 0x00, 0x02, 0x01, 0xFD, 0xFF, 0xFD, 0xFF, 0x07, 0xFD, 0xFD, 0x03, 0x01, 0x00, 'a' }));
}

TEST(BinaryTreeWriterTest, OverlongStringsAreRefusedBeforeWriting)
{
    EXPECT_EQ(written([](BinaryTreeWriter& w) {
        // 65536 is one more than a 16-bit length can hold. The output keeps just the root's
        // opening FE 00, so not even the length was written.
        EXPECT_EQ(errorOf([&] { w.addString(std::string(65536, 'x')); }), "too long string");
    }),
        bytes({ 0xFE, 0x00 }));
}

TEST(BinaryTreeWriterTest, WrittenTreesReadBack)
{
    const std::string data = written([](BinaryTreeWriter& w) {
        w.addString(bytes({ 0xFD, 'q', 0xFF }));
        w.startNode(9);
        w.addU32(0xFEFEFEFE);
        w.endNode();
        w.addU16(0xFFFD);
        w.endNode();
    });
    auto root = rootOf(data);
    // The writer opens the root itself with type 0, and that type is the first byte read back.
    EXPECT_EQ(root->getU8(), 0);
    EXPECT_EQ(root->getString(), bytes({ 0xFD, 'q', 0xFF }));
    EXPECT_EQ(root->getU16(), 0xFFFD);
    const auto children = root->getChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getU8(), 9);
    EXPECT_EQ(children[0]->getU32(), 0xFEFEFEFEu);
}

} // namespace
