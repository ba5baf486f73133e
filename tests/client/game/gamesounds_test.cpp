// The ambience of g_sounds over the game map and a local player, on OpenAL Soft's null output: the
// counts of the object streams, the loop chosen by count, gain and side, the ambient channel's
// switch, the master switch, the reach, the map's and the player's hooks, and a randomized run in
// which the kept state always equals a fresh rebuild.
#include <random>

#include <client/game/gamesounds.h>
#include <client/map/mapsession.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <tools/fixturemaker/oggwriter.h>

#include "../map/mapfixture.h"
#include "sounds.pb.h"

namespace {

namespace proto = quarvel::protobuf::sounds;
using namespace objectstest;

// The player's tile when a test starts.
const Position Home(1000, 1000, 7);

Position offset(const int dx, const int dy, const int dz = 0)
{
    return Position(Home.x + dx, Home.y + dy, static_cast<uint8_t>(Home.z + dz));
}

TilePosition tileOf(const Position& position)
{
    return { .x = position.x, .y = position.y, .z = position.z, .valid = position.isValid() };
}

struct StreamSpec
{
    uint32_t id;
    std::vector<uint32_t> types;
    uint32_t distance;
    // Threshold and loop file id.
    std::vector<std::pair<uint32_t, uint32_t>> loops;
};

// Stream 1 counts swords (distance 0, so 8) with loops 1 from one sword and 2 and then 3 from
// three; stream 2 counts swords and torches within 4 tiles with loop 1; stream 3 counts coins but
// wants five of them.
const std::vector<StreamSpec> StandardStreams = {
    { 1, { Sword }, 0, { { 1, 1 }, { 3, 2 }, { 3, 3 } } },
    { 2, { Sword, Torch }, 4, { { 1, 1 } } },
    { 3, { Coins }, 0, { { 5, 2 } } },
};

// The game session as the map sees it, with the test's local player.
class TestSession final : public MapSession
{
public:
    const LocalPlayerPtr& getLocalPlayer() const override { return player; }
    uint16_t getServerBeat() const override { return 50; }

