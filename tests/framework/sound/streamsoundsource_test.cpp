// Streaming sources: waiting for the file, how many chunks each file queues, the down-mix, end
// of data, restarting with buffers still queued, and recovery after the source ran dry.
#include <chrono>
#include <cstring>
#include <thread>

#include <framework/sound/soundbuffer.h>
#include <framework/sound/soundfile.h>
#include <framework/sound/streamsoundsource.h>

#include "soundfixture.h"
#include "testsupport.h"

namespace {

// Counted in bytes: 25600 frames of 16-bit stereo, at 4 bytes a frame, make 102400.
constexpr int Chunk = StreamSoundSource::ChunkSize;

// A decoder double: a known number of bytes of a counting pattern (each 16-bit sample holds its
// own index), with every byte handed out and every rewind counted.
class PatternFile : public SoundFile
{
public:
    // No file stands behind the base class, so the format fields a real decoder would fill in are
    // set by hand. The size is in bytes.
    PatternFile(const int bytes, const int channels, const int rate)
        : SoundFile(nullptr)
        , m_total(bytes)
    {
        m_channels = channels;
        m_rate = rate;
        m_bps = 16;
        m_size = bytes;
    }

    int read(void* buffer, const int bufferSize) override
    {
        // Only whole 16-bit samples are handed out: with 5 bytes left the caller gets 4. At the
        // end of the data the count is 0, which is how the stream learns that it is over.
        const int count = std::min(bufferSize, m_total - m_position) / 2 * 2;
        auto* out = static_cast<int16_t*>(buffer);
        // The mask keeps values from 0 to 32767, so the pattern starts again at 0 with sample
        // 32768.
        for (int i = 0; i < count / 2; ++i)
            out[i] = static_cast<int16_t>((m_position / 2 + i) & 0x7fff);
        // The position goes back to 0 on a rewind while the total handed out keeps growing, so a
        // test can tell data read again from data read further on.
        m_position += count;
        m_handedOut += count;
        return count;
    }
    void reset() override
    {
        m_position = 0;
        ++m_resets;
    }

    int position() const { return m_position; }
    int handedOut() const { return m_handedOut; }
    int resets() const { return m_resets; }

private:
    int m_total;
    int m_position { 0 };
    int m_handedOut { 0 };
    int m_resets { 0 };
};

class StreamSoundSourceTest : public SoundTest
{
protected:
    static int queued(const StreamSoundSource& stream) { return sourceInt(stream.getSourceId(), AL_BUFFERS_QUEUED); }
    static int state(const StreamSoundSource& stream) { return sourceInt(stream.getSourceId(), AL_SOURCE_STATE); }
    static int bufferSize(const StreamSoundSource& stream, const int index)
    {
        return bufferInt(stream.getStreamBuffer(index)->getBufferId(), AL_SIZE);
    }

    // The null output drains its sources in real time: waits until OpenAL has played everything.
    static bool waitUntilStopped(const StreamSoundSource& stream)
    {
        // Nothing calls update() during the wait, so the stream is neither refilled nor told that
        // it ended; tests do that themselves afterwards.
        return pollUntil(
            [&] { return state(stream) == AL_STOPPED; }, std::chrono::seconds(30), {}, std::chrono::milliseconds(5));
    }
};

} // namespace

