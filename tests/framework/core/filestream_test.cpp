/*
 * Checks the stream class in its two modes, over bytes in memory and directly over a file opened
 * through the resource manager. The first group builds streams from byte strings and pins down
 * positions, limits and error texts without touching the disk. The second group uses the file
 * fixture, writes through m_resources and compares the real file on disk. Both modes share one
 * position that reads, writes, seeks and caching must agree on.
 */
#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>

#include "testsupport.h"

#include "vfsfixture.h"

namespace {

// Everything the stream holds, read from its start.
std::string contentsOf(FileStream& stream)
{
    // This moves the stream's position to its end, so a test that goes on writing has to seek
    // first.
    stream.seek(0);
    std::string out(stream.size(), '\0');
    stream.read(out.data(), 1, static_cast<uint32_t>(out.size()));
    return out;
}

TEST(FileStreamTest, TypedReadsAreLittleEndian)
{
    // The fields take 1, 2, 4, 8 and 8 bytes, then a string of 2 length bytes and 2 letters, which
    // makes the 27 checked at the end. The bytes 02 80, for example, read as 0x8002.
    auto stream = std::make_shared<FileStream>("m",
        bytes({ 0x81, 0x02, 0x80, 0x04, 0x03, 0x02, 0x81, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0xF1, 0xFE, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x68, 0x69 }));
    EXPECT_EQ(stream->get8(), -127);
    EXPECT_EQ(stream->getU16(), 0x8002);
    EXPECT_EQ(stream->getU32(), 0x81020304u);
    EXPECT_EQ(stream->getU64(), 0xF102030405060708ull);
    EXPECT_EQ(stream->get64(), -2);
    EXPECT_EQ(stream->getString(), "hi");
    EXPECT_TRUE(stream->eof());
    EXPECT_EQ(stream->tell(), 27u);
}

TEST(FileStreamTest, CachedReadPastTheEndFailsAndKeepsThePosition)
{
    auto stream = std::make_shared<FileStream>("three.bin", bytes({ 1, 2, 3 }));
    EXPECT_EQ(stream->getU16(), 0x0201);
    // One byte is left at position 2. The failed two-byte read consumes nothing, so the getU8
    // below still finds the 3.
    EXPECT_EQ(errorOf([&] { stream->getU16(); }), "in file 'three.bin': read failed");
    EXPECT_EQ(stream->tell(), 2u);
    EXPECT_EQ(errorOf([&] { stream->get32(); }), "in file 'three.bin': read failed");
    EXPECT_EQ(stream->getU8(), 3);

    stream->seek(3);
    // Position 3 equals the size and is a legal place to stand; position 4 is not.
    EXPECT_TRUE(stream->eof());
    EXPECT_EQ(errorOf([&] { stream->seek(4); }), "in file 'three.bin': seek failed");
    stream->seek(1);
    // From 1 a skip of 3 would land on 4. The position stays at 1, so the skip of 2 that follows
    // ends at 3.
    EXPECT_EQ(errorOf([&] { stream->skip(3); }), "in file 'three.bin': seek failed");
    stream->skip(2);
    EXPECT_EQ(stream->tell(), 3u);
}

TEST(FileStreamTest, CachedReadCopiesWholeItemsOnly)
{
    auto stream = std::make_shared<FileStream>("m", bytes({ 9, 1, 2, 3, 4, 5 }));
    stream->skip(1);
    char buffer[6] = {};
    // Five bytes remain and items are two bytes wide, so two items are copied and the odd fifth
    // byte stays unread at position 5.
    EXPECT_EQ(stream->read(buffer, 2, 3), 2u);
    EXPECT_EQ(std::string(buffer, 4), bytes({ 1, 2, 3, 4 }));
    EXPECT_EQ(stream->tell(), 5u);
    // Items of size zero all count as read, and the position does not move.
    EXPECT_EQ(stream->read(buffer, 0, 7), 7u);
    EXPECT_EQ(stream->read(buffer, 4, 0), 0u);
    EXPECT_EQ(stream->tell(), 5u);
}

TEST(FileStreamTest, StringLengthsAreChecked)
{
    auto empty = std::make_shared<FileStream>("m", bytes({ 0, 0, 7 }));
    EXPECT_EQ(empty->getString(), "");
    EXPECT_EQ(empty->tell(), 2u);

    // The prefix 00 20 means 8192, the first length refused. FF 1F means 8191, the largest one
    // accepted.
    auto tooBig = std::make_shared<FileStream>("big", bytes({ 0x00, 0x20 }) + std::string(8192, 'a'));
    EXPECT_EQ(errorOf([&] { tooBig->getString(); }),
        "in file 'big': [FileStream::getString] - Read failed because string is too big");

    auto largest = std::make_shared<FileStream>("m", bytes({ 0xFF, 0x1F }) + std::string(8191, 'a'));
    EXPECT_EQ(largest->getString().size(), 8191u);

    auto shortOne = std::make_shared<FileStream>("short", bytes({ 5, 0, 'a', 'b' }));
    EXPECT_EQ(errorOf([&] { shortOne->getString(); }), "in file 'short': [FileStream::getString] - Read failed");
    // The two length bytes had already been read when the text proved too short, so the position
    // is put back to before the prefix.
    EXPECT_EQ(shortOne->tell(), 0u);
}

TEST(FileStreamTest, CachedWritesPatchAtThePositionWhileBytesAppend)
{
    auto stream = std::make_shared<FileStream>("m", std::string_view());
    stream->write("0123456789", 10);
    stream->seek(4);
    stream->addU16(7);
    stream->seek(10);
    stream->addU8(255);
    EXPECT_EQ(contentsOf(*stream), "0123" + bytes({ 7, 0 }) + "6789" + bytes({ 255 }));

    // A byte goes to the end even when the position is elsewhere; the wider writers patch in place.
    stream->seek(2);
    // The position is 2, but the byte lands at index 11 and the size grows from 11 to 12.
    stream->addU8(0x41);
    EXPECT_EQ(stream->size(), 12u);
    stream->seek(0);
    // Four bytes at 0 and eight bytes at 4 cover exactly the twelve present, so both writes
    // replace old content and nothing is appended.
    stream->add32(-2);
    stream->addU64(0x0102030405060708ull);
    EXPECT_EQ(contentsOf(*stream), bytes({ 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1 }));
}

TEST(FileStreamTest, StringsCarryTheirLengthAndOverlongOnesAreRefused)
{
    auto stream = std::make_shared<FileStream>("out.bin", std::string_view());
    stream->addString("abc");
    stream->startNode(3);
    stream->endNode();
    EXPECT_EQ(contentsOf(*stream), bytes({ 3, 0, 'a', 'b', 'c', 0xFE, 3, 0xFF }));

    stream->seek(8);
    EXPECT_EQ(stream->tell(), 8u);
    // The length field is 16 bits wide. The size is still 8 afterwards, so the refusal comes
    // before the prefix is written; 65535 is the longest string that fits.
    EXPECT_EQ(errorOf([&] { stream->addString(std::string(65536, 'x')); }), "in file 'out.bin': string too long");
    EXPECT_EQ(stream->size(), 8u);
    stream->seek(8);
    stream->addString(std::string(65535, 'x'));
    EXPECT_EQ(stream->size(), 8u + 2 + 65535);
}

TEST(FileStreamTest, FlushOfAReadOnlyStreamFails)
{
    auto stream = std::make_shared<FileStream>("ro", bytes({ 1 }));
    EXPECT_EQ(errorOf([&] { stream->flush(); }), "in file 'ro': filestream is not writeable");
}

TEST(FileStreamTest, BinaryTreeNeedsANodeStart)
{
    auto stream = std::make_shared<FileStream>("m", bytes({ 12 }));
    // The offending byte is reported in decimal, and a node has to start with FE.
    EXPECT_EQ(errorOf([&] { stream->getBinaryTree(); }), "failed to read node start (getBinaryTree): 12");
}

using FileStreamFileTest = VfsTest;

TEST_F(FileStreamFileTest, DirectWritesAndReadsGoThroughTheLibrary)
{
    useWriteDir();
    {
        auto out = m_resources.createFile("/direct.bin");
        out->addU8(0xAB);
        out->addU16(0x1234);
        out->add32(-3);
        out->addU64(0x1122334455667788ull);
        out->addString("hey");
        out->write("zz", 2);
        // 1 + 2 + 4 + 8 bytes of numbers, 2 + 3 for the string and 2 raw bytes make 22.
        EXPECT_EQ(out->tell(), 22u);
        out->close();
    }
    EXPECT_EQ(readRealFile(m_root / "write/direct.bin"),
        bytes({ 0xAB, 0x34, 0x12, 0xFD, 0xFF, 0xFF, 0xFF, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 3, 0, 'h',
            'e', 'y', 'z', 'z' }));

    auto in = m_resources.openFile("/direct.bin");
    EXPECT_EQ(in->name(), "/direct.bin");
    EXPECT_EQ(in->size(), 22u);
    EXPECT_EQ(in->getU8(), 0xAB);
    EXPECT_EQ(in->getU16(), 0x1234);
    EXPECT_EQ(in->get32(), -3);
    // Caching keeps the position the file had and serves the rest from memory.
    in->cache();
    EXPECT_EQ(in->tell(), 7u);
    EXPECT_EQ(in->getU64(), 0x1122334455667788ull);
    EXPECT_EQ(in->getString(), "hey");
    in->skip(2);
    EXPECT_TRUE(in->eof());

    auto direct = m_resources.openFile("/direct.bin");
    direct->seek(20);
    char two[2];
    // Two bytes remain after position 20, so a request for eight returns two, which is all the
    // buffer can take.
    EXPECT_EQ(direct->read(two, 1, 8), 2u);
    // A failed library read carries the library's text after the stream's own.
    const std::string error = errorOf([&] { direct->getU32(); });
    EXPECT_TRUE(error.starts_with("in file '/direct.bin': read failed: ")) << error;
}

TEST_F(FileStreamFileTest, FlushWritesTheWholeCacheAtTheStart)
{
    useWriteDir();
    auto out = m_resources.createFile("/cached.bin");
    // From here on the writes collect in memory, with the same append and patch rules as a memory
    // stream, until flush puts them in the file.
    out->cache();
    out->write("0123456789", 10);
    out->seek(4);
    out->addU16(7);
    out->seek(10);
    out->addU8(255);
    out->flush();
    out->close();
    EXPECT_EQ(readRealFile(m_root / "write/cached.bin"), "0123" + bytes({ 7, 0 }) + "6789" + bytes({ 255 }));
    // Closing drops the cached bytes, so the size falls from 11 to 0.
    EXPECT_EQ(out->size(), 0u);
}

TEST_F(FileStreamFileTest, AppendedFilesGrow)
{
    useWriteDir();
    makeFile("write/log.bin", "ab");
    auto out = m_resources.appendFile("/log.bin");
    out->addU8('c');
    out->close();
    EXPECT_EQ(readRealFile(m_root / "write/log.bin"), "abc");
}

TEST_F(FileStreamFileTest, FilesTooLargeForTheCacheAreRefused)
{
    useWriteDir();
    // A sparse file takes no room on disk; its length is past what 32-bit cache positions reach.
    makeFile("write/huge.bin", "");
    // The length is 2147483664 bytes, 16 past 2^31.
    std::filesystem::resize_file(m_root / "write/huge.bin", (uint64_t { 1 } << 31) + 16);
    auto in = m_resources.openFile("/huge.bin");
    EXPECT_EQ(errorOf([&] { in->cache(); }), "in file '/huge.bin': unable to read file data");
    EXPECT_FALSE(in->isCaching());
    // After the refusal the stream still reads straight from the file, from its first byte, and a
    // hole in a sparse file reads as zero.
    EXPECT_EQ(in->getU8(), 0);
}

TEST_F(FileStreamFileTest, StreamsOutliveTheLibraryQuietly)
{
    useWriteDir();
    makeFile("write/f.bin", "abcd");
    auto in = m_resources.openFile("/f.bin");
    // Shuts the library down while the stream is still open.
    m_resources.terminate();
    // The handle died with the library; releasing the stream must not touch it.
    in.reset();
    m_resources.init(nullptr);
}

} // namespace
