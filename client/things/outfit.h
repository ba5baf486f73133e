// A creature's look: look type (or the item shown instead, the aux id), addons and the colour
// indices of head, body, legs and feet, with the thing category it is drawn from. A plain value
// copied between threads freely.
#pragma once

#include <cstdint>

#include <client/things/declarations.h>

class Outfit
{
public:
    uint16_t getId() const { return m_id; }
    uint16_t getAuxId() const { return m_auxId; }
    uint8_t getAddons() const { return m_addons; }
    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    ThingCategory getCategory() const { return m_category; }

    void setId(const uint16_t id) { m_id = id; }
    void setAuxId(const uint16_t id) { m_auxId = id; }
    void setAddons(const uint8_t addons) { m_addons = addons; }
    void setHead(const uint8_t color) { m_head = color; }
    void setBody(const uint8_t color) { m_body = color; }
    void setLegs(const uint8_t color) { m_legs = color; }
    void setFeet(const uint8_t color) { m_feet = color; }
    void setCategory(const ThingCategory category) { m_category = category; }

    bool operator==(const Outfit&) const = default;

private:
    uint16_t m_id { 0 };
    uint16_t m_auxId { 0 };
    uint8_t m_addons { 0 };
    uint8_t m_head { 0 };
    uint8_t m_body { 0 };
    uint8_t m_legs { 0 };
    uint8_t m_feet { 0 };
    ThingCategory m_category { ThingCategoryCreature };
};
