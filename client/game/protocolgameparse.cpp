// The incoming half of the game protocol: the dispatcher over the opcode table, and the parsers of
// the login phase. A server message holds game messages back to back without lengths of their own,
// so every parser reads exactly its fields; an opcode without a parser ends the message.
#include <array>
#include <optional>

#include <fmt/format.h>

#include <client/core/gamefeatures.h>
#include <client/objects/localplayer.h>

#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/net/inputmessage.h>

#include "game.h"
#include "packetlog.h"
#include "protocolgame.h"

namespace {

// The statistics table the per-opcode timings go to.
constexpr int OpcodeStatsType = 6;
// From this opcode on, the first game message of a server without the pending-game state starts the
// game.
constexpr int FirstInGameOpcode = 0x33;
// The unknown-opcode warning shows at most this many of the bytes that follow.
constexpr int UnknownOpcodeDumpLimit = 32;

// Asks the global feature set on each call and keeps no copy, so a flag switched by parseFeatures
// counts for the very next field or opcode that depends on it.
bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

// One row of the opcode table: the parser, or a choice of two by a game feature or a client version.
// A row whose parser is null names a parser not built yet.
struct OpcodeRoute
{
    // Says how routeOf picks between the two parsers of a row. The choice is made at lookup time,
    // not when the table is built, so the table can be a compile-time constant while the features
    // and the version still vary.
    enum Condition : uint8_t
    {
        Always,
        Feature, // the first parser while game feature `value` is set
        ClientVersion, // the first parser from client version `value` on
    };

