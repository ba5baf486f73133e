// The item forge's server messages (its prices and rules, the window's candidates, the history, the
// closing of its windows and the result of an action) and the wheel window's message, whose layout is
// not known. The forge parsers keep nothing: each hands its record to a field of g_game, where the
// scripts keep the forge's state.
#include <algorithm>

#include <client/core/gamefeatures.h>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

#include "forgerecords.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::reserveFor;

// Reads an 8-bit count and then that many entries of nine bytes, one for the tier and eight for
// the price, so two prices take 19 bytes in all. A class's prices and both convergence price lists
// share this layout.
std::vector<ForgeTierPrice> readTierPrices(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<ForgeTierPrice> prices;
    reserveFor(prices, count, message);
    for (uint8_t i = 0; i < count; ++i) {
        // The reference is used up before the next emplace_back, which could move the entries
        // elsewhere.
        ForgeTierPrice& price = prices.emplace_back();
        price.tier = message.getU8();
        price.price = message.getU64();
    }
    return prices;
}

// Items with their tier on the wire, or (the receivers of a transfer) without it, reported as tier 0.
std::vector<ForgeItemInfo> readItems(InputMessage& message, const size_t count, const bool withTier)
{
    std::vector<ForgeItemInfo> items;
    reserveFor(items, count, message);
    for (size_t i = 0; i < count; ++i) {
        // An entry takes five bytes with the tier and four without it: three donors fill 15 bytes,
        // three receivers 12. A caller that passes the wrong flag shifts all reads after the first
        // entry by a byte or more.
        ForgeItemInfo& item = items.emplace_back();
        item.id = message.getU16();
        if (withTier)
            item.tier = message.getU8();
        item.count = message.getU16();
    }
    return items;
}

// A transfer is two lists in a row, the donors and then the receivers, each led by its own 16-bit
// count.
std::vector<ForgeTransfer> readTransfers(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<ForgeTransfer> transfers;
    reserveFor(transfers, count, message);
    for (uint8_t i = 0; i < count; ++i) {
        ForgeTransfer& transfer = transfers.emplace_back();
        // The count is an argument, so it is read before readItems starts on the entries. It is
        // the one argument here that moves the read position, which keeps the order of evaluation
        // from mattering.
        transfer.donors = readItems(message, message.getU16(), true);
        transfer.receivers = readItems(message, message.getU16(), false);
    }
    return transfers;
}

} // namespace

// The class prices open the message in both layouts. What follows depends on GameForgeData: the
// fields are either kept or stepped over, and the scripts get a record in both cases.
void ProtocolGame::parseForgeData(const InputMessagePtr& message)
{
    const uint16_t version = g_gameFeatures.getClientVersion();
    const bool convergence = g_gameFeatures.getFeature(Qrv::GameForgeConvergence);
    ForgeConfig config;
    const uint8_t classes = message->getU8();
    reserveFor(config.classPrices, classes, *message);
    for (uint8_t i = 0; i < classes; ++i) {
        ForgeClassPrice& price = config.classPrices.emplace_back();
        // A class carries its own tier list, so its length is known only once that list's count
        // has been read.
        price.classId = message->getU8();
        price.tiers = readTierPrices(*message);
    }
    if (g_gameFeatures.getFeature(Qrv::GameForgeData)) {
        const uint8_t grades = message->getU8();
        reserveFor(config.fusionGrades, grades, *message);
        for (uint8_t i = 0; i < grades; ++i) {
            ForgeFusionGrade& grade = config.fusionGrades.emplace_back();
            grade.tier = message->getU8();
            grade.exaltedCores = message->getU8();
        }
        // Tells the scripts whether the convergence lists and dust costs were on the wire, which
        // an empty list or a zero alone would not show.
        config.hasConvergence = convergence;
        if (convergence) {
            config.convergenceFusionPrices = readTierPrices(*message);
            config.convergenceTransferPrices = readTierPrices(*message);
        }
        config.dustPercent = message->getU8();
        config.dustToSliver = message->getU8();
        config.sliverToCore = message->getU8();
        config.dustPercentUpgrade = message->getU8();
        // The two dust limits are a byte each up to client 1315 and 16 bits each from 1316 on; the
        // record takes both widths.
        if (version < 1316) {
            config.maxDustLevel = message->getU8();
            config.maxDustCap = message->getU8();
        } else {
            config.maxDustLevel = message->getU16();
            config.maxDustCap = message->getU16();
        }
        // The convergence cost sits directly behind its normal counterpart, so the two optional
        // bytes are apart on the wire and cannot be read as one block.
        config.normalDustFusion = message->getU8();
        if (convergence)
            config.convergenceDustFusion = message->getU8();
        config.normalDustTransfer = message->getU8();
        if (convergence)
            config.convergenceDustTransfer = message->getU8();
        config.fusionChanceBase = message->getU8();
        config.fusionChanceImproved = message->getU8();
        config.fusionReduceTierLoss = message->getU8();
    } else {
        // The values' old place on the wire: read over, the record keeps zeros.
        const uint16_t skipped = 11 + (convergence ? 2 : 0) + (version >= 1316 ? 2 : 0);
        // Eleven bytes are fixed, with two more for the convergence dust costs and two for the
        // wider dust limits: 15 for client 1316 with convergence, 11 for 1315 without it. The
        // length goes to checkRead before the read position moves.
        message->checkRead(skipped);
        message->skipBytes(skipped);
    }
    g_lua.callGlobalField("g_game", "forgeData", config);
}

