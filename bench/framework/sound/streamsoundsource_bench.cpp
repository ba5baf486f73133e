// One sound poll's refills of 32 streams, each of which OpenAL has finished one buffer of, beside
// decoding the same bytes with vorbisfile alone as the limit. The output is a loopback device that
// mixes only when asked, so each poll finds exactly the buffers the rendering between polls used.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <framework/core/filestream.h>
#include <framework/sound/oggsoundfile.h>
#include <framework/sound/streamsoundsource.h>
#include <tools/fixturemaker/oggwriter.h>

namespace {

constexpr int StreamCount = 32;
// The music and the loopback device share this rate, so rendering one frame uses up one frame of
// every stream, and playOneChunk can count in frames of the file.
constexpr int Rate = 44100;
// Frames of 16-bit stereo in one chunk.
constexpr int ChunkFrames = StreamSoundSource::ChunkSize / 4;

// Ten seconds of stereo music-like material: a few tones under some noise, so the encoder has
// more to code than one sine.
std::string musicFile()
{
    // The fixed seed gives the same noise on every run, so the encoded bytes and the decoding work
    // stay comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    const int frames = Rate * 10;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        for (int c = 0; c < 2; ++c) {
            // The amplitudes add up to at most 0.2 + 0.15 + 0.1 + 0.05 = 0.5, so the scaled value
            // stays within about 16384 either way and fits 16 bits. The first tone is 220 Hz on
            // the left and 330 Hz on the right, which keeps the channels different.
            const double value = 0.2 * std::sin(2 * M_PI * (220 + 110 * c) * t) + 0.15 * std::sin(2 * M_PI * 661 * t)
                + 0.1 * std::sin(2 * M_PI * 1523 * t) + noise(random);
            // Samples are interleaved: the right channel of frame 3 is at index 7.
            samples[static_cast<size_t>(i) * 2 + static_cast<size_t>(c)] = static_cast<int16_t>(value * 32767);
        }
    }
    return fixtures::encodeOggVorbis(samples, 2, Rate);
}

// Counts the bytes a stream's refills decode.
class CountingFile : public SoundFile
{
public:
    // The base class gets no file of its own. The format is copied from the wrapped file, so the
    // wrapper describes the same sound while reads and resets are passed on.
    explicit CountingFile(SoundFilePtr inner)
        : SoundFile(nullptr)
        , m_inner(std::move(inner))
    {
        m_channels = m_inner->getChannels();
        m_rate = m_inner->getRate();
        m_bps = m_inner->getBps();
        m_size = m_inner->getSize();
    }
    int read(void* buffer, const int bufferSize) override
    {
        const int got = m_inner->read(buffer, bufferSize);
        // A result of zero or below adds nothing, so an end of file or an error cannot lower the
        // total.
        s_decoded += got > 0 ? got : 0;
        return got;
    }
    void reset() override { m_inner->reset(); }

    // One total for all streams, never set back. A reader has to take the difference between two
    // readings, as the refills from the scene's construction are in it as well.
    static inline int64_t s_decoded = 0;

private:
    SoundFilePtr m_inner;
};

