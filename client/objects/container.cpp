#include "container.h"

#include <framework/core/logger.h>

#include "item.h"

Container::Container(const uint8_t id, const uint8_t capacity, std::string name, ItemPtr containerItem,
    const bool hasParent, const bool unlocked, const bool hasPages, const uint16_t size, const uint16_t firstIndex)
    : m_id(id)
    , m_capacity(capacity)
    , m_containerItem(std::move(containerItem))
    , m_name(std::move(name))
    , m_hasParent(hasParent)
    , m_unlocked(unlocked)
    , m_hasPages(hasPages)
    , m_size(size)
    , m_firstIndex(firstIndex)
{ }

void Container::onOpen(const ContainerPtr& previousContainer)
{
    callLuaField("onOpen", previousContainer);
}

void Container::onClose()
{
    m_closed = true;
    callLuaField("onClose");
}

void Container::onAddItems(const std::vector<ItemPtr>& items)
{
    m_items.insert(m_items.end(), items.begin(), items.end());
    updateItemsPositions();
}

void Container::onAddItem(const ItemPtr& item, const int slot)
{
    const int index = slot - m_firstIndex;
    // A slot past this page of a paged container: only the count of all items changes.
    if (m_hasPages && index >= m_capacity) {
        growSize();
        callLuaField("onSizeChange", m_size);
        return;
    }
    // The server's slot is checked before anything changes: past the page or the items it would
    // insert outside the list.
    if (index < 0 || index >= m_capacity || index > static_cast<int>(m_items.size())) {
        g_logger.error("slot not found");
        return;
    }
    // A full page lets its last item go to make room.
    if (static_cast<int>(m_items.size()) >= m_capacity) {
        onRemoveItem(m_firstIndex + m_capacity - 1, nullptr);
        growSize();
    }
    m_items.insert(m_items.begin() + index, item);
    growSize();
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", index, item);
}

void Container::onUpdateItem(const int slot, const ItemPtr& item)
{
    const int index = slot - m_firstIndex;
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        g_logger.error("slot not found");
        return;
    }
    const ItemPtr oldItem = m_items[index];
    m_items[index] = item;
    item->setPosition(getSlotPosition(index));
    callLuaField("onUpdateItem", index, item, oldItem);
}

void Container::onRemoveItem(const int slot, const ItemPtr& lastItem)
{
    const int index = slot - m_firstIndex;
    // An item of another page of a paged container.
    if (m_hasPages && index >= static_cast<int>(m_items.size())) {
        shrinkSize();
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        g_logger.error("slot not found");
        return;
    }
    const bool pageWasFull = static_cast<int>(m_items.size()) >= m_capacity;
    const ItemPtr item = m_items[index];
    m_items.erase(m_items.begin() + index);
    shrinkSize();
    // The next page's first item moves up to the end of a full page; a page with room has no next
    // page to take from, so an item sent with it is not placed.
    if (lastItem && pageWasFull) {
        const uint16_t size = m_size;
        onAddItem(lastItem, m_firstIndex + m_capacity - 1);
        m_size = size;
    }
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", index, item);
}

ItemPtr Container::findItemById(const uint32_t itemId, const int subType, const uint8_t tier) const
{
    for (const ItemPtr& item : m_items) {
        if (item->getId() == itemId && item->getTier() == tier && (subType == -1 || item->getSubType() == subType))
            return item;
    }
    return nullptr;
}

ItemPtr Container::getItem(const int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[index];
}

Position Container::getSlotPosition(const int index) const
{
    return { 65535, 0x40 | m_id, static_cast<uint8_t>(index) };
}

void Container::updateItemsPositions()
{
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setPosition(getSlotPosition(static_cast<int>(i)));
}
