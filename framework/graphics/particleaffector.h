// What changes the motion of a particle system's particles during their lives: the base keeps the
// delay and duration of its effect; gravity pulls along a direction, attraction towards (or away
// from) a point. Logic thread.
#pragma once

#include <vector>

#include <framework/util/point.h>

#include "declarations.h"

class ParticleAffector
{
public:
    virtual ~ParticleAffector() = default;

    // Reads the affector's keys; throws stdext::exception when a value does not read.
    virtual void load(const QVMLNodePtr& node);
    // Changes the motion of each particle for dt seconds; what it does to one particle depends on
    // that particle alone, so the whole list is passed at once.
    virtual void updateParticles(std::vector<Particle>& particles, float dt) const = 0;

    // Advances the affector's own time by dt.
    void update(float dt);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    // An affector changes particles from the step after its delay until its duration ends.
    bool isActing() const { return m_active && !m_finished; }
    float getDelay() const { return m_delay; }
    float getDuration() const { return m_duration; }

private:
    float m_delay { 0.0f };
    // Negative: endless.
    float m_duration { -1.0f };
    double m_elapsedTime { 0.0 };
    bool m_active { false };
    bool m_finished { false };
};

class GravityAffector : public ParticleAffector
{
public:
    void load(const QVMLNodePtr& node) override;
    void updateParticles(std::vector<Particle>& particles, float dt) const override;

private:
    // Radians; 270 degrees points up the screen, as y grows downwards.
    float m_angle { 4.712389f };
    float m_gravity { 9.8f };
    // (cos, sin) of the angle.
    PointF m_direction { 0.0f, -1.0f };
};

class AttractionAffector : public ParticleAffector
{
public:
    void load(const QVMLNodePtr& node) override;
    void updateParticles(std::vector<Particle>& particles, float dt) const override;

private:
    Point m_position;
    float m_acceleration { 32.0f };
    float m_reduction { 0.0f };
    bool m_repelish { false };
};