    // Index of the row in the full table. An entry that no row filled has 0 here as well, so a
    // null parser, not this field, tells that an opcode is missing.
    uint8_t opcode { 0 };
    // The default matters for unfilled entries: with Always, routeOf hands back their null parser
    // without asking for a feature or a version.
    Condition condition { Always };
    // Holds a feature number or a client version, depending on `condition`. Rows with Always put 0
    // here and it is not read for them.
    uint16_t value { 0 };
    ProtocolGame::Parser parser { nullptr };
    // Goes into the warning for a row without a parser. A null parser together with a null name
    // means the opcode is unknown; a null parser with a name means it is known but cannot be read
    // yet.
    const char* name { nullptr };
    // Taken when the feature is off or the client version is below `value`. Rows with Always leave
    // it null, because routeOf does not look at it for them.
    ProtocolGame::Parser otherParser { nullptr };
    const char* otherName { nullptr };
};

// Every opcode the server may send, by the parser that reads it. Opcodes that are not here are
// unknown and end the message.
constexpr OpcodeRoute OpcodeRows[] = {
    { 0x0A, OpcodeRoute::Feature, Qrv::GameLoginPending, &ProtocolGame::parsePendingGame, "parsePendingGame",
        &ProtocolGame::parseLogin, "parseLogin" },
    { 0x0B, OpcodeRoute::Always, 0, &ProtocolGame::parseGMActions, "parseGMActions" },
    { 0x0F, OpcodeRoute::Always, 0, &ProtocolGame::parseEnterGame, "parseEnterGame" },
    { 0x11, OpcodeRoute::Always, 0, &ProtocolGame::parseUpdateNeeded, "parseUpdateNeeded" },
    { 0x14, OpcodeRoute::Always, 0, &ProtocolGame::parseLoginError, "parseLoginError" },
    { 0x15, OpcodeRoute::Always, 0, &ProtocolGame::parseLoginAdvice, "parseLoginAdvice" },
    { 0x16, OpcodeRoute::Always, 0, &ProtocolGame::parseLoginWait, "parseLoginWait" },
    { 0x17, OpcodeRoute::Always, 0, &ProtocolGame::parseLogin, "parseLogin" },
    { 0x18, OpcodeRoute::Always, 0, &ProtocolGame::parseSessionEnd, "parseSessionEnd" },
    { 0x19, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode19, "skipOpcode19" },
    { 0x1A, OpcodeRoute::Always, 0, &ProtocolGame::parseSessionFlag1A, "parseSessionFlag1A" },
    { 0x1B, OpcodeRoute::Always, 0, &ProtocolGame::parseMultiOfflineTrainingDialog, "parseMultiOfflineTrainingDialog" },
    { 0x1C, OpcodeRoute::Always, 0, &ProtocolGame::parseNpcChatWindow, "parseNpcChatWindow" },
    { 0x1D, OpcodeRoute::Feature, Qrv::GameClientPing, &ProtocolGame::parsePing, "parsePing",
        &ProtocolGame::parsePingBack, "parsePingBack" },
    { 0x1E, OpcodeRoute::Feature, Qrv::GameClientPing, &ProtocolGame::parsePingBack, "parsePingBack",
        &ProtocolGame::parsePing, "parsePing" },
    { 0x1F, OpcodeRoute::Always, 0, &ProtocolGame::parseChallenge, "parseChallenge" },
    { 0x28, OpcodeRoute::Always, 0, &ProtocolGame::parseDeath, "parseDeath" },
    { 0x29, OpcodeRoute::Always, 0, &ProtocolGame::parseSupplyStash, "parseSupplyStash" },
    { 0x2A, OpcodeRoute::Always, 0, &ProtocolGame::parseLocalPlayerFlag2A, "parseLocalPlayerFlag2A" },
    { 0x2B, OpcodeRoute::Always, 0, &ProtocolGame::parsePartyAnalyzer, "parsePartyAnalyzer" },
    { 0x32, OpcodeRoute::Always, 0, &ProtocolGame::parseExtendedOpcode, "parseExtendedOpcode" },
    { 0x33, OpcodeRoute::Always, 0, &ProtocolGame::parseChangeMapAwareRange, "parseChangeMapAwareRange" },
    { 0x34, OpcodeRoute::Always, 0, &ProtocolGame::parseAttachedEffect, "parseAttachedEffect" },
    { 0x35, OpcodeRoute::Always, 0, &ProtocolGame::parseDetachEffect, "parseDetachEffect" },
    { 0x36, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureShader, "parseCreatureShader" },
    { 0x37, OpcodeRoute::Always, 0, &ProtocolGame::parseMapShader, "parseMapShader" },
    { 0x38, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureTyping, "parseCreatureTyping" },
    { 0x3C, OpcodeRoute::Always, 0, &ProtocolGame::parseAttachPaperdoll, "parseAttachPaperdoll" },
    { 0x3D, OpcodeRoute::Always, 0, &ProtocolGame::parseDetachPaperdoll, "parseDetachPaperdoll" },
    { 0x43, OpcodeRoute::Always, 0, &ProtocolGame::parseFeatures, "parseFeatures" },
    { 0x4B, OpcodeRoute::Always, 0, &ProtocolGame::parseFloorDescription, "parseFloorDescription" },
    { 0x5B, OpcodeRoute::Always, 0, &ProtocolGame::parseTaskBoardData, "parseTaskBoardData" },
    { 0x5C, OpcodeRoute::Always, 0, &ProtocolGame::parseWeaponProficiencyExperience,
        "parseWeaponProficiencyExperience" },
    { 0x5D, OpcodeRoute::Always, 0, &ProtocolGame::parseImbuementTracker, "parseImbuementTracker" },
    { 0x5E, OpcodeRoute::Always, 0, &ProtocolGame::parsePassiveData, "parsePassiveData" },
    { 0x5F, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenWheelWindow, "parseOpenWheelWindow" },
    { 0x61, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode61, "skipOpcode61" },
    { 0x62, OpcodeRoute::Always, 0, &ProtocolGame::parseBosstiarySlots, "parseBosstiarySlots" },
    { 0x63, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode63, "skipOpcode63" },
    { 0x64, OpcodeRoute::Always, 0, &ProtocolGame::parseMapDescription, "parseMapDescription" },
    { 0x65, OpcodeRoute::Always, 0, &ProtocolGame::parseMapMoveNorth, "parseMapMoveNorth" },
    { 0x66, OpcodeRoute::Always, 0, &ProtocolGame::parseMapMoveEast, "parseMapMoveEast" },
    { 0x67, OpcodeRoute::Always, 0, &ProtocolGame::parseMapMoveSouth, "parseMapMoveSouth" },
    { 0x68, OpcodeRoute::Always, 0, &ProtocolGame::parseMapMoveWest, "parseMapMoveWest" },
    { 0x69, OpcodeRoute::Always, 0, &ProtocolGame::parseUpdateTile, "parseUpdateTile" },
    { 0x6A, OpcodeRoute::Always, 0, &ProtocolGame::parseTileAddThing, "parseTileAddThing" },
    { 0x6B, OpcodeRoute::Always, 0, &ProtocolGame::parseTileTransformThing, "parseTileTransformThing" },
    { 0x6C, OpcodeRoute::Always, 0, &ProtocolGame::parseTileRemoveThing, "parseTileRemoveThing" },
    { 0x6D, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureMove, "parseCreatureMove" },
    { 0x6E, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenContainer, "parseOpenContainer" },
    { 0x6F, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseContainer, "parseCloseContainer" },
    { 0x70, OpcodeRoute::Always, 0, &ProtocolGame::parseContainerAddItem, "parseContainerAddItem" },
    { 0x71, OpcodeRoute::Always, 0, &ProtocolGame::parseContainerUpdateItem, "parseContainerUpdateItem" },
    { 0x72, OpcodeRoute::Always, 0, &ProtocolGame::parseContainerRemoveItem, "parseContainerRemoveItem" },
    { 0x73, OpcodeRoute::Always, 0, &ProtocolGame::parseBosstiaryInfo, "parseBosstiaryInfo" },
    { 0x75, OpcodeRoute::Always, 0, &ProtocolGame::parseClientEvent, "parseClientEvent" },
    { 0x76, OpcodeRoute::Always, 0, &ProtocolGame::parseInspectionList, "parseInspectionList" },
    { 0x77, OpcodeRoute::Always, 0, &ProtocolGame::parseInspectionState, "parseInspectionState" },
    { 0x78, OpcodeRoute::Always, 0, &ProtocolGame::parseAddInventoryItem, "parseAddInventoryItem" },
    { 0x79, OpcodeRoute::Always, 0, &ProtocolGame::parseRemoveInventoryItem, "parseRemoveInventoryItem" },
    { 0x7A, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenNpcTrade, "parseOpenNpcTrade" },
    { 0x7B, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerGoods, "parsePlayerGoods" },
    { 0x7C, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseNpcTrade, "parseCloseNpcTrade" },
    { 0x7D, OpcodeRoute::Always, 0, &ProtocolGame::parseOwnTrade, "parseOwnTrade" },
    { 0x7E, OpcodeRoute::Always, 0, &ProtocolGame::parseCounterTrade, "parseCounterTrade" },
    { 0x7F, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseTrade, "parseCloseTrade" },
    { 0x82, OpcodeRoute::Always, 0, &ProtocolGame::parseWorldLight, "parseWorldLight" },
    { 0x83, OpcodeRoute::Always, 0, &ProtocolGame::parseMagicEffect, "parseMagicEffect" },
    { 0x84, OpcodeRoute::ClientVersion, 1320, &ProtocolGame::parseRemoveMagicEffect, "parseRemoveMagicEffect",
        &ProtocolGame::parseAnimatedText, "parseAnimatedText" },
    { 0x85, OpcodeRoute::Feature, Qrv::GameShortMissileRecord, &ProtocolGame::skipShortMissileRecord,
        "skipShortMissileRecord", &ProtocolGame::parseDistanceMissile, "parseDistanceMissile" },
    { 0x86, OpcodeRoute::ClientVersion, 1281, &ProtocolGame::parseForgeData, "parseForgeData",
        &ProtocolGame::parseCreatureMark, "parseCreatureMark" },
    { 0x87, OpcodeRoute::ClientVersion, 1281, &ProtocolGame::parseOpenForge, "parseOpenForge",
        &ProtocolGame::parseTrappers, "parseTrappers" },
    { 0x88, OpcodeRoute::Always, 0, &ProtocolGame::parseForgeBrowseHistory, "parseForgeBrowseHistory" },
    { 0x89, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseForgeWindow, "parseCloseForgeWindow" },
    { 0x8A, OpcodeRoute::ClientVersion, 1281, &ProtocolGame::parseForgeResult, "parseForgeResult",
        &ProtocolGame::parseNothing, "parseNothing" },
    { 0x8B, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureData, "parseCreatureData" },
    { 0x8C, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureHealth, "parseCreatureHealth" },
    { 0x8D, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureLight, "parseCreatureLight" },
    { 0x8E, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureOutfit, "parseCreatureOutfit" },
    { 0x8F, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureSpeed, "parseCreatureSpeed" },
    { 0x90, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureSkulls, "parseCreatureSkulls" },
    { 0x91, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureShields, "parseCreatureShields" },
    { 0x92, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureUnpass, "parseCreatureUnpass" },
    { 0x93, OpcodeRoute::Always, 0, &ProtocolGame::parseCreaturesMark, "parseCreaturesMark" },
    { 0x94, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerHelpers, "parsePlayerHelpers" },
    { 0x95, OpcodeRoute::Always, 0, &ProtocolGame::parseCreatureType, "parseCreatureType" },
    { 0x96, OpcodeRoute::Always, 0, &ProtocolGame::parseEditText, "parseEditText" },
    { 0x97, OpcodeRoute::Always, 0, &ProtocolGame::parseEditList, "parseEditList" },
    { 0x98, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode98, "skipOpcode98" },
    { 0x9A, OpcodeRoute::Always, 0, &ProtocolGame::ignoreOpcode9A, "ignoreOpcode9A" },
    { 0x9B, OpcodeRoute::Always, 0, &ProtocolGame::parseBlessDialog, "parseBlessDialog" },
    { 0x9C, OpcodeRoute::Always, 0, &ProtocolGame::parseBlessings, "parseBlessings" },
    { 0x9D, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode9D, "skipOpcode9D" },
    { 0x9E, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcode9E, "skipOpcode9E" },
    { 0x9F, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerBasicData, "parsePlayerBasicData" },
    { 0xA0, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerStats, "parsePlayerStats" },
    { 0xA1, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerSkills, "parsePlayerSkills" },
    { 0xA2, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerState, "parsePlayerState" },
    { 0xA3, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerCancelAttack, "parsePlayerCancelAttack" },
    { 0xA4, OpcodeRoute::Always, 0, &ProtocolGame::parseSpellCooldown, "parseSpellCooldown" },
    { 0xA5, OpcodeRoute::Always, 0, &ProtocolGame::parseSpellGroupCooldown, "parseSpellGroupCooldown" },
    { 0xA6, OpcodeRoute::Always, 0, &ProtocolGame::parseMultiUseCooldown, "parseMultiUseCooldown" },
    { 0xA7, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerModes, "parsePlayerModes" },
    { 0xA8, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeA8, "skipOpcodeA8" },
    { 0xA9, OpcodeRoute::Always, 0, &ProtocolGame::parseRestingAreaState, "parseRestingAreaState" },
    { 0xAA, OpcodeRoute::Always, 0, &ProtocolGame::parseTalk, "parseTalk" },
    { 0xAB, OpcodeRoute::Always, 0, &ProtocolGame::parseChannelList, "parseChannelList" },
    { 0xAC, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenChannel, "parseOpenChannel" },
    { 0xAD, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenPrivateChannel, "parseOpenPrivateChannel" },
    { 0xAE, OpcodeRoute::Always, 0, &ProtocolGame::parseRuleViolationChannel, "parseRuleViolationChannel" },
    { 0xAF, OpcodeRoute::Always, 0, &ProtocolGame::parseRuleViolationRemove, "parseRuleViolationRemove" },
    { 0xB0, OpcodeRoute::Always, 0, &ProtocolGame::parseRuleViolationCancel, "parseRuleViolationCancel" },
    { 0xB1, OpcodeRoute::ClientVersion, 1310, &ProtocolGame::parseHighscores, "parseHighscores",
        &ProtocolGame::parseRuleViolationLock, "parseRuleViolationLock" },
    { 0xB2, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenOwnPrivateChannel, "parseOpenOwnPrivateChannel" },
    { 0xB3, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseChannel, "parseCloseChannel" },
    { 0xB4, OpcodeRoute::Always, 0, &ProtocolGame::parseTextMessage, "parseTextMessage" },
    { 0xB5, OpcodeRoute::Always, 0, &ProtocolGame::parseCancelWalk, "parseCancelWalk" },
    { 0xB6, OpcodeRoute::Always, 0, &ProtocolGame::parseWalkWait, "parseWalkWait" },
    { 0xB7, OpcodeRoute::Always, 0, &ProtocolGame::parseUnjustifiedStats, "parseUnjustifiedStats" },
    { 0xB8, OpcodeRoute::Always, 0, &ProtocolGame::parsePvpSituations, "parsePvpSituations" },
    { 0xB9, OpcodeRoute::Always, 0, &ProtocolGame::parseCyclopediaTracker, "parseCyclopediaTracker" },
    { 0xBA, OpcodeRoute::Always, 0, &ProtocolGame::parseSoulseals, "parseSoulseals" },
    { 0xBB, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeBB, "skipOpcodeBB" },
    { 0xBD, OpcodeRoute::Always, 0, &ProtocolGame::parseBossCooldown, "parseBossCooldown" },
    { 0xBE, OpcodeRoute::Always, 0, &ProtocolGame::parseFloorChangeUp, "parseFloorChangeUp" },
    { 0xBF, OpcodeRoute::Always, 0, &ProtocolGame::parseFloorChangeDown, "parseFloorChangeDown" },
    { 0xC0, OpcodeRoute::Always, 0, &ProtocolGame::parseQuickLootContainers, "parseQuickLootContainers" },
    { 0xC1, OpcodeRoute::Always, 0, &ProtocolGame::parseVirtueData, "parseVirtueData" },
    { 0xC3, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeC3, "skipOpcodeC3" },
    { 0xC4, OpcodeRoute::Always, 0, &ProtocolGame::parseWeaponProficiency, "parseWeaponProficiency" },
    { 0xC6, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeC6, "skipOpcodeC6" },
    { 0xC7, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeC7, "skipOpcodeC7" },
    { 0xC8, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenOutfitWindow, "parseOpenOutfitWindow" },
    { 0xCA, OpcodeRoute::Always, 0, &ProtocolGame::parseExivaOptions, "parseExivaOptions" },
    { 0xCC, OpcodeRoute::Always, 0, &ProtocolGame::parseImpactTracker, "parseImpactTracker" },
    { 0xCD, OpcodeRoute::Always, 0, &ProtocolGame::parseItemsPrices, "parseItemsPrices" },
    { 0xCE, OpcodeRoute::Always, 0, &ProtocolGame::parseSupplyTracker, "parseSupplyTracker" },
    { 0xCF, OpcodeRoute::Always, 0, &ProtocolGame::parseLootStats, "parseLootStats" },
    { 0xD0, OpcodeRoute::Always, 0, &ProtocolGame::parseQuestTracker, "parseQuestTracker" },
    { 0xD1, OpcodeRoute::Always, 0, &ProtocolGame::parseKillTracker, "parseKillTracker" },
    { 0xD2, OpcodeRoute::Always, 0, &ProtocolGame::parseAddVip, "parseAddVip" },
    { 0xD3, OpcodeRoute::Always, 0, &ProtocolGame::parseVipState, "parseVipState" },
    { 0xD4, OpcodeRoute::Always, 0, &ProtocolGame::parseVipGroupData, "parseVipGroupData" },
    { 0xD5, OpcodeRoute::Always, 0, &ProtocolGame::parseBestiaryRaces, "parseBestiaryRaces" },
    { 0xD6, OpcodeRoute::Always, 0, &ProtocolGame::parseBestiaryOverview, "parseBestiaryOverview" },
    { 0xD7, OpcodeRoute::Always, 0, &ProtocolGame::parseBestiaryMonsterData, "parseBestiaryMonsterData" },
    { 0xD8, OpcodeRoute::Always, 0, &ProtocolGame::parseBestiaryCharmsData, "parseBestiaryCharmsData" },
    { 0xD9, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeD9, "skipOpcodeD9" },
    { 0xDA, OpcodeRoute::Always, 0, &ProtocolGame::parseCyclopediaCharacterInfo, "parseCyclopediaCharacterInfo" },
    { 0xDC, OpcodeRoute::Always, 0, &ProtocolGame::parseTutorialHint, "parseTutorialHint" },
    { 0xDD, OpcodeRoute::Always, 0, &ProtocolGame::parseAutomapFlag, "parseAutomapFlag" },
    { 0xDE, OpcodeRoute::Always, 0, &ProtocolGame::parseDailyRewardCollectionState, "parseDailyRewardCollectionState" },
    { 0xDF, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreCoinBalance, "parseStoreCoinBalance" },
    { 0xE0, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreError, "parseStoreError" },
    { 0xE1, OpcodeRoute::Always, 0, &ProtocolGame::skipOpcodeE1, "skipOpcodeE1" },
    { 0xE2, OpcodeRoute::Always, 0, &ProtocolGame::parseOpenRewardWall, "parseOpenRewardWall" },
    { 0xE4, OpcodeRoute::Always, 0, &ProtocolGame::parseDailyReward, "parseDailyReward" },
    { 0xE5, OpcodeRoute::Always, 0, &ProtocolGame::parseRewardHistory, "parseRewardHistory" },
    { 0xE6, OpcodeRoute::Always, 0, &ProtocolGame::parsePreyFreeRerolls, "parsePreyFreeRerolls" },
    { 0xE7, OpcodeRoute::Always, 0, &ProtocolGame::parsePreyTimeLeft, "parsePreyTimeLeft" },
    { 0xE8, OpcodeRoute::Always, 0, &ProtocolGame::parsePreyData, "parsePreyData" },
    { 0xE9, OpcodeRoute::Always, 0, &ProtocolGame::parsePreyRerollPrice, "parsePreyRerollPrice" },
    { 0xEA, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreOfferDescriptions, "parseStoreOfferDescriptions" },
    { 0xEB, OpcodeRoute::Always, 0, &ProtocolGame::parseImbuementWindow, "parseImbuementWindow" },
    { 0xEC, OpcodeRoute::Always, 0, &ProtocolGame::parseCloseImbuementWindow, "parseCloseImbuementWindow" },
    { 0xED, OpcodeRoute::Always, 0, &ProtocolGame::parseServerError, "parseServerError" },
    { 0xEE, OpcodeRoute::Always, 0, &ProtocolGame::parseResourceBalance, "parseResourceBalance" },
    { 0xEF, OpcodeRoute::Always, 0, &ProtocolGame::parseWorldTime, "parseWorldTime" },
    { 0xF0, OpcodeRoute::Always, 0, &ProtocolGame::parseQuestLog, "parseQuestLog" },
    { 0xF1, OpcodeRoute::Always, 0, &ProtocolGame::parseQuestLine, "parseQuestLine" },
    { 0xF2, OpcodeRoute::Always, 0, &ProtocolGame::parseCoinBalanceUpdating, "parseCoinBalanceUpdating" },
    { 0xF3, OpcodeRoute::Always, 0, &ProtocolGame::parseChannelEvent, "parseChannelEvent" },
    { 0xF4, OpcodeRoute::Always, 0, &ProtocolGame::parseItemInfo, "parseItemInfo" },
    { 0xF5, OpcodeRoute::Always, 0, &ProtocolGame::parsePlayerInventory, "parsePlayerInventory" },
    { 0xF6, OpcodeRoute::ClientVersion, 1281, &ProtocolGame::parseMarketEnter, "parseMarketEnter",
        &ProtocolGame::parseMarketEnterOld, "parseMarketEnterOld" },
    { 0xF8, OpcodeRoute::Always, 0, &ProtocolGame::parseMarketDetail, "parseMarketDetail" },
    { 0xF9, OpcodeRoute::Always, 0, &ProtocolGame::parseMarketBrowse, "parseMarketBrowse" },
    { 0xFA, OpcodeRoute::Always, 0, &ProtocolGame::parseModalDialog, "parseModalDialog" },
    { 0xFB, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreCategories, "parseStoreCategories" },
    { 0xFC, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreOffers, "parseStoreOffers" },
    { 0xFD, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreTransactionHistory, "parseStoreTransactionHistory" },
    { 0xFE, OpcodeRoute::Always, 0, &ProtocolGame::parseStoreCompletePurchase, "parseStoreCompletePurchase" },
};

using OpcodeTable = std::array<OpcodeRoute, 256>;

// Spreads the sparse rows over 256 entries, one for each value of a byte, so that a lookup is a
// single index instead of a search. The row for 0x0A lands in entry 10, for example, while entry
// 0x0C has no row and keeps its null parser.
constexpr OpcodeTable makeOpcodeTable()
{
    // The empty braces give each entry the member defaults, which is what makes an opcode without
    // a row come out as unknown.
    OpcodeTable table {};
    // A second row with the same opcode would replace the first without any message. Two parsers
    // for one opcode therefore have to share one row, told apart by its condition.
    for (const OpcodeRoute& row : OpcodeRows)
        table[row.opcode] = row;
    return table;
}

// Built at compile time, so it is ready before any code runs and does not depend on the
// initialisation order of other globals.
constexpr OpcodeTable Opcodes = makeOpcodeTable();

// The outcome of a lookup for the present features and version: the one parser that applies, with
// the name belonging to it. Callers have to test the parser for null before they call through it.
struct Route
{
    ProtocolGame::Parser parser;
    const char* name;
};

// Resolves an opcode against the current session settings. For 0x84, client version 1320 gives
// parseRemoveMagicEffect and 1319 gives parseAnimatedText. Nothing is cached, so two equal opcodes
// in one message may go to different parsers if a feature changed between them.
inline Route routeOf(const int opcode)
{
    // The cast keeps the index within the 256 entries whatever int is passed; for the bytes the
    // dispatcher reads it changes nothing.
    const OpcodeRoute& row = Opcodes[static_cast<uint8_t>(opcode)];
    // Starts as true so that rows with Always take their first parser.
    bool first = true;
    switch (row.condition) {
        case OpcodeRoute::Always:
            break;
        case OpcodeRoute::Feature:
            first = feature(static_cast<Qrv::GameFeature>(row.value));
            break;
        case OpcodeRoute::ClientVersion:
            // The bound is inclusive: the version named in the row already uses the first parser.
            first = g_gameFeatures.getClientVersion() >= row.value;
            break;
    }
    // Parser and name are switched together, so a warning names the parser that was really chosen
    // for this session.
    return first ? Route { row.parser, row.name } : Route { row.otherParser, row.otherName };
}

// Writes the unread bytes as two-digit hex, each followed by a space: the bytes 10 and 255 become
// "0A FF ". The message is taken as const, so dumping it does not consume anything.
std::string dumpBytes(const InputMessage& message, const int limit)
{
    // Clamped from both sides: 100 unread bytes with a limit of 32 give 32, and a negative unread
    // size gives 0. Without the lower bound a negative count would turn into a huge size in the
    // reserve below.
    const int count = std::min(std::max(message.getUnreadSize(), 0), limit);
    std::string dump;
    // Two hex digits and a space for each byte, so the string does not grow while it is filled.
    dump.reserve(static_cast<size_t>(count) * 3);
    const uint8_t* bytes = message.getReadBuffer();
    for (int i = 0; i < count; ++i)
        fmt::format_to(std::back_inserter(dump), "{:02X} ", bytes[i]);
    return dump;
}

} // namespace

