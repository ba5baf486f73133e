// The sound manager on OpenAL Soft's null output with the program clock stepped by hand: the
// poll's interval and forced collections, device names and switches, playing streamed and
// preloaded files, the channels with their gains and queues, and the stop operations.
#include <algorithm>
#include <chrono>
#include <thread>

#include <framework/core/clock.h>
#include <framework/sound/soundbuffer.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/streamsoundsource.h>

#include "soundfixture.h"
#include "sounds.pb.h"
#include "testsupport.h"

namespace {

class SoundManagerTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The manager opens a device of its own and makes its context current.
        m_audio->close();
        // 0.1 s and 3 s of mono 16-bit samples: 8820 bytes, which is preloaded, and 264600, which is not.
        writeTone("/short.ogg", 4410, 1);
        writeTone("/long.ogg", 3 * 44100, 1);
        m_millis = 1000000;
        restart();
    }

    void TearDown() override
    {
        m_sounds->terminate();
        m_sounds.reset();
        g_clock.update();
        SoundTest::TearDown();
    }

    // A fresh manager, opened, whose forced collections are counted.
    void restart()
    {
        if (m_sounds)
            m_sounds->terminate();
        m_sounds = std::make_unique<SoundManager>();
        m_collections = 0;
        m_sounds->setGarbageCollector([this] { ++m_collections; });
        m_sounds->init();
        ASSERT_TRUE(m_sounds->isAudioEnabled());
        // The first working pass runs now; later ones need their 100 ms.
        pollAfter(0);
    }

    // Moves the program clock on and runs one poll.
    void pollAfter(const int64_t millis)
    {
        m_millis += millis;
        g_clock.set(m_millis * 1000);
        m_sounds->poll();
    }

    // Working polls until no stream file is loading any more.
    bool pollUntilLoaded()
    {
        const auto loaded = [this] { return m_sounds->getPendingStreamLoads() == 0; };
        return loaded()
            || pollUntil(
                loaded, std::chrono::seconds(30),
                [this] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    pollAfter(100);
                },
                std::chrono::milliseconds(0));
    }

    bool isListed(const SoundSourcePtr& source) const
    {
        const auto& sources = m_sounds->getPlayingSources();
        return std::find(sources.begin(), sources.end(), source) != sources.end();
    }

    static float alGain(const SoundSourcePtr& source)
    {
        ALfloat gain = -1;
        alGetSourcef(source->getSourceId(), AL_GAIN, &gain);
        return gain;
    }

    std::unique_ptr<SoundManager> m_sounds;
    int m_collections { 0 };
    int64_t m_millis { 0 };
};

} // namespace

TEST_F(SoundManagerTest, ThePollWorksAtMostOncePerHundredMilliseconds)
{
    const SoundChannelPtr channel = m_sounds->getChannel(5);
    channel->enqueue("/short");
    pollAfter(100);
    const SoundSourcePtr first = channel->getCurrentSource();
    ASSERT_TRUE(first);
    first->stop();

    // 99 ms later nothing happens: the ended source is neither dropped nor replaced.
    pollAfter(99);
    EXPECT_EQ(channel->getCurrentSource(), first);
    EXPECT_TRUE(isListed(first));

    pollAfter(1);
    EXPECT_FALSE(isListed(first));
    ASSERT_TRUE(channel->getCurrentSource());
    EXPECT_NE(channel->getCurrentSource(), first);
}

TEST_F(SoundManagerTest, DroppedSourcesForceACollectionFromTheTwentySixthOn)
{
    struct Case
    {
        std::vector<int> dropsPerPass;
        int collections;
    };
    // Counted across passes; more than 255 drops in one pass still count (OpenAL refuses the
    // sources past its limit, which end at once like stopped ones).
    const std::vector<Case> cases = {
        { { 25 }, 0 },
        { { 26 }, 1 },
        { { 30 }, 1 },
        { { 25, 1 }, 1 },
        { { 30, 25 }, 1 },
        { { 270 }, 1 },
    };
    for (const auto& [passes, collections] : cases) {
        restart();
        m_sounds->preload("/short");
        for (const int drops : passes) {
            for (int i = 0; i < drops; ++i)
                m_sounds->play("/short")->stop();
            pollAfter(100);
            EXPECT_TRUE(m_sounds->getPlayingSources().empty());
        }
        EXPECT_EQ(m_collections, collections) << passes.size() << " passes, first " << passes[0];
    }
}

