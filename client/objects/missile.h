// A missile flying from one position to another: a thing of the missile category, made by the
// protocol's missile messages and kept in the map's missile list of its floor. Logic thread only.
#pragma once

#include <cstdint>

#include <client/core/position.h>

#include "thing.h"

class Missile : public Thing
{
public:
    // An id outside the loaded missile types keeps the missile without a type.
    void setId(uint32_t id) override;
    bool isMissile() const override { return true; }
    const ThingTypePtr& getThingType() const override;

    void setPath(const Position& from, const Position& to);
    const Position& getSource() const { return m_source; }
    const Position& getDestination() const { return m_destination; }

    // The byte some servers send with each missile, which its drawing takes into account.
    void setExtra(const uint8_t extra) { m_extra = extra; }
    uint8_t getExtra() const { return m_extra; }

    // Whether the loaded missile types hold the id (never 0).
    static bool isValidId(uint32_t id);

private:
    Position m_source;
    Position m_destination;
    uint8_t m_extra { 0 };
};