    LocalPlayerPtr player;
};

class AmbienceTest : public maptest::MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        m_vfs = std::make_unique<thingstest::ScopedVfs>();
        m_previousSession = Map::getSession();
        m_session.player = std::make_shared<LocalPlayer>();
        Map::setSession(&m_session);
        g_map.setAwareRange({ 60, 60, 60, 60 });
        g_map.setCentralPosition(Home);
        gamesounds::install();
        for (const char* file : { "a", "b", "c" }) {
            writeFile(std::string("/") + file + ".ogg",
                fixtures::encodeOggVorbis(fixtures::sineTone(440.0, 4410, 1, 44100), 1, 44100));
        }
        g_sounds.setAudioEnabled(true);
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled()) << "the tests expect OpenAL Soft's null output";
        // Buffers, so that the loops start at once.
        for (const char* file : { "/a.ogg", "/b.ogg", "/c.ogg" })
            g_sounds.preload(file);
        loadStreams(StandardStreams);
        g_map.addThing(m_session.player, Home, -1);
        pollSounds();
        ASSERT_TRUE(g_sounds.isListenerPositionKnown());
    }

    void TearDown() override
    {
        g_sounds.terminate();
        // The next test opens the device again.
        g_sounds.setAudioEnabled(true);
        gamesounds::uninstall();
        g_map.clean();
        Map::setSession(m_previousSession);
        m_vfs.reset();
        MapTest::TearDown();
    }

    void writeFile(const std::string& path, const std::string& contents) const
    {
        const auto real = m_vfs->root() / path.substr(1);
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << contents;
    }

    // A catalogue of the streams with the files 1 "/a.ogg", 2 "/b.ogg" and 3 "/c.ogg", unless the
    // streams are to stay without files.
    std::string loadStreams(const std::vector<StreamSpec>& streams, const bool withFiles = true)
    {
        proto::Sounds bank;
        if (withFiles) {
            uint32_t id = 1;
            for (const char* file : { "/a.ogg", "/b.ogg", "/c.ogg" }) {
                auto* sound = bank.add_sound();
                sound->set_id(id++);
                sound->set_filename(file);
            }
        }
        for (const StreamSpec& spec : streams) {
            auto* stream = bank.add_ambience_object_stream();
            stream->set_id(spec.id);
            stream->set_max_sound_distance(spec.distance);
            for (const uint32_t type : spec.types)
                stream->add_counted_appearance_types(type);
            for (const auto& [count, loop] : spec.loops) {
                auto* effect = stream->add_sound_effects();
                effect->set_count(count);
                effect->set_looping_sound_id(loop);
            }
        }
        static int banks = 0;
        const std::string name = "bank" + std::to_string(++banks) + ".dat";
        writeFile("/cat/" + name, bank.SerializeAsString());
        EXPECT_TRUE(g_sounds.loadSoundBank("/cat/", name));
        return name;
    }

    // One working poll: the program clock moves past the poll's interval, never backwards, since
    // g_sounds keeps the time of its last work across tests.
    static void pollSounds()
    {
        static int64_t millis = 1'000'000'000;
        millis += 100;
        setMillis(millis);
        g_sounds.poll();
    }

    // The player's move as the protocol makes it: off its tile and onto the other.
    void movePlayer(const Position& to)
    {
        g_map.removeThing(m_session.player);
        g_map.addThing(m_session.player, to, -1);
    }

    ItemPtr put(const uint16_t id, const Position& position)
    {
        const ItemPtr made = item(id);
        g_map.addThing(made, position, -1);
        return made;
    }

    static const AmbienceStreamState* state(const uint32_t stream)
    {
        const auto& states = g_sounds.getStreamStates();
        const auto it = states.find(stream);
        return it == states.end() ? nullptr : &it->second;
    }
    static const AmbienceSourceSlot* slot(const uint32_t stream)
    {
        const auto& slots = g_sounds.getAmbienceSources();
        const auto it = slots.find(stream);
        return it == slots.end() ? nullptr : &it->second;
    }
    static uint32_t countOf(const uint32_t stream)
    {
        const AmbienceStreamState* found = state(stream);
        return found ? found->count : 0;
    }

    std::unique_ptr<thingstest::ScopedVfs> m_vfs;
    TestSession m_session;
    MapSession* m_previousSession { nullptr };
};

TEST_F(AmbienceTest, TheLoopFollowsTheCountAndTheLaterOfEqualThresholdsWins)
{
    const AmbienceObjectStreamInfo ladder { 1, {}, 8, { { 11, 1 }, { 12, 3 }, { 13, 3 } } };
    const AmbienceObjectStreamInfo tooMany { 2, {}, 8, { { 11, 8 }, { 12, 9 } } };
    const std::pair<uint32_t, uint32_t> expected[] = { { 0, 0 }, { 1, 11 }, { 2, 11 }, { 3, 13 }, { 7, 13 } };
    for (const auto& [count, loop] : expected) {
        EXPECT_EQ(SoundManager::chooseLoopingSound(ladder, count), loop) << count;
        EXPECT_EQ(SoundManager::chooseLoopingSound(tooMany, count), 0u) << count;
    }

    // Through the map: swords added one by one to a tile, each recounted at the next poll.
    const uint32_t loops[] = { 1, 1, 3, 3 };
    for (const uint32_t loop : loops) {
        put(Sword, offset(1, 1));
        pollSounds();
        const AmbienceSourceSlot* playing = slot(1);
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(playing->soundId, loop);
        ASSERT_TRUE(playing->source && playing->source->isPlaying());
        EXPECT_EQ(playing->source->getChannel(), 2);
        EXPECT_TRUE(playing->source->isLooping());
        EXPECT_TRUE(playing->source->isRelative());
    }
    // Four coins are fewer than stream 3's only threshold: counted, but silent.
    for (int i = 0; i < 4; ++i)
        put(Coins, offset(-1, 0));
    pollSounds();
    EXPECT_EQ(countOf(3), 4u);
    EXPECT_EQ(slot(3), nullptr);
}

