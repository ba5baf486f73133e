// What the event calls of one object, or of the objects of one class, have seen of each event
// name, keyed by the name's number in the name table. Those numbers are dense and unique, so they
// spread over a table of a power-of-two size by themselves: a lookup is one or two probes. The
// table moves as it grows, so an entry is only held until the next insertion. Lua thread only.
#pragma once

#include <cstdint>
#include <vector>

struct LuaEventName
{
    bool known { false };
    bool missing { false };
    uint32_t missingGeneration { 0 };
};

class LuaEventNames
{
public:
    // The entry of that name; null when there is none.
    LuaEventName* find(const uint32_t id)
    {
        if (m_slots.empty())
            return nullptr;
        const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
        for (uint32_t at = id & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.id == id)
                return &slot.seen;
            if (slot.id == Empty)
                return nullptr;
        }
    }
    // The entry of that name, made when there is none.
    LuaEventName& operator[](uint32_t id);

private:
    // Names are numbered from 1.
    static constexpr uint32_t Empty = 0;
    struct Slot
    {
        uint32_t id { Empty };
        LuaEventName seen;
    };

    std::vector<Slot> m_slots;
    uint32_t m_used { 0 };
};
