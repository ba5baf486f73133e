// The session's open containers and the inventory: the server's container and inventory changes
// routed to the containers and the local player, the container requests, and the searches over the
// inventory slots and the open containers.
#include <utility>

#include <client/objects/container.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/thingworld.h>

#include "game.h"
#include "protocolgame.h"

namespace {

// The inventory slots the searches look at; slot 0 holds nothing the player wears.
constexpr uint8_t FirstInventorySlot = 1;
constexpr uint8_t LastSearchedInventorySlot = 15;

// How the local player counts the items of the open containers.
class SessionContainerItems : public OpenContainers
{
public:
    // Asks g_game afresh on each call, so one object serves whatever containers are open at that
    // moment. Items inside a nested container are visited only if that container is open too.
    void forEachItem(const std::function<void(const ItemPtr&)>& visit) const override
    {
        for (const auto& [id, container] : g_game.getContainers())
            for (const ItemPtr& item : container->items())
                visit(item);
    }
};

// Registered by address, so it has static storage and outlives any session.
const SessionContainerItems g_sessionContainerItems;

} // namespace

// Lets the object code reach the session's containers through a lookup function and a visitor;
// unregisterOpenContainers clears both.
void Game::registerOpenContainers()
{
    ThingWorld::setOpenContainer([](const int id) { return g_game.getContainer(id); });
    OpenContainers::set(&g_sessionContainerItems);
}

void Game::unregisterOpenContainers()
{
    ThingWorld::setOpenContainer(nullptr);
    OpenContainers::set(nullptr);
}

void Game::closeAllContainers()
{
    // An onClose handler may open another container: the map is emptied first.
    const std::map<int, ContainerPtr> containers = std::exchange(m_containers, {});
    // The local map keeps the containers alive through their handlers, while getContainer no
    // longer finds them. One opened by a handler goes into m_containers and stays open.
    for (const auto& [id, container] : containers)
        container->onClose();
}

void Game::processOpenContainer(const int containerId, const ItemPtr& containerItem, const std::string& name,
    const uint8_t capacity, const bool hasParent, const std::vector<ItemPtr>& items, const bool isUnlocked,
    const bool hasPages, const uint16_t containerSize, const uint16_t firstIndex)
{
    const auto container = std::make_shared<Container>(static_cast<uint8_t>(containerId), capacity, name, containerItem,
        hasParent, isUnlocked, hasPages, containerSize, firstIndex);
    // Fetched before the assignment below, which would drop the old container under the same id.
    // It is null when the id was free.
    const ContainerPtr previous = getContainer(containerId);
    m_containers[containerId] = container;
    container->onAddItems(items);
    // By now the new container is in the map and filled, so an onOpen handler sees it complete.
    // The one it replaces is closed last, after the handler has received it.
    container->onOpen(previous);
    if (previous)
        previous->onClose();
}

void Game::processCloseContainer(const int containerId)
{
    const auto it = m_containers.find(containerId);
    if (it == m_containers.end())
        return;
    // Moved out before the erase so that the container survives until onClose returns; during that
    // call its id is already free.
    const ContainerPtr container = std::move(it->second);
    m_containers.erase(it);
    container->onClose();
}

void Game::processContainerAddItem(const int containerId, const ItemPtr& item, const int slot)
{
    // A change for an id that is not open is dropped; the update and remove handlers below do the
    // same.
    if (const ContainerPtr container = getContainer(containerId))
        container->onAddItem(item, slot);
}

void Game::processContainerUpdateItem(const int containerId, const int slot, const ItemPtr& item)
{
    if (const ContainerPtr container = getContainer(containerId))
        container->onUpdateItem(slot, item);
}

void Game::processContainerRemoveItem(const int containerId, const int slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = getContainer(containerId))
        container->onRemoveItem(slot, lastItem);
}

void Game::processInventoryChange(const int slot, const ItemPtr& item)
{
    // The position is set before the player gets the item, so it is already right there: slot 3
    // gives (65535, 3, 0). A null item skips this and is passed on to the player as the slot's new
    // content.
    if (item)
        item->setPosition({ 65535, slot, 0 });
    if (m_localPlayer)
        m_localPlayer->setInventoryItem(static_cast<uint8_t>(slot), item);
}

ContainerPtr Game::getContainer(const int id) const
{
    // Uses find, since operator[] would insert an empty entry for an unknown id and
    // findEmptyContainerId would then count it as taken.
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
}

// Gives the lowest gap: with 0, 1 and 3 open it returns 2, and with none open 0. It reserves
// nothing.
int Game::findEmptyContainerId() const
{
    int id = 0;
    while (m_containers.contains(id))
        ++id;
    return id;
}

ItemPtr Game::findItemInContainers(const uint32_t itemId, const int subType, const uint8_t tier) const
{
    // The map is ordered, so the match in the lowest container id wins.
    for (const auto& [id, container] : m_containers) {
        if (ItemPtr item = container->findItemById(itemId, subType, tier))
            return item;
    }
    return nullptr;
}

// Worn items win over those in containers. A subType of -1 matches any in the slots; tiers are not
// compared there, while the container search is given tier 0.
ItemPtr Game::findInventoryItem(const uint32_t itemId, const int subType) const
{
    if (m_localPlayer) {
        for (uint8_t slot = FirstInventorySlot; slot <= LastSearchedInventorySlot; ++slot) {
            const ItemPtr item = m_localPlayer->getInventoryItem(slot);
            if (item && item->getId() == itemId && (subType == -1 || item->getSubType() == subType))
                return item;
        }
    }
    return findItemInContainers(itemId, subType, 0);
}

int Game::open(const ItemPtr& item, const ContainerPtr& previousContainer)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !item)
        return -1;
    // Reusing the previous container's id makes the new one replace it in processOpenContainer.
    const int id = previousContainer ? previousContainer->getId() : findEmptyContainerId();
    protocol->sendUseItem(item->getPosition(), static_cast<uint16_t>(item->getId()),
        static_cast<uint8_t>(item->getStackPos()), static_cast<uint8_t>(id));
    // This is the id asked for, not an open container: the map changes only once the server's
    // answer is processed, so two calls before that can return the same free id. A result of -1
    // means nothing was sent.
    return id;
}

void Game::openParent(const ContainerPtr& container)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && container)
        protocol->sendUpContainer(container->getId());
}

// Only asks the server; the container stays in the map until processCloseContainer removes it.
void Game::close(const ContainerPtr& container)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && container)
        protocol->sendCloseContainer(container->getId());
}

void Game::refreshContainer(const ContainerPtr& container)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && container)
        protocol->sendRefreshContainer(container->getId());
}

// Takes a bare id and does not check that such a container is open.
void Game::seekInContainer(const uint8_t containerId, const uint16_t index)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendSeekInContainer(containerId, index);
}
