// The client's copy of one container window the server has opened for the player (a backpack, a
// depot box, a corpse): the items of its current page in slot order, its size over all pages, and
// the Lua events each change raises for the container window module. Not a thing: the container
// item stays an Item and is only referred to. Made and changed by the game session on the logic
// thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <framework/luaengine/luaobject.h>

#include <client/core/position.h>

#include "declarations.h"

class Container : public LuaObject
{
public:
    Container(uint8_t id, uint8_t capacity, std::string name, ItemPtr containerItem, bool hasParent, bool unlocked,
        bool hasPages, uint16_t size, uint16_t firstIndex);

    // The session's changes. Slots are the server's absolute slot numbers; the events carry the place
    // in the items (slot minus the first index). A slot outside the page logs "slot not found" and
    // changes nothing.
    void onOpen(const ContainerPtr& previousContainer);
    void onClose();
    // The items of a container just opened; no event.
    void onAddItems(const std::vector<ItemPtr>& items);
    void onAddItem(const ItemPtr& item, int slot);
    void onUpdateItem(int slot, const ItemPtr& item);
    // The item the server moves up from the next page, when there is one, fills the page's end.
    void onRemoveItem(int slot, const ItemPtr& lastItem);

    // The first item of the id and tier, of any subtype when subType is -1.
    ItemPtr findItemById(uint32_t itemId, int subType, uint8_t tier) const;

    // Null outside 0 to count - 1.
    ItemPtr getItem(int index) const;
    std::vector<ItemPtr> getItems() const { return { m_items.begin(), m_items.end() }; }
    const std::deque<ItemPtr>& items() const { return m_items; }
    int getItemsCount() const { return static_cast<int>(m_items.size()); }
    // Where the item at this place of the items is: x 65535 for "not on the map", 0x40 in y for a
    // container window, the place in z.
    Position getSlotPosition(int index) const;

    uint8_t getId() const { return m_id; }
    uint8_t getCapacity() const { return m_capacity; }
    const ItemPtr& getContainerItem() const { return m_containerItem; }
    const std::string& getName() const { return m_name; }
    bool hasParent() const { return m_hasParent; }
    bool isClosed() const { return m_closed; }
    bool isUnlocked() const { return m_unlocked; }
    bool hasPages() const { return m_hasPages; }
    uint16_t getSize() const { return m_size; }
    uint16_t getFirstIndex() const { return m_firstIndex; }

private:
    void updateItemsPositions();
    void growSize() { ++m_size; }
    // The size never wraps below 0 whatever the server claims was removed.
    void shrinkSize()
    {
        if (m_size > 0)
            --m_size;
    }

    uint8_t m_id;
    uint8_t m_capacity;
    ItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_closed { false };
    bool m_unlocked;
    bool m_hasPages;
    uint16_t m_size;
    uint16_t m_firstIndex;
    std::deque<ItemPtr> m_items;
};