// Tells whether a script has set the onOpcode field, without a Lua lookup for each opcode. The
// answer is kept in m_hasOpcodeHook and looked up again only when one of two counters differs from
// its value at the last lookup. The dispatcher spoils one stored counter at the start of a server
// message to force a fresh lookup.
bool ProtocolGame::hasOpcodeHook()
{
    const uint32_t version = getFieldsVersion();
    const uint32_t generation = LuaInterface::getEventCacheGeneration();
    // Either counter is enough: a change to this object's own fields and a change of the Lua event
    // cache can each make the kept answer stale.
    if (version != m_hookFieldsVersion || generation != m_hookCacheGeneration) {
        // The counters stored are those read before the lookup, so a change made while it runs
        // still shows as a difference at the next call.
        m_hookFieldsVersion = version;
        m_hookCacheGeneration = generation;
        m_hasOpcodeHook = hasLuaField("onOpcode");
    }
    return m_hasOpcodeHook;
}

// Takes the game messages out of one server message: read an opcode byte, let its parser consume
// the fields, repeat until nothing is unread. Common opcodes go straight to the parser; the rest
// pass through dispatchOpcode. The try block surrounds the whole loop, so after an exception the
// remaining bytes are dropped and not read from a doubtful position.
void ProtocolGame::dispatchServerMessage(const InputMessagePtr& message)
{
    // A handler may drop the session's reference or end the connection mid-message: the object stays
    // until the message is done, and parsing stops once the connection it belongs to has ended.
    const auto hold = selfGame();
    // Taken before the first handler runs. It is compared again after each call that can run other
    // code; a different number means the remaining bytes belong to a connection that is no longer
    // the current one.
    const uint32_t transport = getTransportNumber();
    // Looked up once per server message at least: a hook stored past the object's own field writes
    // (straight into its fields table) counts from the next message on.
    m_hookFieldsVersion = UINT32_MAX;
    // Declared outside the try block so that the error report can name it. It stays -1 if reading
    // the first opcode already fails.
    int opcode = -1;
    // Follows the last opcode whose parser returned or that was found to have none. If the first
    // game message fails, it is still -1 and is logged that way, which tells that nothing came
    // before it.
    int previousOpcode = -1;
    try {
        while (message->getUnreadSize() > 0) {
            opcode = message->getU8();
            // The path of nearly every game message: no timing, the game started, no script hook.
            if (g_stats.isPaused() && m_gameStartProcessed && !hasOpcodeHook()) [[likely]] {
                // This shortcut must skip nothing that dispatchOpcode would do. Its condition
                // rules out the timing, the implicit game start and the hook, which leaves the
                // lookup and the call.
                const Parser parser = routeOf(opcode).parser;
                // With a null parser control falls through to dispatchOpcode, which repeats the
                // lookup and logs the warning, so that rare case is handled in one place.
                if (parser) [[likely]] {
                    (this->*parser)(message);
                    // Set only after the parser has returned. If it throws, the report still shows
                    // the opcode before the failing one, often the one that read too few or too
                    // many bytes.
                    previousOpcode = opcode;
                    if (transport != getTransportNumber())
                        return;
                    continue;
                }
            }
            // Stays true as long as the connection is the one the message came from.
            bool go = true;
            if (g_stats.isPaused()) {
                go = dispatchOpcode(message, opcode, previousOpcode, transport);
            } else {
                // The timer lives until the end of this block and so covers the whole dispatch,
                // including a script hook. Its label is formatted only while statistics run;
                // opcode 100 is listed as "100 (0x64)".
                const AutoStat stat(OpcodeStatsType, fmt::format("{} (0x{:02X})", opcode, opcode));
                go = dispatchOpcode(message, opcode, previousOpcode, transport);
            }
            // The rest of the message is left unread, since it must not be applied to a connection
            // that has replaced the old one.
            if (!go)
                return;
        }
    } catch (const std::exception& e) {
        // Not only the program's own errors: a standard one out of a parser (a bad conversion, a
        // number out of range) ends the message in the same way instead of leaving the network poll.
        handleParseError(*message, opcode, previousOpcode, e.what());
    }
}

