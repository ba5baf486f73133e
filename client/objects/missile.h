// A missile flying from one position to another: a thing of the missile category, made by the
// protocol's missile messages (or a script) and kept in the map's missile list of its floor. It
// flies in a time that grows with the square root of the distance and then removes itself from the
// map through a dispatcher event that holds it. Logic thread only.
#pragma once

#include <cstdint>

#include <framework/core/timer.h>
#include <framework/util/point.h>

#include <client/core/const.h>
#include <client/core/position.h>

#include "thing.h"

class Missile : public Thing
{
public:
    // An id outside the loaded missile types, or 0, leaves the missile without a type (id 0).
    void setId(uint32_t id) override;
    bool isMissile() const override { return true; }
    const ThingTypePtr& getThingType() const override;

    // Places the missile on its source, picks its direction and flight time and schedules its
    // removal; a shot onto its own square goes at the next dispatcher pass.
    void setPath(const Position& from, const Position& to);
    void setDirection(Qrv::Direction direction);
    void draw(const Point& dest, bool drawThings = true, LightSink* lightView = nullptr) override;

    // The source of the missile: 0 uses the missile opacity, 1 to 4 the effect opacities.
    void setKind(const uint8_t kind) { m_kind = kind; }
    uint8_t getKind() const { return m_kind; }
    // Where setPath said the shot comes from and goes to.
    const Position& getSource() const { return m_source; }
    const Position& getDestination() const { return m_destination; }
    Qrv::Direction getDirection() const { return m_direction; }
    float getDuration() const { return m_duration; }
    const Point& getDelta() const { return m_delta; }
    uint8_t getDistance() const { return m_distance; }
    // The pixel offset from the source at which the missile is drawn now; past the end of the flight
    // it keeps going until its removal runs.
    Point getDrawOffset(float scale = 1.0f) const;

    // Whether the loaded missile types hold the id (never 0).
    static bool isValidId(uint32_t id);

private:
    Timer m_timer;
    Position m_source;
    Position m_destination;
    Point m_delta;
    float m_duration { 0.0f };
    Qrv::Direction m_direction { Qrv::North };
    uint8_t m_distance { 0 };
    uint8_t m_kind { 0 };
};
