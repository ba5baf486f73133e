// Feeds arbitrary text to the particle loader as a particle file from a module or a download would
// reach it, builds every effect it declares, runs a second of fixed steps and collects the quads
// of a frame. Refused files are exceptions; anything else is a finding, and no system may hold
// more particles than its bound.
#include <sstream>
#include <string>

#include <framework/core/clock.h>
#include <framework/graphics/particlebatch.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleeffecttype.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qvml/qvmldocument.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        fuzz::ScratchFolder::get();
        g_textures.init();
        return true;
    }();
    (void)ready;

    g_clock.set(1'000'000);
    g_particles.setRandomSeed(1);
    std::istringstream in { std::string(fuzz::asText(data, size)) };
    try {
        g_particles.importParticles(QVMLDocument::parse(in, "fuzz.qvps", {}));
    } catch (const std::exception&) { }

    for (const auto& [name, type] : g_particles.getEffectsTypes()) {
        try {
            g_particles.createEffect(name);
        } catch (const std::exception&) { }
    }
    for (int pass = 0; pass < 4; ++pass) {
        g_clock.set(g_clock.micros() + 15 * ParticleSystem::StepMicros);
        g_particles.poll();
    }
    ParticleBatch batch;
    for (const ParticleEffectPtr& effect : g_particles.getEffects()) {
        for (const ParticleSystemPtr& system : effect->getSystems())
            fuzz::check(system->getParticles().size() <= size_t(ParticleManager::MaxParticlesPerSystem));
        effect->render(batch, Point(0, 0));
    }
    g_particles.terminate();
    g_textures.clearCache();
    return 0;
}
