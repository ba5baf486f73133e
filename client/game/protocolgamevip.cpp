// The parsers of the VIP list (a watched character added, its online state, the groups), the outfit
// window with its lists, the Exiva options, the server's error notices and its modal dialogs. Each
// reads exactly its fields, whose presence moves with the client version and the game features.
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include <client/core/gamefeatures.h>

#include <framework/net/inputmessage.h>

#include "game.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::raiseGameEvent;
using recordfields::reserveFor;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// From this version the outfit window's lists have wide counts and every entry a mode of its own.
constexpr uint16_t WideOutfitWindowVersion = 1281;
// From this version the modal dialog carries its escape button before its enter button.
constexpr uint16_t EscapeButtonFirstVersion = 971;
// An entry of the outfit window whose mode is this one carries four further bytes.
constexpr uint8_t ModeWithExtraValue = 1;

// The mode of an outfit-window entry and what comes with it: none below the wide layout.
uint8_t readEntryMode(InputMessage& message)
{
    if (clientVersion() < WideOutfitWindowVersion)
        return 0;
    const uint8_t mode = message.getU8();
    if (mode == ModeWithExtraValue)
        message.getU32();
    return mode;
}

uint16_t readListCount(InputMessage& message)
{
    return clientVersion() >= WideOutfitWindowVersion ? message.getU16() : message.getU8();
}

// A u16 count of strings.
std::vector<std::string> readStringList(InputMessage& message)
{
    const uint16_t count = message.getU16();
    std::vector<std::string> list;
    reserveFor(list, count, message, 2);
    for (uint16_t i = 0; i < count; ++i)
        list.push_back(message.getString());
    return list;
}

// A u8 count of (text, id) pairs, given as {id, text}.
std::vector<Game::DialogEntry> readDialogEntries(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<Game::DialogEntry> entries;
    reserveFor(entries, count, message, 3);
    for (uint8_t i = 0; i < count; ++i) {
        std::string text = message.getString();
        entries.emplace_back(message.getU8(), std::move(text));
    }
    return entries;
}

} // namespace

void ProtocolGame::parseAddVip(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const std::string name = g_game.formatCreatureName(message->getString());
    std::string description;
    uint32_t iconId = 0;
    bool notifyLogin = false;
    if (feature(Qrv::GameAdditionalVipInfo)) {
        description = message->getString();
        iconId = message->getU32();
        notifyLogin = message->getU8() != 0;
    }
    const uint8_t status = message->getU8();
    std::vector<uint8_t> groupIds;
    if (feature(Qrv::GameVipGroups)) {
        const uint8_t count = message->getU8();
        reserveFor(groupIds, count, *message);
        for (uint8_t i = 0; i < count; ++i)
            groupIds.push_back(message->getU8());
    }
    g_game.processAddVip(id, name, status, description, iconId, notifyLogin, groupIds);
}

void ProtocolGame::parseVipState(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Servers of that feature send the state itself; the others only tell that the player came online.
    const uint32_t status = feature(Qrv::GameLoginPending) ? message->getU8() : Game::VipOnline;
    g_game.processVipStateChange(id, status);
}

void ProtocolGame::parseVipGroupData(const InputMessagePtr& message)
{
    if (!feature(Qrv::GameVipGroups)) {
        // Without groups the opcode tells that a watched player went offline.
        g_game.processVipStateChange(message->getU32(), Game::VipOffline);
        return;
    }
    const uint8_t count = message->getU8();
    std::vector<Game::VipGroup> groups;
    reserveFor(groups, count, *message, 4);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t groupId = message->getU8();
        std::string name = message->getString();
        groups.emplace_back(groupId, std::move(name), message->getU8() != 0);
    }
    g_game.processVipGroupChange(groups, message->getU8());
}

