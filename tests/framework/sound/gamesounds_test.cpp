// The game's own sounds on OpenAL Soft's null output with the program clock set by hand: the
// server's positional effects (suppression, filter, distance, gain and side), their history and
// debug printout, the reset at a game's end, and the debug snapshot.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <framework/core/clock.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundmanager.h>

#include "soundfixture.h"
#include "sounds.pb.h"

namespace {

namespace proto = quarvel::protobuf::sounds;

// The player stands here; effects are placed by their offset from it.
constexpr TilePosition Player { .x = 1000, .y = 1000, .z = 7, .valid = true };

// The cast is needed because dz makes the sum an int, which braces would not narrow to uint8_t.
// The result is marked valid whatever the offset; tests that need an invalid position use
// TilePosition {}.
TilePosition offset(const int dx, const int dy, const int dz = 0)
{
    return { .x = Player.x + dx, .y = Player.y + dy, .z = static_cast<uint8_t>(Player.z + dz), .valid = true };
}

// Runs a real SoundManager against a small catalogue. Tests steer it through three things the
// fixture owns: m_settings, m_player and the time in m_millis. They then read the result from its
// sources, channels and playback history.
class GameSoundsTest : public SoundTest
{
protected:
    // The order matters: the tones and the catalogue are written before loadClientFiles reads
    // them, and both callbacks are in place before init.
    void SetUp() override
    {
        SoundTest::SetUp();
        // The manager opens a device of its own.
        m_audio->close();
        writeTone("/a.ogg", 4410, 1);
        writeTone("/b.ogg", 4410, 1);
        writeCatalogue();
        // Looks the key up at each call, so a test can change m_settings later. A key that is not
        // set gives an empty string, which leaves the manager to its default.
        m_sounds.setSettingsSource([this](const std::string& key) {
            const auto it = m_settings.find(key);
            return it == m_settings.end() ? std::string() : it->second;
        });
        // Hands out the current m_player, so a test can take the player away by assigning an
        // invalid position.
        m_sounds.setPlayerPositionSource([this] { return m_player; });
        m_sounds.init();
        ASSERT_TRUE(m_sounds.isAudioEnabled());
        ASSERT_TRUE(m_sounds.loadClientFiles("/cat/"));
        // Both files play from buffers, so their sources start at once.
        m_sounds.preload("/a.ogg");
        m_sounds.preload("/b.ogg");
        // Five billion milliseconds do not fit in 32 bits, so a timestamp cut to that width would
        // not match m_millis in the history test.
        setClock(5'000'000'000);
    }

    void TearDown() override
    {
        // The manager is shut down while the files and the base fixture it was set up on are still
        // there. g_clock is shared by the whole program and is updated so that the hand-set time
        // does not linger.
        m_sounds.terminate();
        g_clock.update();
        SoundTest::TearDown();
    }

    // Files 1 "/a.ogg" and 2 "/b.ogg"; effect 1 plays file 1, effect 2 one of files 1 and 2,
    // effect 3 only file 2 from a list of one, effect 4 nothing, effect 5 is a spell attack of
    // file 1, effects 100 to 132 file 1.
    void writeCatalogue()
    {
        proto::Sounds bank;
        const auto addSound = [&bank](const uint32_t id, const std::string& file) {
            auto* sound = bank.add_sound();
            sound->set_id(id);
            sound->set_filename(file);
        };
        addSound(1, "/a.ogg");
        addSound(2, "/b.ogg");
        // A file of 0 means no simple sound, and an empty list adds no random one. Effect 4 passes
        // both and so ends up in the catalogue with nothing to play.
        const auto addEffect = [&bank](const uint32_t id, const uint32_t file, const std::vector<uint32_t>& random) {
            auto* effect = bank.add_numeric_sound_effect();
            effect->set_id(id);
            if (file != 0)
                effect->mutable_simple_sound_effect()->set_sound_id(file);
            for (const uint32_t r : random)
                effect->mutable_random_sound_effect()->add_random_sound_id(r);
        };
        addEffect(1, 1, {});
        addEffect(2, 0, { 1, 2 });
        addEffect(3, 0, { 2 });
        addEffect(4, 0, {});
        addEffect(5, 1, {});
        // Changes the effect added last, so this has to come directly after addEffect(5, ...),
        // before the loop adds more.
        bank.mutable_numeric_sound_effect(bank.numeric_sound_effect_size() - 1)
            ->set_numeric_sound_type(proto::NUMERIC_SOUND_TYPE_SPELL_ATTACK);
        // These are 33 effects, one more than the playback history holds, which lets a test see
        // the oldest one drop out.
        for (uint32_t id = 100; id <= 132; ++id)
            addEffect(id, 1, {});
        writeFile("/cat/bank.dat", bank.SerializeAsString());
        writeFile("/cat/catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");
    }

    // The clock is set in microseconds while the tests count in milliseconds. m_millis keeps the
    // same time, since advance() adds to it and the history test compares timestamps with it.
    void setClock(const int64_t millis)
    {
        m_millis = millis;
        g_clock.set(m_millis * 1000);
    }
    void advance(const int64_t millis) { setClock(m_millis + millis); }

    // The source the last play added, or null when it added none.
    SoundSourcePtr play(
        const bool secondary, const uint16_t effectId, const TilePosition& position, const uint8_t source = 3)
    {
        // A play is recognised by the list growing and the new source being last. A call that also
        // removed an older source would look like a refused play.
        const size_t before = m_sounds.getPlayingSources().size();
        if (secondary)
            m_sounds.playSecondaryEffectSound(source, effectId, position);
        else
            m_sounds.playEffectSound(source, effectId, position);
        const auto& sources = m_sounds.getPlayingSources();
        return sources.size() > before ? sources.back() : nullptr;
    }

    // Effect filtering needs the refresh to take up a changed setting; writing to m_settings alone
    // is not enough for it.
    void setSetting(const std::string& key, const std::string& value)
    {
        m_settings[key] = value;
        m_sounds.refreshProtocolSoundSettings();
    }

    SoundManager m_sounds;
    TilePosition m_player { Player };
    std::map<std::string, std::string> m_settings;
    int64_t m_millis { 0 };
};

} // namespace

// Counted from the first step, the plays are at 1, 1001 and 2001 ms, and those tried at 1000 and
// 1501 ms are dropped. Exactly 1000 ms after a play is late enough, and a dropped attempt does not
// start the second anew. Main and secondary plays share one memory, though they go to different
// channels.
TEST_F(GameSoundsTest, AnEffectRepeatedWithinASecondIsDroppedAcrossBothKinds)
{
    struct Step
    {
        // Milliseconds since the previous step, not since the start.
        int64_t after;
        bool secondary;
        TilePosition position;
        bool plays;
    };
    const Step steps[] = {
        // Out of hearing: no source, so it does not count as played.
        { 0, false, offset(9, 0), false },
        { 1, true, offset(1, 0), true },
        { 999, false, offset(1, 0), false },
        { 1, false, offset(1, 0), true },
        { 500, true, offset(0, 1), false },
        { 500, true, offset(0, 1), true },
    };
    int index = 0;
    for (const Step& step : steps) {
        advance(step.after);
        const SoundSourcePtr source = play(step.secondary, 1, step.position);
        ASSERT_EQ(source != nullptr, step.plays) << "step " << index;
        if (source)
            EXPECT_EQ(source->getChannel(), step.secondary ? 12 : 3) << "step " << index;
        ++index;
    }
    // An effect more than ten seconds old is swept from the memory of played effects, and still
    // plays after that.
    advance(20000);
    // Asked before another play, so the passing of time alone is enough for the effect to stop
    // counting as recent.
    EXPECT_FALSE(m_sounds.wasEffectPlayedRecently(1));
    EXPECT_NE(play(false, 1, offset(0, 0)), nullptr);
    EXPECT_TRUE(m_sounds.wasEffectPlayedRecently(1));
}

// The gain falls in a line over eight tiles: 1 - 4/8 = 0.5 and 1 - 7/8 = 0.125. At exactly eight
// it would be 0, but 0.001 is expected, so the effect still plays there. The side is also set only
// at that edge: seven tiles to the right still give 0.
TEST_F(GameSoundsTest, DistanceSetsTheGainAndTheSide)
{
    // Half gain on the channel tells two values apart: the source gets the product, while the
    // history record keeps the gain before the channel's share.
    m_sounds.getChannel(3)->setGain(0.5f);
    struct Case
    {
        TilePosition position;
        bool plays;
        float gain; // before the channel's gain
        int side;
        float distance;
    };
    const Case cases[] = {
        { offset(8, 0), true, 0.001f, 1, 8.0f },
        { offset(-8, 0), true, 0.001f, -1, 8.0f },
        // sqrt(65) tiles.
        { offset(8, 1), false, 0, 0, 0 },
        { offset(-1, -8), false, 0, 0, 0 },
        // Another floor right above the player is no distance at all.
        { offset(0, 0, -2), true, 1.0f, 0, 0.0f },
        { offset(4, 0), true, 0.5f, 0, 4.0f },
        { offset(-3, 4), true, 0.375f, 0, 5.0f },
        { offset(7, 0), true, 0.125f, 0, 7.0f },
        { TilePosition {}, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // A refused play must leave the history as it was, old records included. In the fourth
        // case the first record is already 3000 ms old and still counts.
        const size_t records = m_sounds.getPlaybackHistory().size();
        // The cases use the same effect, so each needs a full second to stay clear of the repeat
        // rule.
        advance(1000);
        const SoundSourcePtr source = play(false, 1, c.position);
        ASSERT_EQ(source != nullptr, c.plays) << c.position.x << "," << c.position.y;
        if (!source) {
            EXPECT_EQ(m_sounds.getPlaybackHistory().size(), records);
            continue;
        }
        EXPECT_FLOAT_EQ(source->getGain(), c.gain * 0.5f) << c.position.x << "," << c.position.y;
        EXPECT_EQ(source->getPosition(), Point(c.side, 0)) << c.position.x << "," << c.position.y;
        const SoundEventDebugInfo& record = m_sounds.getPlaybackHistory().back();
        EXPECT_FLOAT_EQ(record.gain, c.gain);
        EXPECT_FLOAT_EQ(record.distance, c.distance);
    }

    // A channel at gain 0 stays silent, it does not fall back to full gain.
    m_sounds.getChannel(3)->setGain(0);
    advance(1000);
    // Silence is not refusal: the source is made and merely has gain 0.
    const SoundSourcePtr muted = play(false, 1, offset(0, 0));
    ASSERT_NE(muted, nullptr);
    EXPECT_EQ(muted->getGain(), 0.0f);

    // Without a player nothing is placed, so nothing plays.
    m_player = TilePosition {};
    // With the second passed, the missing player is the one thing left that can stop this play.
    advance(1000);
    EXPECT_EQ(play(false, 1, offset(0, 0)), nullptr);
}

// The effects are placed on the player, where distance takes nothing away, so the gain seen is the
// volume setting divided by 100. Values above 100 count as 100, as 250 shows, and the values 0 and
// 1 stop the effect altogether.
TEST_F(GameSoundsTest, ThePlayersVolumeAndSwitchesFilterTheEffects)
{
    struct Case
    {
        const char* key;
        const char* value;
        uint16_t effectId;
        uint8_t source;
        bool plays;
        float gain;
    };
    // Settings pile up from case to case. The attack switch turned off for source 1 is still off
    // when effect 5 comes from source 2 and plays, so that switch covers the player's own battle
    // only. Sources 0 and 1 both answer to battleSoundOwnBattle.
    const Case cases[] = {
        { "battleSoundCreature", "1", 1, 3, false, 0 },
        { "battleSoundCreature", "2", 1, 3, true, 0.02f },
        { "battleSoundCreature", "250", 1, 3, true, 1.0f },
        { "battleSoundOwnBattle", "0", 1, 0, false, 0 },
        { "battleSoundOwnBattle", "40", 1, 1, true, 0.4f },
        { "battleSoundOwnBattle", "40", 5, 1, true, 0.4f },
        { "battleSoundOwnBattleSubChannelsAttack", "false", 5, 1, false, 0 },
        { "battleSoundOtherPlayers", "60", 5, 2, true, 0.6f },
        { "battleSoundOtherPlayers", "60", 1, 2, true, 0.6f },
        // A source of its own kind has no volume setting: it plays at full gain.
        { "battleSoundOtherPlayers", "1", 1, 9, true, 1.0f },
    };
    for (const Case& c : cases) {
        setSetting(c.key, c.value);
        advance(1000);
        const SoundSourcePtr source = play(false, c.effectId, offset(0, 0), c.source);
        ASSERT_EQ(source != nullptr, c.plays) << c.key << "=" << c.value;
        if (source)
            EXPECT_FLOAT_EQ(source->getGain(), c.gain) << c.key << "=" << c.value;
    }
    // With audio switched off nothing is allowed.
    m_sounds.setAudioEnabled(false);
    // The same source and effect passed the filter in the cases above, so the refusal comes from
    // the audio switch.
    EXPECT_FALSE(m_sounds.isProtocolSoundAllowed(3, 1));
}

TEST_F(GameSoundsTest, EffectsPickTheirFiles)
{
    struct Case
    {
        uint16_t effectId;
        std::optional<uint32_t> file;
    };
    // The result is the id of a file, not of the effect: effect 3 gives file 2. An effect without
    // files and an id that is not in the catalogue both give nullopt.
    const Case cases[] = { { 1, 1 }, { 3, 2 }, { 4, std::nullopt }, { 99, std::nullopt } };
    for (const Case& c : cases)
        EXPECT_EQ(m_sounds.pickEffectSoundId(c.effectId), c.file) << c.effectId;

    // A list of one plays its entry; an effect without files plays nothing.
    advance(1000);
    const SoundSourcePtr single = play(false, 3, offset(0, 0));
    ASSERT_NE(single, nullptr);
    EXPECT_NE(single->getName().find("/b.ogg"), std::string::npos) << single->getName();
    EXPECT_EQ(play(false, 4, offset(0, 0)), nullptr);

    // A longer list draws among all of its entries.
    std::set<uint32_t> drawn;
    // Stops as soon as two different ids have come up. If both files are equally likely, 200 draws
    // of the same one are practically impossible. A draw without a file would put 0 in the set and
    // fail the comparison below.
    for (int i = 0; i < 200 && drawn.size() < 2; ++i)
        drawn.insert(m_sounds.pickEffectSoundId(2).value_or(0));
    EXPECT_EQ(drawn, (std::set<uint32_t> { 1, 2 }));
}

TEST_F(GameSoundsTest, TheHistoryKeepsThirtyTwoRecentPlays)
{
    // The 33 plays span 320 ms, too short for age to remove one, so effect 100 leaves because of
    // the limit of 32. Each id is new, which keeps the repeat rule out, and even ids go to the
    // secondary channel.
    for (uint16_t id = 100; id <= 132; ++id) {
        advance(10);
        ASSERT_NE(play(id % 2 == 0, id, offset(2, 0)), nullptr) << id;
    }
    // Held by reference, so the checks further down see the history change without fetching it
    // again.
    const auto& history = m_sounds.getPlaybackHistory();
    ASSERT_EQ(history.size(), 32u);
    EXPECT_EQ(history.front().soundEffectId, 101);
    const SoundEventDebugInfo& last = history.back();
    EXPECT_EQ(last.soundEffectId, 132);
    EXPECT_EQ(last.audioFileId, 1u);
    EXPECT_EQ(last.soundSource, 3);
    EXPECT_EQ(last.channelId, 12u);
    EXPECT_TRUE(last.secondary);
    EXPECT_EQ(last.timestamp, static_cast<uint64_t>(m_millis));
    EXPECT_EQ(last.fileName, "/a.ogg");
    EXPECT_EQ(last.position.x, Player.x + 2);

    // 2501 ms after the newest all are gone at the next play; one fewer millisecond keeps the newest.
    advance(2500);
    // The newest record is exactly 2500 ms old and stays; the one before it is 2510 ms old and
    // goes with the rest.
    m_sounds.prunePlaybackRecords(static_cast<uint64_t>(m_millis));
    EXPECT_EQ(history.size(), 1u);
    advance(1);
    // Recording prunes first: the record now 2501 ms old goes and effect 7 takes its place, so the
    // size is 1 again.
    m_sounds.recordPlayback(1, 7, 1, offset(0, 0), 3, 1.0f, 0, false);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().soundEffectId, 7);
    // A record without a position is not kept; a negative gain is kept as 0.
    m_sounds.recordPlayback(1, 8, 1, TilePosition {}, 3, 1.0f, 0, false);
    m_sounds.recordPlayback(1, 9, 1, offset(0, 0), 3, -2.0f, 0, false);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.back().gain, 0.0f);
}

