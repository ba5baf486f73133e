// Sound files: recognising and refusing files, the decoded format and size, reading and
// rewinding, whole-file buffers, and loading on the thread pool.
#include <cstring>
#include <future>

#include <framework/sound/soundbuffer.h>
#include <framework/sound/soundfile.h>

#include "soundfixture.h"

namespace {

// Writes small files into the fixture's mounted folder, loads them through SoundFile and compares
// format, size and samples with what was encoded. The same loader is driven directly and through
// futures, where a failure ends as a null file and a log line instead of an exception. Decoded
// files and a hand-made decoder then go into a SoundBuffer, whose contents are read back from
// OpenAL. The tests rely on SoundTest's SetUp for the virtual root, the current audio context and
// the start of the log being searched.
class SoundFileTest : public SoundTest
{
};

// Decodes the whole file in reads of the given size.
std::vector<int16_t> decodeAll(SoundFile& file, const int readSize = 4096)
{
    // Zero or a negative result from read ends the loop, so an exhausted file gives an empty
    // vector. Halving the byte count relies on read returning whole 16-bit samples; for stereo, a
    // 777-byte request gives 776 bytes, or 388 samples.
    std::vector<int16_t> samples;
    std::vector<char> chunk(static_cast<size_t>(readSize));
    for (int got; (got = file.read(chunk.data(), readSize)) > 0;) {
        const size_t before = samples.size();
        samples.resize(before + static_cast<size_t>(got) / 2);
        std::memcpy(samples.data() + before, chunk.data(), static_cast<size_t>(got));
    }
    return samples;
}

// A decoder double that claims a decoded size and gives fewer bytes of silence than that.
class ClaimingFile : public SoundFile
{
public:
    // The base gets no file, so the format fields have to be set here. Mono 16-bit is a format
    // OpenAL accepts, which leaves the claimed size and the available bytes to decide whether a
    // fill succeeds.
    ClaimingFile(const int claimedSize, const int bytes)
        : SoundFile(nullptr)
        , m_bytes(bytes)
    {
        m_channels = 1;
        m_rate = 8000;
        m_bps = 16;
        m_size = claimedSize;
    }
    int read(void* buffer, const int bufferSize) override
    {
        // The supply shrinks with each call and then yields 0, the same end signal a real file
        // gives. With 100 bytes left, a request for 1000 returns 100 and the next returns 0.
        const int count = std::min(bufferSize, m_bytes);
        std::memset(buffer, 0x11, static_cast<size_t>(count));
        m_bytes -= count;
        return count;
    }

private:
    int m_bytes;
};

} // namespace

TEST_F(SoundFileTest, UnreadableFilesAreRefusedWithTheirNames)
{
    writeFile("/short.ogg", "Ogg");
    writeFile("/wave.ogg", "RIFF....WAVEfmt ");
    // The Ogg signature gets this file past the format check that stops the other two, so the
    // refusal comes from the decoder.
    writeFile("/junk.ogg", "OggS" + std::string(200, '\x5a'));

    EXPECT_EQ(errorOf([] { SoundFile::loadSoundFile("/short.ogg"); }), "unknown sound file format /short.ogg");
    EXPECT_EQ(errorOf([] { SoundFile::loadSoundFile("/wave.ogg"); }), "unknown sound file format /wave.ogg");
    EXPECT_THROW(SoundFile::loadSoundFile("/missing.ogg"), stdext::exception);

    // Ogg framing without a Vorbis stream in it: refused without an exception.
    SoundFilePtr junk;
    EXPECT_NO_THROW(junk = SoundFile::loadSoundFile("/junk.ogg"));
    EXPECT_EQ(junk, nullptr);
    EXPECT_TRUE(loggedHere("Ogg file not supported: /junk.ogg"));
}

TEST_F(SoundFileTest, FormatAndSizeComeFromTheStream)
{
    // Six channels load and decode like the others but have no matching sample format, so the
    // refusal is left to whoever fills a buffer.
    struct Case
    {
        int channels;
        int rate;
        int frames;
        int32_t format;
    };
    const Case cases[] = {
        { 1, 22050, 5000, AL_FORMAT_MONO16 },
        { 2, 44100, 12345, AL_FORMAT_STEREO16 },
        { 6, 48000, 3000, AL_UNDETERMINED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        writeTone("/tone.ogg", c.frames, c.channels, c.rate);
        const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getChannels(), c.channels);
        EXPECT_EQ(file->getRate(), c.rate);
        EXPECT_EQ(file->getBps(), 16);
        // Size is in bytes over all channels: 12345 stereo frames of 2-byte samples make 49380.
        EXPECT_EQ(file->getSize(), c.frames * c.channels * 2);
        EXPECT_EQ(file->getSampleFormat(), c.format);
        EXPECT_EQ(file->getName(), "/tone.ogg");
        // The size is what decoding really gives.
        EXPECT_EQ(static_cast<int>(decodeAll(*file).size() * 2), file->getSize());
    }
}

