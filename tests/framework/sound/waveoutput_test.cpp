// What streams sound like, measured from the wave writer's file: a fade-out falls to silence, a
// looping stream never drops out at its seams, and the down-mix keeps the chosen channel.
#include <algorithm>
#include <chrono>
#include <thread>

#include <framework/core/clock.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundfile.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/sound/streamsoundsource.h>
#include <tools/fixturemaker/oggwriter.h>

#include "sounds.pb.h"
#include "waveoutput.h"

namespace {

// Drives the stream as the sound manager's poll would, every 10 ms, for the given time or until
// it has ended.
void runFor(StreamSoundSource& stream, const std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end && stream.isPlaying()) {
        stream.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A sound bank whose audio file 1 is "/tone.ogg", half a second of tone written into the folder.
quarvel::protobuf::sounds::Sounds toneBank(const std::filesystem::path& folder)
{
    std::ofstream(folder / "tone.ogg", std::ios::binary)
        << fixtures::encodeOggVorbis(fixtures::sineTone(440, 22050, 1, 44100), 1, 44100);
    quarvel::protobuf::sounds::Sounds bank;
    auto* sound = bank.add_sound();
    sound->set_id(1);
    sound->set_filename("/tone.ogg");
    return bank;
}

void waitFor(const std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A stream of a file of the mounted folder, placed at the listener.
void startStream(StreamSoundSource& stream, const std::string& file, const bool looping = false,
    const StreamSoundSource::DownMix downMix = StreamSoundSource::NoDownMix)
{
    stream.setRelative(true);
    stream.setLooping(looping);
    stream.setDownMix(downMix);
    stream.setSoundFile(SoundFile::loadSoundFile(file));
    stream.play();
}

// The level of each window of the channels' mean, and the first and last window above a level.
struct Level
{
    std::vector<float> rms;
    size_t first { 0 };
    size_t last { 0 };
};

Level measure(const WaveAudio& audio, const int windowsPerSecond, const float audible)
{
    Level level { audio.windowRms(static_cast<size_t>(audio.rate / windowsPerSecond)) };
    const auto& rms = level.rms;
    const auto above = [&](const float v) { return v > audible; };
    const auto first = std::find_if(rms.begin(), rms.end(), above);
    const auto last = std::find_if(rms.rbegin(), rms.rend(), above);
    if (first != rms.end()) {
        level.first = static_cast<size_t>(first - rms.begin());
        level.last = static_cast<size_t>(rms.rend() - last - 1);
    }
    return level;
}

float median(std::vector<float> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

TEST_F(WaveOutputTest, AFadeOutFallsToSilence)
{
    const auto audio = render([this] {
        SoundSource::setFadeClock(nullptr);
        writeFile("tone.ogg", fixtures::encodeOggVorbis(fixtures::sineTone(440, 44100 * 6, 1, 44100), 1, 44100));
        StreamSoundSource stream;
        startStream(stream, "/tone.ogg");
        runFor(stream, std::chrono::milliseconds(500));
        stream.setFading(SoundSource::FadingOut, 3.0f);
        runFor(stream, std::chrono::seconds(8));
        waitFor(std::chrono::milliseconds(300));
    });
    ASSERT_TRUE(audio);

    const auto [rms, first, last] = measure(*audio, 20, 0.01f); // 50 ms windows
    ASSERT_GT(last, first + 10);
    // The full level of the first 250 ms, then windows that never rise above it again and fall
    // through the middle range to silence at the end.
    const float full
        = median({ rms.begin() + static_cast<long>(first) + 1, rms.begin() + static_cast<long>(first) + 6 });
    ASSERT_GT(full, 0.05f);
    int between = 0;
    for (size_t i = first + 6; i <= last; ++i) {
        // A stream that runs dry on a loaded machine leaves a window or two of silence: the level
        // after such a gap is held to the level before it.
        const float before = std::max({ rms[i - 1], rms[i - 2], rms[i - 3] });
        EXPECT_LE(rms[i], before + 0.05f * full) << "window " << i;
        if (rms[i] > 0.15f * full && rms[i] < 0.85f * full)
            ++between;
    }
    // A machine under load mixes in bursts and may poll the fade only every second or so, so only
    // one step through the middle range is sure to show; a cut to silence shows none.
    EXPECT_GE(between, 1);
    EXPECT_LT(rms.back(), 0.01f * full);
}

TEST_F(WaveOutputTest, ALoopingStreamHasNoGapAtItsSeams)
{
    const auto audio = render([this] {
        // 0.3 s of 500 Hz is a whole number of periods, so the seam itself adds no click; the
        // file is shorter than a chunk, so every chunk holds several seams.
        writeFile("loop.ogg", fixtures::encodeOggVorbis(fixtures::sineTone(500, 13230, 2, 44100), 2, 44100));
        StreamSoundSource stream;
        startStream(stream, "/loop.ogg", true);
        runFor(stream, std::chrono::milliseconds(2500));
        stream.stop();
        waitFor(std::chrono::milliseconds(200));
    });
    ASSERT_TRUE(audio);

    const auto [rms, first, last] = measure(*audio, 200, 0.02f); // 5 ms windows
    // Eight seams at least, in more than two seconds of sound.
    ASSERT_GE(last - first, 400u);
    const float level = median({ rms.begin() + static_cast<long>(first), rms.begin() + static_cast<long>(last) });
    for (size_t i = first + 1; i < last; ++i)
        EXPECT_GT(rms[i], 0.5f * level) << "window " << i << " of " << last;
}

TEST_F(WaveOutputTest, DownMixKeepsTheChosenChannel)
{
    const auto audio = render([this] {
        // A tone on the left, silence on the right.
        std::vector<int16_t> samples = fixtures::sineTone(440, 22050, 2, 44100);
        for (size_t i = 1; i < samples.size(); i += 2)
            samples[i] = 0;
        writeFile("left.ogg", fixtures::encodeOggVorbis(samples, 2, 44100));
        // Stereo as it is, then the right channel alone, then the left alone.
        for (const auto mode :
            { StreamSoundSource::NoDownMix, StreamSoundSource::DownMixRight, StreamSoundSource::DownMixLeft }) {
            StreamSoundSource stream;
            startStream(stream, "/left.ogg", false, mode);
            runFor(stream, std::chrono::seconds(5));
        }
        waitFor(std::chrono::milliseconds(200));
    });
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->channels.size(), 2u);

    const size_t window = static_cast<size_t>(audio->rate) / 20;
    const std::vector<float> left = audio->windowRms(window, 0);
    const std::vector<float> right = audio->windowRms(window, 1);
    // Audible stretches: each 0.5 s file gives about ten windows, the silent one none.
    std::vector<std::pair<size_t, size_t>> stretches;
    for (size_t i = 0; i < left.size(); ++i) {
        const bool audible = std::max(left[i], right[i]) > 0.01f;
        if (audible && (stretches.empty() || stretches.back().second + 1 < i))
            stretches.emplace_back(i, i);
        else if (audible)
            stretches.back().second = i;
    }
    ASSERT_EQ(stretches.size(), 2u);
    // The silent right channel lasted as long as a file.
    EXPECT_GE(stretches[1].first - stretches[0].second, 6u);
    const auto sum = [](const std::vector<float>& rms, const std::pair<size_t, size_t>& s) {
        float total = 0;
        for (size_t i = s.first + 1; i < s.second; ++i)
            total += rms[i];
        return total;
    };
    // Stereo: the tone on the left only. Mono from the left channel: the tone in the middle.
    EXPECT_GT(sum(left, stretches[0]), 5 * sum(right, stretches[0]));
    const float ratio = sum(left, stretches[1]) / sum(right, stretches[1]);
    EXPECT_GT(ratio, 0.8f);
    EXPECT_LT(ratio, 1.25f);
}

TEST_F(WaveOutputTest, AnEffectSoundsFromItsSideOnlyAtTheEdgeOfHearing)
{
    // Two tiles to the left, eight to the left and eight to the right, one after the other.
    const int offsets[] = { -2, -8, 8 };
    const auto audio = render(
        [this, &offsets] {
            quarvel::protobuf::sounds::Sounds bank = toneBank(m_dir);
            for (const uint32_t id : { 1u, 2u, 3u }) {
                auto* effect = bank.add_numeric_sound_effect();
                effect->set_id(id);
                effect->mutable_simple_sound_effect()->set_sound_id(1);
            }
            writeFile("bank.dat", bank.SerializeAsString());
            writeFile("catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");

            SoundManager sounds;
            sounds.setPlayerPositionSource([] { return TilePosition { .x = 500, .y = 500, .z = 7, .valid = true }; });
            sounds.init();
            if (!sounds.isAudioEnabled() || !sounds.loadClientFiles("/"))
                std::_Exit(3);
            sounds.preload("/tone.ogg");
            uint16_t id = 1;
            for (const int dx : offsets) {
                sounds.playEffectSound(3, id++, { .x = 500 + dx, .y = 500, .z = 7, .valid = true });
                if (sounds.getPlayingSources().empty())
                    std::_Exit(4);
                const SoundSourcePtr source = sounds.getPlayingSources().back();
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (source->isPlaying() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                waitFor(std::chrono::milliseconds(150));
            }
            sounds.terminate();
        },
        false);
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->channels.size(), 2u);

    // An effect at the edge of hearing plays at a thousandth of its gain, so "audible" is any
    // sound at all; the writer's silence is exact zeros.
    const size_t window = static_cast<size_t>(audio->rate) / 50;
    const std::vector<float> left = audio->windowRms(window, 0);
    const std::vector<float> right = audio->windowRms(window, 1);
    struct Stretch
    {
        float left { 0 };
        float right { 0 };
        int windows { 0 };
    };
    std::vector<Stretch> stretches;
    bool inside = false;
    for (size_t i = 0; i < left.size(); ++i) {
        const bool audible = std::max(left[i], right[i]) > 1e-5f;
        if (audible && !inside)
            stretches.emplace_back();
        inside = audible;
        if (audible) {
            stretches.back().left += left[i];
            stretches.back().right += right[i];
            ++stretches.back().windows;
        }
    }
    ASSERT_EQ(stretches.size(), 3u);
    for (const Stretch& stretch : stretches)
        EXPECT_GE(stretch.windows, 10);
    // Two tiles away is nearer than the first whole step of the side: the middle.
    const float ratio = stretches[0].left / stretches[0].right;
    EXPECT_GT(ratio, 0.8f);
    EXPECT_LT(ratio, 1.25f);
    // At eight tiles the effect is at its side, and quiet.
    EXPECT_GT(stretches[1].left, 3 * stretches[1].right);
    EXPECT_GT(stretches[2].right, 3 * stretches[2].left);
    EXPECT_LT(stretches[1].left / static_cast<float>(stretches[1].windows),
        0.01f * (stretches[0].left / static_cast<float>(stretches[0].windows)));
}

TEST_F(WaveOutputTest, AnAmbientLoopOnAMutedChannelStaysSilent)
{
    const auto audio = render(
        [this] {
            quarvel::protobuf::sounds::Sounds bank = toneBank(m_dir);
            auto* stream = bank.add_ambience_object_stream();
            stream->set_id(1);
            stream->add_counted_appearance_types(5);
            auto* loop = stream->add_sound_effects();
            loop->set_count(1);
            loop->set_looping_sound_id(1);
            writeFile("bank.dat", bank.SerializeAsString());
            writeFile("catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");

            // One item of the counted type lies on the player's tile.
            static constexpr TilePosition Player { .x = 500, .y = 500, .z = 7, .valid = true };
            class OneItem final : public AmbienceWorld
            {
            public:
                bool hasLocalPlayer() const override { return true; }
                void getItemIds(const TilePosition& position, std::vector<uint32_t>& ids) const override
                {
                    ids.clear();
                    if (position == Player)
                        ids.push_back(5);
                }
            };
            const OneItem world;
            SoundManager sounds;
            sounds.setPlayerPositionSource([] { return Player; });
            sounds.setAmbienceWorld(&world);
            sounds.init();
            if (!sounds.isAudioEnabled() || !sounds.loadClientFiles("/"))
                std::_Exit(3);
            sounds.preload("/tone.ogg");
            int64_t millis = 1000;
            const auto poll = [&sounds, &millis] {
                millis += 100;
                g_clock.set(millis * 1000);
                sounds.poll();
            };
            // The first 400 ms at channel gain 0, then the same loop at full gain after a change.
            sounds.getChannel(2)->setGain(0);
            poll();
            const auto& slots = sounds.getAmbienceSources();
            if (slots.size() != 1 || !slots.begin()->second.source->isPlaying())
                std::_Exit(4);
            waitFor(std::chrono::milliseconds(400));
            sounds.getChannel(2)->setGain(1);
            sounds.invalidateTileSounds(Player);
            poll();
            if (slots.size() != 1 || slots.begin()->second.source->getGain() != 1.0f)
                std::_Exit(5);
            waitFor(std::chrono::milliseconds(400));
            sounds.terminate();
        },
        false);
    ASSERT_TRUE(audio);

    const std::vector<float> rms = audio->windowRms(static_cast<size_t>(audio->rate) / 20);
    ASSERT_GE(rms.size(), 12u);
    // 50 ms windows: the first six lie within the muted part, and the unmuted loop is heard after.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_LT(rms[i], 0.001f) << "window " << i;
    EXPECT_GT(*std::max_element(rms.begin() + 6, rms.end()), 0.05f);
}