void ProtocolGame::parseOpenOutfitWindow(const InputMessagePtr& message)
{
    const Outfit current = getOutfit(message, true);
    const bool wide = clientVersion() >= WideOutfitWindowVersion;
    if (wide) {
        // The colours of no mount, then a value the window has no use for.
        if (current.getMount() == 0)
            message->skipBytes(4);
        message->getU16();
    }

    std::vector<Game::OutfitWindowEntry> outfits;
    if (feature(Qrv::GameNewOutfitProtocol)) {
        const uint16_t count = readListCount(*message);
        reserveFor(outfits, count, *message, 5);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t lookType = message->getU16();
            std::string name = message->getString();
            const uint8_t addons = message->getU8();
            outfits.emplace_back(lookType, std::move(name), addons, readEntryMode(*message));
        }
    } else {
        const bool wideRange = feature(Qrv::GameLooktypeU16);
        const uint16_t first = wideRange ? message->getU16() : message->getU8();
        const uint16_t last = wideRange ? message->getU16() : message->getU8();
        if (first <= last)
            outfits.reserve(static_cast<size_t>(last - first) + 1);
        for (uint32_t lookType = first; lookType <= last; ++lookType)
            outfits.emplace_back(static_cast<uint16_t>(lookType), std::string(), 0, 0);
    }

    std::vector<Game::OutfitWindowItem> mounts;
    if (feature(Qrv::GamePlayerMounts)) {
        const uint16_t count = readListCount(*message);
        reserveFor(mounts, count, *message, 4);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t mountId = message->getU16();
            std::string name = message->getString();
            mounts.emplace_back(mountId, std::move(name), readEntryMode(*message));
        }
    }

    std::vector<Game::OutfitWindowItem> familiars;
    if (feature(Qrv::GameFamiliars)) {
        const uint16_t count = message->getU16();
        reserveFor(familiars, count, *message, 5);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t familiarId = message->getU16();
            std::string name = message->getString();
            const uint8_t mode = message->getU8();
            if (mode == ModeWithExtraValue)
                message->getU32();
            familiars.emplace_back(familiarId, std::move(name), mode);
        }
    }

    if (wide)
        message->skipBytes(3);

    std::array<std::vector<Game::OutfitWindowStyle>, 4> styles;
    if (feature(Qrv::GameWingsAurasEffectsShader)) {
        for (std::vector<Game::OutfitWindowStyle>& list : styles) {
            const uint8_t count = message->getU8();
            reserveFor(list, count, *message, 4);
            for (uint8_t i = 0; i < count; ++i) {
                const uint16_t styleId = message->getU16();
                list.emplace_back(styleId, message->getString());
            }
        }
    }
    g_game.processOpenOutfitWindow(current, outfits, mounts, familiars, styles);
}

void ProtocolGame::parseExivaOptions(const InputMessagePtr& message)
{
    std::array<bool, 6> flags {};
    for (bool& flag : flags)
        flag = message->getU8() != 0;
    std::array<std::vector<std::string>, 4> lists;
    for (std::vector<std::string>& list : lists)
        list = readStringList(*message);
    raiseGameEvent("onReceiveExivaOptions", flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], lists[0],
        lists[1], lists[2], lists[3]);
}

void ProtocolGame::parseServerError(const InputMessagePtr& message)
{
    const uint8_t code = message->getU8();
    raiseGameEvent("onServerError", code, message->getString());
}

void ProtocolGame::parseModalDialog(const InputMessagePtr& message)
{
    const uint32_t dialogId = message->getU32();
    const std::string title = message->getString();
    const std::string text = message->getString();
    const std::vector<Game::DialogEntry> buttons = readDialogEntries(*message);
    const std::vector<Game::DialogEntry> choices = readDialogEntries(*message);
    uint8_t enterButton = 0;
    uint8_t escapeButton = 0;
    if (clientVersion() >= EscapeButtonFirstVersion) {
        escapeButton = message->getU8();
        enterButton = message->getU8();
    } else {
        enterButton = message->getU8();
        escapeButton = message->getU8();
    }
    const bool priority = message->getU8() != 0;
    g_game.processModalDialog(dialogId, title, text, buttons, enterButton, escapeButton, choices, priority);
}
