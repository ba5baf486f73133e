// 200 creatures walking to and fro on a generated map for 10 s of a settable clock, polled every
// millisecond as a fast frame loop would: the walk updates the dispatcher runs per second and the
// CPU of one update (step timing, pixels, frames, offset and walking tile), beside the same number
// of plain timer callbacks that only work out the same offsets on the same cadence (the limit).
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/clock.h>
#include <framework/core/filestream.h>
#include <framework/core/timer.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/objects/creature.h>
#include <client/things/thingtypemanager.h>

#include <tests/client/objects/walkingmap.h>
#include <tools/fixturemaker/datwriter.h>

namespace {

constexpr int Creatures = 200;
constexpr int64_t Millis = 10'000;
constexpr int MapSide = 64;
constexpr uint16_t WalkingOutfit = 1;

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A creature that counts its walk updates.
class CountingCreature : public Creature
{
public:
    void onWalking() override { ++updates; }
    static inline int64_t updates = 0;
};

// The limit's object: a step on a timer that only turns time into an offset.
struct Slider
{
    Timer timer;
    Point offset;
    uint16_t duration { 0 };
    uint8_t pixels { 0 };
    bool stopped { false };
    static inline int64_t updates = 0;

    static void update(const std::shared_ptr<Slider>& slider)
    {
        if (slider->stopped)
            return;
        ++updates;
        Slider& s = *slider;
        const float perPixel = static_cast<float>(s.duration) / 32.0f;
        const float walked = static_cast<float>(s.timer.ticksElapsed()) / perPixel;
        s.pixels = static_cast<uint8_t>(walked >= 32 ? 32 : walked);
        s.offset = Point(s.pixels - 32, 0);
        if (s.pixels >= 32) {
            s.pixels = 0;
            s.offset = {};
            s.timer.restart();
        }
        g_dispatcher.scheduleEvent([slider] { update(slider); }, 16);
    }
};

void setMillis(const int64_t millis)
{
    g_clock.set(millis * 1000);
}

// Ground speeds of the map, from plain grass to swamp, by a hash of the square.
uint16_t groundAt(const int x, const int y)
{
    constexpr uint16_t speeds[] = { 100, 150, 150, 200, 250 };
    return speeds[static_cast<unsigned>(x * 7 + y * 13) % 5];
}

void BM_WalkingCreatures(benchmark::State& state)
{
    // The dispatcher, as the application starts it (a second start keeps its queues). Creature
    // events go nowhere without a Lua state; with one, they look their handlers up in the class
    // chain of the counting creature.
    g_dispatcher.init(2);
    static const bool registered = [] {
        if (g_lua.hasState()) {
            g_lua.registerClass<AttachableObject>();
            g_lua.registerClass<Thing, AttachableObject>();
            g_lua.registerClass<Creature, Thing>();
            g_lua.registerClass<CountingCreature, Creature>();
        }
        return true;
    }();
    benchmark::DoNotOptimize(registered);
    g_gameConfig.setLastSupportedVersion(2000);
    g_gameConfig.setSpriteSize(32);
    g_gameFeatures.setClientVersion(1098);
    g_gameFeatures.setServerBeat(50);
    fixtures::DatSpec dat;
    dat.format = fixtures::DatFormat::forVersion(1098);
    dat.format.enhancedAnimations = false;
    fixtures::ThingSpec outfit;
    fixtures::FrameGroupSpec frames;
    frames.phases = 3;
    frames.sprites.assign(3, 1);
    outfit.groups = { frames };
    fixtures::ThingSpec ground;
    fixtures::FrameGroupSpec still;
    still.sprites.assign(1, 1);
    ground.groups = { still };
    dat.categories[ThingCategoryItem] = { ground };
    dat.categories[ThingCategoryCreature] = { outfit };
    const std::vector<uint8_t> bytes = fixtures::writeDat(dat).bytes;
    g_gameFeatures.setFeature(Qrv::GameSpritesU32, dat.format.spritesU32);
    g_gameFeatures.setFeature(Qrv::GameEnhancedAnimations, dat.format.enhancedAnimations);
    g_gameFeatures.setFeature(Qrv::GameIdleAnimations, dat.format.idleAnimations);
    g_gameFeatures.setFeature(Qrv::GameNegativeOffset, dat.format.negativeOffset);
    g_things.init();
    FileStream stream("walking.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!g_things.loadDat(stream)) {
        state.SkipWithError("the fixture's thing types did not load");
        return;
    }

    objectstest::WalkingMap map;
    for (int x = 0; x < MapSide; ++x)
        for (int y = 0; y < MapSide; ++y)
            map.setGround(Position(1000 + x, 1000 + y, 7), groundAt(x, y));

    int64_t clock = 0;
    int64_t walkUpdates = 0, timerUpdates = 0;
    // Each side times its own CPU: the walkers' or the sliders' set-up and release stay outside it.
    const auto walk = [&] {
        setMillis(clock);
        std::vector<std::shared_ptr<CountingCreature>> walkers;
        std::vector<int> steps(Creatures, 0);
        for (int i = 0; i < Creatures; ++i) {
            auto walker = std::make_shared<CountingCreature>();
            walker->setId(static_cast<uint32_t>(i + 1));
            Outfit look;
            look.setCategory(ThingCategoryCreature);
            look.setId(WalkingOutfit);
            walker->setOutfit(look, false);
            walker->setSpeed(static_cast<uint16_t>(150 + i % 200));
            walker->setPosition(Position(1000 + i % 60, 1000 + i / 60 * 8, 7));
            walkers.push_back(std::move(walker));
        }

        CountingCreature::updates = 0;
        const double start = cpuSeconds();
        for (int64_t t = 0; t < Millis; ++t) {
            setMillis(clock + t);
            g_dispatcher.poll();
            // Each creature paces four squares east and back, a step as soon as the last ended.
            for (size_t i = 0; i < walkers.size(); ++i) {
                CountingCreature& walker = *walkers[i];
                if (walker.isWalking())
                    continue;
                const Position from = walker.getPosition();
                const int way = steps[i]++ / 4 % 2 == 0 ? 1 : -1;
                // Every other creature paces the diagonal.
                const Position to(from.x + way, from.y + (i % 2 == 0 ? 0 : way), 7);
                walker.setPosition(to);
                walker.walk(from, to);
            }
        }
        const double elapsed = cpuSeconds() - start;
        walkUpdates += CountingCreature::updates;
        for (const auto& walker : walkers)
            walker->stopWalk();
        walkers.clear();
        clock += Millis + 1000;
        setMillis(clock);
        g_dispatcher.poll();
        return elapsed;
    };
    const auto slide = [&] {
        std::vector<std::shared_ptr<Slider>> sliders;
        for (int i = 0; i < Creatures; ++i) {
            auto slider = std::make_shared<Slider>();
            slider->duration = static_cast<uint16_t>(150000 / (150 + i % 200));
            Slider::update(slider);
            sliders.push_back(std::move(slider));
        }
        Slider::updates = 0;
        const double start = cpuSeconds();
        int64_t restarted = 0;
        for (int64_t t = 0; t < Millis; ++t) {
            setMillis(clock + t);
            g_dispatcher.poll();
            // The same scan over every object that the walkers' driver makes.
            for (const auto& slider : sliders)
                restarted += slider->pixels == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(restarted);
        const double elapsed = cpuSeconds() - start;
        timerUpdates += Slider::updates;
        // The chains hold their sliders: stopped, each lets go at its next run.
        for (const auto& slider : sliders)
            slider->stopped = true;
        sliders.clear();
        clock += Millis + 1000;
        setMillis(clock);
        g_dispatcher.poll();
        return elapsed;
    };
    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round(walk, slide);
    const double walkCpu = pair.measured(), timerCpu = pair.reference();

    const double walkNs = walkUpdates > 0 ? walkCpu * 1e9 / static_cast<double>(walkUpdates) : 0;
    const double timerNs = timerUpdates > 0 ? timerCpu * 1e9 / static_cast<double>(timerUpdates) : 0;
    state.counters["walk_updates_per_s"] = static_cast<double>(walkUpdates) / (state.iterations() * Millis / 1000.0);
    state.counters["timer_updates_per_s"] = static_cast<double>(timerUpdates) / (state.iterations() * Millis / 1000.0);
    state.counters["ns_per_update"] = walkNs;
    state.counters["limit_ns_per_update"] = timerNs;
    state.counters["ratio"] = timerNs > 0 ? walkNs / timerNs : 0;
    g_things.terminate();
    g_gameFeatures.setClientVersion(0);
}

} // namespace

// A round is a whole stretch of the game clock, 10 s for each side polled every millisecond (some
// 130,000 walk updates), not a repeatable unit: three of them give a steady figure per update.
BENCHMARK(BM_WalkingCreatures)->Unit(benchmark::kMillisecond)->Iterations(3);
