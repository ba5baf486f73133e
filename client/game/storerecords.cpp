/*
 * Builds the Lua tables of the store records. The conversions nest: a page holds offers, an offer
 * holds sub-offers and a top-level category holds its sub-categories, with setList filling the
 * list fields. Which keys appear depends on the record itself (its type, state, disabled flag or
 * page name) and, for offers and sub-offers, on the client version. Several keys are left out when
 * they do not apply, and a script then reads nil.
 */
#include "storerecords.h"

#include <client/core/gamefeatures.h>

#include "recordfields.h"

namespace {

// From this client version the offers carry their prices in the sub-offers only, and the sub-offers no
// longer repeat their texts.
constexpr uint16_t SubOfferPricesVersion = 1310;

// The comparison is strict: 1309 gives true and 1310 gives false. The version is read on each
// call, so an offer and its sub-offers agree as long as it does not change while the table is
// built.
bool beforeSubOfferPrices()
{
    return g_gameFeatures.getClientVersion() < SubOfferPricesVersion;
}

} // namespace

using namespace recordfields;

int push_luavalue(const StoreCategory& category)
{
    g_lua.createTable(0, 5);
    setString("name", category.name);
    // An empty parent is the only mark of a top-level category, and it decides two keys: the
    // parent name is left out and the real sub-category list is used.
    const bool topLevel = category.parent.empty();
    if (!topLevel)
        setString("parent", category.parent);
    setNumber("state", category.state);
    setList("icons", category.icons);
    if (topLevel) {
        // Each sub-category comes back through this overload. One with a parent name takes the
        // other branch and ends the descent there.
        setList("subCategories", category.subCategories);
    } else {
        // The empty table lets a script loop over the key without a nil check; setField takes it
        // off the stack and leaves the category's table on top.
        g_lua.createTable(0, 0);
        g_lua.setField("subCategories");
    }
    return 1;
}

int push_luavalue(const StoreSubOffer& subOffer)
{
    g_lua.createTable(0, 14);
    setNumber("id", subOffer.id);
    setNumber("count", subOffer.count);
    setNumber("price", subOffer.price);
    setNumber("coinType", subOffer.coinType);
    setBoolean("disabled", subOffer.disabled);
    if (subOffer.disabled) {
        setNumber("disabledReason", subOffer.disabledReason);
        setNumber("reasonIdDisable", subOffer.reasonIdDisable);
    }
    setNumber("state", subOffer.state);
    // In other states the two values are dropped even if the record holds them: state 1 with a
    // basePrice of 500 gives no basePrice key.
    if (subOffer.state == 2) {
        setNumber("validUntil", subOffer.validUntil);
        setNumber("basePrice", subOffer.basePrice);
    }
    if (beforeSubOfferPrices()) {
        setString("name", subOffer.name);
        setString("description", subOffer.description);
        setList("icons", subOffer.icons);
        setString("parent", subOffer.parent);
    }
    return 1;
}

