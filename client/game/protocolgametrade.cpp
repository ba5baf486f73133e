// The parsers of trading: the NPC trade window, the trade between players, the unjustified-kill
// counters and the market (entering it, an item's details and statistics, browsing offers). Each reads
// exactly its fields, whose widths move with the client version and the game features.
#include <chrono>
#include <map>
#include <tuple>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/things/thingtypemanager.h>

#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

#include "game.h"
#include "itemtypes.h"
#include "protocolgame.h"
#include "recordfields.h"
#include "traderecords.h"

namespace {

using recordfields::reserveFor;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// The browse types of the player's own offers and of the offer history: their offers name the item.
constexpr uint16_t FirstSpecialBrowseType = 0xFFFD;

// Reads one offer field by field in wire order and passes it to Lua. The browse type decides both
// which optional fields are present and where the item id comes from, so a wrong type would shift
// every read that follows.
MarketOffer readMarketOffer(InputMessage& message, const uint8_t kind, const uint16_t browseType)
{
    MarketOffer offer;
    offer.kind = kind;
    offer.timestamp = message.getU32();
    offer.counter = message.getU16();
    // Browse types 0xFFFD to 0xFFFF are special and any lower value is taken as an item id. With
    // browse type 3031 the offer keeps 3031 and no id is read from the message.
    const bool special = browseType >= FirstSpecialBrowseType;
    offer.itemId = browseType;
    if (special) {
        offer.itemId = message.getU16();
        // The tier byte exists only for a classified item, so the id must be read before this
        // test.
        if (itemtypes::isClassified(offer.itemId))
            offer.tier = message.getU8();
    }
    offer.amount = message.getU16();
    offer.price = clientVersion() >= 1281 ? message.getU64() : message.getU32();
    // The two endings exclude each other: a special offer closes with a state byte and leaves the
    // holder unset, any other closes with the holder's name and leaves the state unset.
    if (special)
        offer.state = message.getU8();
    else
        offer.holder = message.getString();
    // Lua receives each offer here as soon as it is read, and again in the full list that
    // parseMarketBrowse sends at the end.
    g_lua.callGlobalField("g_game", "onMarketReadOffer", offer);
    return offer;
}

// Reads a u8 count and that many records. The caller passes the layout in, so both lists of a
// market detail are read with the same widths.
std::vector<MarketStatistic> readMarketStatistics(InputMessage& message, const uint64_t time, const bool wide)
{
    const uint8_t count = message.getU8();
    std::vector<MarketStatistic> list;
    // The least size of a record is its exact size: 4 + 3 * 8 = 28 bytes with wide prices, 4 + 3 *
    // 4 = 16 without.
    reserveFor(list, count, message, wide ? 28 : 16);
    for (uint8_t i = 0; i < count; ++i) {
        MarketStatistic entry;
        entry.time = time - 86400;
        entry.transactions = message.getU32();
        entry.totalPrice = wide ? message.getU64() : message.getU32();
        entry.maximumPrice = wide ? message.getU64() : message.getU32();
        entry.minimumPrice = wide ? message.getU64() : message.getU32();
        list.push_back(entry);
    }
    return list;
}

// How many description attributes a market detail carries at the client version.
int marketAttributeCount()
{
    // The thresholds run from newest to oldest and the first match wins, so a new one belongs
    // above those it exceeds. Version 1290 fails 1510 and 1500, passes 1282 and gives 23.
    const uint16_t version = clientVersion();
    if (version >= 1510)
        return 26;
    if (version >= 1500)
        return 25;
    if (version >= 1282)
        return 23;
    if (version >= 1270)
        return 22;
    if (version >= 1100)
        return 17;
    return 15;
}

// The attribute that only servers with the market's extra attribute send.
constexpr int ExtraMarketAttribute = 16;
// A price the NPC does not trade at.
constexpr uint32_t NoPrice = 0xFFFFFFFF;

} // namespace

