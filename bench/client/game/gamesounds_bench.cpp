// The ambience over the game map, each case beside its limit in the same run: a rebuild at a reach
// of 8 and of 20 on a map of ten things a tile (a ground, eight common items and, on every fourth
// tile, a torch that an object stream counts), and one step of the local player with 200 tile
// records, beside a plain scan of the same tiles through the map that counts the same item ids into
// an array (limit 3x). The ratio counter is the ambience's time over the scan's.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/game/gamesounds.h>
#include <client/map/map.h>
#include <client/map/mapsession.h>
#include <client/map/tile.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/sound/soundmanager.h>
#include <tools/fixturemaker/oggwriter.h>

#include "../map/mapbenchtypes.h"
#include "sounds.pb.h"

namespace {

using mapbench::CommonId;
using mapbench::GroundId;
// The item the stream counts.
constexpr uint16_t TorchId = mapbench::OtherCommonId;
const Position Centre(1000, 1000, 7);

class BenchSession final : public MapSession
{
public:
    const LocalPlayerPtr& getLocalPlayer() const override { return player; }
    uint16_t getServerBeat() const override { return 50; }

    LocalPlayerPtr player { std::make_shared<LocalPlayer>() };
};

// g_sounds with one object stream of the given distance over the map, installed as the game does.
class AmbienceScene
{
public:
    explicit AmbienceScene(const uint32_t distance)
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        mapbench::loadTypes();
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-ambiencebench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        std::ofstream(m_folder / "loop.ogg", std::ios::binary)
            << fixtures::encodeOggVorbis(fixtures::sineTone(330, 22050, 1, 44100), 1, 44100);
        quarvel::protobuf::sounds::Sounds bank;
        auto* sound = bank.add_sound();
        sound->set_id(1);
        sound->set_filename("/loop.ogg");
        auto* stream = bank.add_ambience_object_stream();
        stream->set_id(1);
        stream->set_max_sound_distance(distance);
        stream->add_counted_appearance_types(TorchId);
        auto* loop = stream->add_sound_effects();
        loop->set_count(1);
        loop->set_looping_sound_id(1);
        std::ofstream(m_folder / "bank.dat", std::ios::binary) << bank.SerializeAsString();
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());

        g_map.clean();
        g_map.init();
        g_map.setAwareRange({ 255, 255, 255, 255 });
        g_map.setCentralPosition(Centre);
        Map::setSession(&m_session);
        gamesounds::install();
        g_sounds.init();
        if (!g_sounds.isAudioEnabled() || !g_sounds.loadSoundBank("/", "bank.dat"))
            std::abort();
        g_sounds.preload("/loop.ogg");
        m_session.player->setPosition(Centre);
    }

    ~AmbienceScene()
    {
        g_sounds.terminate();
        g_sounds.setAudioEnabled(true);
        gamesounds::uninstall();
        Map::setSession(nullptr);
        g_map.clean();
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    static void addThings(const Position& position, const bool torch)
    {
        const TilePtr& tile = g_map.getOrCreateTile(position);
        tile->addThing(Item::create(GroundId), -1);
        for (int i = 0; i < 8; ++i)
            tile->addThing(Item::create(CommonId), -1);
        tile->addThing(Item::create(torch ? TorchId : CommonId), -1);
    }

    LocalPlayer& player() { return *m_session.player; }

private:
    std::filesystem::path m_folder;
    BenchSession m_session;
};

// The positions within the radius of the centre, as the rebuild visits them.
std::vector<Position> disc(const Position& centre, const int radius)
{
    std::vector<Position> positions;
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
        for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
            const double dx = x - centre.x, dy = y - centre.y;
            if (dx * dx + dy * dy <= static_cast<double>(radius) * radius)
                positions.emplace_back(x, y, centre.z);
        }
    }
    return positions;
}