TEST_F(GameSoundsTest, DebugModeWritesSixLinesPerPlay)
{
    advance(1000);
    // The offset of 3 and 4 tiles gives a distance of 5 and a gain of 1 - 5/8 = 0.375. The floor
    // below does not add to it. With debug mode off, the play goes into the history but not into
    // the log.
    ASSERT_NE(play(false, 1, offset(3, 4, 1), 2), nullptr);
    EXPECT_FALSE(loggedHere("Debug Sound Playback"));
    EXPECT_EQ(m_sounds.getPlaybackHistory().size(), 1u);

    m_sounds.toggleDebugMode();
    markLog();
    advance(1000);
    ASSERT_NE(play(true, 1, offset(3, 4, 1), 2), nullptr);
    const std::vector<Logger::LogMessage> lines = m_log.messages();
    const std::vector<std::string> expected { "============================", "=== Debug Sound Playback ===",
        "============================", "soundSource=2, soundEffectId=1, audioFileId=1, channelId=12",
        "soundPos=(1003, 1004, 8), playerPos=(1000, 1000, 7)", "distance=5, gain=0.375" };
    // The count is exact, so another message logged during the play would fail here. The texts are
    // matched as parts of a line, which leaves room for a prefix.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, Fw::LogWarning) << i;
        EXPECT_NE(lines[i].message.find(expected[i]), std::string::npos) << lines[i].message;
    }
}