// 32 looping streams of the file on a loopback device with its context current.
class StreamScene
{
public:
    StreamScene()
    {
        m_bytes = musicFile();

        // These are extension functions, so they are looked up by name at run time. The lookup is
        // made with a null device because no device is open yet.
        const auto openLoopback
            = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !m_render)
            std::abort();
        m_device = openLoopback(nullptr);
        // Pairs of name and value, ended by a 0. Stereo float output has to match m_mix, which
        // holds two floats per frame.
        const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
            ALC_FREQUENCY, Rate, 0 };
        m_context = m_device ? alcCreateContext(m_device, attributes) : nullptr;
        if (!m_context || !alcMakeContextCurrent(m_context))
            std::abort();

        // The streams come after the context is made current, because OpenAL source and buffer
        // calls act on the current context.
        for (int i = 0; i < StreamCount; ++i) {
            auto stream = std::make_shared<StreamSoundSource>();
            stream->setLooping(true);
            // Each stream decodes its own in-memory copy, as a loaded file would.
            auto file = std::make_shared<OggSoundFile>(std::make_shared<FileStream>("/music.ogg", m_bytes));
            if (!file->prepareOgg())
                std::abort();
            stream->setSoundFile(std::make_shared<CountingFile>(file));
            stream->play();
            m_streams.push_back(std::move(stream));
        }
    }

    ~StreamScene()
    {
        // The order matters: the streams go first, while their context is still current, then the
        // context is released and destroyed, and the device is closed last.
        m_streams.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    // OpenAL plays a little more than one chunk of every stream.
    void playOneChunk()
    {
        // The 64 frames beyond a chunk carry each stream past the end of a buffer, so that it
        // counts as finished. This surplus adds up over the polls, so now and then a stream has
        // one more buffer to refill.
        m_mix.resize(static_cast<size_t>(ChunkFrames + 64) * 2);
        m_render(m_device, m_mix.data(), ChunkFrames + 64);
    }

    std::vector<std::shared_ptr<StreamSoundSource>>& streams() { return m_streams; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    ALCdevice* m_device { nullptr };
    ALCcontext* m_context { nullptr };
    LPALCRENDERSAMPLESSOFT m_render { nullptr };
    std::vector<float> m_mix;
    std::vector<std::shared_ptr<StreamSoundSource>> m_streams;
};

// Built on the first call and shared by both benchmarks, so encoding the music and opening the
// streams happen once and outside the timed loops.
StreamScene& scene()
{
    static StreamScene scene;
    return scene;
}

void BM_StreamRefillsOfOnePoll(benchmark::State& state)
{
    StreamScene& s = scene();
    const int64_t before = CountingFile::s_decoded;
    for (auto _ : state) {
        // Mixing is left out of the time, so only the update calls, with the decoding and queueing
        // they do, are measured.
        state.PauseTiming();
        s.playOneChunk();
        state.ResumeTiming();
        for (const auto& stream : s.streams())
            stream->update();
    }
    const int64_t decoded = CountingFile::s_decoded - before;
    state.SetBytesProcessed(decoded);
    // The value is near 32 when each stream refills one chunk per poll. A value far from that
    // means the polls did not do the work this benchmark is about.
    state.counters["chunks_per_poll"]
        = static_cast<double>(decoded) / StreamSoundSource::ChunkSize / static_cast<double>(state.iterations());
}

// The limit: vorbisfile decoding the same bytes from memory into one area, chunk by chunk.
struct MemoryOgg
{
    const std::string* bytes;
    size_t position { 0 };
};

// Follows the contract of fread: only whole items are copied and their number is returned. With 10
// bytes left, a size of 4 and a count of 5, it copies 8 bytes and returns 2. At the end it returns
// 0, which vorbisfile takes as end of file. The position must not pass the size, or the unsigned
// subtraction would wrap.
size_t memoryRead(void* out, const size_t size, const size_t count, void* source)
{
    auto* ogg = static_cast<MemoryOgg*>(source);
    const size_t items = std::min(count, (ogg->bytes->size() - ogg->position) / size);
    std::memcpy(out, ogg->bytes->data() + ogg->position, items * size);
    ogg->position += items * size;
    return items;
}

// Returns 0 for success, as fseek does. In a file of 1000 bytes, an offset of -100 from the end
// gives position 900.
int memorySeek(void* source, const ogg_int64_t offset, const int whence)
{
    auto* ogg = static_cast<MemoryOgg*>(source);
    const int64_t base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                ? static_cast<int64_t>(ogg->position)
                                            : static_cast<int64_t>(ogg->bytes->size());
    ogg->position = static_cast<size_t>(base + offset);
    return 0;
}

// Together with memorySeek this makes the source seekable for vorbisfile, which ov_pcm_seek needs
// to go back to the start.
long memoryTell(void* source)
{
    return static_cast<long>(static_cast<MemoryOgg*>(source)->position);
}

void BM_VorbisfileDecodesTheSameBytes(benchmark::State& state)
{
    const std::string& bytes = scene().bytes();
    // Sized in full before the files are opened, because each OggVorbis_File keeps a pointer to
    // its element. Growing the vector later would leave those pointers dangling.
    std::vector<MemoryOgg> sources(StreamCount, MemoryOgg { &bytes });
    std::vector<OggVorbis_File> files(StreamCount);
    // There is no close callback, so ov_clear leaves the MemoryOgg alone and the vector remains
    // its owner.
    const ov_callbacks callbacks { memoryRead, memorySeek, nullptr, memoryTell };
    for (int i = 0; i < StreamCount; ++i) {
        if (ov_open_callbacks(&sources[static_cast<size_t>(i)], &files[static_cast<size_t>(i)], nullptr, 0, callbacks)
            != 0)
            std::abort();
    }
    std::vector<char> chunk(StreamSoundSource::ChunkSize);
    int64_t decoded = 0;
    for (auto _ : state) {
        for (auto& file : files) {
            int got = 0;
            // ov_read may return fewer bytes than asked for, so it is called until the chunk is
            // full. The arguments 0, 2, 1 ask for little-endian signed 16-bit samples.
            while (got < StreamSoundSource::ChunkSize) {
                int bitStream = 0;
                const long r
                    = ov_read(&file, chunk.data() + got, StreamSoundSource::ChunkSize - got, 0, 2, 1, &bitStream);
                // At the end of the file, or on an error, decoding goes on from the first sample,
                // so the file loops like the streams and the chunk is still filled.
                if (r <= 0)
                    ov_pcm_seek(&file, 0);
                else
                    got += static_cast<int>(r);
            }
            decoded += got;
            benchmark::DoNotOptimize(chunk.data());
        }
    }
    for (auto& file : files)
        ov_clear(&file);
    state.SetBytesProcessed(decoded);
}

} // namespace

BENCHMARK(BM_VorbisfileDecodesTheSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRefillsOfOnePoll)->Unit(benchmark::kMillisecond);