TEST_F(StreamSoundSourceTest, PlayBeforeTheFileStartsWhenTheFileArrives)
{
    StreamSoundSource stream;
    ASSERT_NE(stream.getSourceId(), 0u);
    EXPECT_EQ(stream.getKind(), SoundSource::StreamKind);
    stream.play();
    EXPECT_TRUE(stream.isPlaying());
    // An update() without a file must neither end the stream nor start an empty source: it goes on
    // counting as playing with nothing queued.
    stream.update();
    EXPECT_EQ(queued(stream), 0);
    EXPECT_EQ(state(stream), AL_INITIAL);

    stream.setSoundFile(std::make_shared<PatternFile>(10 * Chunk, 2, 44100));
    // The remembered play() takes effect inside setSoundFile(), which fills all four buffers
    // without waiting for an update().
    EXPECT_EQ(queued(stream), 4);
    EXPECT_EQ(state(stream), AL_PLAYING);

    // Stopped while waiting: the file is kept when it comes, and nothing starts.
    StreamSoundSource stopped;
    stopped.play();
    stopped.stop();
    EXPECT_FALSE(stopped.isPlaying());
    const auto file = std::make_shared<PatternFile>(10 * Chunk, 2, 44100);
    stopped.setSoundFile(file);
    EXPECT_EQ(stopped.getSoundFile(), file);
    EXPECT_EQ(queued(stopped), 0);
    // Not a byte is read from the file, so a later play() would begin at its start.
    EXPECT_EQ(file->handedOut(), 0);
}

TEST_F(StreamSoundSourceTest, EachFileQueuesTheChunksItHas)
{
    struct Case
    {
        const char* what;
        int frames;
        bool looping;
        // Sizes are in bytes. For 52000 frames of 4 bytes, 208000 bytes fill two chunks of 102400
        // and leave 3200 for a third buffer, while an exact fit must not queue an empty one.
        std::vector<int> sizes; // of the queued buffers, in order
    };
    // 16-bit stereo: a chunk holds 25600 frames.
    const Case cases[] = {
        { "shorter than a chunk", 10000, false, { 40000 } },
        { "exactly two chunks", 51200, false, { Chunk, Chunk } },
        { "two and a bit", 52000, false, { Chunk, Chunk, 3200 } },
        { "short and looping", 10000, true, { Chunk, Chunk, Chunk, Chunk } },
        { "long", 200000, false, { Chunk, Chunk, Chunk, Chunk } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTone("/tone.ogg", c.frames, 2);
        StreamSoundSource stream;
        // The short looping file has only 40000 bytes, so each full chunk needs rewinds part-way
        // through filling it, and the queue holds no short buffers.
        stream.setLooping(c.looping);
        stream.setSoundFile(SoundFile::loadSoundFile("/tone.ogg"));
        stream.play();
        ASSERT_EQ(queued(stream), static_cast<int>(c.sizes.size()));
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(bufferSize(stream, static_cast<int>(i)), c.sizes[i]) << i;
        // Looping is done by rewinding the file. OpenAL's own flag would repeat the queued buffers
        // and never release them for refilling.
        EXPECT_EQ(sourceInt(stream.getSourceId(), AL_LOOPING), AL_FALSE);
    }
    EXPECT_FALSE(loggedHere("audio buffer"));
}

TEST_F(StreamSoundSourceTest, AFileThatEndsEndsTheStream)
{
    writeTone("/short.ogg", 4410, 2);
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile("/short.ogg"));
    stream.play();
    ASSERT_TRUE(waitUntilStopped(stream));
    // OpenAL has stopped, but the stream learns of it only in its next update(), so until then it
    // still counts as playing.
    EXPECT_TRUE(stream.isPlaying());
    stream.update();
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(queued(stream), 0);
    // Running out at the end of the file is a normal end and must not be logged as an underrun.
    EXPECT_FALSE(loggedHere("audio buffer underrun"));
}

