// The emitters, affectors and living particles of one system of an effect, advanced in fixed steps
// of the clock with the remainder carried to the next update. Logic thread.
#pragma once

#include <cstdint>
#include <vector>

#include <framework/util/point.h>

#include "declarations.h"
#include "particle.h"

class ParticleSystem
{
public:
    // The fixed step, in microseconds of the clock (0.0166 seconds).
    static constexpr int64_t StepMicros = 16'600;
    static constexpr float StepSeconds = 0.0166f;
    // At most about one second of steps is caught up in one update; the rest of a longer stall is
    // dropped, so that a stalled pass does not stall the next one too.
    static constexpr int64_t MaxStepsPerUpdate = 60;

    // Starts the system's time at the clock's current time.
    ParticleSystem();

    // Throws stdext::exception when an emitter or affector does not load.
    void load(const QVMLNodePtr& node);
    void update();
    void render(ParticleBatch& batch, const Point& offset) const;

    void addParticle(Particle&& particle) { m_particles.push_back(std::move(particle)); }
    bool hasRoom() const;

    bool hasFinished() const { return m_finished; }
    const std::vector<Particle>& getParticles() const { return m_particles; }
    const std::vector<ParticleEmitterPtr>& getEmitters() const { return m_emitters; }
    const std::vector<ParticleAffectorPtr>& getAffectors() const { return m_affectors; }
    int64_t getLastUpdateMicros() const { return m_lastUpdateMicros; }

private:
    void step();

    int64_t m_startMicros;
    int64_t m_lastUpdateMicros;
    bool m_finished { false };
    std::vector<ParticleEmitterPtr> m_emitters;
    std::vector<ParticleAffectorPtr> m_affectors;
    std::vector<Particle> m_particles;
};