void ProtocolGame::parseOpenNpcTrade(const InputMessagePtr& message)
{
    if (feature(Qrv::GameNameOnNpcTrade))
        message->getString();
    // These two fields are dropped, but they must still be read or the item count would be taken
    // from the wrong bytes.
    if (clientVersion() >= 1281) {
        message->getU16();
        message->getString();
    }
    const uint16_t count = clientVersion() < 900 ? message->getU8() : message->getU16();
    std::vector<Game::NpcTradeEntry> entries;
    // An entry takes at least 17 bytes: id 2, count 1, the length of an empty name 2, then weight
    // and two prices at 4 each.
    reserveFor(entries, count, *message, 17);
    for (uint16_t i = 0; i < count; ++i) {
        ItemPtr item = Item::create(message->getU16());
        item->setCount(message->getU8());
        std::string name = message->getString();
        // Weight and prices go into locals first because C++ does not fix the order in which call
        // arguments are evaluated, while the wire order is fixed.
        const uint32_t weight = message->getU32();
        const uint32_t buyPrice = message->getU32();
        const uint32_t sellPrice = message->getU32();
        // A price of 0xFFFFFFFF reaches the game as 0, so later code sees 0 for an item not traded
        // in that direction.
        entries.emplace_back(std::move(item), std::move(name), weight, buyPrice == NoPrice ? 0 : buyPrice,
            sellPrice == NoPrice ? 0 : sellPrice);
    }
    g_game.processOpenNpcTrade(entries);
}

void ProtocolGame::parsePlayerGoods(const InputMessagePtr& message)
{
    uint64_t money = 0;
    // Below 1281 the money is the first field of the message. From 1281 on no money is read here:
    // it is the sum of balances 0 and 1 held by the local player, so it is only as current as
    // those are.
    if (clientVersion() < 1281) {
        money = feature(Qrv::GameNpcTradeMoneyU64) ? message->getU64() : message->getU32();
    } else {
        const LocalPlayer& owner = player();
        money = owner.getResourceBalance(0) + owner.getResourceBalance(1);
    }
    const uint16_t count = clientVersion() < 1334 ? message->getU8() : message->getU16();
    std::vector<std::tuple<ItemPtr, uint16_t>> goods;
    reserveFor(goods, count, *message, 3);
    for (uint16_t i = 0; i < count; ++i) {
        ItemPtr item = Item::create(message->getU16());
        const uint16_t amount = feature(Qrv::GameDoubleShopAmount) ? message->getU16() : message->getU8();
        goods.emplace_back(std::move(item), amount);
    }
    g_game.processPlayerGoods(money, goods);
}

void ProtocolGame::parseCloseNpcTrade(const InputMessagePtr&)
{
    g_game.processCloseNpcTrade();
}

// The items a player offers in a trade: the name and the items as the item reader reads them.
std::pair<std::string, std::vector<ItemPtr>> ProtocolGame::readTradeOffer(const InputMessagePtr& message)
{
    // Shared by both sides of a trade: parseOwnTrade and parseCounterTrade differ only in the game
    // call that receives the result.
    std::string name = g_game.formatCreatureName(message->getString());
    const uint8_t count = message->getU8();
    std::vector<ItemPtr> items;
    reserveFor(items, count, *message, 2);
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(message));
    // The moves matter because a braced pair would otherwise copy the string and the vector.
    return { std::move(name), std::move(items) };
}

void ProtocolGame::parseOwnTrade(const InputMessagePtr& message)
{
    const auto [name, items] = readTradeOffer(message);
    g_game.processOwnTrade(name, items);
}

void ProtocolGame::parseCounterTrade(const InputMessagePtr& message)
{
    const auto [name, items] = readTradeOffer(message);
    g_game.processCounterTrade(name, items);
}

void ProtocolGame::parseCloseTrade(const InputMessagePtr&)
{
    g_game.processCloseTrade();
}

void ProtocolGame::parseUnjustifiedStats(const InputMessagePtr& message)
{
    UnjustifiedPoints points;
    points.killsDay = message->getU8();
    points.killsDayRemaining = message->getU8();
    points.killsWeek = message->getU8();
    points.killsWeekRemaining = message->getU8();
    points.killsMonth = message->getU8();
    points.killsMonthRemaining = message->getU8();
    points.skullTime = message->getU8();
    g_game.processUnjustifiedPoints(points);
}