TEST_F(StreamSoundSourceTest, DownMixKeepsOneChannelOfStereo)
{
    struct Case
    {
        StreamSoundSource::DownMix mode;
        int channels;
        int bufferChannels;
        int bufferBytes;
        int bytesRead;
    };
    // Dropping one of two channels halves the data, so reduced streams read 2 * Chunk for every
    // buffer and keep Chunk of it. A mono file is read in the same larger pieces but loses
    // nothing.
    const Case cases[] = {
        { StreamSoundSource::NoDownMix, 2, 2, Chunk, Chunk },
        { StreamSoundSource::DownMixLeft, 2, 1, Chunk, 2 * Chunk },
        { StreamSoundSource::DownMixRight, 2, 1, Chunk, 2 * Chunk },
        // Nothing to reduce, but the larger read stays.
        { StreamSoundSource::DownMixLeft, 1, 1, 2 * Chunk, 2 * Chunk },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.channels);
        const auto file = std::make_shared<PatternFile>(20 * Chunk, c.channels, 44100);
        StreamSoundSource stream;
        // The mode is set before play(), because the first four buffers are filled there.
        stream.setDownMix(c.mode);
        stream.setSoundFile(file);
        stream.play();
        // All four buffers are filled at play(), so a reduced stream takes 8 of the file's 20
        // chunks and never reaches the end.
        EXPECT_EQ(file->handedOut(), 4 * c.bytesRead);
        EXPECT_EQ(bufferInt(stream.getStreamBuffer(0)->getBufferId(), AL_CHANNELS), c.bufferChannels);
        EXPECT_EQ(bufferSize(stream, 0), c.bufferBytes);
    }
}

TEST_F(StreamSoundSourceTest, StopThenPlayGoesOnAfterTheQueuedChunks)
{
    const auto file = std::make_shared<PatternFile>(20 * Chunk, 2, 44100);
    StreamSoundSource stream;
    stream.setSoundFile(file);
    stream.play();
    EXPECT_EQ(file->position(), 4 * Chunk);
    // Stopping throws the queued chunks away but leaves the file where reading got to. A stream,
    // unlike a plain source, can then be played again.
    stream.stop();
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(queued(stream), 0);
    stream.play();
    // The second play() reads chunks 5 to 8. The four dropped ones are not read again, which the
    // missing rewind confirms.
    EXPECT_EQ(file->position(), 8 * Chunk);
    EXPECT_EQ(file->resets(), 0);
    EXPECT_EQ(queued(stream), 4);
}

TEST_F(StreamSoundSourceTest, PlayWhileBuffersAreQueuedFillsOnlyFreeOnes)
{
    // A short file has queued its one chunk and reached its end; playing again rewinds it.
    const auto file = std::make_shared<PatternFile>(Chunk / 2, 2, 44100);
    StreamSoundSource stream;
    stream.setSoundFile(file);
    stream.play();
    ASSERT_EQ(queued(stream), 1);
    // The first chunk holds 12800 frames, about 0.29 s at 44.1 kHz, so it is still in the queue
    // when this call comes.
    stream.play();
    EXPECT_EQ(file->resets(), 1);
    // The rewound data went into a free buffer behind the first one. OpenAL refuses to refill a
    // buffer that is still queued, which would have been logged as one of the errors checked
    // below.
    EXPECT_EQ(queued(stream), 2);
    EXPECT_EQ(bufferSize(stream, 0), Chunk / 2);
    EXPECT_EQ(bufferSize(stream, 1), Chunk / 2);
    EXPECT_FALSE(loggedHere("Unable to refill audio buffer"));
    EXPECT_FALSE(loggedHere("Unable to queue audio buffer"));
}

TEST_F(StreamSoundSourceTest, ASourceThatRanDryGoesOnWithTheNextData)
{
    // At 192 kHz the four queued chunks last about half a second, and nobody refills them.
    const auto file = std::make_shared<PatternFile>(40 * Chunk, 2, 192000);
    StreamSoundSource stream;
    stream.setSoundFile(file);
    stream.play();
    // OpenAL has now stopped the source by itself although the file has plenty left, which is the
    // state update() must tell apart from a real end.
    ASSERT_TRUE(waitUntilStopped(stream));

    stream.update();
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_EQ(state(stream), AL_PLAYING);
    // The played chunks left the queue; the next four took their place, none skipped.
    EXPECT_EQ(queued(stream), 4);
    // Four chunks were read at play() and four by the single update(), so the stream picked up
    // exactly where it left off.
    EXPECT_EQ(file->position(), 8 * Chunk);
    EXPECT_FALSE(loggedHere("Unable to refill audio buffer"));
    EXPECT_FALSE(loggedHere("Unable to queue audio buffer"));
}