TEST_F(SoundManagerTest, DeviceNamesFallBackToTheDefault)
{
    EXPECT_EQ(m_sounds->getAudioDevices(), std::vector<std::string> { "No Output" });
    EXPECT_EQ(m_sounds->getAudioDevice(), "");

    const SoundChannelPtr channel = m_sounds->getChannel(3);
    channel->enqueue("/long");
    m_sounds->preload("/short");
    const SoundSourcePtr playing = m_sounds->play("/short");

    // The default device by another name, already open: nothing is touched.
    for (const std::string name : { "auto", "(auto-select)" }) {
        EXPECT_TRUE(m_sounds->setAudioDevice(name));
        EXPECT_EQ(m_sounds->getAudioDevice(), "");
        EXPECT_EQ(channel->getQueue().size(), 1u);
        EXPECT_TRUE(isListed(playing));
        EXPECT_TRUE(m_sounds->isPreloaded("/short.ogg"));
    }

    // A device that does not open: a warning, then the default one.
    markLog();
    EXPECT_TRUE(m_sounds->setAudioDevice("No Such Device"));
    EXPECT_TRUE(loggedHere("Unable to open audio device 'No Such Device', falling back to default"));
    EXPECT_EQ(m_sounds->getAudioDevice(), "");
    EXPECT_TRUE(m_sounds->isAudioEnabled());

    // The switch rebuilt everything: no sources, no buffers, the channel kept with an empty queue.
    EXPECT_TRUE(m_sounds->getPlayingSources().empty());
    EXPECT_FALSE(m_sounds->isPreloaded("/short.ogg"));
    EXPECT_EQ(m_sounds->getChannel(3), channel);
    EXPECT_TRUE(channel->getQueue().empty());

    EXPECT_TRUE(m_sounds->setAudioDevice("No Output"));
    EXPECT_EQ(m_sounds->getAudioDevice(), "No Output");
    EXPECT_TRUE(m_sounds->setAudioDevice("(auto-select)"));
    EXPECT_EQ(m_sounds->getAudioDevice(), "");
}

TEST_F(SoundManagerTest, ChannelsPlayOnTheNewDeviceAfterASwitch)
{
    const SoundChannelPtr channel = m_sounds->getChannel(1);
    channel->setGain(0.5f);
    channel->enqueue("/long");
    pollAfter(100);
    ASSERT_TRUE(channel->getCurrentSource());

    ASSERT_TRUE(m_sounds->setAudioDevice("No Output"));
    EXPECT_FALSE(channel->getCurrentSource());

    // Queued again and played on the new context, at the gain the channel kept.
    channel->enqueue("/long");
    pollAfter(100);
    const SoundSourcePtr source = channel->getCurrentSource();
    ASSERT_TRUE(source);
    ASSERT_NE(source->getSourceId(), 0u);
    EXPECT_TRUE(alIsSource(source->getSourceId()));
    EXPECT_FLOAT_EQ(alGain(source), 0.5f);
    ASSERT_TRUE(pollUntilLoaded());
    EXPECT_EQ(sourceInt(source->getSourceId(), AL_SOURCE_STATE), AL_PLAYING);

    // Closed, a switch opens the device it is given.
    m_sounds->terminate();
    EXPECT_FALSE(m_sounds->isAudioEnabled());
    EXPECT_TRUE(m_sounds->getChannels().empty());
    EXPECT_TRUE(m_sounds->setAudioDevice("No Output"));
    EXPECT_TRUE(m_sounds->isOpen());
}

