/*
 * Steps one particle through its life and turns its state into a coloured rectangle for the batch.
 * Each update uses the age from before the step to pick size and colour, then adds the step to the
 * age. Affectors change the velocity from outside before that update.
 */
#include "particle.h"

#include "particlebatch.h"
#include "particletype.h"

Particle::Particle(std::shared_ptr<const ParticleType> type, const PointF& position, const Size& startSize,
    const Size& finalSize, const PointF& velocity, const PointF& acceleration, const float duration)
    : m_type(std::move(type))
    , m_position(position)
    , m_velocity(velocity)
    , m_acceleration(acceleration)
    , m_size(startSize)
    , m_startSize(startSize)
    , m_finalSize(finalSize)
    , m_duration(duration)
{
    updateColor();
}

void Particle::update(const float dt)
{
    if (m_finished)
        return;
    // A negative lifetime never ends, as with emitters and affectors.
    if (m_duration >= 0.0f && m_age >= m_duration) {
        m_finished = true;
        return;
    }

    // Skips zero, which would divide by zero, and endless particles, which keep their start size.
    // Width 10 growing to 20 is 10 + int(2.5) = 12 at a quarter of the lifetime.
    if (m_duration > 0.0f) {
        const float progress = m_age / m_duration;
        m_size = Size(m_startSize.width() + int((m_finalSize.width() - m_startSize.width()) * progress),
            m_startSize.height() + int((m_finalSize.height() - m_startSize.height()) * progress));
    }

    const float ignorePhysicsAfter = m_type->ignorePhysicsAfter;
    // A negative limit means the particle moves for its whole life.
    if (ignorePhysicsAfter < 0.0f || m_age < ignorePhysicsAfter) {
        // The position moves with the old velocity; swapping these two lines would change every
        // path.
        m_position += m_velocity * dt;
        m_velocity += m_acceleration * dt;
    }

    // A single colour was set when the particle was made.
    if (m_type->colorsStops.size() > 1)
        updateColor();
    m_age += dt;
}

Rect Particle::getRect() const
{
    Rect rect(Point(0, 0), m_size);
    rect.moveCenter(Point(ParticleType::toPixels(m_position.x), ParticleType::toPixels(m_position.y)));
    return rect;
}

void Particle::updateColor()
{
    // The colour of the last stop the age has passed, blended towards the next one.
    const std::vector<Color>& colors = m_type->colors;
    const std::vector<float>& stops = m_type->colorsStops;
    if (stops.size() == 1) {
        m_color = colors[0];
        return;
    }
    // Age only grows, so m_stop never has to go back. With stops 0, 0.5 and 1, age 0.75 gives stop
    // 1 and t = 0.5. The type needs a colour for each stop.
    while (m_stop + 1 < stops.size() && m_age >= stops[m_stop + 1])
        ++m_stop;
    const Color& from = colors[m_stop];
    if (m_stop + 1 >= stops.size() || m_age <= stops[m_stop]) {
        m_color = from;
        return;
    }
    const Color& to = colors[m_stop + 1];
    const float span = stops[m_stop + 1] - stops[m_stop];
    const float t = span > 0.0f ? (m_age - stops[m_stop]) / span : 1.0f;
    m_color = Color(from.r() + (to.r() - from.r()) * t, from.g() + (to.g() - from.g()) * t,
        from.b() + (to.b() - from.b()) * t, from.a() + (to.a() - from.a()) * t);
}

void Particle::render(ParticleBatch& batch, const Point& offset) const
{
    if (m_finished)
        return;
    const Rect rect = getRect();
    if (rect.isValid())
        batch.add(rect.translated(offset), m_color, m_type->texture, m_type->compositionMode);
}