TEST_F(GameSoundsTest, ResettingKeepsOneChannel)
{
    const SoundChannelPtr music = m_sounds.getChannel(1);
    music->enqueue("/a.ogg");
    music->enqueue("/b.ogg");
    const SoundChannelPtr item = m_sounds.getChannel(5);
    item->enqueue("/a.ogg");
    advance(100);
    // Queued files have no current source to check until the manager is polled.
    m_sounds.poll();
    const SoundSourcePtr track = music->getCurrentSource();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(item->getCurrentSource(), nullptr);
    const SoundSourcePtr effect = play(false, 1, offset(0, 0));
    ASSERT_NE(effect, nullptr);
    const SoundSourcePtr direct = m_sounds.play("/b.ogg");
    ASSERT_NE(direct, nullptr);

    // The clock stands still from the effect's play to the end of the test. Effect 1 would be
    // refused as a repeat below if the reset had not cleared the memory of played effects.
    m_sounds.resetGameSounds(1);
    EXPECT_EQ(music->getCurrentSource(), track);
    EXPECT_TRUE(track->isPlaying());
    EXPECT_EQ(music->getQueue().size(), 2u);
    EXPECT_TRUE(item->getQueue().empty());
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(direct->isPlaying());
    EXPECT_TRUE(m_sounds.getPlaybackHistory().empty());
    // The memory of played effects went with it.
    EXPECT_NE(play(false, 1, offset(0, 0)), nullptr);
}

