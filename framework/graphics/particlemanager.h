// The particle effects of the program (g_particles): the effect and particle types read from
// particle files, and the live effects, advanced once per logic pass. Logic thread only.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "declarations.h"

struct ParticleRange;

class ParticleManager
{
public:
    // Limits on what a particle file can ask for, so that no file can stall or exhaust the program:
    // bursts per second of an emitter, and living particles of one system (further emission is
    // dropped while a system is full).
    static constexpr float MaxBurstRate = 1000.0f;
    static constexpr int MaxParticlesPerSystem = 100'000;

    ParticleManager();

    // Reads a particle file ("qvps" when the name has no extension): each Effect node becomes an
    // effect type and each Particle node a particle type, a later one replacing an earlier one of
    // the same name. False, with the error logged, when the file does not read or one of its
    // effects cannot be built; what was read before the error stays.
    bool importParticle(const std::string& file);
    // The same for a parsed document; throws stdext::exception at the first node that does not load.
    void importParticles(const QVMLNodePtr& document);
    // A new live effect of the named type. Throws stdext::exception for an unknown name and for an
    // effect whose systems do not load.
    ParticleEffectPtr createEffect(const std::string& name);
    // False when the effect is not live.
    bool removeEffect(const ParticleEffectPtr& effect);
    // Updates the live effects and drops the finished ones.
    void poll();
    // Drops every type and every live effect.
    void terminate();

    const std::map<std::string, ParticleEffectTypePtr>& getEffectsTypes() const { return m_effectsTypes; }
    // Null when there is none of that name.
    std::shared_ptr<const ParticleType> getParticleType(const std::string& name) const;
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

    // The draws of effects and particle types come from this engine, so that a fixed seed replays
    // the same effects.
    float random(const ParticleRange& range);
    void setRandomSeed(uint32_t seed) { m_random.seed(seed); }

    uint64_t getPolls() const { return m_polls; }

private:
    std::map<std::string, ParticleEffectTypePtr> m_effectsTypes;
    absl::flat_hash_map<std::string, std::shared_ptr<const ParticleType>> m_particleTypes;
    std::vector<ParticleEffectPtr> m_effects;
    std::mt19937 m_random;
    uint64_t m_polls { 0 };
};

extern ParticleManager g_particles;