// Five parts follow each other without any tag between them, so the order of the reads is all that
// tells them apart.
void ProtocolGame::parseOpenForge(const InputMessagePtr& message)
{
    ForgeOpenData data;
    const uint16_t fusionItems = message->getU16();
    reserveFor(data.fusionItems, fusionItems, *message);
    for (uint16_t i = 0; i < fusionItems; ++i) {
        // Not kept, but it has to be read: a fusion item takes six bytes, this one and the five of
        // readItems.
        message->getU8();
        // With a count of 1 readItems returns exactly one item, so front() has something to refer
        // to.
        data.fusionItems.push_back(readItems(*message, 1, true).front());
    }
    // The number of groups is 16 bits wide, while the item count inside a group is 8 bits.
    const uint16_t groups = message->getU16();
    reserveFor(data.convergenceFusion, groups, *message);
    for (uint16_t i = 0; i < groups; ++i)
        data.convergenceFusion.push_back(readItems(*message, message->getU8(), true));
    // Both transfer lists have the same layout. Swapping these two lines would still read the
    // message to its end, but hand the scripts the lists under the wrong names.
    data.transfers = readTransfers(*message);
    data.convergenceTransfers = readTransfers(*message);
    data.dustLevel = message->getU16();
    g_lua.callGlobalField("g_game", "onOpenForge", data);
}

// Reads one page of the history: the page, the last page, the entry count and then the entries.
void ProtocolGame::parseForgeBrowseHistory(const InputMessagePtr& message)
{
    const uint16_t page = message->getU16();
    const uint16_t lastPage = message->getU16();
    const uint8_t count = message->getU8();
    std::vector<ForgeHistoryEntry> entries;
    reserveFor(entries, count, *message);
    for (uint8_t i = 0; i < count; ++i) {
        ForgeHistoryEntry& entry = entries.emplace_back();
        entry.createdAt = message->getU32();
        entry.actionType = message->getU8();
        // The text gives an entry a variable length, so an entry can be found only by reading
        // those before it.
        entry.description = message->getString();
        entry.bonus = message->getU8();
    }
    // The count equals the size of the list, as the loop adds one entry per step.
    g_lua.callGlobalField("g_game", "onBrowseForgeHistory", page, lastPage, count, entries);
}

// Reads nothing from the message: its arrival is the whole signal.
void ProtocolGame::parseCloseForgeWindow(const InputMessagePtr&)
{
    g_lua.callGlobalField("g_game", "onCloseForgeCloseWindows");
}

// Ten bytes are common to all results. A bonus of 2 adds one byte and a bonus from 4 to 8 adds
// three, unless the action is a transfer.
void ProtocolGame::parseForgeResult(const InputMessagePtr& message)
{
    ForgeResult result;
    result.actionType = message->getU8();
    // Just the value 1 counts as true here and in the next line; a 2 would give false.
    result.convergence = message->getU8() == 1;
    result.success = message->getU8() == 1;
    result.leftItemId = message->getU16();
    result.leftTier = message->getU8();
    result.rightItemId = message->getU16();
    result.rightTier = message->getU8();
    // Read for a transfer too, since the byte is on the wire whether or not it is used.
    const uint8_t bonus = message->getU8();
    // A transfer (action 1) reports no bonus, whatever the byte says.
    if (result.actionType != 1) {
        result.bonus = bonus;
        if (bonus == 2) {
            result.coreCount = message->getU8();
        } else if (bonus >= 4 && bonus <= 8) {
            // Replaces the left item read above. With a bonus of 5 the scripts see this second id
            // and tier, with a bonus of 3 the first ones.
            result.leftItemId = message->getU16();
            result.leftTier = message->getU8();
        }
    }
    g_lua.callGlobalField("g_game", "forgeResultData", result);
}

void ProtocolGame::parseOpenWheelWindow(const InputMessagePtr& message)
{
    // Read before the skip, so this byte is not among those the skip steps over.
    message->getU8();
    // The layout of what follows is not known, so nothing after it in this server message can be told
    // apart from it either.
    const int skipped = recordfields::skipRestOfMessage(*message);
    g_logger.warning("ProtocolGame::parseOpenWheelWindow: no layout for the wheel window, {} bytes skipped", skipped);
}