TEST_F(SoundManagerTest, GainsOfPlaysAndChannels)
{
    // A channel at gain 0 starts its sounds silent, however they start; a gain left out (0) means
    // 1.0 before the channel's gain applies.
    const SoundChannelPtr muted = m_sounds->getChannel(7);
    muted->setGain(0);
    const SoundChannelPtr half = m_sounds->getChannel(8);
    half->setGain(0.5f);

    struct Case
    {
        const char* what;
        SoundSourcePtr source;
        float gain;
    };
    std::vector<Case> cases = {
        { "play, no gain", m_sounds->play("/short"), 1.0f },
        { "play at 0.3", m_sounds->play("/short", 0, 0.3f), 0.3f },
        { "muted channel, playOnChannel", m_sounds->playOnChannel(7, "/short"), 0.0f },
        { "muted channel, play", muted->play("/short"), 0.0f },
        { "half channel, playOnChannel", m_sounds->playOnChannel(8, "/short"), 0.5f },
        { "half channel, playOnChannel at 0.4", m_sounds->playOnChannel(8, "/short", 0, 0.4f), 0.2f },
        { "half channel, play", half->play("/short"), 0.5f },
    };
    muted->stop();
    muted->enqueue("/short");
    pollAfter(100);
    cases.push_back({ "muted channel, queued", muted->getCurrentSource(), 0.0f });

    for (const auto& [what, source, gain] : cases) {
        ASSERT_TRUE(source) << what;
        EXPECT_FLOAT_EQ(source->getGain(), gain) << what;
        EXPECT_FLOAT_EQ(alGain(source), gain) << what;
        EXPECT_FLOAT_EQ(source->getPitch(), 1.0f) << what;
    }

    // The channel's gain reaches what it plays now as it is, whatever the entry asked for.
    const SoundChannelPtr channel = m_sounds->getChannel(9);
    channel->enqueue("/long", 0, 0.2f);
    pollAfter(100);
    ASSERT_TRUE(channel->getCurrentSource());
    EXPECT_FLOAT_EQ(channel->getCurrentSource()->getGain(), 0.2f);
    channel->setGain(0.5f);
    EXPECT_FLOAT_EQ(channel->getCurrentSource()->getGain(), 0.5f);
}

TEST_F(SoundManagerTest, FilesStreamUnlessPreloaded)
{
    // Streamed: the file is opened on the pool and the source starts once the poll hands it over.
    const SoundSourcePtr streamed = m_sounds->play("/short");
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->getClassName(), "StreamSoundSource");
    EXPECT_EQ(streamed->getName(), "/short.ogg");
    EXPECT_TRUE(streamed->isRelative());
    EXPECT_EQ(m_sounds->getPendingStreamLoads(), 1u);
    ASSERT_TRUE(pollUntilLoaded());
    const auto stream = std::static_pointer_cast<StreamSoundSource>(streamed);
    ASSERT_TRUE(stream->getSoundFile());
    EXPECT_NE(sourceInt(stream->getSourceId(), AL_BUFFERS_QUEUED), 0);

    // Preloaded once, played from the one buffer at once.
    m_sounds->preload("/short");
    m_sounds->preload("/short.ogg");
    ASSERT_TRUE(m_sounds->isPreloaded("/short.ogg"));
    const SoundSourcePtr first = m_sounds->play("/short");
    const SoundSourcePtr second = m_sounds->play("/short.ogg");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getClassName(), "SoundSource");
    EXPECT_EQ(m_sounds->getPendingStreamLoads(), 0u);
    ASSERT_TRUE(first->getBuffer());
    EXPECT_EQ(first->getBuffer(), second->getBuffer());
    EXPECT_EQ(sourceInt(first->getSourceId(), AL_SOURCE_STATE), AL_PLAYING);

    // A file of more than 100000 bytes of samples is never cached.
    m_sounds->preload("/long");
    EXPECT_FALSE(m_sounds->isPreloaded("/long.ogg"));
    EXPECT_EQ(m_sounds->play("/long")->getClassName(), "StreamSoundSource");

    // A load error reaches the caller of preload.
    EXPECT_THROW(m_sounds->preload("/missing"), std::exception);
}

TEST_F(SoundManagerTest, AStreamWhoseFileFailsIsStoppedAndDropped)
{
    markLog();
    const SoundSourcePtr source = m_sounds->play("/missing");
    ASSERT_TRUE(source);
    ASSERT_TRUE(pollUntilLoaded());
    EXPECT_FALSE(source->isPlaying());
    pollAfter(100);
    EXPECT_FALSE(isListed(source));
    EXPECT_TRUE(loggedHere("/missing.ogg"));
}

