// The in-game store's records as the store messages fill them, and their Lua forms: each conversion
// leaves one new table on the stack of g_lua. Several keys depend on the session's client version,
// read when the table is built, so a record pushed after a version change shows the keys of the new
// one. Logic thread only (the parsers and the events they raise).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One category of the store tree; only top-level categories carry sub-categories.
struct StoreCategory
{
    std::string name;
    std::vector<StoreCategory> subCategories;
    uint8_t state { 0 };
    std::vector<std::string> icons;
    std::string parent; // empty for a top-level category
};

// One purchasable variant of an offer: a count and a price.
struct StoreSubOffer
{
    uint32_t id { 0 };
    uint16_t count { 0 };
    uint32_t price { 0 };
    uint8_t coinType { 0 };
    bool disabled { false };
    uint16_t disabledReason { 0 };
    uint16_t reasonIdDisable { 0 };
    uint8_t state { 0 };
    uint32_t validUntil { 0 };
    uint32_t basePrice { 0 };
    std::string name;
    std::string description;
    std::vector<std::string> icons;
    std::string parent;
};

// One offer of an offers page, with its variants. `type` says what the offer shows: 0 an icon, 1 a
// mount, 2 an outfit, 3 an item, 4 an outfit for each sex.
struct StoreOffer
{
    std::string name;
    std::vector<StoreSubOffer> subOffers;
    uint32_t id { 0 };
    std::string description;
    uint32_t price { 0 };
    uint8_t state { 0 };
    uint32_t basePrice { 0 };
    bool disabled { false };
    std::string reasonIdDisable; // a text here, an index in a sub-offer
    uint8_t type { 0 };
    std::string icon;
    uint16_t mountId { 0 };
    uint16_t itemId { 0 };
    uint16_t outfitId { 0 };
    uint8_t outfitHead { 0 };
    uint8_t outfitBody { 0 };
    uint8_t outfitLegs { 0 };
    uint8_t outfitFeet { 0 };
    uint8_t sex { 0 };
    uint16_t maleOutfitId { 0 };
    uint16_t femaleOutfitId { 0 };
    uint8_t tryOnType { 0 };
    uint16_t collection { 0 };
    uint16_t popularityScore { 0 };
    uint32_t stateNewUntil { 0 };
    bool configurable { false };
    uint16_t productsCapacity { 0 };
};

// One offer of the store's home page.
struct StoreHomeOffer
{
    std::string name;
    uint8_t unknownByte { 0 };
    uint32_t id { 0 };
    uint16_t unknownU16 { 0 };
    uint32_t price { 0 };
    uint8_t coinType { 0 };
    uint16_t disabledReasonIndex { 0 };
    uint8_t unknownByte2 { 0 };
    uint8_t type { 0 };
    std::string icon;
    uint16_t mountClientId { 0 };
    uint16_t itemType { 0 };
    uint16_t sexId { 0 };
    uint8_t lookHead { 0 };
    uint8_t lookBody { 0 };
    uint8_t lookLegs { 0 };
    uint8_t lookFeet { 0 };
    uint8_t tryOnType { 0 };
    uint16_t collection { 0 };
    uint16_t popularityScore { 0 };
    uint32_t stateNewUntil { 0 };
    uint8_t userConfiguration { 0 };
    uint16_t productsCapacity { 0 };
};

// One banner of the home page.
struct StoreBanner
{
    std::string image;
    uint8_t bannerType { 0 };
    uint32_t offerId { 0 };
    uint8_t unknownByte1 { 0 };
    uint8_t unknownByte2 { 0 };
};

// One page of offers. It holds both offer lists; the category name decides which one Lua sees: the
// home offers on the page named exactly "Home", the product offers on every other.
struct StoreOffersPage
{
    std::string categoryName;
    uint32_t redirectId { 0 };
    std::vector<std::string> disableReasons;
    std::vector<StoreHomeOffer> homeOffers;
    std::vector<StoreOffer> offers;
    std::vector<StoreBanner> banners;
    uint8_t bannerDelay { 0 };
    bool tooManyResults { false };
    std::vector<std::string> menuFilter;

    bool isHome() const { return categoryName == "Home"; }
    bool isSearch() const { return categoryName == "Search"; }
};

// One line of the transaction history; in Lua the array {time, kind, amount, coin type, description}.
struct StoreHistoryEntry
{
    uint32_t time { 0 };
    uint8_t kind { 0 };
    uint32_t amount { 0 };
    uint8_t coinType { 0 };
    std::string description;
};

// "name", "parent" (only when not empty), "state", "icons", "subCategories" (empty for a category with
// a parent, whatever its list holds).
int push_luavalue(const StoreCategory& category);
// "id", "count", "price", "coinType", "disabled"; the two reason keys only when disabled; "state";
// "validUntil" and "basePrice" only in state 2; below client version 1310 also "name", "description",
// "icons" and "parent".
int push_luavalue(const StoreSubOffer& subOffer);
// "name", "subOffers"; from client version 1310 "configurable", below it the offer's own price, state
// and disabled keys; "type" and the look keys of that type; then "tryOnType" and the keys after it.
int push_luavalue(const StoreOffer& offer);
int push_luavalue(const StoreHomeOffer& offer);
int push_luavalue(const StoreBanner& banner);
// "categoryName", "redirectId", "menuFilter", "disableReasons", "offers"; "banners" and "bannerDelay"
// on the page "Home", "tooManyResults" on the page "Search".
int push_luavalue(const StoreOffersPage& page);
int push_luavalue(const StoreHistoryEntry& entry);
