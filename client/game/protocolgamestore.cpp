// The in-game store's server messages: coin balances, errors, offer descriptions, the category tree,
// the offer pages (the home page, search results and the product pages), the transaction history and
// purchase results. Each parser reads its fields and raises its event on g_game; the records go to Lua
// through their conversions in storerecords.cpp.
#include <algorithm>

#include <client/core/gamefeatures.h>
#include <client/objects/localplayer.h>

#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

#include "protocolgame.h"
#include "recordfields.h"
#include "storerecords.h"

namespace {

using recordfields::reserveFor;

// The resource types the coin-balance block sets, in the order it carries them.
constexpr uint8_t CoinsResource = 90;
constexpr uint8_t TransferableCoinsResource = 91;
constexpr uint8_t ReservedCoinsResource = 92;
constexpr uint8_t TournamentCoinsResource = 93;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t version()
{
    return g_gameFeatures.getClientVersion();
}

// The callers pass the count as a read of its own, U8 or U16, which is done before the body runs,
// so the message already stands on the first string. A count of zero gives an empty list and reads
// nothing more.
std::vector<std::string> readStrings(InputMessage& message, const size_t count)
{
    std::vector<std::string> strings;
    reserveFor(strings, count, message);
    for (size_t i = 0; i < count; ++i)
        strings.push_back(message.getString());
    return strings;
}

// The balance block of 0xDF, which the category tree of older servers begins with as well. Without a
// local player (no session) the values are read and dropped.
void readCoinBalance(InputMessage& message, LocalPlayer* const player)
{
    // A zero byte means that no balances follow: nothing more is read and the player's balances
    // stay as they were.
    if (message.getU8() == 0)
        return;
    // The value arrives as an argument, so the read in a call such as set(ReservedCoinsResource,
    // message.getU32()) takes place even when there is no player. Moving the read inside the check
    // would leave its bytes for the next field.
    const auto set = [&](const uint8_t type, const uint32_t value) {
        if (player)
            player->setResourceBalance(type, value);
    };
    const uint32_t coins = message.getU32();
    const uint32_t transferable = message.getU32();
    set(CoinsResource, coins);
    set(TransferableCoinsResource, transferable);
    // The block's length depends on both checks. At 1280 it is 1 + 4 + 4 = 9 bytes whatever the
    // feature says; from 1281 it is 13, or 17 with GameExtraResources.
    if (version() >= 1281) {
        set(ReservedCoinsResource, message.getU32());
        if (feature(Qrv::GameExtraResources))
            set(TournamentCoinsResource, message.getU32());
    }
}

// An offer's look by its type, into the offer's fields; the two readers name them differently.
struct Look
{
    // Fields that the type does not carry keep these empty or zero defaults, so the offer readers
    // copy the whole look without checking the type again.
    std::string icon;
    uint16_t mount { 0 };
    uint16_t outfit { 0 };
    uint16_t item { 0 };
    uint8_t sex { 0 };
    uint16_t maleOutfit { 0 };
    uint16_t femaleOutfit { 0 };
    uint8_t head { 0 }, body { 0 }, legs { 0 }, feet { 0 };
};

// Type 4 (an outfit for each sex) occurs only in the product offers.
Look readLook(InputMessage& message, const uint8_t type, const bool withSexes)
{
    Look look;
    // Types 2 and 4 share these four bytes, whose order on the wire is head, body, legs, feet.
    const auto colours = [&] {
        look.head = message.getU8();
        look.body = message.getU8();
        look.legs = message.getU8();
        look.feet = message.getU8();
    };
    switch (type) {
        case 0:
            look.icon = message.getString();
            break;
        case 1:
            look.mount = message.getU16();
            break;
        case 2:
            look.outfit = message.getU16();
            colours();
            break;
        case 3:
            look.item = message.getU16();
            break;
        case 4:
            // With withSexes false, type 4 reads nothing and gives the default look, so the
            // caller's next field starts right after the type byte. With it true, the look takes 1
            // + 2 + 2 + 4 = 9 bytes.
            if (withSexes) {
                look.sex = message.getU8();
                look.maleOutfit = message.getU16();
                look.femaleOutfit = message.getU16();
                colours();
            }
            break;
        // An unlisted type reads no bytes. A new type that carries data needs its own case, or the
        // fields after the look would be read from the middle of that data.
        default:
            break;
    }
    return look;
}

// The layout of the servers before 1291: the offer's own id, texts, price and state, and sub-offers
// that are only texts.
StoreOffer readOldOffer(InputMessage& message)
{
    StoreOffer offer;
    offer.id = message.getU32();
    offer.name = message.getString();
    offer.description = message.getString();
    offer.price = message.getU32();
    offer.state = message.getU8();
    const bool states = feature(Qrv::GameIngameStoreStates);
    // All three conditions are needed for the two U32 values to be read. At version 1096 exactly,
    // an offer in state 2 goes straight on to the disabled byte and basePrice keeps its initial
    // value.
    if (offer.state == 2 && states && version() > 1096) {
        // The end of the sale has no key of its own in the offer's Lua form.
        message.getU32();
        offer.basePrice = message.getU32();
    }
    // Only the value 1 disables the offer here, while readSubOffer takes any value but zero. The
    // reason text follows only for a disabled offer on a client with the states feature.
    offer.disabled = message.getU8() == 1;
    if (offer.disabled && states)
        offer.reasonIdDisable = message.getString();
    // The offer shows its first icon.
    const std::vector<std::string> icons = readStrings(message, message.getU8());
    // The whole icon list has been read by now, so the message is in step whether or not an icon
    // is kept. The check matters because front() on an empty vector is undefined.
    if (!icons.empty())
        offer.icon = icons.front();
    const uint16_t subOffers = message.getU16();
    reserveFor(offer.subOffers, subOffers, message);
    for (uint16_t i = 0; i < subOffers; ++i) {
        // The reference is used only within this turn of the loop; the next emplace_back may move
        // the elements and leave it dangling.
        StoreSubOffer& sub = offer.subOffers.emplace_back();
        sub.name = message.getString();
        sub.description = message.getString();
        sub.icons = readStrings(message, message.getU8());
        sub.parent = message.getString();
    }
    return offer;
}

// Reached only through readProductOffer, and so only for pages from 1291 on. Two parts are
// optional: the reasons, present when the sub-offer is disabled, and the sale fields, present in
// state 2.
StoreSubOffer readSubOffer(InputMessage& message)
{
    StoreSubOffer sub;
    sub.id = message.getU32();
    sub.count = message.getU16();
    sub.price = message.getU32();
    sub.coinType = message.getU8();
    sub.disabled = message.getU8() != 0;
    if (sub.disabled) {
        // Indices into the page's list of reasons from 1300, texts before; the sub-offer keeps the
        // first index under both of its reason keys.
        const uint8_t reasons = message.getU8();
        // Each reason is read although at most the first is kept; stopping early would take the
        // state byte from the remaining reasons. Three reasons at version 1300, for example, are
        // six bytes after the count.
        for (uint8_t i = 0; i < reasons; ++i) {
            if (version() < 1300) {
                message.getString();
            } else {
                const uint16_t reason = message.getU16();
                if (i == 0)
                    sub.disabledReason = sub.reasonIdDisable = reason;
            }
        }
    }
    sub.state = message.getU8();
    // The sale fields depend on the state alone, without the version and feature checks of
    // readOldOffer. In other states validUntil and basePrice keep their initial values.
    if (sub.state == 2) {
        sub.validUntil = message.getU32();
        sub.basePrice = message.getU32();
    }
    return sub;
}

// In this layout the ids, prices, states and disabled reasons belong to the sub-offers, and the
// offer around them holds what they share: name, look, collection and popularity. The sub-offers
// come before the type byte that decides the look.
StoreOffer readProductOffer(InputMessage& message)
{
    StoreOffer offer;
    offer.name = message.getString();
    const uint8_t subOffers = message.getU8();
    reserveFor(offer.subOffers, subOffers, message);
    for (uint8_t i = 0; i < subOffers; ++i)
        offer.subOffers.push_back(readSubOffer(message));
    offer.type = message.getU8();
    // Not const, so that the icon text can be moved out of it on the next line.
    Look look = readLook(message, offer.type, true);
    offer.icon = std::move(look.icon);
    offer.mountId = look.mount;
    offer.outfitId = look.outfit;
    offer.itemId = look.item;
    offer.sex = look.sex;
    offer.maleOutfitId = look.maleOutfit;
    offer.femaleOutfitId = look.femaleOutfit;
    offer.outfitHead = look.head;
    offer.outfitBody = look.body;
    offer.outfitLegs = look.legs;
    offer.outfitFeet = look.feet;
    offer.tryOnType = message.getU8();
    // A collection named by text has no number to keep.
    if (version() < 1311)
        message.getString();
    else
        offer.collection = message.getU16();
    offer.popularityScore = message.getU16();
    offer.stateNewUntil = message.getU32();
    offer.configurable = message.getU8() == 1;
    // The extras are dropped but must be read in full: they end the offer, and the next offer's
    // name starts right behind them.
    const uint16_t extras = message.getU16();
    for (uint16_t i = 0; i < extras; ++i) {
        message.getString();
        message.getU8();
        message.getU16();
    }
    return offer;
}

// A home offer is flat: it has one id, price and coin type of its own and no sub-offers. Its
// layout is separate from that of readProductOffer, so a change to one does not carry over to the
// other.
StoreHomeOffer readHomeOffer(InputMessage& message)
{
    StoreHomeOffer offer;
    offer.name = message.getString();
    offer.unknownByte = message.getU8();
    offer.id = message.getU32();
    offer.unknownU16 = message.getU16();
    offer.price = message.getU32();
    offer.coinType = message.getU8();
    // Only the value 1 brings a reason. One byte is dropped and exactly one reason is read, a text
    // before 1300 and a U16 index from then on, unlike the counted list in readSubOffer.
    if (message.getU8() == 1) {
        message.getU8();
        if (version() < 1300)
            message.getString();
        else
            offer.disabledReasonIndex = message.getU16();
    }
    offer.unknownByte2 = message.getU8();
    offer.type = message.getU8();
    Look look = readLook(message, offer.type, false);
    offer.icon = std::move(look.icon);
    offer.mountClientId = look.mount;
    // The outfit id of a type 2 look goes into sexId. No sex is read for home offers, since
    // readLook is called without the sexes.
    offer.sexId = look.outfit;
    offer.itemType = look.item;
    offer.lookHead = look.head;
    offer.lookBody = look.body;
    offer.lookLegs = look.legs;
    offer.lookFeet = look.feet;
    offer.tryOnType = message.getU8();
    // Read as a number at every version, while readProductOffer reads a text below 1311.
    offer.collection = message.getU16();
    offer.popularityScore = message.getU16();
    offer.stateNewUntil = message.getU32();
    offer.userConfiguration = message.getU8();
    offer.productsCapacity = message.getU16();
    return offer;
}

} // namespace