// The limit's work on the same tiles: each asked of the map, its counted items tallied by id.
double plainScan(const std::vector<Position>& positions, const std::vector<bool>& counted, std::vector<uint32_t>& tally)
{
    const auto start = std::chrono::steady_clock::now();
    for (const Position& position : positions) {
        const TilePtr& tile = g_map.getTile(position);
        if (!tile)
            continue;
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing && thing->isItem() && counted[thing->getId()])
                ++tally[thing->getId()];
        }
    }
    benchmark::DoNotOptimize(tally.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AmbienceRebuild(benchmark::State& state)
{
    const auto radius = static_cast<int>(state.range(0));
    const AmbienceScene scene(static_cast<uint32_t>(radius));
    // The whole square around the player, a torch on every fourth tile.
    for (int x = Centre.x - radius; x <= Centre.x + radius; ++x) {
        for (int y = Centre.y - radius; y <= Centre.y + radius; ++y)
            AmbienceScene::addThings(Position(x, y, Centre.z), (x + y * 2) % 4 == 0);
    }
    const std::vector<Position> positions = disc(Centre, radius);
    size_t torches = 0;
    for (const Position& position : positions)
        torches += (position.x + position.y * 2) % 4 == 0 ? 1 : 0;
    std::vector<bool> counted(65536, false);
    counted[TorchId] = true;
    std::vector<uint32_t> tally(65536, 0);

    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round([] { g_sounds.rebuildAmbience(); }, [&] { return plainScan(positions, counted, tally); });
    if (g_sounds.getTileSoundRecords().size() != torches || g_sounds.getAmbienceSources().size() != 1)
        state.SkipWithError("the rebuild found the wrong torches");
    pair.report(state, "us_per_rebuild", "limit_us", 1e6, static_cast<double>(pair.rounds()));
}
BENCHMARK(BM_AmbienceRebuild)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

// A step east and back, each with 200 tile records within a reach of 12, beside the scan of the
// recorded tiles.
void BM_AmbienceStep(benchmark::State& state)
{
    constexpr int Radius = 12;
    constexpr size_t Records = 200;
    AmbienceScene scene(Radius);
    // Every tile of the area has its ten things; 200 of the reach's tiles, spread over it, a torch.
    const std::vector<Position> reach = disc(Centre, Radius);
    std::vector<bool> torch(reach.size(), false);
    for (size_t i = 0; i < Records; ++i)
        torch[i * reach.size() / Records] = true;
    for (int x = Centre.x - Radius - 2; x <= Centre.x + Radius + 2; ++x) {
        for (int y = Centre.y - Radius - 2; y <= Centre.y + Radius + 2; ++y)
            AmbienceScene::addThings(Position(x, y, Centre.z), false);
    }
    std::vector<Position> recorded;
    for (size_t i = 0; i < reach.size(); ++i) {
        if (torch[i]) {
            g_map.getTile(reach[i])->addThing(Item::create(TorchId), -1);
            recorded.push_back(reach[i]);
        }
    }
    // The working poll serves the rebuild that the catalogue's load asked for.
    g_clock.set(g_clock.micros() + 1'000'000);
    g_sounds.poll();
    if (g_sounds.getTileSoundRecords().size() != Records)
        state.SkipWithError("the rebuild found the wrong torches");
    std::vector<bool> counted(65536, false);
    counted[TorchId] = true;
    std::vector<uint32_t> tally(65536, 0);
    const Position east(Centre.x + 1, Centre.y, Centre.z);

    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                scene.player().setPosition(east);
                scene.player().setPosition(Centre);
            },
            [&] { return plainScan(recorded, counted, tally) + plainScan(recorded, counted, tally); });
    }
    if (g_sounds.isAmbienceRebuildPending() || g_sounds.getAmbienceSources().size() != 1)
        state.SkipWithError("the steps were not applied at once");
    pair.report(state, "us_per_step", "limit_us", 1e6, 2.0 * static_cast<double>(pair.rounds()));
}
BENCHMARK(BM_AmbienceStep)->Unit(benchmark::kMicrosecond);

} // namespace