TEST_F(AmbienceTest, ItemsCountOncePerStreamThatListsTheirTypeWithinItsDistance)
{
    put(Sword, offset(2, 0));
    put(Sword, offset(2, 0));
    put(Torch, offset(2, 0));
    // Within stream 1's eight tiles but past stream 2's four.
    put(Sword, offset(0, -5));
    put(Ground, offset(3, 3));
    pollSounds();

    EXPECT_EQ(countOf(1), 3u);
    EXPECT_EQ(countOf(2), 3u);
    const auto& records = g_sounds.getTileSoundRecords();
    ASSERT_TRUE(records.contains(tileOf(offset(2, 0))));
    const TileSoundCounts& near = records.at(tileOf(offset(2, 0)));
    EXPECT_EQ(near.countOf(1), 2u);
    EXPECT_EQ(near.countOf(2), 3u);
    EXPECT_EQ(near.minDistance, 4u);
    EXPECT_EQ(near.maxDistance, 8u);
    ASSERT_TRUE(records.contains(tileOf(offset(0, -5))));
    const TileSoundCounts& far = records.at(tileOf(offset(0, -5)));
    EXPECT_TRUE(far.counted);
    EXPECT_EQ(far.countOf(1), 1u);
    EXPECT_EQ(far.countOf(2), 0u);
    // A tile of uncounted items keeps no record.
    EXPECT_FALSE(records.contains(tileOf(offset(3, 3))));
    EXPECT_EQ(g_sounds.getStreamEmitters().at(2).size(), 1u);
    EXPECT_EQ(g_sounds.getStreamEmitters().at(1).size(), 2u);
    ASSERT_NE(state(1), nullptr);
    EXPECT_DOUBLE_EQ(state(1)->distance, 2.0);
    EXPECT_EQ(state(1)->nearest, tileOf(offset(2, 0)));
}

TEST_F(AmbienceTest, GainFallsWithDistanceAndTheSideIsSetOnlyAtTheFullDistanceAlongTheRow)
{
    struct Case
    {
        int dx, dy;
        float gain;
        int side;
    };
    const Case cases[] = {
        { 0, 0, 1.0f, 0 },
        { 4, 0, 0.5f, 0 },
        { 0, -4, 0.5f, 0 },
        { 3, 4, 0.375f, 0 },
        { 7, 0, 0.125f, 0 },
        { 8, 0, 0.1f, 1 },
        { -8, 0, 0.1f, -1 },
        { 0, 8, 0.1f, 0 },
    };
    g_sounds.getChannel(2)->setGain(0.5f);
    for (const Case& c : cases) {
        const ItemPtr sword = put(Sword, offset(c.dx, c.dy));
        pollSounds();
        ASSERT_TRUE(slot(1) && slot(1)->source) << c.dx << "," << c.dy;
        const SoundSourcePtr loop = slot(1)->source;
        EXPECT_FLOAT_EQ(loop->getGain(), c.gain * 0.5f) << c.dx << "," << c.dy;
        EXPECT_EQ(loop->getPosition(), Point(c.side, 0)) << c.dx << "," << c.dy;
        ASSERT_TRUE(g_map.removeThing(sword));
        pollSounds();
        // The last counted item gone, the stream's state and loop go with it.
        EXPECT_EQ(state(1), nullptr);
        EXPECT_EQ(slot(1), nullptr);
        EXPECT_FALSE(loop->isPlaying());
    }
}

