// Emits bursts of particles of one type into its particle system: after its delay, at its burst
// rate, until its duration ends (never when the duration is negative). Logic thread.
#pragma once

#include <memory>

#include <framework/util/point.h>

#include "declarations.h"

class ParticleEmitter
{
public:
    // Throws stdext::exception when a value does not read or no particle type of that name exists.
    void load(const QVMLNodePtr& node);
    // Advances the emitter's time by dt and emits the bursts that became due.
    void update(float dt, ParticleSystem& system);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    int getBurstsEmitted() const { return m_currentBurst; }
    const std::shared_ptr<const ParticleType>& getParticleType() const { return m_particleType; }

private:
    void emitBurst(ParticleSystem& system) const;

    Point m_position;
    float m_duration { -1.0f };
    float m_delay { 0.0f };
    float m_burstRate { 1.0f };
    int m_burstCount { 32 };
    // Double, so that an endless emitter still counts single steps after days.
    double m_elapsedTime { 0.0 };
    int m_currentBurst { 0 };
    bool m_active { false };
    bool m_finished { false };
    std::shared_ptr<const ParticleType> m_particleType;
};