// The full path for one opcode: start the game if that is due, offer the opcode to the script
// hook, then call the parser. Returns false only when the transport number has changed. An opcode
// without a parser returns true, because handleUnknownOpcode has moved the read position to the
// end and the caller's loop stops by itself.
bool ProtocolGame::dispatchOpcode(
    const InputMessagePtr& message, const int opcode, int& previousOpcode, const uint32_t transport)
{
    // Without the pending-game state, the first opcode from 0x33 on serves as the sign that play
    // has begun. 0x32 does not start the game, 0x64 does. It happens before the hook and the
    // parser, so both find the game already started.
    if (!m_gameStartProcessed && opcode >= FirstInGameOpcode && !feature(Qrv::GameLoginPending)) [[unlikely]] {
        // Set before the call, so that code running inside processGameStart already sees the start
        // as done and cannot trigger it a second time.
        m_gameStartProcessed = true;
        g_game.processGameStart();
        // Starting the game may run code that ends the connection; the opcode is then not parsed
        // at all.
        if (transport != getTransportNumber())
            return false;
    }

    if (hasOpcodeHook()) [[unlikely]] {
        // Points just behind the opcode byte, at the first field.
        const uint32_t position = message->getReadPos();
        // A hook that returns true takes over the opcode entirely. It must then have read exactly
        // the fields of that opcode, because the dispatcher takes the next unread byte as a new
        // opcode.
        const bool handled = luaCallLuaField<bool>("onOpcode", opcode, message);
        // Checked before the result is used: a script may have closed or replaced the connection
        // whatever it returned.
        if (transport != getTransportNumber())
            return false;
        // The read position stays where the hook left it, and the built-in parser is not called.
        if (handled)
            return true;
        // A hook may have read some fields before it declined. Going back lets the parser start at
        // the first field as if there had been no hook.
        message->setReadPos(position);
    }

    // Looked up only after the game start and the hook, so features they may have switched count
    // for this opcode already.
    const Route route = routeOf(opcode);
    if (!route.parser) [[unlikely]] {
        // A null name becomes an empty text here, because a string_view must not be built from a
        // null pointer. The empty text also selects the wording of the warning.
        handleUnknownOpcode(*message, opcode, previousOpcode, route.name ? route.name : "");
        previousOpcode = opcode;
        return true;
    }
    (this->*route.parser)(message);
    // Reached only if the parser did not throw; the caller's variable is updated through the
    // reference.
    previousOpcode = opcode;
    return transport == getTransportNumber();
}

