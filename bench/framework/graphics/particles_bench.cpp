// One fixed step of 10,000 living particles as the logic pass runs it (g_particles.poll with the
// clock one step further), beside a plain loop that moves as many points by the same rule, as the
// limit. A second pair adds a gravity affector to both; a third case is the worst poll, after a
// stall, which runs the bounded number of catch-up steps.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>

namespace {

constexpr int Particles = 10'000;

// An effect whose one burst makes every particle at the first step; the particles never die.
class ParticleScene
{
public:
    explicit ParticleScene(const bool gravity)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-particlebench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        std::ofstream(m_folder / "bench.qvps")
            << "Particle\n  name: dot\n  duration: -1\n  size: 4 4\n"
               "Effect\n  name: fx\n  System\n    Emitter\n      particle-type: dot\n      burst-rate: 0\n"
               "      burst-count: "
            << Particles << "\n"
            << (gravity ? "    GravityAffector\n      angle: 90\n" : "");
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_clock.set(1'000'000);
        g_particles.setRandomSeed(1);
        if (!g_particles.importParticle("/bench"))
            std::abort();
        m_effect = g_particles.createEffect("fx");
        step(1);
        if (m_effect->getSystems().at(0)->getParticles().size() != size_t(Particles))
            std::abort();
    }

    ~ParticleScene()
    {
        g_particles.terminate();
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The clock moves on by this many steps and the logic pass polls once.
    static void step(const int64_t steps)
    {
        g_clock.set(g_clock.micros() + steps * ParticleSystem::StepMicros);
        g_particles.poll();
    }

    size_t living() const { return m_effect->getSystems().at(0)->getParticles().size(); }

private:
    std::filesystem::path m_folder;
    ParticleEffectPtr m_effect;
};

void perParticleStep(benchmark::State& state, const int64_t steps)
{
    state.counters["ns_per_particle_step"] = benchmark::Counter(
        double(Particles) * double(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParticlePollOneStep(benchmark::State& state)
{
    const ParticleScene scene(state.range(0) != 0);
    for (auto _ : state)
        ParticleScene::step(1);
    if (scene.living() != size_t(Particles))
        state.SkipWithError("particles died");
    perParticleStep(state, 1);
}
BENCHMARK(BM_ParticlePollOneStep)->ArgName("gravity")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The limit: the same motion rule over plain arrays of points.
void BM_PlainPointStep(benchmark::State& state)
{
    struct Point
    {
        float x, y, vx, vy, ax, ay;
    };
    const bool gravity = state.range(0) != 0;
    std::vector<Point> points(Particles);
    for (int i = 0; i < Particles; ++i)
        points[i] = { float(i % 100), float(i / 100), 40.0f, -30.0f, 5.0f, 7.0f };
    const float dt = ParticleSystem::StepSeconds;
    const float pull = 9.8f * dt;
    for (auto _ : state) {
        for (Point& p : points) {
            if (gravity)
                p.vy += pull;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.vx += p.ax * dt;
            p.vy += p.ay * dt;
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    perParticleStep(state, 1);
}
BENCHMARK(BM_PlainPointStep)->ArgName("gravity")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The worst poll: a stall of ten seconds runs the bounded 60 steps, not 602.
void BM_ParticlePollAfterStall(benchmark::State& state)
{
    const ParticleScene scene(false);
    for (auto _ : state)
        ParticleScene::step(602);
    perParticleStep(state, ParticleSystem::MaxStepsPerUpdate);
}
BENCHMARK(BM_ParticlePollAfterStall)->Unit(benchmark::kMillisecond);

} // namespace