// Sets up one source of each kind, takes a single snapshot and checks it part by part. The gains
// are chosen to make ties, so the order of the rows is tested as well: higher gain first, then
// lower channel id, then name.
TEST_F(GameSoundsTest, TheSnapshotShowsChannelsSourcesAndEvents)
{
    // Never made, so listed with their defaults; channel 4 made and changed.
    m_sounds.getChannel(4)->setGain(0.25f);
    m_sounds.getChannel(4)->setEnabled(false);
    const SoundSourcePtr direct = m_sounds.play("/a.ogg", 0, 0.5f);
    const SoundSourcePtr loud = m_sounds.play("/b.ogg", 0, 2.5f);
    // "/b.ogg" is played second of the three but expected last among the rows of channel 9, so
    // equal gains are not simply left in playing order.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(m_sounds.playOnChannel(9, i == 1 ? "/b.ogg" : "/a.ogg", 0, 0.5f), nullptr);
    // Had it been listed, its gain of 0.9 would put it right after the loudest source. It must be
    // missing from the rows and from the channel's count of three.
    const SoundSourcePtr stopped = m_sounds.playOnChannel(9, "/a.ogg", 0, 0.9f);
    stopped->stop();
    advance(1000);
    // One tile away gives 1 - 1/8 = 0.875, the very gain used for the music below.
    ASSERT_NE(play(false, 1, offset(1, 0)), nullptr);
    // Equal gains on channels 3 and 1: channel 1 first.
    m_sounds.getChannel(1)->play("/b.ogg", 0, 0.875f);
    // Recorded at the same time as the play above, so both are 2600 ms old at the snapshot, while
    // effect 51, recorded 100 ms later, is 2500 ms old.
    m_sounds.recordPlayback(2, 50, 2, offset(0, 0), 12, 1.0f, 0, true);
    advance(100);
    m_sounds.recordPlayback(1, 51, 1, offset(0, 0), 3, 1.0f, 0, false);
    advance(2500);

    const SoundDebugSnapshot snapshot = m_sounds.getDebugSnapshot();
    EXPECT_TRUE(snapshot.audioEnabled);
    EXPECT_FALSE(snapshot.debugMode);
    EXPECT_EQ(snapshot.masterVolume, 100);
    // Ids start at 1 and indexes at 0, so channels[3] is the changed channel 4, channels[6] the
    // untouched channel 7 and channels[8] channel 9.
    ASSERT_EQ(snapshot.channels.size(), 12u);
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ(snapshot.channels[static_cast<size_t>(id - 1)].id, id);
    EXPECT_EQ(snapshot.channels[0].name, "Music");
    EXPECT_EQ(snapshot.channels[11].name, "Secondary");
    EXPECT_EQ(snapshot.channels[3].gain, 0.25f);
    EXPECT_FALSE(snapshot.channels[3].enabled);
    EXPECT_EQ(snapshot.channels[6].gain, 1.0f);
    EXPECT_TRUE(snapshot.channels[6].enabled);
    EXPECT_EQ(snapshot.channels[8].activeSources, 3);
    // Three sources at 0.5 add up to 1.5, yet the activity reads 1.0.
    EXPECT_EQ(snapshot.channels[8].activity, 1.0f);
    EXPECT_EQ(snapshot.masterActivity, 1.0f);

    struct Row
    {
        float gain;
        int channelId;
        const char* kind;
        const char* channelName;
        const char* file;
    };
    const Row rows[] = {
        { 2.5f, 0, "direct", "Direct", "/b.ogg" },
        { 0.875f, 1, "music", "Music", "/b.ogg" },
        { 0.875f, 3, "protocol-main", "Effect", "/a.ogg" },
        { 0.5f, 0, "direct", "Direct", "/a.ogg" },
        { 0.5f, 9, "channel", "Creature", "/a.ogg" },
        { 0.5f, 9, "channel", "Creature", "/a.ogg" },
        { 0.5f, 9, "channel", "Creature", "/b.ogg" },
    };
    ASSERT_EQ(snapshot.sources.size(), std::size(rows));
    EXPECT_EQ(snapshot.totalSources, std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const SoundSourceDebugInfo& source = snapshot.sources[i];
        EXPECT_FLOAT_EQ(source.gain, rows[i].gain) << i;
        EXPECT_EQ(source.channelId, rows[i].channelId) << i;
        EXPECT_EQ(source.kind, rows[i].kind) << i;
        EXPECT_EQ(source.channelName, rows[i].channelName) << i;
        EXPECT_NE(source.name.find(rows[i].file), std::string::npos) << i << " " << source.name;
        // Both files were preloaded in SetUp, so the sources play from buffers.
        EXPECT_FALSE(source.streaming) << i;
        EXPECT_TRUE(source.relative) << i;
    }
    // Direct plays count toward the whole only.
    for (const SoundChannelDebugInfo& channel : snapshot.channels) {
        if (channel.id != 1 && channel.id != 3 && channel.id != 9)
            EXPECT_EQ(channel.activeSources, 0) << channel.id;
    }

    // The records 2600 ms old are gone and stay gone; the one 2500 ms old is kept.
    ASSERT_EQ(snapshot.events.size(), 1u);
    EXPECT_EQ(snapshot.events[0].soundEffectId, 51);
    EXPECT_EQ(snapshot.events[0].ageMs, 2500u);
    // Looks at the manager's own history, not at the snapshot's copy: the old records have left it
    // too.
    ASSERT_EQ(m_sounds.getPlaybackHistory().size(), 1u);

    struct Master
    {
        const char* value;
        int volume;
    };
    // Values outside 0 to 100 are brought back to the nearer end, and text that is not a number
    // counts as 100. The setting goes straight into the map, because the snapshot reads the master
    // volume without a refresh.
    for (const Master& m : { Master { "-5", 0 }, Master { "250", 100 }, Master { "35", 35 }, Master { "x", 100 } }) {
        m_settings["soundMaster"] = m.value;
        EXPECT_EQ(m_sounds.getDebugSnapshot().masterVolume, m.volume) << m.value;
    }
}

// Uses no fixture and does not call init, so the manager has no device. The switch is on and still
// the snapshot reports audio as off, which shows that the switch alone does not decide it. The
// twelve channels are listed even so.
TEST(GameSoundsClosed, WithoutADeviceTheSnapshotSaysAudioIsOff)
{
    SoundManager sounds;
    ASSERT_TRUE(sounds.isAudioSwitchOn());
    const SoundDebugSnapshot snapshot = sounds.getDebugSnapshot();
    EXPECT_FALSE(snapshot.audioEnabled);
    EXPECT_EQ(snapshot.channels.size(), 12u);
    EXPECT_TRUE(snapshot.sources.empty());
    // Nothing plays, and nothing breaks.
    sounds.playEffectSound(1, 1, offset(0, 0));
    sounds.resetGameSounds(1);
}
