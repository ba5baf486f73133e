// One working pass of the sound poll with 32 looping streams and 128 looping plain sources, beside
// the OpenAL calls alone that such a pass makes for the same sources, as the limit. For that pair
// the streams are paused in OpenAL, so that no buffer finishes and every pass does the same work:
// refilling is the subject of the stream refill benchmark. A third case lets the streams play and
// polls every 100 ms of real time, as the program does, refills and all.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/sound/streamsoundsource.h>
#include <tools/fixturemaker/oggwriter.h>

namespace {

constexpr int StreamCount = 32;
constexpr int PlainCount = 128;

class PollScene
{
public:
    PollScene()
    {
        // Benchmarks run headless; an output named by the caller's environment is kept.
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-soundbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        // Half a second of mono effect, preloaded; ten seconds of stereo music, streamed.
        std::ofstream(m_folder / "effect.ogg", std::ios::binary)
            << fixtures::encodeOggVorbis(fixtures::sineTone(660, 22050, 1, 44100), 1, 44100);
        std::ofstream(m_folder / "music.ogg", std::ios::binary)
            << fixtures::encodeOggVorbis(fixtures::sineTone(220, 441000, 2, 44100), 2, 44100);
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());

        m_sounds.init();
        if (!m_sounds.isAudioEnabled())
            std::abort();
        m_sounds.preload("/effect");
        for (int i = 0; i < PlainCount; ++i)
            m_sounds.play("/effect")->setLooping(true);
        for (int i = 0; i < StreamCount; ++i)
            m_sounds.play("/music")->setLooping(true);
        // The pool opens the stream files; working passes hand them over.
        while (m_sounds.getPendingStreamLoads() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            workingPoll();
        }
        for (const auto& source : m_sounds.getPlayingSources()) {
            if (std::dynamic_pointer_cast<StreamSoundSource>(source))
                m_streamIds.push_back(source->getSourceId());
            else
                m_plainIds.push_back(source->getSourceId());
        }
        if (m_streamIds.size() != StreamCount || m_plainIds.size() != PlainCount)
            std::abort();
    }

    ~PollScene()
    {
        m_sounds.terminate();
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A pass 100 ms after the last one, which therefore works.
    void workingPoll()
    {
        m_micros += 100000;
        g_clock.set(m_micros);
        m_sounds.poll();
    }

    void pauseStreams() const { alSourcePausev(static_cast<ALsizei>(m_streamIds.size()), m_streamIds.data()); }
    void resumeStreams() const { alSourcePlayv(static_cast<ALsizei>(m_streamIds.size()), m_streamIds.data()); }

    size_t playing() const { return m_sounds.getPlayingSources().size(); }
    const std::vector<ALuint>& streamIds() const { return m_streamIds; }
    const std::vector<ALuint>& plainIds() const { return m_plainIds; }

private:
    std::filesystem::path m_folder;
    SoundManager m_sounds;
    int64_t m_micros { 1000000000 };
    std::vector<ALuint> m_streamIds;
    std::vector<ALuint> m_plainIds;
};

PollScene& scene()
{
    static PollScene scene;
    return scene;
}

void BM_WorkingSoundPoll(benchmark::State& state)
{
    PollScene& s = scene();
    s.pauseStreams();
    for (auto _ : state)
        s.workingPoll();
    if (s.playing() != StreamCount + PlainCount)
        state.SkipWithError("a source ended");
    state.counters["sources"] = static_cast<double>(s.playing());
}
BENCHMARK(BM_WorkingSoundPoll)->Unit(benchmark::kMicrosecond);

// The limit: what the pass asks of OpenAL for the same sources, and nothing else: the context
// made current, the state of every source, the finished buffers of every stream, and the
// context's processing.
void BM_OpenALCallsOfTheSamePoll(benchmark::State& state)
{
    PollScene& s = scene();
    s.pauseStreams();
    ALCcontext* const context = alcGetCurrentContext();
    ALint stopped = 0;
    for (auto _ : state) {
        alcMakeContextCurrent(context);
        for (const ALuint id : s.streamIds()) {
            ALint value = 0;
            alGetSourcei(id, AL_SOURCE_STATE, &value);
            stopped += value == AL_STOPPED;
            alGetSourcei(id, AL_BUFFERS_PROCESSED, &value);
            stopped += value;
        }
        for (const ALuint id : s.plainIds()) {
            ALint value = 0;
            alGetSourcei(id, AL_SOURCE_STATE, &value);
            stopped += value == AL_STOPPED;
        }
        alcProcessContext(context);
    }
    benchmark::DoNotOptimize(stopped);
}
BENCHMARK(BM_OpenALCallsOfTheSamePoll)->Unit(benchmark::kMicrosecond);

// The streams play on the null output in real time; the time between passes is not counted.
void BM_SoundPollEvery100msWithRefills(benchmark::State& state)
{
    PollScene& s = scene();
    s.resumeStreams();
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
        s.workingPoll();
    }
    if (s.playing() != StreamCount + PlainCount)
        state.SkipWithError("a source ended");
}
BENCHMARK(BM_SoundPollEvery100msWithRefills)->Unit(benchmark::kMicrosecond)->Iterations(10);

} // namespace
