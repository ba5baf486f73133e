// A magic effect shown on a tile for a while: a thing of the effect category, made by the protocol's
// effect messages and kept in the tile's effect list. Logic thread only.
#pragma once

#include <cstdint>

#include "thing.h"

class Effect : public Thing
{
public:
    // An id outside the loaded effect types keeps the effect without a type.
    void setId(uint32_t id) override;
    bool isEffect() const override { return true; }
    const ThingTypePtr& getThingType() const override;

    // The byte some servers send with each effect, which its drawing takes into account.
    void setExtra(const uint8_t extra) { m_extra = extra; }
    uint8_t getExtra() const { return m_extra; }

    // Whether the loaded effect types hold the id (never 0).
    static bool isValidId(uint32_t id);

private:
    uint8_t m_extra { 0 };
};