TEST_F(AmbienceTest, RemovingAStreamsLastItemStopsItsLoop)
{
    const ItemPtr torch = put(Torch, offset(1, 0));
    put(Sword, offset(6, 0));
    pollSounds();
    ASSERT_NE(slot(2), nullptr);
    const SoundSourcePtr loop = slot(2)->source;
    ASSERT_TRUE(loop && loop->isPlaying());

    ASSERT_TRUE(g_map.removeThing(torch));
    pollSounds();
    EXPECT_EQ(state(2), nullptr);
    EXPECT_EQ(slot(2), nullptr);
    EXPECT_FALSE(loop->isPlaying());
    // Stream 1's sword still sounds.
    ASSERT_NE(slot(1), nullptr);
    EXPECT_TRUE(slot(1)->source->isPlaying());
}

TEST_F(AmbienceTest, ADisabledAmbientChannelSilencesTheLoopsUntilTheNextChangeAfterItComesBack)
{
    put(Sword, offset(1, 0));
    pollSounds();
    ASSERT_NE(slot(1), nullptr);

    g_sounds.getChannel(2)->setEnabled(false);
    put(Torch, offset(0, 1));
    pollSounds();
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    // Counting goes on while silent.
    EXPECT_EQ(countOf(2), 2u);

    g_sounds.getChannel(2)->setEnabled(true);
    pollSounds();
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    put(Torch, offset(0, 1));
    pollSounds();
    ASSERT_NE(slot(1), nullptr);
    EXPECT_TRUE(slot(1)->source->isPlaying());
    ASSERT_NE(slot(2), nullptr);
}

TEST_F(AmbienceTest, AChannelAtGainZeroStartsItsLoopsSilent)
{
    g_sounds.getChannel(2)->setGain(0);
    put(Sword, offset(2, 0));
    pollSounds();
    ASSERT_NE(slot(1), nullptr);
    ASSERT_TRUE(slot(1)->source->isPlaying());
    EXPECT_EQ(slot(1)->source->getGain(), 0.0f);
}

TEST_F(AmbienceTest, WithAudioOffTheHooksDoNothing)
{
    put(Sword, offset(1, 0));
    pollSounds();
    const SoundSourcePtr loop = slot(1)->source;
    g_sounds.setAudioEnabled(false);
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    EXPECT_FALSE(g_sounds.isListenerPositionKnown());

    put(Sword, offset(2, 0));
    movePlayer(offset(5, 5));
    EXPECT_FALSE(g_sounds.areTileSoundsDirty());
    EXPECT_TRUE(g_sounds.getInvalidatedTiles().empty());
    EXPECT_FALSE(g_sounds.isAmbienceRebuildPending());
    pollSounds();
    EXPECT_TRUE(g_sounds.getStreamStates().empty());

    // Turned on again, the next poll rebuilds around where the player stands now.
    g_sounds.setAudioEnabled(true);
    pollSounds();
    EXPECT_EQ(g_sounds.getListenerPosition(), tileOf(offset(5, 5)));
    EXPECT_EQ(countOf(1), 2u);
    ASSERT_NE(slot(1), nullptr);
}

TEST_F(AmbienceTest, TheReachIsTheLargestStreamDistanceAndNeverBelowEight)
{
    struct Case
    {
        uint32_t distance;
        uint32_t radius;
    };
    for (const Case c : { Case { 3, 8 }, Case { 8, 8 }, Case { 9, 9 }, Case { 20, 20 } }) {
        loadStreams({ { 1, { Sword }, c.distance, { { 1, 1 } } } });
        EXPECT_EQ(g_sounds.getAmbienceRadius(), c.radius);
    }

    // With a reach of 20, a sword 20 tiles away counts and one just past does not; 20 rows up and
    // 20 columns right lie outside the circle.
    put(Sword, offset(20, 0));
    put(Sword, offset(0, -20));
    put(Sword, offset(12, 16));
    put(Sword, offset(21, 0));
    put(Sword, offset(20, 20));
    pollSounds();
    EXPECT_EQ(countOf(1), 3u);
    EXPECT_EQ(g_sounds.getTileSoundRecords().size(), 3u);

    loadStreams(StandardStreams);
    pollSounds();
    EXPECT_EQ(g_sounds.getAmbienceRadius(), 8u);
    EXPECT_TRUE(g_sounds.getTileSoundRecords().empty());
}