TEST_F(SoundManagerTest, AChannelQueueRepeatsItsEntriesForever)
{
    for (const std::string name : { "a", "b", "c" })
        writeTone("/" + name + ".ogg", 44100, 1);
    const SoundChannelPtr channel = m_sounds->getChannel(2);
    channel->enqueue("/a");
    channel->enqueue("/b");
    channel->enqueue("/c");
    ASSERT_EQ(channel->getQueue().size(), 3u);

    std::vector<std::string> played;
    for (int i = 0; i < 7; ++i) {
        pollAfter(100);
        ASSERT_TRUE(channel->getCurrentSource());
        played.push_back(channel->getCurrentSource()->getName());
        EXPECT_EQ(channel->getQueue().back().path, played.back());
        channel->getCurrentSource()->stop();
        // The ended entry is let go at the next pass, which starts the following one.
    }
    EXPECT_EQ(channel->getQueue().size(), 3u);
    std::vector<std::string> firstRound(played.begin(), played.begin() + 3);
    std::sort(firstRound.begin(), firstRound.end());
    EXPECT_EQ(firstRound, (std::vector<std::string> { "/a.ogg", "/b.ogg", "/c.ogg" }));
    for (size_t i = 3; i < played.size(); ++i)
        EXPECT_EQ(played[i], played[i - 3]) << i;

    // Stopped: nothing plays and nothing starts again.
    channel->stop();
    pollAfter(100);
    EXPECT_FALSE(channel->getCurrentSource());
    EXPECT_TRUE(channel->getQueue().empty());
}

TEST_F(SoundManagerTest, StoppingAndDisablingAChannel)
{
    const SoundChannelPtr channel = m_sounds->getChannel(4);
    const SoundSourcePtr current = channel->play("/long");
    const SoundSourcePtr beside = m_sounds->playOnChannel(4, "/long");
    const SoundSourcePtr other = m_sounds->playOnChannel(6, "/long");
    const SoundSourcePtr direct = m_sounds->play("/long");
    ASSERT_TRUE(current && beside && other && direct);
    // Playing beside the channel leaves what it plays alone.
    EXPECT_EQ(channel->getCurrentSource(), current);
    EXPECT_EQ(beside->getChannel(), 4);
    channel->enqueue("/short");

    // A fade-out of the current source, the channel's other sounds stopped at once.
    channel->stop(2.0f);
    EXPECT_TRUE(channel->getQueue().empty());
    EXPECT_EQ(channel->getCurrentSource(), current);
    EXPECT_EQ(current->getFadeState(), SoundSource::FadingOut);
    EXPECT_TRUE(current->isPlaying());
    EXPECT_FALSE(beside->isPlaying());
    EXPECT_TRUE(other->isPlaying());
    EXPECT_TRUE(direct->isPlaying());

    // Disabled: everything of the channel stops, the queue stays; enabled: the next entry starts.
    channel->enqueue("/short");
    const SoundSourcePtr again = m_sounds->playOnChannel(4, "/long");
    channel->disable();
    EXPECT_FALSE(channel->isEnabled());
    EXPECT_FALSE(channel->getCurrentSource());
    EXPECT_FALSE(current->isPlaying());
    EXPECT_FALSE(again->isPlaying());
    EXPECT_EQ(channel->getQueue().size(), 1u);
    EXPECT_FALSE(channel->play("/short"));
    EXPECT_FALSE(m_sounds->playOnChannel(4, "/short"));
    pollAfter(100);
    EXPECT_FALSE(channel->getCurrentSource());
    channel->enable();
    ASSERT_TRUE(channel->getCurrentSource());
    EXPECT_EQ(channel->getCurrentSource()->getName(), "/short.ogg");
}

