/*
 * Turns elapsed time into bursts of particles and fills each particle with random values from its
 * type's ranges. Each update works out how many bursts should have happened by now and emits the
 * difference, as long as the system has room. The particle type is looked up once on loading and
 * held by the emitter, so update relies on a load that succeeded.
 */
#include "particleemitter.h"

#include <cmath>

#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/exception.h>

#include "particle.h"
#include "particlemanager.h"
#include "particlesystem.h"
#include "particletype.h"

void ParticleEmitter::load(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "duration")
            m_duration = child->value<float>();
        else if (tag == "delay")
            m_delay = child->value<float>();
        else if (tag == "burst-rate")
            m_burstRate = child->value<float>();
        else if (tag == "burst-count")
            m_burstCount = child->value<int>();
        else if (tag == "particle-type")
            m_particleType = g_particles.getParticleType(child->value<std::string>());
    }

    // A file asking for endless or negative emission would stall or break the logic pass.
    if (!std::isfinite(m_burstRate) || m_burstRate < 0.0f || m_burstRate > ParticleManager::MaxBurstRate)
        throw stdext::exception("emitter burst-rate must be between 0 and {}", ParticleManager::MaxBurstRate);
    // The checks follow the loop, so they cover defaults as well and do not depend on key order. A
    // count of zero is accepted and emits nothing.
    if (m_burstCount < 0 || m_burstCount > ParticleManager::MaxParticlesPerSystem)
        throw stdext::exception("emitter burst-count must be between 0 and {}", ParticleManager::MaxParticlesPerSystem);
    if (!std::isfinite(m_delay) || !std::isfinite(m_duration))
        throw stdext::exception("emitter delay and duration must be finite");
    if (!m_particleType)
        throw stdext::exception("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(const float dt, ParticleSystem& system)
{
    // Time advances before the tests, so an emitter without a delay emits on its first step.
    m_elapsedTime += dt;
    // Only a positive duration ends the emitter; zero runs on like a negative one. The duration
    // counts from the end of the delay.
    if (m_duration > 0.0f && m_elapsedTime >= m_duration + m_delay) {
        m_finished = true;
        return;
    }
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    if (!m_active)
        return;

    // The 1 is the burst due as soon as the delay has passed. At rate 2, 1.2 seconds after the
    // delay, floor(2.4) + 1 = 3 bursts are due in total. A rate of 0 gives a single burst.
    const int target = int(std::floor((m_elapsedTime - m_delay) * m_burstRate)) + 1;
    for (int burst = m_currentBurst; burst < target && system.hasRoom(); ++burst)
        emitBurst(system);
    // Bursts that found the system full are skipped, not owed.
    m_currentBurst = std::max(m_currentBurst, target);
}

void ParticleEmitter::emitBurst(ParticleSystem& system) const
{
    const ParticleType& type = *m_particleType;
    // Drawn once per burst, so all its particles start from the same point; the draws in the loop
    // differ for each particle.
    const float radius = g_particles.random(type.positionRadius);
    const float angle = g_particles.random(type.positionAngle);
    // The burst's point in whole pixels; kept in floats, where no emitter position can overflow.
    const PointF start(float(m_position.x) + std::trunc(std::cos(angle) * radius),
        float(m_position.y) + std::trunc(std::sin(angle) * radius));

    for (int i = 0; i < m_burstCount; ++i) {
        // Checked for each particle, so a burst can be cut short when the system fills up.
        if (!system.hasRoom())
            return;
        // The order of these draws is part of what a fixed seed replays; reordering them changes
        // the effects.
        const float duration = g_particles.random(type.duration);
        const float speed = g_particles.random(type.velocity);
        const float speedAngle = g_particles.random(type.velocityAngle);
        const float accel = g_particles.random(type.acceleration);
        const float accelAngle = g_particles.random(type.accelerationAngle);
        // One factor scales both sizes in both directions, keeping the proportions: with 1.5, a 10
        // by 20 start becomes 15 by 30.
        const float sizeFactor = g_particles.random(type.randomSizeMultiplier);
        const Size startSize(ParticleType::toPixels(float(type.startSize.width()) * sizeFactor),
            ParticleType::toPixels(float(type.startSize.height()) * sizeFactor));
        const Size finalSize(ParticleType::toPixels(float(type.finalSize.width()) * sizeFactor),
            ParticleType::toPixels(float(type.finalSize.height()) * sizeFactor));
        system.addParticle(Particle(m_particleType, start, startSize, finalSize,
            PointF(std::cos(speedAngle) * speed, std::sin(speedAngle) * speed),
            PointF(std::cos(accelAngle) * accel, std::sin(accelAngle) * accel), duration));
    }
}