TEST_F(StreamSoundSourceTest, ALoopingFileWithoutDataEndsInsteadOfRewindingForever)
{
    // With no bytes, every read returns 0, before and after a rewind alike.
    const auto file = std::make_shared<PatternFile>(0, 2, 44100);
    StreamSoundSource stream;
    stream.setLooping(true);
    stream.setSoundFile(file);
    stream.play();
    EXPECT_EQ(queued(stream), 0);
    // One rewind may be tried, but a fill that kept rewinding until data came would never return.
    EXPECT_LE(file->resets(), 1);
    // A source played with an empty queue goes straight to stopped in OpenAL, so the following
    // update() sees an end.
    ASSERT_TRUE(waitUntilStopped(stream));
    stream.update();
    EXPECT_FALSE(stream.isPlaying());
}

TEST_F(StreamSoundSourceTest, AFadeOutEndsTheStream)
{
    const auto file = std::make_shared<PatternFile>(40 * Chunk, 2, 44100);
    StreamSoundSource stream;
    // Looping and a long file leave the fade as the only thing that can end the stream.
    stream.setLooping(true);
    stream.setSoundFile(file);
    stream.play();
    stream.setFading(SoundSource::FadingOut, 1.0f);
    // The clock is moved to exactly the end of the fade, so one update() both finishes it and
    // empties the queue.
    fadeSeconds() = 101.0f;
    stream.update();
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(queued(stream), 0);
}

TEST_F(StreamSoundSourceTest, AFileThatFailsToLoadLeavesTheStreamSilent)
{
    writeFile("/short.ogg", "Ogg");
    // The first file is too short to be recognised as any format. This one carries the Ogg
    // signature and fails only in the decoder, so the two give different messages.
    writeFile("/junk.ogg", "OggS" + std::string(300, '\x11'));
    for (const std::string name : { "/short.ogg", "/junk.ogg" }) {
        StreamSoundSource stream;
        stream.play();
        auto load = SoundFile::loadSoundFileAsync(name);
        const SoundFilePtr file = SoundFile::takeLoadedFile(load, name);
        ASSERT_EQ(file, nullptr) << name;
        // A stream played without a file waits for one and counts as playing, so when the load
        // fails it has to be stopped to end that wait.
        stream.stop();
        EXPECT_FALSE(stream.isPlaying());
        EXPECT_EQ(queued(stream), 0);
    }
    EXPECT_TRUE(loggedHere("unknown sound file format /short.ogg"));
    EXPECT_TRUE(loggedHere("Ogg file not supported: /junk.ogg"));

    // Loaded at once by name, the type added.
    StreamSoundSource named;
    named.setFile("/junk");
    EXPECT_EQ(named.getSoundFile(), nullptr);
    EXPECT_TRUE(loggedHere("Unable to load sound file '/junk.ogg'"));
    writeTone("/tone.ogg", 1000, 1);
    // A failed load does not spoil the stream: the same one takes the next file.
    named.setFile("/tone");
    ASSERT_NE(named.getSoundFile(), nullptr);
    EXPECT_EQ(named.getSoundFile()->getName(), "/tone.ogg");
}

TEST_F(StreamSoundSourceTest, AStreamOpenALCouldNotMakeEndsAtOnce)
{
    // The sources must stay alive for the whole test, since destroying them would free ids that
    // the stream could then get.
    const auto sources = exhaustSources();
    StreamSoundSource stream;
    ASSERT_EQ(stream.getSourceId(), 0u);
    stream.setSoundFile(std::make_shared<PatternFile>(10 * Chunk, 2, 44100));
    stream.play();
    EXPECT_FALSE(stream.isPlaying());
    // A later update() must not bring the stream back, even though it has a file with data.
    stream.update();
    EXPECT_FALSE(stream.isPlaying());
}