TEST_F(SoundManagerTest, StopAllAndTheMasterSwitch)
{
    const SoundChannelPtr channel = m_sounds->getChannel(1);
    channel->enqueue("/long");
    pollAfter(100);
    const SoundSourcePtr direct = m_sounds->play("/long");
    ASSERT_EQ(m_sounds->getPlayingSources().size(), 2u);

    // Everything stops; the stopped sources leave the list at the next working pass.
    m_sounds->stopAll();
    EXPECT_EQ(m_sounds->getPlayingSources().size(), 2u);
    EXPECT_FALSE(direct->isPlaying());
    EXPECT_EQ(m_sounds->getChannel(1), channel);
    EXPECT_TRUE(channel->getQueue().empty());
    EXPECT_FALSE(channel->getCurrentSource());
    pollAfter(100);
    EXPECT_TRUE(m_sounds->getPlayingSources().empty());

    // Off: what plays stops and nothing new starts. On again: the ambience is asked for anew.
    channel->enqueue("/long");
    pollAfter(100);
    const SoundSourcePtr queued = channel->getCurrentSource();
    ASSERT_TRUE(queued);
    m_sounds->setAudioEnabled(false);
    EXPECT_FALSE(m_sounds->isAudioEnabled());
    EXPECT_FALSE(queued->isPlaying());
    EXPECT_FALSE(m_sounds->play("/long"));
    pollAfter(100);
    EXPECT_FALSE(channel->getCurrentSource());
    EXPECT_FALSE(m_sounds->isAmbienceRebuildPending());
    m_sounds->setAudioEnabled(true);
    EXPECT_TRUE(m_sounds->isAmbienceRebuildPending());
    pollAfter(100);
    EXPECT_FALSE(m_sounds->isAmbienceRebuildPending());
    EXPECT_TRUE(channel->getCurrentSource());

    m_sounds->toggleDebugMode();
    EXPECT_TRUE(m_sounds->isDebugMode());
    m_sounds->toggleDebugMode();
    EXPECT_FALSE(m_sounds->isDebugMode());
}

TEST_F(SoundManagerTest, ClientSoundEffectsPlayAFileOrAnEffectsFirstFileOnTheInterfaceChannel)
{
    namespace proto = quarvel::protobuf::sounds;
    proto::Sounds bank;
    const auto addSound = [&bank](const uint32_t id, const std::string& file) {
        auto* sound = bank.add_sound();
        sound->set_id(id);
        sound->set_filename(file);
    };
    addSound(1, "/short.ogg");
    addSound(2, "/long.ogg");
    addSound(5, "");
    // Effect 1 shares its id with a file: the file wins.
    auto* shared = bank.add_numeric_sound_effect();
    shared->set_id(1);
    shared->mutable_simple_sound_effect()->set_sound_id(2);
    auto* random = bank.add_numeric_sound_effect();
    random->set_id(20);
    random->mutable_random_sound_effect()->add_random_sound_id(2);
    random->mutable_random_sound_effect()->add_random_sound_id(1);
    auto* simple = bank.add_numeric_sound_effect();
    simple->set_id(21);
    simple->mutable_simple_sound_effect()->set_sound_id(1);
    auto* empty = bank.add_numeric_sound_effect();
    empty->set_id(22);
    writeFile("/cat/bank.dat", bank.SerializeAsString());
    writeFile("/cat/catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");
    ASSERT_TRUE(m_sounds->loadClientFiles("/cat/"));

    struct Case
    {
        int32_t id;
        bool plays;
        bool streamed;
    };
    // The short file is preloaded below its size limit, the long one streams.
    m_sounds->preload("/short.ogg");
    const Case cases[] = {
        { 1, true, false },
        { 20, true, true },
        { 21, true, false },
        { 22, false, false },
        { 5, false, false },
        { 0, false, false },
        { -1, false, false },
        { 99, false, false },
    };
    for (const Case& c : cases) {
        const size_t before = m_sounds->getPlayingSources().size();
        m_sounds->playClientSoundEffect(c.id);
        const auto& sources = m_sounds->getPlayingSources();
        ASSERT_EQ(sources.size(), before + (c.plays ? 1 : 0)) << c.id;
        if (!c.plays)
            continue;
        EXPECT_EQ(sources.back()->getChannel(), 10) << c.id;
        EXPECT_EQ(std::dynamic_pointer_cast<StreamSoundSource>(sources.back()) != nullptr, c.streamed) << c.id;
    }
}
