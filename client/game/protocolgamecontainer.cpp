// The parsers of container windows and inventory slots: a container opened, closed, or one of its
// slots added, changed or removed, and an inventory slot filled or emptied. Each reads exactly its
// fields and hands them to the session, which checks ids and slots.
#include <vector>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>

#include <framework/net/inputmessage.h>

#include "game.h"
#include "protocolgame.h"

namespace {

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

} // namespace

void ProtocolGame::parseOpenContainer(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const ItemPtr containerItem = getItem(message);
    const std::string name = message->getString();
    const uint8_t capacity = message->getU8();
    const bool hasParent = message->getU8() != 0;
    if (clientVersion() >= 1281)
        message->getU8();

    bool isUnlocked = true;
    bool hasPages = false;
    uint16_t containerSize = 0;
    uint16_t firstIndex = 0;
    if (feature(Qrv::GameContainerPagination)) {
        isUnlocked = message->getU8() != 0;
        hasPages = message->getU8() != 0;
        containerSize = message->getU16();
        firstIndex = message->getU16();
    }

    const uint8_t count = message->getU8();
    std::vector<ItemPtr> items;
    items.reserve(count);
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(message));

    if (feature(Qrv::GameContainerExtras)) {
        message->getU8();
        const uint8_t pairs = message->getU8();
        for (uint8_t i = 0; i < pairs; ++i) {
            message->getU8();
            message->getString();
        }
    }
    if (clientVersion() >= 1340) {
        message->getU8();
        message->getU8();
    }

    g_game.processOpenContainer(
        containerId, containerItem, name, capacity, hasParent, items, isUnlocked, hasPages, containerSize, firstIndex);
}

void ProtocolGame::parseCloseContainer(const InputMessagePtr& message)
{
    g_game.processCloseContainer(message->getU8());
}

void ProtocolGame::parseContainerAddItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const uint16_t slot = feature(Qrv::GameContainerPagination) ? message->getU16() : 0;
    const ItemPtr item = getItem(message);
    g_game.processContainerAddItem(containerId, item, slot);
}

void ProtocolGame::parseContainerUpdateItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const uint16_t slot = feature(Qrv::GameContainerPagination) ? message->getU16() : message->getU8();
    const ItemPtr item = getItem(message);
    g_game.processContainerUpdateItem(containerId, slot, item);
}

void ProtocolGame::parseContainerRemoveItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    uint16_t slot = 0;
    ItemPtr lastItem;
    if (feature(Qrv::GameContainerPagination)) {
        slot = message->getU16();
        // The id of the item that moves up from the next page, read here: the reader takes only the
        // rest of its record.
        const uint16_t lastItemId = message->getU16();
        if (lastItemId != 0)
            lastItem = getItem(message, lastItemId);
    } else {
        slot = message->getU8();
    }
    g_game.processContainerRemoveItem(containerId, slot, lastItem);
}

void ProtocolGame::parseAddInventoryItem(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const ItemPtr item = getItem(message);
    g_game.processInventoryChange(slot, item);
}

void ProtocolGame::parseRemoveInventoryItem(const InputMessagePtr& message)
{
    g_game.processInventoryChange(message->getU8(), nullptr);
}