TEST_F(SoundFileTest, ReadsStopAtTheEndAndResetStartsAgain)
{
    writeTone("/tone.ogg", 20000, 2);
    const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
    ASSERT_NE(file, nullptr);
    char byte = 0;
    EXPECT_EQ(file->read(&byte, 0), 0);
    EXPECT_EQ(file->read(&byte, -5), 0);

    // Odd read sizes fill each read completely until the end.
    std::vector<char> first(1001);
    // A stereo frame takes 4 bytes and is never split, so 1001 rounds down to 1000 and the last
    // byte of the vector stays unused.
    EXPECT_EQ(file->read(first.data(), 1001), 1001 / 4 * 4);
    const std::vector<int16_t> rest = decodeAll(*file, 777);
    EXPECT_EQ(rest.size() * 2 + 1000, static_cast<size_t>(file->getSize()));
    // Reading past the end must also leave the vector untouched, because its first 1000 bytes are
    // compared again after the reset.
    EXPECT_EQ(file->read(first.data(), 100), 0);

    file->reset();
    const std::vector<int16_t> again = decodeAll(*file);
    ASSERT_EQ(again.size() * 2, static_cast<size_t>(file->getSize()));
    EXPECT_EQ(std::memcmp(again.data(), first.data(), 1000), 0);
    // The first read took 1000 bytes, which is 500 samples counted over both channels, so the rest
    // begins at index 500.
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), again.begin() + 500));
}

TEST_F(SoundFileTest, WholeFileBufferHoldsTheDecodedFile)
{
    writeTone("/mono.ogg", 8000, 1);
    writeTone("/six.ogg", 4000, 6);
    const SoundFilePtr mono = SoundFile::loadSoundFile("/mono.ogg");
    const SoundFilePtr six = SoundFile::loadSoundFile("/six.ogg");
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(six, nullptr);

    SoundBuffer buffer;
    ASSERT_NE(buffer.getBufferId(), 0u);
    EXPECT_TRUE(buffer.fillBuffer(mono));
    // 8000 mono frames of 2 bytes each.
    EXPECT_EQ(bufferInt(buffer.getBufferId(), AL_SIZE), 16000);
    EXPECT_EQ(bufferInt(buffer.getBufferId(), AL_CHANNELS), 1);
    EXPECT_EQ(bufferInt(buffer.getBufferId(), AL_FREQUENCY), 44100);

    EXPECT_FALSE(buffer.fillBuffer(six));
    EXPECT_TRUE(loggedHere("Unable to determine sample format for '/six.ogg'"));
    // Three bytes are not a whole number of 16-bit samples, so OpenAL rejects the upload.
    EXPECT_FALSE(buffer.fillBuffer(AL_FORMAT_MONO16, "abc", 3, 44100));
    EXPECT_TRUE(loggedHere("Unable to fill audio buffer data: "));
}

TEST_F(SoundFileTest, AWholeFileBufferTakesTheClaimedSizeOnlyWhenItIsUsable)
{
    SoundBuffer buffer;
    // Fewer bytes than claimed: the whole claim is uploaded, the rest silent.
    EXPECT_TRUE(buffer.fillBuffer(std::make_shared<ClaimingFile>(1000, 100)));
    EXPECT_EQ(bufferInt(buffer.getBufferId(), AL_SIZE), 1000);
    // A file that gives nothing, or whose size is unknown (0), fills nothing.
    EXPECT_FALSE(buffer.fillBuffer(std::make_shared<ClaimingFile>(1000, 0)));
    EXPECT_FALSE(buffer.fillBuffer(std::make_shared<ClaimingFile>(0, 1000)));
    EXPECT_TRUE(loggedHere("Unable to fill audio buffer data for ''"));
    // The refused fills leave the earlier upload in place.
    EXPECT_EQ(bufferInt(buffer.getBufferId(), AL_SIZE), 1000);
}

TEST_F(SoundFileTest, LoadingOnThePoolGivesTheFileOrNothing)
{
    writeTone("/tone.ogg", 3000, 1);
    writeFile("/short.ogg", "Ogg");
    writeFile("/junk.ogg", "OggS" + std::string(100, '\0'));

    // All four loads are started before any result is taken, so they may overlap on the pool and
    // finish in any order.
    auto good = SoundFile::loadSoundFileAsync("/tone.ogg");
    auto shortFile = SoundFile::loadSoundFileAsync("/short.ogg");
    auto junk = SoundFile::loadSoundFileAsync("/junk.ogg");
    auto missing = SoundFile::loadSoundFileAsync("/missing.ogg");

    const SoundFilePtr file = SoundFile::takeLoadedFile(good, "/tone.ogg");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 6000);
    EXPECT_EQ(SoundFile::takeLoadedFile(shortFile, "/short.ogg"), nullptr);
    EXPECT_EQ(SoundFile::takeLoadedFile(junk, "/junk.ogg"), nullptr);
    EXPECT_EQ(SoundFile::takeLoadedFile(missing, "/missing.ogg"), nullptr);
    // Each failure was logged by the task, with the loader's own message.
    EXPECT_TRUE(loggedHere("unknown sound file format /short.ogg"));
    EXPECT_TRUE(loggedHere("Ogg file not supported: /junk.ogg"));
    EXPECT_TRUE(loggedHere("/missing.ogg"));
}

TEST_F(SoundFileTest, WhateverAFailedLoadCarriesIsLoggedNotThrown)
{
    std::promise<SoundFilePtr> foreign;
    // An int is not derived from std::exception and has no message to log, hence the fixed text
    // expected below.
    foreign.set_exception(std::make_exception_ptr(42));
    auto carriesForeign = foreign.get_future();
    // Leaving the lambda destroys the promise with no value set, so its future holds a
    // broken-promise error. That wording belongs to the standard library, so only the prefix of
    // the log line is checked.
    auto broken = [] {
        std::promise<SoundFilePtr> dropped;
        return dropped.get_future();
    }();

    SoundFilePtr file;
    EXPECT_NO_THROW(file = SoundFile::takeLoadedFile(carriesForeign, "/a.ogg"));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(loggedHere("Unable to load sound file '/a.ogg': unknown error"));
    EXPECT_NO_THROW(file = SoundFile::takeLoadedFile(broken, "/b.ogg"));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(loggedHere("Unable to load sound file '/b.ogg': "));
}
