/*
 * Checks image decoding, encoding and pixel editing on small pictures that are built in memory,
 * for the most part by the builders in imagefixtures. Good input goes through
 * Image::loadFromMemory and is compared by pixel, frame, delay and loop count. Bad input must give
 * a null image and leave its message as the last log entry, so the log is read straight after each
 * load. Damaged PNG chunks are made by changing one byte of a well-formed file and renewing the
 * CRC, unless the checksum itself is under test, so that the intended check is the one that fails.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <framework/core/logger.h>
#include <framework/graphics/apngdecoder.h>
#include <framework/graphics/image.h>
#include <framework/stdext/exception.h>

#include "framework/core/vfsfixture.h"
#include "imagefixtures.h"
#include "testsupport.h"

using namespace imagefixtures;

namespace {

// Pixels are 0xAABBGGRR: red sits in the lowest byte and alpha in the highest, so the bytes
// solid() writes from such a value come out as R, G, B, A.
constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;
constexpr uint32_t Clear = 0x00000000;

// Looks at the newest log message only, so it has to be called before anything else logs.
bool lastLogHas(const std::string& text)
{
    return testLog().last().find(text) != std::string::npos;
}

// Overwrites one data byte of the first chunk of the given type and returns the changed copy; the
// caller's file stays as it was. The type must occur in the file, since the search result is used
// unchecked. With fixCrc false the stored checksum no longer matches the data, which is how the
// checksum test case is made.
std::string corruptChunk(
    std::string file, const std::string& type, const size_t offsetInData, const char value, const bool fixCrc)
{
    // A chunk is laid out as length (4 bytes), type (4), data, CRC (4), so the length field starts
    // 4 bytes before the type and the data 8 bytes after the length.
    const size_t pos = file.find(type) - 4;
    const uint32_t length = readU32(file, pos);
    file[pos + 8 + offsetInData] = value;
    if (fixCrc) {
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4 and the count of length + 4.
        const uint32_t crc
            = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(file.data() + pos + 4), length + 4));
        // PNG stores the CRC with its highest byte first: i = 0 shifts by 24, i = 3 by 0.
        for (int i = 0; i < 4; ++i)
            file[pos + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    return file;
}

// Write callback for stb_image_write, which hands over the encoded file in pieces. The context is
// the std::string that collects them, so it has to be empty at the start and outlive the write
// call.
void appendToString(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

// The value with alpha 0x80 and three different colour bytes would show a swapped channel or a
// colour multiplied by its alpha; the opaque primaries alone would miss the latter.
TEST(Image, PngRoundTripKeepsEveryPixel)
{
    Image image(Size(3, 2));
    image.setPixel(0, 0, Red);
    image.setPixel(1, 0, 0x80102030);
    image.setPixel(2, 1, Blue);

    const std::string png = image.encodePNG();
    const ImagePtr loaded = Image::loadFromMemory(png, "roundtrip.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getSize(), Size(3, 2));
    EXPECT_EQ(loaded->getBpp(), 4);
    EXPECT_EQ(loaded->getPixels(), image.getPixels());
    // A still picture has no frame list at all: its count is 0, not 1.
    EXPECT_EQ(loaded->getFrameCount(), 0u);

    std::istringstream stream(png);
    const ImagePtr fromStream = Image::loadFromStream(stream, "stream.png");
    ASSERT_TRUE(fromStream);
    EXPECT_EQ(fromStream->getPixels(), image.getPixels());
}

// Adds nothing to VfsTest, but googletest does not let TEST and TEST_F share a suite name, so the
// tests that need the file system get their own.
class ImageFileTest : public VfsTest
{
};

TEST_F(ImageFileTest, SavePngWritesIntoTheWriteDirectoryAndLoadReadsItBack)
{
    useWriteDir();
    Image image(Size(2, 2));
    image.setPixel(1, 1, Green);
    // The path is a virtual one; the next check finds the file on disk under the write folder.
    image.savePNG("/shot.png");
    EXPECT_TRUE(std::filesystem::exists(m_root / "write/shot.png"));

    const ImagePtr loaded = Image::load("/shot.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPixel(1, 1), Green);

    // A folder that does not exist in the write directory cannot take the file.
    EXPECT_EQ(
        errorOf([&] { image.savePNG("/missing/shot.png"); }), "failed to open file '/missing/shot.png' for write");
    // Unlike loadFromMemory, which returns null and logs, load reports failure as an error the
    // caller has to handle. Here only the path is required to appear in the message.
    EXPECT_NE(errorOf([&] { Image::load("/none.png"); }).find("/none.png"), std::string::npos);
    // The file starts with the real PNG signature, so it exists and is recognised, and the failure
    // comes from its contents.
    makeFile("write/broken.png", "\x89PNG\r\n\x1a\n not really");
    EXPECT_EQ(errorOf([&] { Image::load("/broken.png"); }), "unable to load image '/broken.png'");
}

TEST(Image, AnimatedPngComposesFramesWithDelaysAndLoops)
{
    // Frame 1 is the whole red canvas, frame 2 a green square blended over it and then cleared,
    // frame 3 a half-transparent blue pixel that is blended over what frame 2 left.
    std::vector<RgbaFrame> frames;
    // The last six values are x, y, delay numerator, delay denominator, dispose and blend. Delays
    // are fractions of a second: 10/100 gives 100 ms, 1/4 gives 250 ms, and in 7/0 the zero
    // denominator counts as 100, which gives 70 ms.
    frames.push_back({ 4, 4, solid(4, 4, Red), 0, 0, 10, 100, 0, 0 });
    frames.push_back({ 2, 2, solid(2, 2, Green), 1, 1, 1, 4, 1, 1 });
    frames.push_back({ 1, 1, solid(1, 1, 0x80FF0000), 1, 1, 7, 0, 0, 1 });
    const std::string apng = buildApng(frames, 3);

    const ImagePtr image = Image::loadFromMemory(apng, "anim.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 3u);
    EXPECT_EQ(image->getLoopCount(), 3);
    EXPECT_EQ(image->getFrameDelays(), (std::vector<uint16_t> { 100, 250, 70 }));
    EXPECT_EQ(image->getPixel(2, 2), Red) << "the default image is the first frame";

    // Frame 2 covers x and y from 1 to 2, so (1, 1) and (2, 2) turn green while (0, 0) still shows
    // the canvas from frame 1.
    EXPECT_EQ(image->getFrame(0)->getPixel(1, 1), Red);
    EXPECT_EQ(image->getFrame(1)->getPixel(1, 1), Green);
    EXPECT_EQ(image->getFrame(1)->getPixel(2, 2), Green);
    EXPECT_EQ(image->getFrame(1)->getPixel(0, 0), Red);
    // Frame 2 disposed to the background, so frame 3 blends over a transparent pixel.
    const uint32_t blended = image->getFrame(2)->getPixel(1, 1);
    // Blended over transparency the source keeps its own alpha of 0x80; over the opaque red or
    // green of the earlier frames the result would be 0xFF. The pixels around it tell the same
    // story: (2, 2) was cleared with frame 2, and (3, 3) was never covered by it.
    EXPECT_EQ(blended >> 24, 0x80u);
    EXPECT_EQ((blended >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(image->getFrame(2)->getPixel(2, 2), Clear);
    EXPECT_EQ(image->getFrame(2)->getPixel(3, 3), Red);
}

// Frame 2 paints (0, 0) green with dispose 2, which puts back what was there before it. Frame 3
// touches only (1, 0), so the red seen at (0, 0) in frame 3 can come only from that restore.
TEST(Image, AnimatedPngDisposePreviousRestoresCanvas)
{
    std::vector<RgbaFrame> frames;
    frames.push_back({ 2, 1, solid(2, 1, Red) });
    frames.push_back({ 1, 1, solid(1, 1, Green), 0, 0, 1, 100, 2, 0 });
    frames.push_back({ 1, 1, solid(1, 1, Blue), 1, 0, 1, 100, 0, 0 });
    const ImagePtr image = Image::loadFromMemory(buildApng(frames, 0), "previous.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 3u);
    EXPECT_EQ(image->getFrame(1)->getPixel(0, 0), Green);
    EXPECT_EQ(image->getFrame(2)->getPixel(0, 0), Red);
    EXPECT_EQ(image->getFrame(2)->getPixel(1, 0), Blue);
}

TEST(Image, MalformedFilesAreRefusedWithLoggedError)
{
    std::vector<RgbaFrame> frames;
    frames.push_back({ 4, 4, solid(4, 4, Red) });
    // This frame fits the 4x4 canvas exactly, as 2 + 2 = 4, so a small change to its offset or
    // width pushes it over the edge.
    frames.push_back({ 2, 2, solid(2, 2, Green), 2, 2 });
    const std::string apng = buildApng(frames, 0);
    const std::string png = Image(Size(4, 4)).encodePNG();

    // acTL data: frame count at 0. fcTL data: sequence at 0, width at 4, x offset at 12, dispose at 24.
    auto corruptSecondFctl = [&](const size_t offset, const char value) {
        // Works as corruptChunk does, but on the second fcTL chunk, which a search from the start
        // of the file would not reach. The CRC is renewed every time, so the decoder gets as far
        // as checking the field.
        std::string file = apng;
        const size_t pos = apng.find("fcTL", apng.find("fcTL") + 4) - 4;
        const uint32_t length = readU32(file, pos);
        file[pos + 8 + offset] = value;
        const uint32_t crc
            = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(file.data() + pos + 4), length + 4));
        for (int i = 0; i < 4; ++i)
            file[pos + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        return file;
    };

    // Numbers in PNG chunks are stored highest byte first, so an offset picks how much a field
    // changes. In IHDR, offset 0 turns width 4 into 0x7F000004, while offset 2 turns it into
    // 0x1F04 = 7940, an acceptable width with too little data behind it. In fcTL, offset 15 is the
    // low byte of x: 3 + 2 = 5 exceeds 4. Cutting 20 bytes removes the 12-byte IEND chunk and 8
    // bytes before it. Strings holding zero bytes need their explicit lengths, or they would end
    // at the first zero.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "empty", "", "unknown image format" },
        { "signature only", std::string("\x89PNG\r\n\x1a\n", 8), "no image data" },
        { "truncated", png.substr(0, png.size() - 20), "" },
        { "bad checksum", corruptChunk(png, "IDAT", 0, 'x', false), "bad checksum" },
        { "huge size", corruptChunk(png, "IHDR", 0, 0x7F, true), "out of range" },
        { "data too short for the size", corruptChunk(png, "IHDR", 2, 0x1F, true), "too short" },
        { "zero frames", corruptChunk(apng, "acTL", 3, 0, true), "frame count 0" },
        { "more frames announced", corruptChunk(apng, "acTL", 3, 3, true), "announced" },
        { "frame outside canvas", corruptSecondFctl(15, 3), "outside the image" },
        { "frame wider than canvas", corruptSecondFctl(7, 9), "outside the image" },
        { "sequence out of order", corruptSecondFctl(3, 7), "out of sequence" },
        { "bad dispose", corruptSecondFctl(24, 5), "dispose" },
        { "broken deflate data", corruptChunk(png, "IDAT", 2, 0x55, true), "" },
        { "gif garbage", std::string("GIF89a\x10\x00\x10\x00\xF1\x00\x00", 13), "" },
        { "gif without frames", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B", 14), "broken GIF structure" },
        { "jpeg garbage", std::string("\xFF\xD8\xFF\xE0garbage", 11), "" },
    };

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // The GIF and JPEG cases are also named broken.png: the decoder is picked by the leading
        // bytes, not by the extension.
        EXPECT_FALSE(Image::loadFromMemory(testCase.bytes, "broken.png"));
        EXPECT_TRUE(lastLogHas("unable to load image 'broken.png'"));
        EXPECT_TRUE(lastLogHas(testCase.reason));
    }
}

TEST(Image, GifKeepsFramesDelaysAndLoopCount)
{
    const std::vector<uint32_t> palette = { 0x000000, 0x0000FF, 0x00FF00, 0xFF0000 };
    // Rows are three pixels wide, so the second frame reads 2 2 3 over 3 2 2, which puts blue at
    // (2, 0) and (0, 1). Two blue pixels in different columns would show a wrong row length.
    const std::vector<std::vector<uint8_t>> frames = { { 1, 1, 1, 1, 1, 1 }, { 2, 2, 3, 3, 2, 2 } };
    const std::string gif = buildGif(3, 2, palette, frames, { 10, 25 }, 5);

    const ImagePtr image = Image::loadFromMemory(gif, "anim.gif");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(3, 2));
    ASSERT_EQ(image->getFrameCount(), 2u);
    // GIF delays are in hundredths of a second and the image reports milliseconds: 10 becomes 100
    // and 25 becomes 250.
    EXPECT_EQ(image->getFrameDelays(), (std::vector<uint16_t> { 100, 250 }));
    EXPECT_EQ(image->getLoopCount(), 5);
    EXPECT_EQ(image->getFrame(0)->getPixel(0, 0), Red);
    EXPECT_EQ(image->getFrame(1)->getPixel(0, 0), Green);
    EXPECT_EQ(image->getFrame(1)->getPixel(2, 0), Blue);
    EXPECT_EQ(image->getFrame(1)->getPixel(0, 1), Blue);

    // Tiny frames on a huge canvas: each decoded frame is the whole canvas, so this is refused
    // before decoding.
    std::string huge
        = buildGif(1, 1, palette, std::vector<std::vector<uint8_t>>(40, { 1 }), std::vector<uint16_t>(40, 1), 0);
    // Bytes 6 to 9 of a GIF hold the canvas width and height, low byte first, so this makes both
    // 0x1000 = 4096. At 4 bytes a pixel one composed frame takes 64 MiB, and the 40 frames would
    // take 2560 MiB.
    huge[6] = huge[8] = 0;
    huge[7] = huge[9] = 0x10;
    EXPECT_FALSE(Image::loadFromMemory(huge, "huge.gif"));
    EXPECT_TRUE(lastLogHas("too many frames"));

    // A GIF with a single frame counts as a still picture, like a PNG without animation.
    const ImagePtr still = Image::loadFromMemory(buildGif(3, 2, palette, { frames[0] }, { 0 }, 0), "still.gif");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->getFrameCount(), 0u);
    EXPECT_EQ(still->getPixel(1, 1), Red);
}

// A frame restores, clears or keeps what it covered; transparent and out-of-table indices leave the
// canvas showing; interlaced rows land where they belong; a frame past the canvas is clipped.
TEST(Image, GifFramesComposeByTheirDisposal)
{
    const std::vector<uint32_t> palette = { 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF };
    // Palette entries are 0xBBGGRR, so index 0 is red, 1 green and 2 blue.
    std::vector<GifFrame> frames;
    // The values after the indices are delay, disposal and transparent index. This frame fills the
    // canvas with red and stays, which gives the later frames a known ground to restore or clear.
    frames.push_back({ 0, 0, 3, 2, { 0, 0, 0, 0, 0, 0 }, 5 });
    frames.push_back({ 1, 0, 1, 1, { 1 }, 1, 3 }); // green, then restored
    // The canvas is 3x2, so of this 2x2 frame at (2, 1) only the top left pixel lies inside.
    frames.push_back({ 2, 1, 2, 2, { 2, 2, 2, 2 }, 1, 2 }); // blue, clipped, then cleared
    // Only the index 1 at (1, 0) paints; the other five pixels let the canvas through. That makes
    // both the clearing of (2, 1) and the untouched red at (0, 0) visible in the last frame.
    frames.push_back({ 0, 0, 3, 2, { 3, 1, 3, 3, 3, 3 }, 0, 1, 3 }); // index 3 transparent
    const ImagePtr image = Image::loadFromMemory(buildGifFrames(3, 2, palette, frames, 0), "compose.gif");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 4u);
    // A delay of 0 is passed on as 0, not raised to some minimum.
    EXPECT_EQ(image->getFrameDelays(), (std::vector<uint16_t> { 50, 10, 10, 0 }));
    EXPECT_EQ(image->getFrame(1)->getPixel(1, 0), Green);
    EXPECT_EQ(image->getFrame(2)->getPixel(1, 0), Red) << "restored to what was there before";
    EXPECT_EQ(image->getFrame(2)->getPixel(2, 1), Blue);
    EXPECT_EQ(image->getFrame(3)->getPixel(2, 1), Clear) << "cleared to transparent";
    EXPECT_EQ(image->getFrame(3)->getPixel(1, 0), Green);
    EXPECT_EQ(image->getFrame(3)->getPixel(0, 0), Red);
    EXPECT_EQ(image->getPixel(1, 0), Red) << "the default image is the first frame";

    // A frame wholly off the canvas draws nothing, also when it restores what it covered.
    const ImagePtr outside = Image::loadFromMemory(
        buildGifFrames(
            2, 1, palette, { { 0, 0, 2, 1, { 0, 1 } }, { 5, 5, 1, 1, { 2 }, 0, 3 }, { 1, 0, 1, 1, { 2 } } }, 0),
        "outside.gif");
    ASSERT_TRUE(outside);
    ASSERT_EQ(outside->getFrameCount(), 3u);
    EXPECT_EQ(outside->getFrame(1)->getPixels(), outside->getFrame(0)->getPixels());
    EXPECT_EQ(outside->getFrame(2)->getPixel(0, 0), Red);
    EXPECT_EQ(outside->getFrame(2)->getPixel(1, 0), Blue);

    // Rows 0 to 4 of an interlaced frame are stored as 0, 4, 2, 1, 3.
    GifFrame interlaced { 0, 0, 1, 5, { 0, 1, 2, 1, 0 } };
    // Stored order makes the indices 0, 0, 2, 1, 1. A decoder that ignored the flag would show
    // red, red, blue, green, green instead of the expected rows.
    interlaced.interlaced = true;
    const ImagePtr rows = Image::loadFromMemory(buildGifFrames(1, 5, palette, { interlaced }, 0), "rows.gif");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->getFrameCount(), 0u);
    const uint32_t expectedRows[] = { Red, Green, Blue, Green, Red };
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(rows->getPixel(0, y), expectedRows[y]) << "row " << y;

    // A 2-colour local table makes index 3 no colour at all.
    std::string local = buildGifFrames(2, 1, palette, { { 0, 0, 2, 1, { 0, 3 } } }, 0);
    // The graphics control extension takes 8 bytes, and the image descriptor, which begins with
    // 0x2C, follows it. The check on the next line guards this arithmetic should the builder's
    // layout change.
    const size_t descriptor = local.find("\x21\xF9\x04") + 8;
    ASSERT_EQ(local[descriptor], '\x2C');
    // Byte 9 of the descriptor holds its flags: 0x80 announces a local colour table, and size bits
    // of 0 mean 2 entries. The table's 6 bytes belong right after the flags, before the minimum
    // code size.
    local[descriptor + 9] = static_cast<char>(0x80);
    local.insert(descriptor + 10, std::string("\x00\xFF\x00\x00\x00\xFF", 6));
    const ImagePtr narrow = Image::loadFromMemory(local, "local.gif");
    ASSERT_TRUE(narrow);
    // Index 0 now takes green from the local table instead of the global red. Index 3 must not
    // fall back to the global table, where it would be white.
    EXPECT_EQ(narrow->getPixel(0, 0), Green);
    EXPECT_EQ(narrow->getPixel(1, 0), Clear);
}

// Inputs that overran the tables of the image library used before, or read before its buffer.
TEST(Image, FilesThatBrokeTheOldDecodersAreRefused)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "Huffman table counts past the table", fromHex("ffd8ffc4001300ffffffffffffffffffffffffffffffff") },
        { "restore to previous before the canvas",
            fromHex("47494638396127000231f17500ffff0100000000030100000021f9042c0a000e002c000000030000020000020"
                    "02c00000000020002000002049c1a702a00") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // The extension gives no hint of the format, so the bytes alone decide which decoder runs.
        EXPECT_FALSE(Image::loadFromMemory(testCase.bytes, "found.img"));
        EXPECT_TRUE(lastLogHas("unable to load image 'found.img': "));
    }
}

TEST(Image, JpegAndBmpDecode)
{
    const std::vector<uint8_t> rgb = { 200, 60, 30, 200, 60, 30, 200, 60, 30, 200, 60, 30 };
    std::string bmp, jpeg;
    ASSERT_TRUE(stbi_write_bmp_to_func(appendToString, &bmp, 2, 2, 3, rgb.data()));
    ASSERT_TRUE(stbi_write_jpg_to_func(appendToString, &jpeg, 2, 2, 3, rgb.data(), 95));

    const ImagePtr fromBmp = Image::loadFromMemory(bmp, "a.bmp");
    ASSERT_TRUE(fromBmp);
    // The samples 200, 60 and 30 are 0xC8, 0x3C and 0x1E, which with full alpha makes 0xFF1E3CC8.
    // BMP is lossless, so the match is exact.
    EXPECT_EQ(fromBmp->getPixel(1, 1), 0xFF1E3CC8u);

    const ImagePtr fromJpeg = Image::loadFromMemory(jpeg, "a.jpg");
    ASSERT_TRUE(fromJpeg);
    const uint32_t pixel = fromJpeg->getPixel(0, 0);
    // JPEG is lossy, so colours may be a little off; alpha, which JPEG does not store, has to be
    // exactly opaque.
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 200, 6);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 60, 6);
    EXPECT_EQ(pixel >> 24, 0xFFu);

    // A file cut short is refused rather than shown in part, and a size past the limits is refused
    // from the header, before anything is decoded.
    EXPECT_FALSE(Image::loadFromMemory(jpeg.substr(0, jpeg.size() - 10), "cut.jpg"));
    EXPECT_TRUE(lastLogHas("unable to load image 'cut.jpg': "));
    std::string huge = jpeg;
    const size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // After the FF C0 marker come a 2-byte length and 1 byte of precision, so height and width
    // start at offset 5, two bytes each. Both become 0x7FFF = 32767.
    huge.replace(frame + 5, 4, "\x7F\xFF\x7F\xFF");
    EXPECT_FALSE(Image::loadFromMemory(huge, "huge.jpg"));
    EXPECT_TRUE(lastLogHas("unable to load image 'huge.jpg': image size out of range"));
}

TEST(Image, PixelOperations)
{
    Image image(Size(4, 2));
    image.setPixel(0, 0, Red);
    image.setPixel(3, 1, Blue);

    Image copy = image;
    // Works on the copy; row 0 and row 1 change places while the columns stay.
    copy.flipVertically();
    EXPECT_EQ(copy.getPixel(0, 1), Red);
    EXPECT_EQ(copy.getPixel(3, 0), Blue);

    copy.setAlpha(255);
    // This pixel was never set: a new image starts with zeros, and setAlpha changes the alpha byte
    // alone.
    EXPECT_EQ(copy.getPixel(1, 1), 0xFF000000u);

    // Transparent source pixels leave the target; the part past the edge is clipped.
    Image stamp(Size(2, 2));
    stamp.setPixel(0, 0, Green);
    stamp.setPixel(1, 1, Green);
    Image target(Size(3, 3), 4, solid(3, 3, Red).data());
    // At (2, 2) only the stamp's (0, 0) lands on the 3x3 target, and at (-1, -1) only its (1, 1)
    // does, falling on (0, 0). Clipping is thus tried at both ends.
    target.blit(Point(2, 2), stamp);
    target.blit(Point(-1, -1), stamp);
    EXPECT_EQ(target.getPixel(2, 2), Green);
    EXPECT_EQ(target.getPixel(0, 0), Green);
    EXPECT_EQ(target.getPixel(1, 1), Red);
    EXPECT_EQ(target.getPixel(2, 1), Red);

    // Pixels equal to the first colour take the second, and all others take the third: green turns
    // white and red turns clear.
    target.overwriteMask(Green, 0xFFFFFFFF, Clear);
    EXPECT_EQ(target.getPixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(target.getPixel(1, 1), Clear);

    Image mip(Size(4, 2), 4, solid(4, 2, 0xFF204060).data());
    mip.setPixel(0, 0, 0xFF2040A0);
    ASSERT_TRUE(mip.nextMipmap());
    EXPECT_EQ(mip.getSize(), Size(2, 1));
    // Each channel is the mean of a 2x2 block. For red that is (0xA0 + 3 * 0x60) / 4 = 448 / 4 =
    // 112 = 0x70.
    EXPECT_EQ(mip.getPixel(0, 0), 0xFF204070u);
    ASSERT_TRUE(mip.nextMipmap());
    // A side that has reached 1 stays there while the other is halved; at 1x1 nextMipmap returns
    // false.
    EXPECT_EQ(mip.getSize(), Size(1, 1));
    EXPECT_FALSE(mip.nextMipmap());

    EXPECT_THROW(Image(Size(0, 3)), stdext::exception);
}