int push_luavalue(const StoreOffer& offer)
{
    g_lua.createTable(0, 20);
    setString("name", offer.name);
    setList("subOffers", offer.subOffers);
    if (beforeSubOfferPrices()) {
        setString("description", offer.description);
        setNumber("id", offer.id);
        setNumber("price", offer.price);
        setNumber("state", offer.state);
        setNumber("stateNewUntil", offer.stateNewUntil);
        setNumber("basePrice", offer.basePrice);
        setBoolean("disabled", offer.disabled);
        if (offer.disabled)
            setString("reasonIdDisable", offer.reasonIdDisable);
    } else {
        setBoolean("configurable", offer.configurable);
    }
    setNumber("type", offer.type);
    switch (offer.type) {
        case 0:
            setString("icon", offer.icon);
            break;
        case 1:
            setNumber("mountId", offer.mountId);
            break;
        case 2:
            setNumber("outfitId", offer.outfitId);
            break;
        case 3:
            setNumber("itemId", offer.itemId);
            break;
        case 4:
            setNumber("sex", offer.sex);
            setNumber("maleOutfitId", offer.maleOutfitId);
            setNumber("femaleOutfitId", offer.femaleOutfitId);
            break;
        // A type without a case, 5 for example, still gets its "type" number but no look keys.
        default:
            break;
    }
    // These four values serve both outfit types, so a type 4 offer has one set for its male and
    // female outfits.
    if (offer.type == 2 || offer.type == 4) {
        setNumber("outfitHead", offer.outfitHead);
        setNumber("outfitBody", offer.outfitBody);
        setNumber("outfitLegs", offer.outfitLegs);
        setNumber("outfitFeet", offer.outfitFeet);
    }
    setNumber("tryOnType", offer.tryOnType);
    setNumber("collection", offer.collection);
    setNumber("popularityScore", offer.popularityScore);
    setNumber("stateNewUntil", offer.stateNewUntil);
    setNumber("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreHomeOffer& offer)
{
    g_lua.createTable(0, 16);
    setString("name", offer.name);
    setNumber("unknownByte", offer.unknownByte);
    setNumber("id", offer.id);
    setNumber("unknownU16", offer.unknownU16);
    setNumber("price", offer.price);
    setNumber("coinType", offer.coinType);
    setNumber("disabledReasonIndex", offer.disabledReasonIndex);
    setNumber("unknownByte2", offer.unknownByte2);
    setNumber("type", offer.type);
    switch (offer.type) {
        case 0:
            setString("icon", offer.icon);
            break;
        case 1:
            setNumber("mountClientId", offer.mountClientId);
            break;
        case 2:
            setNumber("sexId", offer.sexId);
            // From here to setField the new inner table is on top of the stack, so the look values
            // land in it and not in the offer.
            g_lua.createTable(0, 4);
            setNumber("lookHead", offer.lookHead);
            setNumber("lookBody", offer.lookBody);
            setNumber("lookLegs", offer.lookLegs);
            setNumber("lookFeet", offer.lookFeet);
            g_lua.setField("outfit");
            break;
        case 3:
            setNumber("itemType", offer.itemType);
            break;
        default:
            break;
    }
    setNumber("tryOnType", offer.tryOnType);
    setNumber("collection", offer.collection);
    setNumber("popularityScore", offer.popularityScore);
    setNumber("stateNewUntil", offer.stateNewUntil);
    setNumber("userConfiguration", offer.userConfiguration);
    setNumber("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreBanner& banner)
{
    g_lua.createTable(0, 5);
    setString("image", banner.image);
    setNumber("bannerType", banner.bannerType);
    setNumber("offerId", banner.offerId);
    setNumber("unknownByte1", banner.unknownByte1);
    setNumber("unknownByte2", banner.unknownByte2);
    return 1;
}

int push_luavalue(const StoreOffersPage& page)
{
    g_lua.createTable(0, 8);
    setString("categoryName", page.categoryName);
    setNumber("redirectId", page.redirectId);
    setList("menuFilter", page.menuFilter);
    setList("disableReasons", page.disableReasons);
    const bool home = page.isHome();
    // Both lists go out under the same key with differently shaped entries: type 1 has
    // "mountClientId" on the home page and "mountId" elsewhere.
    if (home)
        setList("offers", page.homeOffers);
    else
        setList("offers", page.offers);
    if (home) {
        setList("banners", page.banners);
        setNumber("bannerDelay", page.bannerDelay);
    }
    if (page.isSearch())
        setBoolean("tooManyResults", page.tooManyResults);
    return 1;
}

int push_luavalue(const StoreHistoryEntry& entry)
{
    // Positions replace names here: rawSeti pops the pushed value and stores it at the given
    // index, so index 3 is the amount. Changing an index changes what scripts read.
    g_lua.createTable(5, 0);
    g_lua.pushInteger(static_cast<long>(entry.time));
    g_lua.rawSeti(1);
    g_lua.pushInteger(static_cast<long>(entry.kind));
    g_lua.rawSeti(2);
    g_lua.pushInteger(static_cast<long>(entry.amount));
    g_lua.rawSeti(3);
    g_lua.pushInteger(static_cast<long>(entry.coinType));
    g_lua.rawSeti(4);
    g_lua.pushString(entry.description);
    g_lua.rawSeti(5);
    return 1;
}
