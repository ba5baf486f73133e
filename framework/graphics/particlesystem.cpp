/*
 * Runs emitters, affectors and particles in fixed time steps, however irregularly update is
 * called. Each update turns the clock time since the last one into whole steps and carries the
 * rest over. Within a step, emitters add particles first, then affectors change velocities, and
 * last the particles move.
 */
#include "particlesystem.h"

#include <algorithm>

#include <framework/core/clock.h>
#include <framework/qvml/qvmlnode.h>

#include "drawpoolmanager.h"
#include "particleaffector.h"
#include "particleemitter.h"
#include "particlemanager.h"

// m_lastUpdateMicros copies m_startMicros, so that member must be declared first. The first step
// is due one full step after construction.
ParticleSystem::ParticleSystem()
    : m_startMicros(g_clock.micros())
    , m_lastUpdateMicros(m_startMicros)
{ }

void ParticleSystem::load(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "Emitter") {
            auto emitter = std::make_shared<ParticleEmitter>();
            emitter->load(child);
            m_emitters.push_back(std::move(emitter));
        } else if (tag.find("Affector") != std::string::npos) {
            // Stays null for an unknown kind, which the check below skips.
            ParticleAffectorPtr affector;
            if (tag == "GravityAffector")
                affector = std::make_shared<GravityAffector>();
            else if (tag == "AttractionAffector")
                affector = std::make_shared<AttractionAffector>();
            // Other affector kinds are not known here and are skipped.
            if (affector) {
                affector->load(child);
                m_affectors.push_back(std::move(affector));
            }
        }
    }
}

bool ParticleSystem::hasRoom() const
{
    return m_particles.size() < size_t(ParticleManager::MaxParticlesPerSystem);
}

void ParticleSystem::update()
{
    const int64_t now = g_clock.micros();
    const int64_t elapsed = now - m_lastUpdateMicros;
    if (elapsed < StepMicros)
        return;
    // Remaining affectors do not keep a system alive. Particles do, even after the last emitter
    // has gone.
    if (m_emitters.empty() && m_particles.empty()) {
        m_finished = true;
        return;
    }

    // Keeps the part of a step left over: if a step were 10 ms and 25 ms had passed, two steps
    // would run and 5 ms count towards the next update.
    m_lastUpdateMicros = now - elapsed % StepMicros;
    // Steps beyond the limit are dropped, not caught up later, because the time above has already
    // moved on.
    const int64_t steps = std::min(elapsed / StepMicros, MaxStepsPerUpdate);
    for (int64_t i = 0; i < steps; ++i)
        step();

    g_drawPool.repaint(FOREGROUND);
}

void ParticleSystem::step()
{
    std::erase_if(m_emitters, [](const ParticleEmitterPtr& emitter) { return emitter->hasFinished(); });
    // New particles join the list here, so they are affected and moved within this same step.
    for (size_t i = 0; i < m_emitters.size(); ++i)
        m_emitters[i]->update(StepSeconds, *this);

    std::erase_if(m_affectors, [](const ParticleAffectorPtr& affector) { return affector->hasFinished(); });
    // Clocks advance before any effect is applied, so an affector that ends in this step no longer
    // acts in it.
    for (const ParticleAffectorPtr& affector : m_affectors)
        affector->update(StepSeconds);

    // Particles that finished in the previous step go before the affectors spend work on them.
    std::erase_if(m_particles, [](const Particle& particle) { return particle.hasFinished(); });
    // The affectors act on each particle before it moves, as if one particle after the other.
    for (const ParticleAffectorPtr& affector : m_affectors)
        affector->updateParticles(m_particles, StepSeconds);
    for (Particle& particle : m_particles)
        particle.update(StepSeconds);
}

void ParticleSystem::render(ParticleBatch& batch, const Point& offset) const
{
    for (const Particle& particle : m_particles)
        particle.render(batch, offset);
}