// Logs an opcode that cannot be read and gives up the rest of the server message. The text depends
// on whether the table has no row for it or has a row that names a parser without providing one.
// The connection itself goes on, and the next server message is dispatched normally.
void ProtocolGame::handleUnknownOpcode(
    InputMessage& message, const int opcode, const int previousOpcode, const std::string_view parser) const
{
    // Taken before the read position is moved to the end, after which it would be 0.
    const int unread = message.getUnreadSize();
    // No name means no row: 0x0C, for instance, is not in the table and takes this branch.
    if (parser.empty()) {
        g_logger.warning("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{:02X} ({}); "
                         "next bytes: {}",
            g_gameFeatures.getClientVersion(), opcode, opcode, unread, previousOpcode, previousOpcode,
            dumpBytes(message, UnknownOpcodeDumpLimit));
    } else {
        // Here the table knows the opcode, and the name says which parser would have to be
        // written.
        g_logger.warning("[{}] Opcode 0x{:02X} ({}) has no parser yet ({}), {} unread bytes skipped; previous "
                         "opcode: 0x{:02X} ({}); next bytes: {}",
            g_gameFeatures.getClientVersion(), opcode, opcode, parser, unread, previousOpcode, previousOpcode,
            dumpBytes(message, UnknownOpcodeDumpLimit));
    }
    // The rest cannot be told apart from the fields of an opcode nobody read.
    message.setReadPos(message.getHeaderPos() + message.getMessageSize());
}

