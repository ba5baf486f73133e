/*
 * Inserts by linear probing into a table that starts with 8 slots and doubles, which keeps the
 * mask valid.
 */
#include "luaeventnames.h"

LuaEventName& LuaEventNames::operator[](const uint32_t id)
{
    if (LuaEventName* seen = find(id))
        return *seen;
    // At most half full, so every probe ends soon at an empty slot.
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() ? m_slots.size() * 2 : 8);
        old.swap(m_slots);
        m_used = 0;
        // The fifth entry turns 8 slots into 16; the mask changes, so each id is placed anew.
        for (const Slot& slot : old) {
            if (slot.id != Empty)
                (*this)[slot.id] = slot.seen;
        }
    }
    const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
    uint32_t at = id & mask;
    while (m_slots[at].id != Empty)
        at = (at + 1) & mask;
    m_slots[at].id = id;
    ++m_used;
    return m_slots[at].seen;
}
