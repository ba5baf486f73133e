// Lua registration of the game session's services: g_game, g_gameConfig and g_client.
#include <client/core/displaysettings.h>
#include <client/core/gameconfig.h>
#include <client/core/luavaluecasts.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/objects/container.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/thingworld.h>
#include <client/things/thingluavaluecasts.h>

#include <framework/luaengine/luabinder.h>

#include "luaregistration.h"

namespace clientlua {

// Creates the g_game table and fills it with the session's methods. Each entry gives the table
// name, the name scripts call, a pointer to the method and the object it runs on. The argument and
// result types come with the method pointer, so no signature is repeated in this list. A method
// can be listed like this only while its name is not overloaded: with a second Game::walk,
// &Game::walk would be ambiguous and the line would no longer compile.
void registerGameSession()
{
    // The table comes first, since the entries after it refer to it by name. That name is a plain
    // string in each line, so the compiler does not notice a misspelt one.
    g_lua.registerSingletonTable("g_game");
    // Changing the parameters of a listed method changes what scripts have to pass, yet its line
    // here can still compile. Look through the scripts for the name before changing a signature.
    g_lua.bindSingletonMethod("g_game", "loginWorld", &Game::loginWorld, &g_game);
    g_lua.bindSingletonMethod("g_game", "playRecord", &Game::playRecord, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelLogin", &Game::cancelLogin, &g_game);
    g_lua.bindSingletonMethod("g_game", "forceLogout", &Game::forceLogout, &g_game);
    g_lua.bindSingletonMethod("g_game", "safeLogout", &Game::safeLogout, &g_game);
    // A Lua table keeps one value per key, so two entries named "walk" could not both stay in it.
    // Variants of an action therefore have names of their own, as walk, autoWalk and forceWalk do
    // here.
    g_lua.bindSingletonMethod("g_game", "walk", &Game::walk, &g_game);
    g_lua.bindSingletonMethod("g_game", "autoWalk", &Game::autoWalk, &g_game);
    g_lua.bindSingletonMethod("g_game", "forceWalk", &Game::forceWalk, &g_game);
    g_lua.bindSingletonMethod("g_game", "turn", &Game::turn, &g_game);
    g_lua.bindSingletonMethod("g_game", "stop", &Game::stop, &g_game);
    g_lua.bindSingletonMethod("g_game", "look", &Game::look, &g_game);
    g_lua.bindSingletonMethod("g_game", "move", &Game::move, &g_game);
    g_lua.bindSingletonMethod("g_game", "moveToParentContainer", &Game::moveToParentContainer, &g_game);
    g_lua.bindSingletonMethod("g_game", "rotate", &Game::rotate, &g_game);
    g_lua.bindSingletonMethod("g_game", "wrap", &Game::wrap, &g_game);
    // The four entries from here to useInventoryItemWith are distinct methods. A script chooses
    // between them by name, not by the kind of argument it passes.
    g_lua.bindSingletonMethod("g_game", "use", &Game::use, &g_game);
    g_lua.bindSingletonMethod("g_game", "useWith", &Game::useWith, &g_game);
    g_lua.bindSingletonMethod("g_game", "useInventoryItem", &Game::useInventoryItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "useInventoryItemWith", &Game::useInventoryItemWith, &g_game);
    g_lua.bindSingletonMethod("g_game", "findItemInContainers", &Game::findItemInContainers, &g_game);
    g_lua.bindSingletonMethod("g_game", "open", &Game::open, &g_game);
    g_lua.bindSingletonMethod("g_game", "openParent", &Game::openParent, &g_game);
    g_lua.bindSingletonMethod("g_game", "close", &Game::close, &g_game);
    g_lua.bindSingletonMethod("g_game", "refreshContainer", &Game::refreshContainer, &g_game);
    g_lua.bindSingletonMethod("g_game", "attack", &Game::attack, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelAttack", &Game::cancelAttack, &g_game);
    g_lua.bindSingletonMethod("g_game", "follow", &Game::follow, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelFollow", &Game::cancelFollow, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelAttackAndFollow", &Game::cancelAttackAndFollow, &g_game);
    // Scripts reach the fight settings through method pairs, not through fields: each of the four
    // setters from here to setSafeFight has its reader a few lines below. The reader for
    // setSafeFight is isSafeFight, not a name with "get".
    g_lua.bindSingletonMethod("g_game", "setChaseMode", &Game::setChaseMode, &g_game);
    g_lua.bindSingletonMethod("g_game", "setFightMode", &Game::setFightMode, &g_game);
    g_lua.bindSingletonMethod("g_game", "setPVPMode", &Game::setPVPMode, &g_game);
    g_lua.bindSingletonMethod("g_game", "setSafeFight", &Game::setSafeFight, &g_game);
    g_lua.bindSingletonMethod("g_game", "getChaseMode", &Game::getChaseMode, &g_game);
    g_lua.bindSingletonMethod("g_game", "getFightMode", &Game::getFightMode, &g_game);
    g_lua.bindSingletonMethod("g_game", "getPVPMode", &Game::getPVPMode, &g_game);
    // The UnjustifiedPoints record has its Lua form in traderecords.cpp: a table with the seven
    // counters under their field names. A key renamed there needs the same change in the scripts
    // that read it.
    g_lua.bindSingletonMethod("g_game", "getUnjustifiedPoints", &Game::getUnjustifiedPoints, &g_game);
    g_lua.bindSingletonMethod("g_game", "getOpenPvpSituations", &Game::getOpenPvpSituations, &g_game);
    g_lua.bindSingletonMethod("g_game", "isSafeFight", &Game::isSafeFight, &g_game);
    g_lua.bindSingletonMethod("g_game", "ping", &Game::ping, &g_game);
    // The delay can be set from a script but has no reader in this list.
    g_lua.bindSingletonMethod("g_game", "setPingDelay", &Game::setPingDelay, &g_game);
    g_lua.bindSingletonMethod("g_game", "canReportBugs", &Game::canReportBugs, &g_game);
    g_lua.bindSingletonMethod("g_game", "canExivaOptions", &Game::canExivaOptions, &g_game);
    g_lua.bindSingletonMethod("g_game", "isOnline", &Game::isOnline, &g_game);
    g_lua.bindSingletonMethod("g_game", "isLogging", &Game::isLogging, &g_game);
    g_lua.bindSingletonMethod("g_game", "isDead", &Game::isDead, &g_game);
    g_lua.bindSingletonMethod("g_game", "isAttacking", &Game::isAttacking, &g_game);
    g_lua.bindSingletonMethod("g_game", "isFollowing", &Game::isFollowing, &g_game);
    g_lua.bindSingletonMethod("g_game", "isConnectionOk", &Game::isConnectionOk, &g_game);
    g_lua.bindSingletonMethod("g_game", "getPing", &Game::getPing, &g_game);
    // The string, not the C++ name, is what a script looks up, and the match is exact, letter by
    // letter. The C++ method can be renamed if the string stays. Changing the string makes each
    // script that uses the old one call nil, which fails only when that script line runs.
    g_lua.bindSingletonMethod("g_game", "getRecivedPacketsCount", &Game::getRecivedPacketsCount, &g_game);
    g_lua.bindSingletonMethod("g_game", "getRecivedPacketsSize", &Game::getRecivedPacketsSize, &g_game);
    g_lua.bindSingletonMethod("g_game", "getContainer", &Game::getContainer, &g_game);
    g_lua.bindSingletonMethod("g_game", "getContainers", &Game::getContainers, &g_game);
    g_lua.bindSingletonMethod("g_game", "getVips", &Game::getVips, &g_game);
    g_lua.bindSingletonMethod("g_game", "addVip", &Game::addVip, &g_game);
    g_lua.bindSingletonMethod("g_game", "removeVip", &Game::removeVip, &g_game);
    g_lua.bindSingletonMethod("g_game", "editVip", &Game::editVip, &g_game);
    g_lua.bindSingletonMethod("g_game", "editVipGroups", &Game::editVipGroups, &g_game);
    g_lua.bindSingletonMethod("g_game", "getAttackingCreature", &Game::getAttackingCreature, &g_game);
    g_lua.bindSingletonMethod("g_game", "getFollowingCreature", &Game::getFollowingCreature, &g_game);
    g_lua.bindSingletonMethod("g_game", "getServerBeat", &Game::getServerBeat, &g_game);
    g_lua.bindSingletonMethod("g_game", "getLocalPlayer", &Game::getLocalPlayer, &g_game);
    g_lua.bindSingletonMethod("g_game", "getProtocolGame", &Game::getProtocolGame, &g_game);
    // Protocol version and client version are two values with their own setters. The store records
    // choose their keys by the client version, as g_gameFeatures reports it: below 1310 a
    // sub-offer table carries its texts, from 1310 on it does not.
    g_lua.bindSingletonMethod("g_game", "getProtocolVersion", &Game::getProtocolVersion, &g_game);
    g_lua.bindSingletonMethod("g_game", "setProtocolVersion", &Game::setProtocolVersion, &g_game);
    g_lua.bindSingletonMethod("g_game", "getClientVersion", &Game::getClientVersion, &g_game);
    g_lua.bindSingletonMethod("g_game", "setClientVersion", &Game::setClientVersion, &g_game);
    g_lua.bindSingletonMethod("g_game", "setCustomOs", &Game::setCustomOs, &g_game);
    g_lua.bindSingletonMethod("g_game", "getOs", &Game::getOs, &g_game);
    g_lua.bindSingletonMethod("g_game", "getCharacterName", &Game::getCharacterName, &g_game);
    g_lua.bindSingletonMethod("g_game", "getWorldName", &Game::getWorldName, &g_game);
    g_lua.bindSingletonMethod("g_game", "getGMActions", &Game::getGMActions, &g_game);
    g_lua.bindSingletonMethod("g_game", "getFeature", &Game::getFeature, &g_game);
    g_lua.bindSingletonMethod("g_game", "setFeature", &Game::setFeature, &g_game);
    g_lua.bindSingletonMethod("g_game", "enableFeature", &Game::enableFeature, &g_game);
    g_lua.bindSingletonMethod("g_game", "disableFeature", &Game::disableFeature, &g_game);
    g_lua.bindSingletonMethod("g_game", "isGM", &Game::isGM, &g_game);
    g_lua.bindSingletonMethod("g_game", "isUsingProtobuf", &Game::isUsingProtobuf, &g_game);
    // The switch lives in the map's view of the session.
    MapSession* const session = &g_game;
    // Both methods belong to MapSession, a base of Game, so the pointers to them have a MapSession
    // type. Passing the base pointer gives the binder an object of the matching class. The
    // conversion from &g_game is implicit and also adjusts the address if the base does not sit at
    // the start of Game. For scripts the two entries sit in g_game like the rest.
    g_lua.bindSingletonMethod("g_game", "enableTileThingLuaCallback", &MapSession::enableTileThingLuaCallback, session);
    g_lua.bindSingletonMethod(
        "g_game", "isTileThingLuaCallbackEnabled", &MapSession::isTileThingLuaCallbackEnabled, session);
    // From here the entries name Game's own methods again and need &g_game; session would not fit,
    // since a MapSession pointer does not convert back to a Game pointer implicitly.
    g_lua.bindSingletonMethod("g_game", "getWalkMaxSteps", &Game::getWalkMaxSteps, &g_game);
    g_lua.bindSingletonMethod("g_game", "setWalkMaxSteps", &Game::setWalkMaxSteps, &g_game);
    g_lua.bindSingletonMethod("g_game", "seekInContainer", &Game::seekInContainer, &g_game);
    // The order of the entries carries no meaning. Each one adds its own key to a table that
    // already exists, so a new entry can go beside those it belongs with, provided its name is not
    // taken.
    g_lua.bindSingletonMethod("g_game", "talk", &Game::talk, &g_game);
    g_lua.bindSingletonMethod("g_game", "talkChannel", &Game::talkChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "talkPrivate", &Game::talkPrivate, &g_game);
    g_lua.bindSingletonMethod("g_game", "openPrivateChannel", &Game::openPrivateChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestChannels", &Game::requestChannels, &g_game);
    g_lua.bindSingletonMethod("g_game", "joinChannel", &Game::joinChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "leaveChannel", &Game::leaveChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "closeNpcChannel", &Game::closeNpcChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "openOwnChannel", &Game::openOwnChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "inviteToOwnChannel", &Game::inviteToOwnChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "excludeFromOwnChannel", &Game::excludeFromOwnChannel, &g_game);
    g_lua.bindSingletonMethod("g_game", "openRuleViolation", &Game::openRuleViolation, &g_game);
    g_lua.bindSingletonMethod("g_game", "closeRuleViolation", &Game::closeRuleViolation, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelRuleViolation", &Game::cancelRuleViolation, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyInvite", &Game::partyInvite, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyJoin", &Game::partyJoin, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyRevokeInvitation", &Game::partyRevokeInvitation, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyPassLeadership", &Game::partyPassLeadership, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyLeave", &Game::partyLeave, &g_game);
    g_lua.bindSingletonMethod("g_game", "partyShareExperience", &Game::partyShareExperience, &g_game);
    // The analyser's figures have their Lua form in rewardrecords.cpp, as PartyMemberAnalyzerData
    // tables. Loot, supply, damage and healing become Lua numbers there, so a total past 2^53 can
    // lose its last digit: 9007199254740993 arrives as 9007199254740992.
    g_lua.bindSingletonMethod("g_game", "sendPartyAnalyzerReset", &Game::sendPartyAnalyzerReset, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendPartyAnalyzerPriceType", &Game::sendPartyAnalyzerPriceType, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendPartyAnalyzerPriceValue", &Game::sendPartyAnalyzerPriceValue, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestOutfit", &Game::requestOutfit, &g_game);
    g_lua.bindSingletonMethod("g_game", "mount", &Game::mount, &g_game);
    g_lua.bindSingletonMethod("g_game", "closeNpcTrade", &Game::closeNpcTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "inspectTrade", &Game::inspectTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "acceptTrade", &Game::acceptTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "rejectTrade", &Game::rejectTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "editText", &Game::editText, &g_game);
    g_lua.bindSingletonMethod("g_game", "editList", &Game::editList, &g_game);
    g_lua.bindSingletonMethod("g_game", "reportBug", &Game::reportBug, &g_game);
    g_lua.bindSingletonMethod("g_game", "reportRuleViolation", &Game::reportRuleViolation, &g_game);
    g_lua.bindSingletonMethod("g_game", "debugReport", &Game::debugReport, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestQuestLog", &Game::requestQuestLog, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestQuestLine", &Game::requestQuestLine, &g_game);
    g_lua.bindSingletonMethod("g_game", "equipItem", &Game::equipItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "equipItemId", &Game::equipItemId, &g_game);
    g_lua.bindSingletonMethod("g_game", "answerModalDialog", &Game::answerModalDialog, &g_game);
    g_lua.bindSingletonMethod("g_game", "browseField", &Game::browseField, &g_game);
    g_lua.bindSingletonMethod("g_game", "changeMapAwareRange", &Game::changeMapAwareRange, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendGmTeleport", &Game::sendGmTeleport, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendStartOfflineTraining", &Game::sendStartOfflineTraining, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendTutorialChangeVocation", &Game::sendTutorialChangeVocation, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBless", &Game::requestBless, &g_game);
    g_lua.bindSingletonMethod("g_game", "changeOutfit", &Game::changeOutfit, &g_game);
    g_lua.bindSingletonMethod("g_game", "inspectNpcTrade", &Game::inspectNpcTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "buyItem", &Game::buyItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "sellItem", &Game::sellItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestItemInfo", &Game::requestItemInfo, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestTrade", &Game::requestTrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendQuickLoot", &Game::sendQuickLoot, &g_game);
    g_lua.bindSingletonMethod(
        "g_game", "requestQuickLootBlackWhiteList", &Game::requestQuickLootBlackWhiteList, &g_game);
    g_lua.bindSingletonMethod("g_game", "openContainerQuickLoot", &Game::openContainerQuickLoot, &g_game);
    g_lua.bindSingletonMethod("g_game", "inspectionNormalObject", &Game::inspectionNormalObject, &g_game);
    g_lua.bindSingletonMethod("g_game", "inspectionObject", &Game::inspectionObject, &g_game);
    g_lua.bindSingletonMethod("g_game", "inspectCharacter", &Game::inspectCharacter, &g_game);
    g_lua.bindSingletonMethod("g_game", "openStore", &Game::openStore, &g_game);
    // The shape of a store page in Lua is decided by push_luavalue for StoreOffersPage, not here.
    // A script can count on "offers" on each page, but on "banners" only on the page named "Home"
    // and on "tooManyResults" only on the page named "Search".
    g_lua.bindSingletonMethod("g_game", "requestStoreOffers", &Game::requestStoreOffers, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestStoreHome", &Game::sendRequestStoreHome, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestStorePremiumBoost", &Game::sendRequestStorePremiumBoost, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestUsefulThings", &Game::sendRequestUsefulThings, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestStoreOfferById", &Game::sendRequestStoreOfferById, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestStoreSearch", &Game::sendRequestStoreSearch, &g_game);
    g_lua.bindSingletonMethod("g_game", "buyStoreOffer", &Game::buyStoreOffer, &g_game);
    g_lua.bindSingletonMethod("g_game", "transferCoins", &Game::transferCoins, &g_game);
    g_lua.bindSingletonMethod("g_game", "openTransactionHistory", &Game::openTransactionHistory, &g_game);
    // A history line is an array in Lua, not a table with named fields: push_luavalue for
    // StoreHistoryEntry puts the time at 1, the kind at 2, the amount at 3, the coin type at 4 and
    // the description at 5.
    g_lua.bindSingletonMethod("g_game", "requestTransactionHistory", &Game::requestTransactionHistory, &g_game);
    g_lua.bindSingletonMethod("g_game", "leaveMarket", &Game::leaveMarket, &g_game);
    // Market offers are arrays as well, with nine positions: the item id is at 4, the tier at 5,
    // the price at 7 and the holder at 9. The statistics, in contrast, are tables with named
    // fields such as "maximumPrice".
    g_lua.bindSingletonMethod("g_game", "browseMarket", &Game::browseMarket, &g_game);
    g_lua.bindSingletonMethod("g_game", "createMarketOffer", &Game::createMarketOffer, &g_game);
    g_lua.bindSingletonMethod("g_game", "cancelMarketOffer", &Game::cancelMarketOffer, &g_game);
    g_lua.bindSingletonMethod("g_game", "acceptMarketOffer", &Game::acceptMarketOffer, &g_game);
    g_lua.bindSingletonMethod("g_game", "preyAction", &Game::preyAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "preyRequest", &Game::preyRequest, &g_game);
    g_lua.bindSingletonMethod("g_game", "bountyTaskAction", &Game::bountyTaskAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "weeklyTaskAction", &Game::weeklyTaskAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "taskHuntingShopRequest", &Game::taskHuntingShopRequest, &g_game);
    g_lua.bindSingletonMethod("g_game", "taskHuntingShopPurchase", &Game::taskHuntingShopPurchase, &g_game);
    g_lua.bindSingletonMethod("g_game", "bountyTalismanUpgrade", &Game::bountyTalismanUpgrade, &g_game);
    g_lua.bindSingletonMethod("g_game", "bountyPreferredAction", &Game::bountyPreferredAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "soulsealFightAction", &Game::soulsealFightAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "openPortableForgeRequest", &Game::openPortableForgeRequest, &g_game);
    g_lua.bindSingletonMethod("g_game", "forgeRequest", &Game::forgeRequest, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendForgeBrowseHistoryRequest", &Game::sendForgeBrowseHistoryRequest, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendExivaOptions", &Game::sendExivaOptions, &g_game);
    g_lua.bindSingletonMethod("g_game", "applyImbuement", &Game::applyImbuement, &g_game);
    g_lua.bindSingletonMethod("g_game", "clearImbuement", &Game::clearImbuement, &g_game);
    g_lua.bindSingletonMethod("g_game", "closeImbuingWindow", &Game::closeImbuingWindow, &g_game);
    g_lua.bindSingletonMethod("g_game", "selectImbuementItem", &Game::selectImbuementItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "selectImbuementScroll", &Game::selectImbuementScroll, &g_game);
    g_lua.bindSingletonMethod("g_game", "imbuementDurations", &Game::imbuementDurations, &g_game);
    g_lua.bindSingletonMethod("g_game", "stashWithdraw", &Game::stashWithdraw, &g_game);
    g_lua.bindSingletonMethod("g_game", "stashStowItem", &Game::stashStowItem, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestHighscore", &Game::requestHighscore, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBestiary", &Game::requestBestiary, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBestiaryOverview", &Game::requestBestiaryOverview, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBestiarySearch", &Game::requestBestiarySearch, &g_game);
    // Lua names are case-sensitive. This key begins with a capital letter, unlike its neighbours,
    // so a script has to write g_game.BuyCharmRune.
    g_lua.bindSingletonMethod("g_game", "BuyCharmRune", &Game::BuyCharmRune, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestCharacterInfo", &Game::requestCharacterInfo, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendCyclopediaHouseAuction", &Game::sendCyclopediaHouseAuction, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBosstiaryInfo", &Game::requestBosstiaryInfo, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBossSlootInfo", &Game::requestBossSlootInfo, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestBossSlotAction", &Game::requestBossSlotAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendStatusTrackerBestiary", &Game::sendStatusTrackerBestiary, &g_game);
    // The reward collection has its Lua form in rewardrecords.cpp: "freeRewards" and
    // "premiumRewards" are lists of day tables, each with its own "selectableItems" and
    // "bundleItems".
    g_lua.bindSingletonMethod("g_game", "sendOpenRewardWall", &Game::sendOpenRewardWall, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestOpenRewardHistory", &Game::requestOpenRewardHistory, &g_game);
    g_lua.bindSingletonMethod("g_game", "requestGetRewardDaily", &Game::requestGetRewardDaily, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendRequestTrackerQuestLog", &Game::sendRequestTrackerQuestLog, &g_game);
    g_lua.bindSingletonMethod("g_game", "openWheel", &Game::openWheel, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendApplyWheelPoints", &Game::sendApplyWheelPoints, &g_game);
    g_lua.bindSingletonMethod("g_game", "gemAction", &Game::gemAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendWeaponProficiencyAction", &Game::sendWeaponProficiencyAction, &g_game);
    g_lua.bindSingletonMethod("g_game", "sendWeaponProficiencyApply", &Game::sendWeaponProficiencyApply, &g_game);
}

// Gives Lua ProtocolGame as a class rather than as a table tied to one object: a script can obtain
// an object from create and call a method on it, while the entries of g_game act on the one global
// session. Besides create, sendExtendedOpcode is the only function of the class bound here.
void registerProtocolGame()
{
    // The second type argument names Protocol as the base class. The registration stands before
    // the two binds that refer to the class.
    g_lua.registerClass<ProtocolGame, Protocol>();
    // create is bound as a static function, so a script calls it without having an object. The
    // lambda takes no parameters and passes on what ProtocolGame::create returns.
    g_lua.bindClassStaticFunction<ProtocolGame>("create", [] { return ProtocolGame::create(); });
    // The method is a template argument here and no object is given, unlike in the singleton
    // entries: the object is the ProtocolGame on which the script makes the call.
    g_lua.bindClassMethod<ProtocolGame, &ProtocolGame::sendExtendedOpcode>("sendExtendedOpcode");
}

// Creates g_client and gives scripts six alpha setters. None of them has a reader here, so a
// script that wants to show the present value has to remember what it set.
void registerClient()
{
    g_lua.registerSingletonTable("g_client");
    g_lua.bindSingletonMethod("g_client", "setEffectAlpha", &Client::setEffectAlpha, &g_client);
    g_lua.bindSingletonMethod("g_client", "setOwnSpellEffectAlpha", &Client::setOwnSpellEffectAlpha, &g_client);
    g_lua.bindSingletonMethod(
        "g_client", "setOtherPlayerSpellEffectAlpha", &Client::setOtherPlayerSpellEffectAlpha, &g_client);
    g_lua.bindSingletonMethod(
        "g_client", "setCreatureSpellEffectAlpha", &Client::setCreatureSpellEffectAlpha, &g_client);
    g_lua.bindSingletonMethod(
        "g_client", "setBossAreaCreatureEffectAlpha", &Client::setBossAreaCreatureEffectAlpha, &g_client);
    g_lua.bindSingletonMethod("g_client", "setMissileAlpha", &Client::setMissileAlpha, &g_client);
}

// Adds two global functions, which are not entries of g_client although they work on its map
// widget. They are lambdas because the widget is not a fixed object like g_client: it is fetched
// anew at each call, so a widget that appears later is found without registering again.
void registerViewportEdgeFunctions()
{
    // Both reach the game map widget the client holds; without one they change and report nothing.
    g_lua.bindGlobalFunction("setDrawViewportEdge", [](const bool draw) {
        // The local shared_ptr does two things: the null test and the call see the same widget,
        // and that widget stays alive until the call has returned, even if the client lets go of
        // it meanwhile.
        if (const std::shared_ptr<GameMapWidget> widget = g_client.getGameMapWidget())
            widget->setDrawViewportEdge(draw);
    });
    // The answer is false both when the widget does not draw the edge and when there is no widget,
    // so a script cannot tell the two cases apart.
    g_lua.bindGlobalFunction("isDrawingViewportEdge", [] {
        const std::shared_ptr<GameMapWidget> widget = g_client.getGameMapWidget();
        // The null test comes first and && stops there, so a missing widget is not dereferenced.
        return widget && widget->isDrawingViewportEdge();
    });
}

// Creates g_gameConfig, mainly for reading. The sprite size, the font names and the drawing flags
// have no setters here, so through these entries a script can ask for them but not change them.
void registerGameConfig()
{
    g_lua.registerSingletonTable("g_gameConfig");
    g_lua.bindSingletonMethod("g_gameConfig", "loadFonts", &GameConfig::loadFonts, &g_gameConfig);
    g_lua.bindSingletonMethod("g_gameConfig", "getSpriteSize", &GameConfig::getSpriteSize, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "isDrawingInformationByWidget", &GameConfig::isDrawingInformationByWidget, &g_gameConfig);
    g_lua.bindSingletonMethod("g_gameConfig", "isAdjustCreatureInformationBasedCropSize",
        &GameConfig::isAdjustCreatureInformationBasedCropSize, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "isUseCropSizeForUIDraw", &GameConfig::isUseCropSizeForUIDraw, &g_gameConfig);
    g_lua.bindSingletonMethod("g_gameConfig", "isExtendedViewUI", &GameConfig::isExtendedViewUI, &g_gameConfig);
    g_lua.bindSingletonMethod("g_gameConfig", "getShieldBlinkTicks", &GameConfig::getShieldBlinkTicks, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "getCreatureNameFontName", &GameConfig::getCreatureNameFontName, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "getAnimatedTextFontName", &GameConfig::getAnimatedTextFontName, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "getStaticTextFontName", &GameConfig::getStaticTextFontName, &g_gameConfig);
    g_lua.bindSingletonMethod(
        "g_gameConfig", "getWidgetTextFontName", &GameConfig::getWidgetTextFontName, &g_gameConfig);
    // The version set here has no reader in this table.
    g_lua.bindSingletonMethod(
        "g_gameConfig", "setLastSupportedVersion", &GameConfig::setLastSupportedVersion, &g_gameConfig);
}

// Adds the display settings to g_app, a table this function does not create. It therefore has to
// run after g_app has been registered, while the functions above that fill a singleton table make
// it themselves. The names share the table with the framework's own, so a new one must not repeat
// a name already in use there.
void registerDisplaySettings()
{
    // The table is the framework's application; these names of it are the game view's.
    DisplaySettings* const d = &g_displaySettings;
    // The table name and the C++ object are independent: a script calls g_app.optimize, but the
    // call lands in g_displaySettings and not in the application object.
    g_lua.bindSingletonMethod("g_app", "optimize", &DisplaySettings::optimize, d);
    g_lua.bindSingletonMethod("g_app", "forceEffectOptimization", &DisplaySettings::forceEffectOptimization, d);
    g_lua.bindSingletonMethod("g_app", "setDrawEffectOnTop", &DisplaySettings::setDrawEffectOnTop, d);
    g_lua.bindSingletonMethod("g_app", "isDrawingTexts", &DisplaySettings::isDrawingTexts, d);
    // Of the settings bound here only the drawing of texts can be read back, through
    // isDrawingTexts; the three scales below have setters alone.
    g_lua.bindSingletonMethod("g_app", "setDrawTexts", &DisplaySettings::setDrawTexts, d);
    g_lua.bindSingletonMethod("g_app", "setCreatureInformationScale", &DisplaySettings::setCreatureInformationScale, d);
    g_lua.bindSingletonMethod("g_app", "setAnimatedTextScale", &DisplaySettings::setAnimatedTextScale, d);
    g_lua.bindSingletonMethod("g_app", "setStaticTextScale", &DisplaySettings::setStaticTextScale, d);
}

} // namespace clientlua