// Reports an exception that ended a server message, once to the logger and once to the packet log,
// with the same bytes in both. The message is const and no position is corrected, since the
// dispatcher has already left its loop.
void ProtocolGame::handleParseError(
    const InputMessage& message, const int opcode, const int previousOpcode, const std::string_view what) const
{
    // Counted from where reading stopped, not from the start of the opcode. Fields that the
    // failing parser had already read are in neither the count nor the dump.
    const int unread = message.getUnreadSize();
    const uint32_t position = message.getReadPos();
    const uint16_t protocol = g_gameFeatures.getProtocolVersion();
    // The limit is the size of a whole buffer, so in practice the entire rest is dumped, unlike
    // the 32 bytes shown for an unknown opcode.
    const std::string bytes = dumpBytes(message, InputMessage::BufferSize);
    g_logger.error("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{:02X} ({:d}), "
                   "prev opcode: 0x{:02X} ({:d}), protocol: {}): {}\nNext unread bytes: {}\n",
        message.getMessageSize(), unread, position, opcode, opcode, previousOpcode, previousOpcode, protocol, what,
        bytes);
    PacketLog::append(fmt::format("[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{:02X} ({:d}), "
                                  "prev: 0x{:02X} ({:d}), error: {}\nBytes: {}\n",
        unread, position, protocol, opcode, opcode, previousOpcode, previousOpcode, what, bytes));
}

// ---------------------------------------------------------------- the login phase