TEST_F(AmbienceTest, AStreamHeardFromFarAwayCountsWhatTheMapHoldsWithinItsDistance)
{
    // 300 tiles: an item 300 tiles away counts, one 301 away does not, and the loop plays with
    // the gain of its distance.
    loadStreams({ { 1, { Sword }, 300, { { 1, 1 } } } });
    EXPECT_EQ(g_sounds.getAmbienceRadius(), 300u);
    put(Sword, offset(-300, 0));
    put(Sword, offset(0, 301));
    pollSounds();
    EXPECT_EQ(countOf(1), 1u);
    ASSERT_NE(state(1), nullptr);
    EXPECT_DOUBLE_EQ(state(1)->distance, 300.0);
    ASSERT_FALSE(g_sounds.getAmbienceSources().empty());
    EXPECT_FLOAT_EQ(g_sounds.getAmbienceSources().begin()->second.source->getGain(), 0.1f);
    EXPECT_EQ(g_sounds.getAmbienceSources().begin()->second.source->getPosition(), Point(-1, 0));

    // A distance past any map: the rebuild and a step cost what the map holds, and both items count.
    loadStreams({ { 1, { Sword }, 4'000'000'000u, { { 1, 1 } } } });
    pollSounds();
    EXPECT_EQ(countOf(1), 2u);
    movePlayer(offset(1, 0));
    EXPECT_FALSE(g_sounds.isAmbienceRebuildPending());
    EXPECT_EQ(countOf(1), 2u);
}

TEST_F(AmbienceTest, AStepIsAppliedAtOnceAndAJumpRebuildsAtTheNextPoll)
{
    put(Sword, offset(-8, 0));
    put(Torch, offset(3, 0));
    pollSounds();
    EXPECT_EQ(countOf(1), 1u);
    EXPECT_EQ(countOf(2), 1u);

    struct Move
    {
        Position to;
        bool rebuilds;
    };
    const Move moves[] = {
        // East, the sword falls out of reach; diagonal, the torch comes within 4.
        { offset(1, 0), false },
        { offset(2, 1), false },
        { offset(2, 1), false },
        { offset(4, 1), true },
        { offset(4, 1, -1), true },
        { offset(4, 1), true },
    };
    for (const Move& move : moves) {
        const TilePosition listener = g_sounds.getListenerPosition();
        movePlayer(move.to);
        EXPECT_EQ(g_sounds.isAmbienceRebuildPending(), move.rebuilds) << move.to.x << "," << int(move.to.z);
        EXPECT_EQ(g_sounds.getListenerPosition(), move.rebuilds ? listener : tileOf(move.to));
        pollSounds();
        EXPECT_FALSE(g_sounds.isAmbienceRebuildPending());
        EXPECT_EQ(g_sounds.getListenerPosition(), tileOf(move.to));
    }
    EXPECT_EQ(countOf(1), 0u);
    EXPECT_EQ(countOf(2), 1u);
    ASSERT_NE(state(2), nullptr);
    EXPECT_DOUBLE_EQ(state(2)->distance, std::sqrt(2.0));

    // The map asks for a rebuild when its centre jumps.
    g_map.setCentralPosition(offset(10, 10));
    EXPECT_TRUE(g_sounds.isAmbienceRebuildPending());
}

TEST_F(AmbienceTest, ChangedTilesAreRecountedOnceAtTheNextWorkingPoll)
{
    const ItemPtr torch = put(Torch, offset(1, 2));
    put(Torch, offset(1, 2));
    g_map.removeThing(torch);
    EXPECT_TRUE(g_sounds.areTileSoundsDirty());
    EXPECT_EQ(g_sounds.getInvalidatedTiles().size(), 1u);
    EXPECT_EQ(countOf(2), 0u);
    // Not yet a working poll: the clock has not moved on.
    g_sounds.poll();
    EXPECT_TRUE(g_sounds.areTileSoundsDirty());
    pollSounds();
    EXPECT_FALSE(g_sounds.areTileSoundsDirty());
    EXPECT_TRUE(g_sounds.getInvalidatedTiles().empty());
    EXPECT_EQ(countOf(2), 1u);

    // A rebuild swallows the queued tiles; a clean of the map stops everything.
    put(Torch, offset(2, 2));
    g_sounds.requestAmbienceRebuild();
    pollSounds();
    EXPECT_TRUE(g_sounds.getInvalidatedTiles().empty());
    EXPECT_EQ(countOf(2), 2u);
    const SoundSourcePtr loop = slot(2)->source;
    g_map.clean();
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    EXPECT_TRUE(g_sounds.getStreamStates().empty());
    EXPECT_FALSE(g_sounds.isListenerPositionKnown());
}

TEST_F(AmbienceTest, WithoutAPlayerOrAtAnInvalidPositionEverythingIsSilent)
{
    put(Sword, offset(1, 0));
    pollSounds();
    ASSERT_NE(slot(1), nullptr);
    const SoundSourcePtr loop = slot(1)->source;
    const LocalPlayerPtr player = m_session.player;
    m_session.player = nullptr;
    put(Sword, offset(1, 0));
    pollSounds();
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    EXPECT_FALSE(loop->isPlaying());

    m_session.player = player;
    g_sounds.requestAmbienceRebuild();
    pollSounds();
    ASSERT_NE(slot(1), nullptr);
    player->setPosition(Position());
    EXPECT_TRUE(g_sounds.getAmbienceSources().empty());
    EXPECT_FALSE(g_sounds.isListenerPositionKnown());
}

TEST_F(AmbienceTest, TheDebugSnapshotListsTheStreamsNearestItemsAndTheirLoops)
{
    put(Torch, offset(3, 0));
    put(Ground, offset(0, 1));
    put(Sword, offset(0, 1));
    put(Coins, offset(-2, -2));
    pollSounds();
    const SoundDebugSnapshot snapshot = g_sounds.getDebugSnapshot();

    struct Expected
    {
        uint32_t stream;
        uint16_t item;
        uint32_t count;
        float distance;
        uint32_t file;
        std::string name;
    };
    // Nearest first, the larger count first at equal distances: stream 2 counts the sword and the
    // torch, the sword the nearer. Stream 3 has no loop for a single coin.
    const Expected expected[] = {
        { 2, Sword, 2, 1.0f, 1, "/a.ogg" },
        { 1, Sword, 1, 1.0f, 1, "/a.ogg" },
        { 3, Coins, 1, static_cast<float>(std::sqrt(8.0)), 0, "" },
    };
    ASSERT_EQ(snapshot.items.size(), std::size(expected));
    for (size_t i = 0; i < snapshot.items.size(); ++i) {
        const SoundItemDebugInfo& item = snapshot.items[i];
        const Expected& want = expected[i];
        EXPECT_EQ(item.effectId, want.stream) << i;
        EXPECT_EQ(item.itemId, want.item) << i;
        EXPECT_EQ(item.itemCount, want.count) << i;
        EXPECT_FLOAT_EQ(item.distance, want.distance) << i;
        EXPECT_EQ(item.audioFileId, want.file) << i;
        EXPECT_EQ(item.fileName, want.name) << i;
    }
    // Their loops are the ambient sources; a plain play on channel 2 is not one of them.
    g_sounds.playOnChannel(2, "/b.ogg");
    size_t ambient = 0, plain = 0;
    for (const SoundSourceDebugInfo& source : g_sounds.getDebugSnapshot().sources) {
        ambient += source.kind == "item-ambient" ? 1 : 0;
        plain += source.kind == "ambient" ? 1 : 0;
    }
    EXPECT_EQ(ambient, 2u);
    EXPECT_EQ(plain, 1u);
}

// Random steps, tile changes and jumps through the map's and the player's own paths; after each
// working poll the state kept step by step equals what a rebuild from scratch finds.
TEST_F(AmbienceTest, TheKeptStateAlwaysEqualsAFreshRebuild)
{
    // Distances 3, 8 and 12 (so a reach of 12), a type in two streams, a type listed twice.
    const std::string bank
        = loadStreams({ { 1, { Sword, Torch }, 3, { { 1, 1 } } }, { 2, { Torch, Coins, Coins }, 0, { { 1, 2 } } },
                          { 3, { Vial }, 12, { { 2, 3 } } } },
            false);
    const uint16_t types[] = { Sword, Torch, Coins, Vial, Ground };

    SoundManager fresh;
    fresh.setPlayerPositionSource([this] { return tileOf(m_session.player->getPosition()); });
    fresh.setAmbienceWorld(&gamesounds::ambienceWorld());
    fresh.init();
    ASSERT_TRUE(fresh.isAudioEnabled());
    ASSERT_TRUE(fresh.loadSoundBank("/cat/", bank));

    std::mt19937 random(72);
    const auto pick
        = [&random](const int low, const int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<ItemPtr> items;
    int steps = 0, jumps = 0, changes = 0;
    for (int round = 0; round < 10000; ++round) {
        const Position at = m_session.player->getPosition();
        const int kind = pick(0, 99);
        if (kind < 45) {
            // A step to a neighbour, kept within 30 tiles of home.
            const int dx = pick(-1, 1), dy = pick(-1, 1);
            const Position to(at.x + dx, at.y + dy, at.z);
            movePlayer(
                std::abs(to.x - Home.x) > 30 || std::abs(to.y - Home.y) > 30 ? Position(Home.x, Home.y, at.z) : to);
            ++steps;
        } else if (kind < 50) {
            const Position to(Home.x + pick(-20, 20), Home.y + pick(-20, 20), static_cast<uint8_t>(pick(6, 7)));
            movePlayer(to);
            ++jumps;
        } else if (kind < 80 || items.empty()) {
            items.push_back(put(types[pick(0, 4)], Position(at.x + pick(-14, 14), at.y + pick(-14, 14), at.z)));
            ++changes;
        } else {
            const size_t index = static_cast<size_t>(pick(0, static_cast<int>(items.size()) - 1));
            g_map.removeThing(items[index]);
            items.erase(items.begin() + static_cast<ptrdiff_t>(index));
            ++changes;
        }
        // Now and then two changes meet in one poll.
        if (pick(0, 3) == 0)
            continue;
        pollSounds();
        fresh.rebuildAmbience();

        ASSERT_EQ(g_sounds.getListenerPosition(), fresh.getListenerPosition()) << "round " << round;
        ASSERT_EQ(g_sounds.getTileSoundRecords(), fresh.getTileSoundRecords()) << "round " << round;
        ASSERT_EQ(g_sounds.getStreamEmitters(), fresh.getStreamEmitters()) << "round " << round;
        ASSERT_EQ(g_sounds.getStreamStates().size(), fresh.getStreamStates().size()) << "round " << round;
        for (const auto& [stream, kept] : g_sounds.getStreamStates()) {
            ASSERT_TRUE(fresh.getStreamStates().contains(stream)) << "round " << round;
            const AmbienceStreamState& built = fresh.getStreamStates().at(stream);
            ASSERT_EQ(kept.count, built.count) << "round " << round << " stream " << stream;
            // Of tiles at the same distance either may be the nearest.
            ASSERT_EQ(kept.distance, built.distance) << "round " << round << " stream " << stream;
        }
    }
    // The run met every kind of change, and streams that had items.
    EXPECT_GT(steps, 3000);
    EXPECT_GT(jumps, 300);
    EXPECT_GT(changes, 3000);
    EXPECT_FALSE(g_sounds.getStreamStates().empty());
    fresh.terminate();
}

} // namespace
