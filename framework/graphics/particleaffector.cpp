/*
 * Reads the affectors' settings and changes particle velocities, never positions, while their
 * effect lasts. The base keeps the clock: its update switches the affector on after the delay and
 * off after the duration, and each updateParticles does nothing unless isActing holds. The
 * particle system therefore advances the clock before it passes its particles.
 */
#include "particleaffector.h"

#include <cmath>

#include <framework/qvml/qvmlnode.h>

#include "particle.h"
#include "particlemanager.h"
#include "particletype.h"

void ParticleAffector::load(const QVMLNodePtr& node)
{
    ParticleRange delay { 0.0f, 0.0f };
    ParticleRange duration { -1.0f, -1.0f };
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        // Keys apply in file order, so a "min-delay" after "delay" moves only the lower bound.
        if (tag == "delay")
            delay.min = delay.max = child->value<float>();
        else if (tag == "min-delay")
            delay.min = child->value<float>();
        else if (tag == "max-delay")
            delay.max = child->value<float>();
        else if (tag == "duration")
            duration.min = duration.max = child->value<float>();
        else if (tag == "min-duration")
            duration.min = child->value<float>();
        else if (tag == "max-duration")
            duration.max = child->value<float>();
    }
    // Drawn once per load, so each live effect gets its own delay and duration.
    m_delay = g_particles.random(delay);
    m_duration = g_particles.random(duration);
}

void ParticleAffector::update(const float dt)
{
    // Counts the duration from the end of the delay. Delay 1 and duration 2 finish at the first
    // update that finds 3 seconds elapsed.
    if (m_duration >= 0.0f && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    // Strictly greater: with no delay the first update still sees time 0, and the effect begins
    // with the second.
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    m_elapsedTime += dt;
}

void GravityAffector::load(const QVMLNodePtr& node)
{
    // The base reads the delay and duration keys; without this call they would be ignored.
    ParticleAffector::load(node);
    for (const QVMLNodePtr& child : node->children()) {
        if (child->tag() == "angle")
            m_angle = child->value<float>() * 0.017453292f;
        else if (child->tag() == "gravity")
            m_gravity = child->value<float>();
    }
    // Worked out after the loop, so it also covers a node without an angle.
    m_direction = PointF(std::cos(m_angle), std::sin(m_angle));
}

void GravityAffector::updateParticles(std::vector<Particle>& particles, const float dt) const
{
    if (!isActing())
        return;
    // The change of velocity in one step: gravity 10 over 0.1 seconds adds 1 along the direction.
    const PointF pull = m_direction * (m_gravity * dt);
    for (Particle& particle : particles)
        particle.setVelocity(particle.getVelocity() + pull);
}

void AttractionAffector::load(const QVMLNodePtr& node)
{
    ParticleAffector::load(node);
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "acceleration")
            m_acceleration = child->value<float>();
        else if (tag == "velocity-reduction-percent")
            m_reduction = child->value<float>();
        else if (tag == "repelish")
            m_repelish = child->value<bool>();
    }
}

void AttractionAffector::updateParticles(std::vector<Particle>& particles, const float dt) const
{
    if (!isActing())
        return;
    const PointF center(m_position);
    const float pull = dt * (m_repelish ? -m_acceleration : m_acceleration);
    // A reduction of 50 over 0.1 seconds keeps 0.95 of the velocity.
    const float keep = 1.0f - dt * m_reduction / 100.0f;
    for (Particle& particle : particles) {
        const PointF d = center - particle.getPosition();
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // A particle exactly on the centre has no direction to be pulled in, and dividing by its
        // distance would fail; it also keeps its full velocity.
        if (length == 0.0f)
            continue;
        // v += pull * d / |d|, then v -= v * dt * reduction / 100.
        particle.setVelocity((particle.getVelocity() + d * (pull / length)) * keep);
    }
}