void ProtocolGame::parseLogin(const InputMessagePtr& message)
{
    // The version and the features decide which fields are present, so each branch below must
    // match the server or every later field shifts. Player id, server beat and bug-report flag are
    // kept in locals and applied at the end, just before processLogin, which therefore finds them
    // set. Opcode 0x17 leads here, and so does 0x0A when GameLoginPending is off.
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    const uint32_t playerId = message->getU32();
    const uint16_t serverBeat = message->getU16();
    if (feature(Qrv::GameNewSpeedLaw)) {
        // Each value has its own statement because the order of reading matters; C++ does not fix
        // the order in which the arguments of one call are evaluated.
        const double a = message->getDouble();
        const double b = message->getDouble();
        const double c = message->getDouble();
        g_game.setSpeedFormula(a, b, c);
    }
    // Remains false when GameNoBugReportFlag is set, since the server then sends no byte for it.
    // parseSessionFlag1A can still change the setting later.
    bool canReportBugs = false;
    if (!feature(Qrv::GameNoBugReportFlag))
        canReportBugs = message->getU8() != 0;
    // Read only to get past it. Together with the next check, version 1053 skips no byte here,
    // 1054 to 1057 skip one, and 1058 and later skip two.
    if (clientVersion >= 1054)
        message->getU8();
    if (clientVersion >= 1058)
        message->getU8();
    if (feature(Qrv::GameIngameStore)) {
        // Text first, number second, each in its own statement to keep the order of the fields.
        const std::string url = message->getString();
        const uint16_t packages = message->getU16();
        // The Lua handler runs in the middle of parsing, before the player id is set and before
        // processLogin. If it is slow or changes game state, that happens with the login still
        // incomplete.
        g_lua.callGlobalField("g_game", "onStoreInit", url, packages);
    }
    if (clientVersion >= 1281) {
        g_game.setCanExivaOptions(message->getU8() != 0);
        // This extra byte depends on both the version and the feature: below 1281 it is not read
        // even with GameExtraResources set.
        if (feature(Qrv::GameExtraResources))
            message->getU8();
    }
    // Without a local player the id is dropped, but it has been read in any case, so the fields
    // after it were found correctly.
    if (m_localPlayer)
        m_localPlayer->setId(playerId);
    g_game.setServerBeat(serverBeat);
    g_game.setCanReportBugs(canReportBugs);
    // Comes last, after all fields are consumed and the settings above are in place.
    g_game.processLogin();
}

// The opcode has no fields. The table sends 0x0A here only while GameLoginPending is set;
// otherwise the same opcode is a login.
void ProtocolGame::parsePendingGame(const InputMessagePtr&)
{
    g_game.processPendingGame();
}

// Reads the list of game-master permissions, whose length is not sent but follows from the client
// version. The game is told in either case, with an empty list from version 1200 on.
void ProtocolGame::parseGMActions(const InputMessagePtr& message)
{
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    std::vector<uint8_t> actions;
    if (clientVersion >= 1200) {
        // From this version on a single text stands in place of the bytes. It is read to keep the
        // position right and then dropped.
        message->getString();
    } else {
        // The tests go from the oldest version up: 839 gives 32 bytes, 845 gives 23, and 900 gives
        // 20. A wrong count would make the next permission byte look like an opcode, or swallow
        // one.
        const int count = clientVersion < 840 ? 32 : clientVersion < 850 ? 23 : 20;
        actions.reserve(count);
        for (int i = 0; i < count; ++i)
            actions.push_back(message->getU8());
    }
    g_game.processGMActions(actions);
}

// The explicit sign that the player has entered. It shares m_gameStartProcessed with
// dispatchOpcode, so whichever of the two comes first starts the game and the other does nothing.
// With GameLoginPending set, the implicit start is disabled and this one does the work.
void ProtocolGame::parseEnterGame(const InputMessagePtr&)
{
    // Needed in addition to the dispatcher's own check, because processGameStart below must not
    // run if processEnterGame has ended the connection.
    const uint32_t transport = getTransportNumber();
    g_game.processEnterGame();
    // The second condition covers a repeated 0x0F: the game is told about the entering again, but
    // not started again.
    if (transport != getTransportNumber() || m_gameStartProcessed)
        return;
    // Set ahead of the call for the same reason as in dispatchOpcode: code run by the start must
    // not start the game once more.
    m_gameStartProcessed = true;
    g_game.processGameStart();
}

void ProtocolGame::parseUpdateNeeded(const InputMessagePtr& message)
{
    g_game.processUpdateNeeded(message->getString());
}

void ProtocolGame::parseLoginError(const InputMessagePtr& message)
{
    const std::string error = message->getString();
    // From 1523 on a further byte may follow the text. The check for unread bytes lets a message
    // that ends with the text pass without an end-of-message error, so the player still gets to
    // see the login error.
    if (g_gameFeatures.getClientVersion() >= 1523 && message->getUnreadSize() > 0)
        message->getU8();
    // Called after the optional byte is consumed, since handling the error may end the connection.
    g_game.processLoginError(error);
}

void ProtocolGame::parseLoginAdvice(const InputMessagePtr& message)
{
    g_game.processLoginAdvice(message->getString());
}

// The text precedes the waiting time in the message, and separate statements keep that order. The
// time is one byte, so it cannot exceed 255.
void ProtocolGame::parseLoginWait(const InputMessagePtr& message)
{
    const std::string text = message->getString();
    const uint8_t seconds = message->getU8();
    g_game.processLoginWait(text, seconds);
}

// The single byte is passed on as it came, without a check of its range.
void ProtocolGame::parseSessionEnd(const InputMessagePtr& message)
{
    g_game.processSessionEnd(message->getU8());
}

// Two bytes without use here. They must still be consumed, or the first of them would be
// dispatched as the next opcode.
void ProtocolGame::skipOpcode19(const InputMessagePtr& message)
{
    message->getU8();
    message->getU8();
}

// Sets the same flag that parseLogin sets, so the value that arrives last is the one in force.
void ProtocolGame::parseSessionFlag1A(const InputMessagePtr& message)
{
    g_game.setCanReportBugs(message->getU8() != 0);
}