// Raises the same Lua event as parseMarketEnterOld, but with entries of {tier, id, amount} instead
// of {id, amount}. This layout carries no balance or vocation, so both are passed as -1.
void ProtocolGame::parseMarketEnter(const InputMessagePtr& message)
{
    const uint8_t activeOffers = message->getU8();
    const uint16_t count = message->getU16();
    std::vector<std::tuple<uint8_t, uint16_t, uint16_t>> items;
    reserveFor(items, count, *message, 4);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint8_t tier = itemtypes::isClassified(itemId) ? message->getU8() : 0;
        items.emplace_back(tier, itemId, message->getU16());
    }
    g_lua.callGlobalField("g_game", "onMarketEnter", items, activeOffers, -1, -1);
}

void ProtocolGame::parseMarketEnterOld(const InputMessagePtr& message)
{
    // The balance is 4 bytes up to version 980 and 8 from 981.
    const uint64_t balance = clientVersion() < 981 ? message->getU32() : message->getU64();
    // Up to 949 a vocation byte sits between the balance and the offer count. Later versions have
    // no such byte and the local player's vocation is used.
    const int vocation = clientVersion() <= 949 ? message->getU8() : player().getVocation();
    const uint8_t activeOffers = message->getU8();
    const uint16_t count = message->getU16();
    std::vector<std::tuple<uint16_t, uint16_t>> items;
    reserveFor(items, count, *message, 4);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        items.emplace_back(itemId, message->getU16());
    }
    g_lua.callGlobalField("g_game", "onMarketEnter", items, activeOffers, balance, vocation);
}

void ProtocolGame::parseMarketDetail(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    // Below 1281 no tier byte is read, even for a classified item, and the tier is 0.
    const uint8_t tier = clientVersion() >= 1281 && itemtypes::isClassified(itemId) ? message->getU8() : 0;
    std::map<int, std::string> descriptions;
    const int count = marketAttributeCount();
    for (int i = 1; i <= count; ++i) {
        // Skipping consumes no bytes but still uses up the number, so attribute 17 keeps key 17
        // whether or not 16 was sent. Below 1100 the count is 15 and this test never matches.
        if (i == ExtraMarketAttribute && !feature(Qrv::GameMarketDetailFields))
            continue;
        // A zero length marks an empty attribute: its two bytes are consumed and the map gets no
        // entry, so Lua sees a missing key rather than an empty string.
        if (message->peekU16() == 0) {
            message->getU16();
            continue;
        }
        descriptions[i] = message->getString();
    }
    // Days as the server counts them, in 64 bits: the product outgrows 32 bits.
    const auto unixTime = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const uint64_t time = unixTime / 1000 * 86400;
    const bool wide = clientVersion() >= 1281;
    // Purchases come before sales on the wire, and separate statements keep the reads in that
    // order.
    const std::vector<MarketStatistic> purchases = readMarketStatistics(*message, time, wide);
    const std::vector<MarketStatistic> sales = readMarketStatistics(*message, time, wide);
    g_lua.callGlobalField("g_game", "onMarketDetail", itemId, descriptions, purchases, sales, tier);
}

void ProtocolGame::parseMarketBrowse(const InputMessagePtr& message)
{
    uint16_t browseType = 0;
    if (clientVersion() <= 1280) {
        browseType = message->getU16();
    } else {
        browseType = message->getU8();
        // A leading 3 means that an item id follows, which then replaces the 3 as the browse type.
        // A classified item adds a tier byte, which is read and dropped.
        if (browseType == 3) {
            browseType = message->getU16();
            if (itemtypes::isClassified(browseType))
                message->getU8();
        }
    }
    std::vector<MarketOffer> offers;
    std::vector<std::string> names;
    // Each kind has its own u32 count. Both runs go into one list, where only the offer's kind
    // tells them apart.
    for (const uint8_t kind : { uint8_t { 0 }, uint8_t { 1 } }) {
        const uint32_t count = message->getU32();
        // Reserve takes a total capacity, not an addition, so the offers of the first kind are
        // counted in on the second pass.
        reserveFor(offers, offers.size() + count, *message, 16);
        for (uint32_t i = 0; i < count; ++i) {
            offers.push_back(readMarketOffer(*message, kind, browseType));
            // Names stay parallel to the offers: names[i] is the holder of offers[i], so both
            // lists must grow together.
            names.push_back(offers.back().holder);
        }
    }
    g_lua.callGlobalField("g_game", "onMarketBrowse", offers, names);
}
