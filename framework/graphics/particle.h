// One live particle: position, motion, size and colour over its lifetime, advanced in fixed steps
// by its particle system. Logic thread.
#pragma once

#include <memory>

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"

class Particle
{
public:
    Particle(std::shared_ptr<const ParticleType> type, const PointF& position, const Size& startSize,
        const Size& finalSize, const PointF& velocity, const PointF& acceleration, float duration);

    // One step of dt seconds; a particle past its lifetime is finished and changes no more.
    void update(float dt);
    void render(ParticleBatch& batch, const Point& offset) const;

    bool hasFinished() const { return m_finished; }
    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }
    const Size& getSize() const { return m_size; }
    // The drawing rectangle: the size, centred on the position in whole pixels.
    Rect getRect() const;
    const Color& getColor() const { return m_color; }
    float getAge() const { return m_age; }
    const ParticleType& getType() const { return *m_type; }

private:
    void updateColor();

    std::shared_ptr<const ParticleType> m_type;
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Size m_size;
    Size m_startSize;
    Size m_finalSize;
    Color m_color;
    float m_duration;
    float m_age { 0.0f };
    // The colour stop the age has reached, so that a step looks at no earlier one.
    size_t m_stop { 0 };
    bool m_finished { false };
};