void ProtocolGame::parseStoreCoinBalance(const InputMessagePtr& message)
{
    // Held here: a handler of the balance events may end the session.
    const LocalPlayerPtr player = m_localPlayer;
    readCoinBalance(*message, player.get());
}

void ProtocolGame::parseStoreError(const InputMessagePtr& message)
{
    const uint8_t errorType = message->getU8();
    const std::string text = message->getString();
    // The wire has the type before the text, but the event takes the text first.
    g_lua.callGlobalField("g_game", "onParseStoreError", text, errorType);
}

void ProtocolGame::parseStoreOfferDescriptions(const InputMessagePtr& message)
{
    // Each field is read in its own statement because C++ does not fix the order in which call
    // arguments are evaluated. Two reads inside the event call could swap the id and the
    // description.
    const uint32_t offerId = message->getU32();
    const std::string description = message->getString();
    g_lua.callGlobalField("g_game", "onParseStoreOfferDescriptions", offerId, description);
}

void ProtocolGame::parseCoinBalanceUpdating(const InputMessagePtr& message)
{
    const uint8_t flag = message->getU8();
    // Below 1291 or with a zero flag the message ends here for this parser, and no event is
    // raised. Older servers send their new balances with the purchase result, in
    // parseStoreCompletePurchase.
    if (version() < 1291 || flag == 0)
        return;
    message->getU8();
    message->getU8();
    const uint32_t coins = message->getU32();
    const uint32_t transferable = message->getU32();
    if (version() >= 1281)
        message->getU32();
    if (feature(Qrv::GameExtraResources))
        message->getU32();
    // The balances go only to the event. Unlike readCoinBalance, this parser leaves the local
    // player's resource balances alone.
    g_lua.callGlobalField("g_game", "onParseStoreGetCoin", coins, transferable);
}