// Reached by 0x1D while GameClientPing is set and by 0x1E while it is not: the table swaps the
// meaning of the two opcodes. Neither has any fields.
void ProtocolGame::parsePing(const InputMessagePtr&)
{
    g_game.processPing();
}

// The counterpart of parsePing, on 0x1E with GameClientPing and on 0x1D without it.
// parseExtendedOpcode reports the same event when its inner opcode is 2.
void ProtocolGame::parsePingBack(const InputMessagePtr&)
{
    g_game.processPingBack();
}

// Answers the server's challenge: the two values read here go back in the login packet, so that
// packet cannot be sent before this message has arrived.
void ProtocolGame::parseChallenge(const InputMessagePtr& message)
{
    const uint32_t timestamp = message->getU32();
    const uint8_t random = message->getU8();
    // Present from 1405 on and not used; it is consumed before the reply so that the message is
    // read completely first.
    if (g_gameFeatures.getClientVersion() >= 1405)
        message->getU8();
    sendLoginPacket(timestamp, random);
}

// Carries a second opcode and a text inside one game message. Inner opcode 0 marks the extension
// as enabled, 2 counts as a ping answer, and the others go to the script's onExtendedOpcode.
void ProtocolGame::parseExtendedOpcode(const InputMessagePtr& message)
{
    const uint8_t opcode = message->getU8();
    // Read for every inner opcode, even for 0 and 2, which do not use it; otherwise its bytes
    // would be taken for further game messages.
    const std::string buffer = message->getString();
    if (opcode == 0)
        m_extendedOpcodesEnabled = true;
    else if (opcode == 2)
        g_game.processPingBack();
    else
        callLuaField("onExtendedOpcode", opcode, buffer);
}

// Lets the server switch client features, as a count followed by pairs of feature number and
// on/off byte. Since the table's conditions are asked at each lookup, a change already affects the
// opcodes that follow in the same server message: turning on GameShortMissileRecord sends the next
// 0x85 to skipShortMissileRecord.
void ProtocolGame::parseFeatures(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        // Both bytes of the pair are read before the number is judged, so skipping a pair leaves
        // the position at the start of the next one.
        const uint8_t number = message->getU8();
        const bool enabled = message->getU8() != 0;
        // LastGameFeature itself is already outside. The check comes before the cast, so only
        // numbers below it reach setFeature.
        if (number >= Qrv::LastGameFeature) {
            // Outside the set: the pair is passed over, the others still apply.
            g_logger.warning("ProtocolGame::parseFeatures: feature {} is outside the feature set, ignored", number);
            continue;
        }
        // Pairs are applied in the order in which they arrive.
        g_gameFeatures.setFeature(static_cast<Qrv::GameFeature>(number), enabled);
    }
}

// For an opcode that is known and has no fields, as 0x8A below version 1281. It has to be a real
// function: a null parser would log a warning and throw away the rest of the server message.
void ProtocolGame::parseNothing(const InputMessagePtr&) { }

void ProtocolGame::parseRuleViolationChannel(const InputMessagePtr& message)
{
    g_game.processRuleViolationChannel(message->getU16());
}

// The layout depends on the version: a text before 1200, two 64-bit values from then on. The newer
// form is only skipped, all 16 bytes of it, and the game is not told.
void ProtocolGame::parseRuleViolationRemove(const InputMessagePtr& message)
{
    if (g_gameFeatures.getClientVersion() >= 1200) {
        message->getU64();
        message->getU64();
        return;
    }
    g_game.processRuleViolationRemove(message->getString());
}

void ProtocolGame::parseRuleViolationCancel(const InputMessagePtr& message)
{
    g_game.processRuleViolationCancel(message->getString());
}

// No fields. The table leads 0xB1 here only below version 1310; from then on the same opcode
// carries the highscores.
void ProtocolGame::parseRuleViolationLock(const InputMessagePtr&)
{
    g_game.processRuleViolationLock();
}

void ProtocolGame::parseCloseChannel(const InputMessagePtr& message)
{
    g_game.processCloseChannel(message->getU16());
}

// One byte, handed on unchanged, giving values from 0 to 255.
void ProtocolGame::parsePvpSituations(const InputMessagePtr& message)
{
    g_game.processOpenPvpSituations(message->getU8());
}

void ProtocolGame::parseTutorialHint(const InputMessagePtr& message)
{
    g_game.processTutorialHint(message->getU8());
}

// Skips a block whose length is sent with it. With a count of 5 the position moves by 9 bytes in
// all: four for the count and five for the block. A count of 0 skips nothing more.
void ProtocolGame::skipOpcode63(const InputMessagePtr& message)
{
    // A 32-bit count of single bytes: more than the message holds is the end-of-message error a read
    // would raise, and nothing is sized by it.
    const uint32_t count = message->getU32();
    // Must come before the position is moved. Setting a position is not a read, so an oversized
    // count has to be rejected here; the exception then ends the message through handleParseError.
    message->checkRead(count);
    message->setReadPos(message->getReadPos() + count);
}

// Five bytes, consumed and dropped.
void ProtocolGame::skipOpcode98(const InputMessagePtr& message)
{
    message->getU32();
    message->getU8();
}

// Like parseNothing, an empty function that tells the dispatcher the opcode is known and has no
// fields, so the game messages after it are still read.
void ProtocolGame::ignoreOpcode9A(const InputMessagePtr&) { }

void ProtocolGame::skipOpcode9D(const InputMessagePtr& message)
{
    message->getU32();
}

void ProtocolGame::skipOpcodeA8(const InputMessagePtr& message)
{
    message->getU8();
}

// The length varies: four bytes, a flag byte, one more byte only if the flag is exactly 1, and a
// closing byte. That makes 7 bytes for flag 1 and 6 for any other value, including 2.
void ProtocolGame::skipOpcodeC3(const InputMessagePtr& message)
{
    message->getU32();
    // The test reads the flag as well, so this call cannot be dropped or repeated without shifting
    // what follows.
    if (message->getU8() == 1)
        message->getU8();
    message->getU8();
}

void ProtocolGame::skipOpcodeD9(const InputMessagePtr& message)
{
    message->getU16();
}

// Five bytes with no effect on the game, the same layout as in skipOpcode98.
void ProtocolGame::skipOpcodeE1(const InputMessagePtr& message)
{
    message->getU32();
    message->getU8();
}