void ProtocolGame::parseStoreCategories(const InputMessagePtr& message)
{
    // The balance block has to be consumed before the count; left unread, its first byte would
    // become part of the number of categories.
    if (version() <= 1100) {
        const LocalPlayerPtr player = m_localPlayer;
        readCoinBalance(*message, player.get());
    }
    const uint16_t count = message->getU16();
    // The whole list is read before the tree is built, because a sub-category names its parent by
    // text and may arrive before it.
    std::vector<StoreCategory> all;
    reserveFor(all, count, *message);
    for (uint16_t i = 0; i < count; ++i) {
        StoreCategory& category = all.emplace_back();
        category.name = message->getString();
        // Up to 1290 a second text follows the name. It is dropped, but has to be read to reach
        // the state and the icons.
        if (version() <= 1290)
            message->getString();
        if (feature(Qrv::GameIngameStoreStates))
            category.state = message->getU8();
        category.icons = readStrings(*message, message->getU8());
        category.parent = message->getString();
    }
    if (version() > 1331) {
        message->getU8();
        message->getU8();
    }

    // One level deep: a category whose parent is not a top-level category shows nowhere.
    std::vector<StoreCategory> topLevel;
    for (const StoreCategory& category : all) {
        if (!category.parent.empty())
            continue;
        // Categories are copied out of the full list, not moved, since two top-level categories of
        // the same name each receive the matching sub-categories. The reference stays good for the
        // inner loop because topLevel grows only on the next outer turn.
        StoreCategory& top = topLevel.emplace_back(category);
        for (const StoreCategory& sub : all)
            if (sub.parent == top.name)
                top.subCategories.push_back(sub);
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetCategories", topLevel);
}

void ProtocolGame::parseStoreOffers(const InputMessagePtr& message)
{
    StoreOffersPage page;
    page.categoryName = message->getString();
    // The old layout has neither a redirect, a filter nor a reason list, and no home page of its
    // own. It ends in the same event as the product pages, so the Lua handler gets one page record
    // for both.
    if (version() < 1291) {
        const uint16_t count = message->getU16();
        reserveFor(page.offers, count, *message);
        for (uint16_t i = 0; i < count; ++i)
            page.offers.push_back(readOldOffer(*message));
        g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", page);
        return;
    }

    page.redirectId = message->getU32();
    message->getU8();
    page.menuFilter = readStrings(*message, message->getU8());
    const uint16_t skipped = message->getU16();
    // Past the end of the message the skip is a short message, as any read would be.
    message->checkRead(skipped);
    message->skipBytes(skipped);
    // Below 1310 nothing is read here and the list stays empty. It comes ahead of the offers and
    // travels with them in the page, so that Lua can look up their reason indices.
    if (version() >= 1310)
        page.disableReasons = readStrings(*message, message->getU16());
    const uint16_t count = message->getU16();
    // The count just read serves both layouts: home offers, followed by the banners and their
    // delay, or product offers. The home branch returns after its own event, so the products event
    // is not raised as well.
    if (page.isHome()) {
        reserveFor(page.homeOffers, count, *message);
        for (uint16_t i = 0; i < count; ++i)
            page.homeOffers.push_back(readHomeOffer(*message));
        const uint8_t banners = message->getU8();
        reserveFor(page.banners, banners, *message);
        for (uint8_t i = 0; i < banners; ++i) {
            StoreBanner& banner = page.banners.emplace_back();
            banner.image = message->getString();
            banner.bannerType = message->getU8();
            banner.offerId = message->getU32();
            banner.unknownByte1 = message->getU8();
            banner.unknownByte2 = message->getU8();
        }
        page.bannerDelay = message->getU8();
        g_lua.callGlobalField("g_game", "onParseStoreCreateHome", page);
        return;
    }
    reserveFor(page.offers, count, *message);
    for (uint16_t i = 0; i < count; ++i)
        page.offers.push_back(readProductOffer(*message));
    // Only a search page ends with this byte; reading it for another page would run past the
    // offers.
    if (page.isSearch())
        page.tooManyResults = message->getU8() == 1;
    g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", page);
}

void ProtocolGame::parseStoreTransactionHistory(const InputMessagePtr& message)
{
    // Both numbers stay 0 up to version 1096, where three bytes are dropped in their place. From
    // 1097 they are read as eight bytes.
    uint32_t currentPage = 0;
    uint32_t pageCount = 0;
    if (version() > 1096) {
        currentPage = message->getU32();
        pageCount = message->getU32();
    } else {
        message->getU16();
        message->getU8();
    }
    const uint8_t count = message->getU8();
    std::vector<StoreHistoryEntry> entries;
    reserveFor(entries, count, *message);
    for (uint8_t i = 0; i < count; ++i) {
        StoreHistoryEntry& entry = entries.emplace_back();
        // From 1291 an entry gains a leading U32, a coin type and a closing byte. The leading
        // value and the closing byte are dropped, but skipping their reads would shift the next
        // entry.
        if (version() >= 1291) {
            message->getU32();
            entry.time = message->getU32();
            entry.kind = message->getU8();
            entry.amount = message->getU32();
            entry.coinType = message->getU8();
            entry.description = message->getString();
            message->getU8();
        } else {
            entry.time = message->getU32();
            entry.kind = message->getU8();
            entry.amount = message->getU32();
            // The older layout has no coin type, so each of its entries gets 1.
            entry.coinType = 1;
            entry.description = message->getString();
        }
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetHistory", currentPage, pageCount, entries);
}

void ProtocolGame::parseStoreCompletePurchase(const InputMessagePtr& message)
{
    message->getU8();
    const std::string text = message->getString();
    // This event is also raised by parseCoinBalanceUpdating, but only from 1291 on, so the two
    // sources never overlap. Here it comes before the purchase status, whose handler can then
    // count on the new balances having been announced.
    if (version() < 1291) {
        const uint32_t coins = message->getU32();
        const uint32_t transferable = message->getU32();
        g_lua.callGlobalField("g_game", "onParseStoreGetCoin", coins, transferable);
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetPurchaseStatus", text);
}
