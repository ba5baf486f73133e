/*
 * Keeps sample server messages as short layout texts and turns them into bytes that fit a given
 * Scene. The constructor parses the Entries texts once, splicing in Shared pieces through the
 * grammar. entriesFor then picks the entries whose condition holds, and render writes one body and
 * applies it to the scene, so that the next body is written from the changed state. Bodies should
 * therefore be rendered one by one, in the order entriesFor gives. Dispatch is a separate table,
 * which parserFor reads to name the parser an opcode reaches in the same scene.
 */
#include "catalogue.h"

#include <map>
#include <stdexcept>

#include <fmt/format.h>

namespace gameserver {

namespace {

// The dispatcher's table: the opcodes it knows and the parser each goes to, by condition where the opcode's
// meaning changes with the version or a feature. Every other opcode is unknown to it.
const std::vector<DispatchRow> Dispatch {
    { 0x0A, "parsePendingGame", "f35" },
    { 0x0A, "parseLogin", "!f35" },
    { 0x0B, "parseGMActions", "" },
    { 0x0F, "parseEnterGame", "" },
    { 0x11, "parseUpdateNeeded", "" },
    { 0x14, "parseLoginError", "" },
    { 0x15, "parseLoginAdvice", "" },
    { 0x16, "parseLoginWait", "" },
    { 0x17, "parseLogin", "" },
    { 0x18, "parseSessionEnd", "" },
    { 0x19, "skipOpcode19", "" },
    { 0x1A, "parseSessionFlag1A", "" },
    { 0x1B, "parseMultiOfflineTrainingDialog", "" },
    { 0x1C, "parseNpcChatWindow", "" },
    { 0x1D, "parsePingBack", "!f24" },
    { 0x1D, "parsePing", "f24" },
    { 0x1E, "parsePing", "!f24" },
    { 0x1E, "parsePingBack", "f24" },
    { 0x1F, "parseChallenge", "" },
    { 0x28, "parseDeath", "" },
    { 0x29, "parseSupplyStash", "" },
    { 0x2A, "parseLocalPlayerFlag2A", "" },
    { 0x2B, "parsePartyAnalyzer", "" },
    { 0x32, "parseExtendedOpcode", "" },
    { 0x33, "parseChangeMapAwareRange", "" },
    { 0x34, "parseAttachedEffect", "" },
    { 0x35, "parseDetachEffect", "" },
    { 0x36, "parseCreatureShader", "" },
    { 0x37, "parseMapShader", "" },
    { 0x38, "parseCreatureTyping", "" },
    { 0x3C, "parseAttachPaperdoll", "" },
    { 0x3D, "parseDetachPaperdoll", "" },
    { 0x43, "parseFeatures", "" },
    { 0x4B, "parseFloorDescription", "" },
    { 0x5B, "parseTaskBoardData", "" },
    { 0x5C, "parseWeaponProficiencyExperience", "" },
    { 0x5D, "parseImbuementTracker", "" },
    { 0x5E, "parsePassiveData", "" },
    { 0x5F, "parseOpenWheelWindow", "" },
    { 0x61, "skipOpcode61", "" },
    { 0x62, "parseBosstiarySlots", "" },
    { 0x63, "skipOpcode63", "" },
    { 0x64, "parseMapDescription", "" },
    { 0x65, "parseMapMoveNorth", "" },
    { 0x66, "parseMapMoveEast", "" },
    { 0x67, "parseMapMoveSouth", "" },
    { 0x68, "parseMapMoveWest", "" },
    { 0x69, "parseUpdateTile", "" },
    { 0x6A, "parseTileAddThing", "" },
    { 0x6B, "parseTileTransformThing", "" },
    { 0x6C, "parseTileRemoveThing", "" },
    { 0x6D, "parseCreatureMove", "" },
    { 0x6E, "parseOpenContainer", "" },
    { 0x6F, "parseCloseContainer", "" },
    { 0x70, "parseContainerAddItem", "" },
    { 0x71, "parseContainerUpdateItem", "" },
    { 0x72, "parseContainerRemoveItem", "" },
    { 0x73, "parseBosstiaryInfo", "" },
    { 0x75, "parseClientEvent", "" },
    { 0x76, "parseInspectionList", "" },
    { 0x77, "parseInspectionState", "" },
    { 0x78, "parseAddInventoryItem", "" },
    { 0x79, "parseRemoveInventoryItem", "" },
    { 0x7A, "parseOpenNpcTrade", "" },
    { 0x7B, "parsePlayerGoods", "" },
    { 0x7C, "parseCloseNpcTrade", "" },
    { 0x7D, "parseOwnTrade", "" },
    { 0x7E, "parseCounterTrade", "" },
    { 0x7F, "parseCloseTrade", "" },
    { 0x82, "parseWorldLight", "" },
    { 0x83, "parseMagicEffect", "" },
    { 0x84, "parseRemoveMagicEffect", "v>=1320" },
    { 0x84, "parseAnimatedText", "v<1320" },
    { 0x85, "skipOpcode85", "f95" },
    { 0x85, "parseDistanceMissile", "!f95" },
    { 0x86, "parseForgeData", "v>=1281" },
    { 0x86, "parseCreatureMark", "v<1281" },
    { 0x87, "parseOpenForge", "v>=1281" },
    { 0x87, "parseTrappers", "v<1281" },
    { 0x88, "parseForgeBrowseHistory", "" },
    { 0x89, "parseCloseForgeWindow", "" },
    { 0x8A, "parseForgeResult", "" },
    { 0x8B, "parseCreatureData", "" },
    { 0x8C, "parseCreatureHealth", "" },
    { 0x8D, "parseCreatureLight", "" },
    { 0x8E, "parseCreatureOutfit", "" },
    { 0x8F, "parseCreatureSpeed", "" },
    { 0x90, "parseCreatureSkulls", "" },
    { 0x91, "parseCreatureShields", "" },
    { 0x92, "parseCreatureUnpass", "" },
    { 0x93, "parseCreaturesMark", "" },
    { 0x94, "parsePlayerHelpers", "" },
    { 0x95, "parseCreatureType", "" },
    { 0x96, "parseEditText", "" },
    { 0x97, "parseEditList", "" },
    { 0x98, "skipOpcode98", "" },
    { 0x9A, "ignoreOpcode9A", "" },
    { 0x9B, "parseBlessDialog", "" },
    { 0x9C, "parseBlessings", "" },
    { 0x9D, "skipOpcode9D", "" },
    { 0x9E, "skipOpcode9E", "" },
    { 0x9F, "parsePlayerBasicData", "" },
    { 0xA0, "parsePlayerStats", "" },
    { 0xA1, "parsePlayerSkills", "" },
    { 0xA2, "parsePlayerState", "" },
    { 0xA3, "parsePlayerCancelAttack", "" },
    { 0xA4, "parseSpellCooldown", "" },
    { 0xA5, "parseSpellGroupCooldown", "" },
    { 0xA6, "parseMultiUseCooldown", "" },
    { 0xA7, "parsePlayerModes", "" },
    { 0xA8, "skipOpcodeA8", "" },
    { 0xA9, "parseRestingAreaState", "" },
    { 0xAA, "parseTalk", "" },
    { 0xAB, "parseChannelList", "" },
    { 0xAC, "parseOpenChannel", "" },
    { 0xAD, "parseOpenPrivateChannel", "" },
    { 0xAE, "parseRuleViolationChannel", "" },
    { 0xAF, "parseRuleViolationRemove", "" },
    { 0xB0, "parseRuleViolationCancel", "" },
    { 0xB1, "parseHighscores", "v>=1310" },
    { 0xB1, "parseRuleViolationLock", "v<1310" },
    { 0xB2, "parseOpenOwnPrivateChannel", "" },
    { 0xB3, "parseCloseChannel", "" },
    { 0xB4, "parseTextMessage", "" },
    { 0xB5, "parseCancelWalk", "" },
    { 0xB6, "parseWalkWait", "" },
    { 0xB7, "parseUnjustifiedStats", "" },
    { 0xB8, "parsePvpSituations", "" },
    { 0xB9, "parseCyclopediaTracker", "" },
    { 0xBA, "parseSoulseals", "" },
    { 0xBB, "skipOpcodeBB", "" },
    { 0xBD, "parseBossCooldown", "" },
    { 0xBE, "parseFloorChangeUp", "" },
    { 0xBF, "parseFloorChangeDown", "" },
    { 0xC0, "parseQuickLootContainers", "" },
    { 0xC1, "parseVirtueData", "" },
    { 0xC3, "skipOpcodeC3", "" },
    { 0xC4, "parseWeaponProficiency", "" },
    { 0xC6, "skipOpcodeC6", "" },
    { 0xC7, "skipOpcodeC7", "" },
    { 0xC8, "parseOpenOutfitWindow", "" },
    { 0xCA, "parseExivaOptions", "" },
    { 0xCC, "parseImpactTracker", "" },
    { 0xCD, "parseItemsPrices", "" },
    { 0xCE, "parseSupplyTracker", "" },
    { 0xCF, "parseLootStats", "" },
    { 0xD0, "parseQuestTracker", "" },
    { 0xD1, "parseKillTracker", "" },
    { 0xD2, "parseAddVip", "" },
    { 0xD3, "parseVipState", "" },
    { 0xD4, "parseVipGroupData", "" },
    { 0xD5, "parseBestiaryRaces", "" },
    { 0xD6, "parseBestiaryOverview", "" },
    { 0xD7, "parseBestiaryMonsterData", "" },
    { 0xD8, "parseBestiaryCharmsData", "" },
    { 0xD9, "skipOpcodeD9", "" },
    { 0xDA, "parseCyclopediaCharacterInfo", "" },
    { 0xDC, "parseTutorialHint", "" },
    { 0xDD, "parseAutomapFlag", "" },
    { 0xDE, "parseDailyRewardCollectionState", "" },
    { 0xDF, "parseStoreCoinBalance", "" },
    { 0xE0, "parseStoreError", "" },
    { 0xE1, "skipOpcodeE1", "" },
    { 0xE2, "parseOpenRewardWall", "" },
    { 0xE4, "parseDailyReward", "" },
    { 0xE5, "parseRewardHistory", "" },
    { 0xE6, "parsePreyFreeRerolls", "" },
    { 0xE7, "parsePreyTimeLeft", "" },
    { 0xE8, "parsePreyData", "" },
    { 0xE9, "parsePreyRerollPrice", "" },
    { 0xEA, "parseStoreOfferDescriptions", "" },
    { 0xEB, "parseImbuementWindow", "" },
    { 0xEC, "parseCloseImbuementWindow", "" },
    { 0xED, "parseServerError", "" },
    { 0xEE, "parseResourceBalance", "" },
    { 0xEF, "parseWorldTime", "" },
    { 0xF0, "parseQuestLog", "" },
    { 0xF1, "parseQuestLine", "" },
    { 0xF2, "parseCoinBalanceUpdating", "" },
    { 0xF3, "parseChannelEvent", "" },
    { 0xF4, "parseItemInfo", "" },
    { 0xF5, "parsePlayerInventory", "" },
    { 0xF6, "parseMarketEnter", "v>=1281" },
    { 0xF6, "parseMarketEnterOld", "v<1281" },
    { 0xF8, "parseMarketDetail", "" },
    { 0xF9, "parseMarketBrowse", "" },
    { 0xFA, "parseModalDialog", "" },
    { 0xFB, "parseStoreCategories", "" },
    { 0xFC, "parseStoreOffers", "" },
    { 0xFD, "parseStoreTransactionHistory", "" },
    { 0xFE, "parseStoreCompletePurchase", "" },
};

// Layouts that several bodies share, spliced in with %name.
const std::map<std::string, std::string, std::less<>> Shared {
    { "hp", "[f28] u32=150 else u16=150" },
    { "login", R"([f36] (dbl=857.36 dbl=261.29 dbl=-4795.01) [!f111] u8=1 [v>=1054] u8 [v>=1058] u8
        [f73] (str="https://store.invalid/" u16=25) [v>=1281] (u8=1 [f92] u8))" },
    { "effectId", "[f105] u16=$effect else u8=$effect" },
    { "missileId", "[f105] u16=$missile else u8=$missile" },
    { "extraSkills", "3*(u16=10 u16=10) [f109] (u16=10 u16=10) (u16=10 u16=10) [f109] (u16=10 u16=10)" },
    { "newSkills", "[v>=1332] 4*(u16=10 u16=10) else 3*(u16=10 u16=10)" },
    { "coinBlock", "u8=1:cf [cf!=0] (u32=100 u32=50 [v>=1281] (u32=10 [f92] u32=5))" },
    { "itemTier", "u16=$classifiedItem:tid [classified(tid)] u8=1 u32=3" },
    // The player inspection record after its item count n: the items, the name, the outfit without its mount
    // with the wings, aura, effect and shader after it, and the description pairs.
    { "inspectionRecord", R"(n*(u8=1 str="helmet" item=$item u8=1:k k*u16=1 u8=1:d d*(str="Armor" str="5"))
        str=$playerName outfit [f118] (u16 u16 u16 str="") u8=1:q q*(str="Level" str="8"))" },
    // Provisional readers, see docs/protocol-gaps.md.
    { "preyMonster", R"(str="Rat" outfit=$creature)" },
    { "rerollTail", "[v<1150] u16=60 else (u32=60 u8=1)" },
    { "imbuement", R"(u32=1 str="Vampirism" str="life leech" str="Basic" u16=1 u32=72000 u8=0
        u8=1:sources sources*(u16=$item str="vampire teeth" u16=25) u32=15000 u8=90 u32=10000)" },
    { "dailyReward", R"(u8=1 u8=1 u8=1:sel sel*(u16=$item str="potion" u32=100)
        u8=1:bun bun*(u8=1 u16=$stackable str="coins" u8=5))" },
    { "marketOffer", R"(u32=1700000000 u16=1 [bt>=0xFFFD] (u16=$classifiedItem:oid [classified(oid)] u8=1) u16=2
        [v>=1281] u64=100 else u32=100 [bt>=0xFFFD] u8 else str="Seller")" },
    { "marketStats", "u8=1:sn sn*(u32=1 [v>=1281] 3*u64=100 else 3*u32=100)" },
    { "itemWindow", R"(u16=$classifiedItem:id [classified(id)] u8=1 u8=2:slots slots*(u8={1,0}:on
        [on==1] (%imbuement u32=3600 u32=100)) u16=1:avail avail*%imbuement u32=1:need need*(u16=$item u16=1))" },
    { "textBody", R"([mode==6] (u16=5 str="channel text") else [mode in 21,22,25] (pos u32=15 u8=180 u32=0 u8=0
        str="You lose 15 hitpoints.") else [mode in 23,26,41] (pos u32=10 u8=30 str="You heal 10 hitpoints.")
        else [mode in 24,27] (pos [v<1332] u32=100 else u64=100 u8=215 str="You gain 100 experience.")
        else [mode in 31,32,33] (u16=1 str="counted") else str="You see a rat.")" },
    // A talk: the speaker, then the mode byte, then what the mode carries and the text.
    { "talkSpeaker", R"([f45] (u32=1:stmt str="Speaker" [v>=1281 & stmt!=0] u8) else str="Speaker" [f46] u16=10)" },
    { "talkRest", R"([mode in 1,2,3,9,11,34,35,43,44,51,56] pos else [mode in 6,7,8,13] u16=5 else [mode==47] u32
        str="hello there")" },
    { "bbRest", R"([k==0] (u8 u32) else [k in 2,3] (u16=1:n n*(u16 u8) u32) else [k==4] (u16 u8 u16 u16 u8 u32)
        else [k==5] (u16 u8 u16 u16 [v>=1285] (u8 u32) else u32) else u32)" },
    { "c7Entry", R"([k==0] (str="x":s u8=1:fl u8 [s!=""] (u32 u64 [fl!=0] u64))
        else [k==2] (str u32 u8=1:fl [fl!=0] (u8 u8))
        else [k==3] (str u32 u8=1:g [g!=0] (u8 u8) u32 str u8 u64 u8=1:fl [fl!=0] (u8 u8) [g!=0] u8)
        else [k==4] (str u32 u8=0:fl [fl==0] u32 else (u8 u8 u32 u8)))" },
    { "rewardWallRest", R"([d!=0] (str="daily" u8=1:e [e!=0] u16=2) else (u8 u32 u16=2) u16=3)" },
    { "balance", "[t in 30,31,32,33,86,87] u32=100 else u64=100" },
    { "productOffer", R"(str="potion" u8=1:k k*(u32=1 u16=1 u32=100 u8=0 u8=1:dis [dis!=0] (u8=1:r r*([v<1300]
        str="reason" else u16=0)) u8=2:st [st==2] (u32=1700000000 u32=120)) u8=3:t [t==0] str="icon.png"
        else [t==1] u16=1 else [t==2] (u16=1 4*u8) else [t==3] u16=$item else [t==4] (u8 u16=1 u16=2 4*u8)
        u8 [v<1311] str="collection" else u16=1 u16=1 u32=1700000000 u8=1 u16=1:e e*(str="x" u8 u16))" },
    { "homeOffer", R"(str="potion" u8 u32=1 u16 u32=100 u8=0 u8=1:fl [fl==1] (u8 [v<1300] str="reason" else u16=0)
        u8 u8=3:t [t==0] str="icon.png" else [t==1] u16=1 else [t==2] (u16=1 4*u8) else [t==3] u16=$item
        u8 u16=1 u16=1 u32=1700000000 u8 u16=1)" },
    { "offersHead", R"(u32=0 u8 u8=1:k k*str="filter" u16=3:skip bytes@skip [v>=1310] (u16=1:r r*str="reason"))" },
    { "preyState2", "%preyMonster u8=1 u16=5 u8=1 u16=3600 [v<1150] u16=60 else (u32=60 u8=0)" },
    { "charm", R"(u8={1,2} [v<1410] (str="Charm" str="description" u8 u16=100 u8={1,0}:fl) else (u8=1 u8={1,0}:fl)
        [fl!=1] ([v<1410] u8) else ([v<1410] (u8=1:as [as!=0] (u16=21 u32=1000)) else (u16=21 u32=1000)))" },
};

// One row of Entries as written in the source, before the constructor turns it into a
// CatalogueEntry with its texts parsed. The rows are brace-initialised by position, so the fields
// must keep this order; the four in the middle are all const char*, and swapping two of them would
// still compile. The pointers refer to string literals, which live as long as the program, so a
// row owns nothing.
struct EntrySpec
{
    // Not unique: rows may share an opcode, either as variants of one message (0x1C has buttons
    // and close) or as different messages under opposite conditions (0x84 has two parsers, split
    // at 1320). The byte is not part of the layout text; render puts it in front of the written
    // bytes.
    uint8_t opcode;
    // Goes into the rendered Body and is also handed to Scene::apply, so it is more than a label:
    // it tells the scene which message was just written. Dispatch spells the same names in its own
    // rows, so both tables have to change together when a parser is renamed.
    const char* parser;
    // Tells bodies of one opcode apart, such as step and back for 0x6D, and is the key that find
    // takes beside the opcode. An empty variant means the opcode has a single body in a given
    // scene: 0x0A has two rows with an empty variant, but f35 and !f35 keep them from applying
    // together. It also appears in the error text when a row fails to parse.
    const char* variant;
    // The condition for listing the body at all, empty for none. It is separate from the bracketed
    // tests inside the layout: those choose fields within a body, while this one drops the whole
    // body. At v 1400, for example, 0xF9 item is kept and 0xF9 own, with v<=1280, is left out.
    const char* when;
    // The body after its opcode, read from left to right. A name after a colon keeps the value for
    // later use, as in 0x29, where u16=1:n writes a count of 1 and n*(...) then repeats the group
    // once. Because the count and the group share the name, changing the number keeps both in
    // step. An empty layout is a message of the opcode alone, like 0x0F.
    const char* layout;
    // Decides the place in a run, not whether the body is in it. Rows marked Last are moved behind
    // the others by entriesFor, while the Answer rows, the two parsePingBack ones, keep their
    // place in the table. The mark is also copied to the Body, so that the sender can treat it
    // accordingly.
    Use use;
};

// Every body, in the order a catalogue run sends them; the values are chosen to be valid for the world:
// known creatures and items, an open container before its slots change, things addressed where they are.
const std::vector<EntrySpec> Entries {
    { 0x0A, "parsePendingGame", "", "f35", "", Use::Send },
    { 0x0A, "parseLogin", "", "!f35", "u32=$player u16=50 %login", Use::Send },
    { 0x0B, "parseGMActions", "", "", "[v>=1200] str=\"\" else ([v<840] 32*u8 else [v<850] 23*u8 else 20*u8)",
        Use::Send },
    { 0x0F, "parseEnterGame", "", "", "", Use::Send },
    { 0x15, "parseLoginAdvice", "", "", R"(str="Advice of the day.")", Use::Send },
    { 0x17, "parseLogin", "", "", "u32=$player u16=50 %login", Use::Send },
    { 0x19, "skipOpcode19", "", "", "u8=1 u8=2", Use::Send },
    { 0x1A, "parseSessionFlag1A", "", "", "u8=1", Use::Send },
    { 0x1B, "parseMultiOfflineTrainingDialog", "", "", "", Use::Send },
    { 0x1C, "parseNpcChatWindow", "buttons", "", R"(u8=0 u8=1:n n*u32=$npc u8=2:b b*(u8={1,2} str={"Trade","Bye"}))",
        Use::Send },
    { 0x1C, "parseNpcChatWindow", "close", "", "u8=1", Use::Send },
    { 0x1D, "parsePing", "", "f24", "", Use::Send },
    { 0x1D, "parsePingBack", "", "!f24", "", Use::Answer },
    { 0x1E, "parsePing", "", "!f24", "", Use::Send },
    { 0x1E, "parsePingBack", "", "f24", "", Use::Answer },
    { 0x29, "parseSupplyStash", "", "", "u16=1:n n*(u16=$item u32=5) [p<1410] u16", Use::Send },
    { 0x2A, "parseLocalPlayerFlag2A", "", "", "u8=1 [p>=1220] u8", Use::Send },
    { 0x2B, "parsePartyAnalyzer", "", "", R"(u32=1700000000 u32=$player u8=0 u8=1:n n*(u32=$player u8=1 u64=100 u64=50
        u64=1000 u64=200) u8=1:has [has!=0] (u8=1:m m*(u32=$player str=$playerName)))",
        Use::Send },
    { 0x32, "parseExtendedOpcode", "", "", R"(u8=0 str="")", Use::Send },
    { 0x33, "parseChangeMapAwareRange", "", "", "u8=18:w u8=14:h", Use::Send },
    { 0x34, "parseAttachedEffect", "", "", "u32=$creature u16=1", Use::Send },
    { 0x35, "parseDetachEffect", "", "", "u32=$creature u16=1", Use::Send },
    { 0x36, "parseCreatureShader", "", "", R"(u32=$creature str="")", Use::Send },
    { 0x37, "parseMapShader", "", "", R"(str="")", Use::Send },
    { 0x38, "parseCreatureTyping", "", "", "u32=$creature u8=0", Use::Send },
    { 0x3C, "parseAttachPaperdoll", "", "", "u32=$creature paperdoll=1", Use::Send },
    { 0x3D, "parseDetachPaperdoll", "", "", "u32=$creature u8=0 u16=1", Use::Send },
    { 0x43, "parseFeatures", "", "", "u16=2:n n*(u8=137 u8={1,0})", Use::Send },
    { 0x4B, "parseFloorDescription", "", "", "pos=$centre u8=$upperFloor:fl floor=$centre@fl", Use::Send },
    { 0x5B, "parseTaskBoardData", "", "", R"(u8=0 bytes="0102030405")", Use::Send },
    { 0x5C, "parseWeaponProficiencyExperience", "", "", "u16=$item u32=100 u8=1", Use::Send },
    { 0x5D, "parseImbuementTracker", "", "", R"(u8=1:n n*(u8=1 item=$item u8=2:s s*(u8={1,0}:on [on!=0]
        (str="Vampirism" u16=1 u32=3600 u8=1))))",
        Use::Send },
    { 0x5E, "parsePassiveData", "values", "", "u8 u8=0:k [k==0] (u32=1 u32=2 u8=1) else [k==1] (u8 u8)", Use::Send },
    { 0x5E, "parsePassiveData", "pair", "", "u8 u8=1:k [k==0] (u32=1 u32=2 u8=1) else [k==1] (u8 u8)", Use::Send },
    { 0x5F, "parseOpenWheelWindow", "", "", R"(u8=0 bytes="01020304")", Use::Send },
    { 0x61, "skipOpcode61", "", "", "18*u16=1", Use::Send },
    { 0x62, "parseBosstiarySlots", "", "", R"(u32=100 u32=200 u16=1 u16=2 3*(u8={1,1,0}:unl u32={1200,0,1200}:boss
        [unl!=0 & boss!=0] (u8=1 u32=5 u16=1 u8=1 u8=1 u32=100 u8=0)) u8=1:has [has!=0] (u16=1:n n*(u32=1200 u8=1)))",
        Use::Send },
    { 0x63, "skipOpcode63", "", "", "u32=2:n n*u8=7", Use::Send },
    { 0x64, "parseMapDescription", "", "", "pos=$centre:p mapdesc@p", Use::Send },
    { 0x65, "parseMapMoveNorth", "", "", "[f31] pos=$centre strip=0", Use::Send },
    { 0x66, "parseMapMoveEast", "", "", "[f31] pos=$centre strip=1", Use::Send },
    { 0x67, "parseMapMoveSouth", "", "", "[f31] pos=$centre strip=2", Use::Send },
    { 0x68, "parseMapMoveWest", "", "", "[f31] pos=$centre strip=3", Use::Send },
    { 0x69, "parseUpdateTile", "", "", "pos=$tile:p tile@p", Use::Send },
    { 0x6A, "parseTileAddThing", "", "", "pos=$tile:p [f124] u8=1:sp item=$item:it", Use::Send },
    { 0x6B, "parseTileTransformThing", "", "", "pos=$tile:p u8=1:sp item=$item2:it", Use::Send },
    { 0x6C, "parseTileRemoveThing", "", "", "pos=$tile:p u8=1:sp", Use::Send },
    { 0x6D, "parseCreatureMove", "step", "", "u16=0xFFFF u32=$creature:cid pos=$creatureStep:to", Use::Send },
    { 0x6D, "parseCreatureMove", "back", "", "pos=$creaturePosition:p u8=$creatureStack:sp pos=$creatureHome:to",
        Use::Send },
    { 0x6E, "parseOpenContainer", "", "", R"(u8=0 item=$backpack str="backpack" u8=20 u8=0 [v>=1281] u8
        [f40] (u8=1 u8=0 u16=$contentCount u16=0) u8=$contentCount:n n*item=$contents
        [f113] (u8 u8=1:k k*(u8=1 str="loot")) [v>=1340] (u8 u8))",
        Use::Send },
    { 0x70, "parseContainerAddItem", "", "", "u8=0 [f40] u16=0 item=$item", Use::Send },
    { 0x71, "parseContainerUpdateItem", "", "", "u8=0 [f40] u16=0 else u8=0 item=$item2", Use::Send },
    { 0x72, "parseContainerRemoveItem", "", "",
        "u8=0 [f40] (u16=0 u16=$stackable:last [last!=0] itemtail@last) else u8=0", Use::Send },
    { 0x6F, "parseCloseContainer", "", "", "u8=0", Use::Send },
    { 0x73, "parseBosstiaryInfo", "", "", "u16=1:n n*(u32=1200 u8=1 u32=5 u8 [v>=1320] u8=1)", Use::Send },
    { 0x75, "parseClientEvent", "", "", "[v<1521] u8=0 else (u8=1 u8=9)", Use::Send },
    { 0x76, "parseInspectionList", "item", "", R"(u8=0 u8=1 u32=$creature u8 str="sword" item=$item u8=1:i i*u16=1
        u8=1:d d*(str="Attack" str="10"))",
        Use::Send },
    { 0x76, "parseInspectionList", "player", "", "u8=1 u8=3 u32=$player u8=1:n %inspectionRecord", Use::Send },
    { 0x77, "parseInspectionState", "", "", "u32=$player u8=1", Use::Send },
    { 0x78, "parseAddInventoryItem", "", "", "u8=3 item=$backpack", Use::Send },
    { 0x79, "parseRemoveInventoryItem", "", "", "u8=10", Use::Send },
    { 0x7A, "parseOpenNpcTrade", "", "", R"([f5] str="Seller" [v>=1281] (u16=1 str="gold coin") [v<900] u8=2:n
        else u16=2:n n*(u16={$item,$stackable} u8=1 str="goods" u32=100 u32={10,0xFFFFFFFF} u32=5))",
        Use::Send },
    { 0x7B, "parsePlayerGoods", "", "", R"([v<1281] ([f98] u64=1000 else u32=1000) [v<1334] u8=1:n else u16=1:n
        n*(u16=$item [f39] u16=5 else u8=5))",
        Use::Send },
    { 0x7C, "parseCloseNpcTrade", "", "", "", Use::Send },
    { 0x7D, "parseOwnTrade", "", "", R"(str=$playerName u8=1:n n*item=$item)", Use::Send },
    { 0x7E, "parseCounterTrade", "", "", R"(str="Trader" u8=1:n n*item=$stackable)", Use::Send },
    { 0x7F, "parseCloseTrade", "", "", "", Use::Send },
    { 0x82, "parseWorldLight", "", "", "u8=250 u8=215", Use::Send },
    { 0x83, "parseMagicEffect", "", "", R"(pos=$centre [p<1203] ([f16] u16=$effect else u8=$effect)
        else (u8=3 %effectId [f132] u8 u8=4 %missileId i8=-2 i8=1 [f132] u8 u8=5 %missileId i8=1 i8=0 [f132] u8
        u8=1 u8 u8=6 u8 u16=1 u8=7 u8 u8 u16=1 u8=9 u8=0))",
        Use::Send },
    { 0x84, "parseRemoveMagicEffect", "", "v>=1320", "pos=$centre %effectId", Use::Send },
    { 0x84, "parseAnimatedText", "", "v<1320", R"(pos=$centre u8=30 str="15")", Use::Send },
    { 0x85, "skipOpcode85", "", "f95", "u8=2:k [k<=2] u16=1", Use::Send },
    { 0x85, "parseDistanceMissile", "", "!f95", "pos=$centre pos=$centreEast [f77] u16=$missile else u8=$missile",
        Use::Send },
    { 0x86, "parseForgeData", "", "v>=1281", R"(u8=1:c c*(u8=1 u8=1:t t*(u8=1 u64=1000))
        [f93] (u8=1:g g*(u8=1 u8=1) [f119] (u8=1:a a*(u8=1 u64=100) u8=1:b b*(u8=1 u64=100)) u8 u8 u8 u8
            [v<1316] (u8 u8) else (u16 u16) u8 [f119] u8 u8 [f119] u8 u8 u8 u8)
        else (11*u8 [f119] 2*u8 [v>=1316] 2*u8))",
        Use::Send },
    { 0x86, "parseCreatureMark", "", "v<1281", "u32=$creature u8=30", Use::Send },
    { 0x87, "parseOpenForge", "", "v>=1281", R"(u16=1:a a*(u8 u16=$item u8=0 u16=1) u16=1:b b*(u8=1:m m*(u16=$item u8
        u16=1)) u8=1:c c*(u16=1:d d*(u16=$item u8 u16=1) u16=1:r r*(u16=$item u16=1)) u8=1:e e*(u16=1:d d*(u16=$item
        u8 u16=1) u16=1:r r*(u16=$item u16=1)) u16=10)",
        Use::Send },
    { 0x87, "parseTrappers", "", "v<1281", "u8=1:n n*u32=$creature", Use::Send },
    { 0x88, "parseForgeBrowseHistory", "", "", R"(u16=1 u16=1 u8=1:n n*(u32=1700000000 u8=0 str="fusion" u8=0))",
        Use::Send },
    { 0x89, "parseCloseForgeWindow", "", "", "", Use::Send },
    { 0x8A, "parseForgeResult", "", "", R"([v>=1281] (u8=0:action u8=0 u8=1 u16=$item u8=1 u16=$item u8=2 u8=2:bonus
        [action!=1] ([bonus==2] u8=1 else [bonus>=4 & bonus<=8] (u16=$item u8=1))))",
        Use::Send },
    { 0x8B, "parseCreatureData", "vocation", "", "u32=$creature u8=11 u8=1", Use::Send },
    { 0x8B, "parseCreatureData", "icons", "", "u32=$creature u8=14 icons=$creature", Use::Send },
    { 0x8B, "parseCreatureData", "creature", "", "u32=$creature u8=0 creature=$creature", Use::Send },
    { 0x8C, "parseCreatureHealth", "", "", "u32=$creature u8=80", Use::Send },
    { 0x8D, "parseCreatureLight", "", "", "u32=$creature u8=3 u8=215", Use::Send },
    { 0x8E, "parseCreatureOutfit", "", "", "u32=$creature outfitm=$creature", Use::Send },
    { 0x8F, "parseCreatureSpeed", "", "", "u32=$creature [v>=1059] u16=220 u16=220", Use::Send },
    { 0x90, "parseCreatureSkulls", "", "", "u32=$creature u8=0", Use::Send },
    { 0x91, "parseCreatureShields", "", "", "u32=$creature u8=0", Use::Send },
    { 0x92, "parseCreatureUnpass", "", "", "u32=$creature u8=1", Use::Send },
    { 0x93, "parseCreaturesMark", "", "", "u32=$creature [v>=1076] (u8=1 u8=100) else u8=100", Use::Send },
    { 0x94, "parsePlayerHelpers", "", "", "u32=$player u16=0", Use::Send },
    { 0x95, "parseCreatureType", "", "", "u32=$creature u8=1", Use::Send },
    { 0x96, "parseEditText", "", "", R"(u32=1 [v>=1010 | f101] item=$writable else u16=$writable u16=100 str="text"
        str=$playerName [v>=1281] u8 [f51] str="2024-01-01")",
        Use::Send },
    { 0x97, "parseEditList", "", "", R"(u8=1 u32=2 str="list")", Use::Send },
    { 0x98, "skipOpcode98", "", "", "u32=1 u8=1", Use::Send },
    { 0x9A, "ignoreOpcode9A", "", "", "", Use::Send },
    { 0x9B, "parseBlessDialog", "", "",
        R"(u8=1:n n*(u16=1 u8=1 u8=0) 9*u8 u8=1:h h*(u32=1700000000 u8=0 str="blessed"))", Use::Send },
    { 0x9C, "parseBlessings", "", "", "u16=1 [v>=1200] u8=1", Use::Send },
    { 0x9D, "skipOpcode9D", "", "", "u32=1", Use::Send },
    { 0x9E, "skipOpcode9E", "", "", "u8=2:n n*u8=1 [v<1097] u8", Use::Send },
    { 0x9F, "parsePlayerBasicData", "", "",
        "u8=1 [f57] u32 u8=1 [f82] u8 u16=2:n n*([f91] u16={1,2} else u8={1,2}) [v>=1281] u8", Use::Send },
    { 0xA0, "parsePlayerStats", "", "", R"(%hp %hp [f6] u32=150000 else u16=15000 [f8 & v<1281] u32=400000
        [f7] u64=4200 else u32=4200 [f78] u16=8 else u8=8 [f131] u16=5000 else u8=50
        [f66] ([v<1097] dbl=1.5 else (u16=100 [v<1281] u16=100 u16=100 u16=100 u16=100)) %hp %hp
        [v<1281] (u8=3 [f9] u8=3 u8=10) [f79] u8=100 [f43] u16=2520 [f9] u16=220 [f10] u16=100 [f20] u16=60
        [v>=1097] (u16=0 u8=0 [v>=1281] (%hp %hp)))",
        Use::Send },
    { 0xA1, "parsePlayerSkills", "", "", R"([v>=1281] (u16=5 u16=5 u16 u16=5000)
        7*([f29] u16=10 else u8=10 [f9] ([f53] u16=10 else u8=10) [v<1281] u8=50 else (u16 u16=5000))
        [f76] %extraSkills [f94] u8 [f126] (%newSkills u32=40000 u32)
        [f127] (u32=40000 u32=40000 u16 u16=10 u8 dbl u8 5*dbl u16 u16 [f130] u16 dbl dbl u16 u8=1:n n*(u8 dbl=0.5)
            3*dbl))",
        Use::Send },
    { 0xA2, "parsePlayerState", "", "", "[v<1281] ([f48] u16 else u8) else ([v<1405] u32 else u64) [v>=1281 & f108] u8",
        Use::Send },
    { 0xA3, "parsePlayerCancelAttack", "", "", "[f32] u32=0", Use::Send },
    { 0xA4, "parseSpellCooldown", "", "", "[f91] u16=1 else u8=1 u32=1000", Use::Send },
    { 0xA5, "parseSpellGroupCooldown", "", "", "u8=1 u32=1000", Use::Send },
    { 0xA6, "parseMultiUseCooldown", "", "", "u32=1000", Use::Send },
    { 0xA7, "parsePlayerModes", "", "", "[f136] (u8 u8=1 u8) else (u8=2 u8 u8=1 [f50] u8)", Use::Send },
    { 0xA8, "skipOpcodeA8", "", "", "u8", Use::Send },
    { 0xA9, "parseRestingAreaState", "", "", R"(u8=1 u8=0 str="resting")", Use::Send },
    { 0xAA, "parseTalk", "position", "", "%talkSpeaker mode=1:mode %talkRest", Use::Send },
    { 0xAA, "parseTalk", "channel", "mode(7)", "%talkSpeaker mode=7:mode %talkRest", Use::Send },
    { 0xAA, "parseTalk", "plain", "", "%talkSpeaker mode=4:mode %talkRest", Use::Send },
    { 0xAA, "parseTalk", "skipped", "mode(47)", "%talkSpeaker mode=47:mode %talkRest", Use::Send },
    { 0xAB, "parseChannelList", "", "", R"(u8=2:n n*(u16={0,5} str={"Default","Help"}))", Use::Send },
    { 0xAC, "parseOpenChannel", "", "", R"(u16=5 str="Help" [f11] (u16=1:a a*str="Hero" u16=1:b b*str="Friend"))",
        Use::Send },
    { 0xAD, "parseOpenPrivateChannel", "", "", R"(str="Friend")", Use::Send },
    { 0xAE, "parseRuleViolationChannel", "", "", "u16=3", Use::Send },
    { 0xAF, "parseRuleViolationRemove", "", "", R"([v<1200] str="Hero" else (u64 u64))", Use::Send },
    { 0xB0, "parseRuleViolationCancel", "", "", R"(str="Hero")", Use::Send },
    { 0xB1, "parseHighscores", "", "v>=1310", R"(u8=0 u8 str="Vorlen" str="Vorlen" u8=0 u8=0 u8=2:e u32 str="All"
        e-1*(u32=1 str="Knight") u32 u8=1:g g*(u8=1 str="Experience") u8 u16=1 u16=1 u8=1:j j*(u32=1 str="Hero"
        str="Hero" u8=1 str="Vorlen" u16=8 u8=0 u64=4200) u8 u8 u8 u32=1700000000)",
        Use::Send },
    { 0xB1, "parseRuleViolationLock", "", "v<1310", "", Use::Send },
    { 0xB2, "parseOpenOwnPrivateChannel", "", "", R"(u16=10 str="Hero's channel" [f11] (u16=1:a a*str="Hero"
        u16=1:b b*str="Friend"))",
        Use::Send },
    { 0xB3, "parseCloseChannel", "", "", "u16=10", Use::Send },
    { 0xB4, "parseTextMessage", "look", "", "mode=18:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "channel", "mode(6)", "mode=6:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "damage", "mode(21)", "mode=21:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "heal", "mode(23)", "mode=23:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "experience", "mode(24)", "mode=24:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "counted", "mode(31)", "mode=31:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "both", "mode(22)",
        R"(mode=22:mode pos u32=15 u8=180 u32=7 u8=30 str="A rat loses 15 hitpoints.")", Use::Send },
    { 0xB4, "parseTextMessage", "mana", "mode(41)", "mode=41:mode %textBody", Use::Send },
    { 0xB4, "parseTextMessage", "party", "mode(27)", "mode=27:mode %textBody", Use::Send },
    { 0xB5, "parseCancelWalk", "", "", "u8=2", Use::Send },
    { 0xB6, "parseWalkWait", "", "", "u16=100", Use::Send },
    { 0xB7, "parseUnjustifiedStats", "", "", "7*u8=1", Use::Send },
    { 0xB8, "parsePvpSituations", "", "", "u8=0", Use::Send },
    { 0xB9, "parseCyclopediaTracker", "", "", "[v>=1320] u8 u8=1:n n*(u16=1 u32=5 u16=1 u16=10 u16=100 u8=0)",
        Use::Send },
    { 0xBA, "parseSoulseals", "", "",
        "[!f134] (u16=1:n n*(u16 u8) u8=1:m m*(u8 u8 u16 u16 u16 u16)) else (u16=1:n n*u16=21)", Use::Send },
    { 0xBB, "skipOpcodeBB", "kind0", "", "u8 u8=0:k %bbRest", Use::Send },
    { 0xBB, "skipOpcodeBB", "kind2", "", "u8 u8=2:k %bbRest", Use::Send },
    { 0xBB, "skipOpcodeBB", "kind4", "", "u8 u8=4:k %bbRest", Use::Send },
    { 0xBB, "skipOpcodeBB", "kind5", "", "u8 u8=5:k %bbRest", Use::Send },
    { 0xBD, "parseBossCooldown", "", "", "u16=1:n n*(u32=1200 u64=1700000000)", Use::Send },
    // Down to the first underground floor and back: both read floors.
    { 0xBF, "parseFloorChangeDown", "", "", "[f31] pos=$centre floordown", Use::Send },
    { 0xBE, "parseFloorChangeUp", "", "", "[f31] pos=$centre floorup", Use::Send },
    { 0xC0, "parseQuickLootContainers", "", "", "u8=1 u8=1:n n*(u8=1 u16=$backpack [v>=1332] u16)", Use::Send },
    { 0xC1, "parseVirtueData", "harmony", "", "u8=0 u8=5", Use::Send },
    { 0xC1, "parseVirtueData", "serene", "", "u8=1 u8=1", Use::Send },
    { 0xC1, "parseVirtueData", "virtues", "", "u8=2 u8=1:n n*u16=3", Use::Send },
    { 0xC3, "skipOpcodeC3", "", "", "u32 u8=1:fl [fl==1] u8 u8", Use::Send },
    { 0xC4, "parseWeaponProficiency", "", "", "u16=$item u32=100 u8=1:n n*(u8=1 u8=2)", Use::Send },
    { 0xC6, "skipOpcodeC6", "", "", "u32 7*u8 u32 u16=1:n n*u32", Use::Send },
    { 0xC7, "skipOpcodeC7", "", "", "u16=4:n n*(u32 u8 u8={0,2,3,4}:k %c7Entry)", Use::Send },
    { 0xC8, "parseOpenOutfitWindow", "", "", R"(outfitm:om [v>=1281] ([om==0] 4*u8 u16)
        [f49] ([v<=1280] u8=2:n else u16=2:n n*(u16={$lookType,2} str={"Citizen","Hunter"} u8=0
            [v>=1281] (u8={0,1}:md [md==1] u32)))
        else [f42] (u16=1 u16=2) else (u8=1 u8=2)
        [f12] ([v<=1280] u8=1:k else u16=1:k k*(u16=1 str="Horse" [v>=1281] (u8=0:md [md==1] u32)))
        [f123] (u16=1:j j*(u16=1 str="Cat" u8=0:md [md==1] u32)) [v>=1281] 3*u8
        [f118] 4*(u8=1:q q*(u16=1 str="style")))",
        Use::Send },
    { 0xCA, "parseExivaOptions", "", "", R"(6*u8=1 4*(u16=1:n n*str="Hero"))", Use::Send },
    { 0xCC, "parseImpactTracker", "", "", R"(u8=2:k u32=100 [k==1] u8 else [k==2] (u8 str="Rat"))", Use::Send },
    { 0xCD, "parseItemsPrices", "", "",
        "u16=1:n n*(u16=$classifiedItem:id [v<=1280] u32=100 else ([classified(id)] u8=1 u64=100))", Use::Send },
    { 0xCE, "parseSupplyTracker", "", "", "u16=$item", Use::Send },
    { 0xCF, "parseLootStats", "", "", R"(item=$item str="item")", Use::Send },
    { 0xD0, "parseQuestTracker", "mission", "", R"(u8=0 [v>=1410] u16 u16=1 [v>=1410] str="A" str="B" str="Z")",
        Use::Send },
    { 0xD0, "parseQuestTracker", "list", "", R"(u8=1 u8=1 u8=1:n n*(u16=1 [v>=1410] u16 str="A" str="B" str="Z"))",
        Use::Send },
    { 0xD1, "parseKillTracker", "", "", R"(str="Rat" outfit=$creature u8=1:n n*item=$item)", Use::Send },
    { 0xD2, "parseAddVip", "", "",
        R"(u32=$vip str="Friend" [f52] (str="description" u32=1 u8=1) u8=1 [f96] (u8=1:n n*u8=1))", Use::Send },
    { 0xD3, "parseVipState", "", "", "u32=$vip [f35] u8=1", Use::Send },
    { 0xD4, "parseVipGroupData", "", "", R"([!f96] u32=$vip else (u8=1:n n*(u8=1 str="Friends" u8=1) u8=5))",
        Use::Send },
    { 0xD5, "parseBestiaryRaces", "", "", R"(u16=1:n n*(str="Mammals" u16=10 u16=2))", Use::Send },
    { 0xD6, "parseBestiaryOverview", "", "",
        R"(str="Mammals" u16=2:n n*(u16=21 u8={0,2}:lvl [lvl!=0] u8=1 [v>=1340] u16)
        [v>=1340] u16)",
        Use::Send },
    { 0xD7, "parseBestiaryMonsterData", "level3", "", R"(u16=21 str="Mammals" u8=3:lvl [v>=1340] (u16 u16) u32=50 u16=10
        u16=25 u16=50 u8=1 u8=1 u8=2:n n*(u16={$item,0}:id u8 u8 [id!=0] (str="item" u8=1)) [lvl>1] (u16=5 u8 u8
        u32=20 u32=5 u16=200 u16=2 dbl=0.5) [lvl>2] (u8=1:c c*(u8 u16=100) u16=1:loc [loc!=0] str="Rookgaard")
        [v<1410 & lvl>3] (u8=0:fl [fl!=0] (u8 u32) else u8))",
        Use::Send },
    { 0xD7, "parseBestiaryMonsterData", "level4", "", R"(u16=21 str="Mammals" u8=4:lvl [v>=1340] (u16 u16) u32=50 u16=10
        u16=25 u16=50 u8=1 u8=1 u8=1:n n*(u16=$item:id u8 u8 [id!=0] (str="item" u8=1)) [lvl>1] (u16=5 u8 u8
        u32=20 u32=5 u16=200 u16=2 dbl=0.5) [lvl>2] (u8=1:c c*(u8 u16=100) u16=0:loc [loc!=0] str="Rookgaard")
        [v<1410 & lvl>3] (u8=1:fl [fl!=0] (u8 u32) else u8))",
        Use::Send },
    { 0xD8, "parseBestiaryCharmsData", "", "", R"([v<1410] u32=100 else u64=100 u8=2:n n*%charm [v<1410] u8 else u8=2
        u16=1:m m*([v<1410] u16=21 else u32=21))",
        Use::Send },
    { 0xD9, "skipOpcodeD9", "", "", "u16", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "error", "", "u8=1 u8=1", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "basic", "", R"(u8=0 u8=0 str=$playerName str="Knight" u16=8 outfit u8
        [f92] u8 str="Vorlen")",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "general", "", R"(u8=1 u8=0 u64=4200 u16=8 [f131] u16=5000 else u8=50
        u16=100 [f92] u32 u16 u16 u16 u16 u8 u32=150 u32=150 u32=50 u32=50 u8=100 u16=2520 u16 u16 u16=220 u16=220
        u32=40000 u32=40000 u32=30000 u8 u8 u16=3 u16=3 u16=3 u16=5000 7*(u8 u16=10 u16=10 u16 u16=5000)
        u8=1:n n*(u8 u16))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "combat", "", R"(u8=2 u8=0 [f76] %extraSkills [f126] %newSkills u16 u16 u16
        5*u16 u16 u8 u8 u16 u8 u8 u8 u16=10 u16=10 dbl=1.5 u8=1:q q*(u8 u16) u8=1:r r*(u16 u16))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "deaths", "", R"(u8=3 u8=0 u16 u16 u16=1:n n*(u32=1700000000 str="a rat"))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "kills", "",
        R"(u8=4 u8=0 u16 u16 u16=1:n n*(u32=1700000000 str="Hero" u8))", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "page5", "", "u8=5 u8=0", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "items", "", "u8=6 u8=0 5*(u16=1:n n*%itemTier)", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "appearances", "", R"(u8=7 u8=0 u16=1:n n*(u16=$lookType str="Citizen" u8
        u8 u32=1) 4*u8 u16=1:m m*(u16=1 str="Horse" u8 u32) 4*u8 u16=1:k k*(u16=1 str="Cat" u8 u32))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "store", "", R"(u8=8 u8=0 u32 u32 u8=1:n n*(str="x" u8) u8 u8 [f134] u8 u8
        u8 u8 u8=1:v v*u8 u8=1:w w*u8 u16=1:e e*(u16 str u8))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "inspection", "", "u8=9 u8=0 u8=3 u8=1:n %inspectionRecord", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "badges", "", R"(u8=10 u8=0 u8 u8 u8 str u8=1:n n*(u32=1 str="badge"))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "titles", "", "u8=11 u8=0 u8 u8=1:n n*(str str u8 u8)", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "page12", "", "u8=12 u8=0", Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "offence", "", R"(u8=13 u8=0 dbl dbl [v>=1510] dbl dbl dbl dbl
        dbl dbl [v>=1510] dbl dbl dbl dbl 5*dbl 5*dbl 4*dbl dbl [v>=1510] 7*u16 else 5*u16
        u16 u16 u16 u16 u16 u16 u8 u16 u16 u8 dbl u8 u8=1:n n*(u8 dbl)
        [v>=1510] (dbl u16=1:a a*(str dbl) u8=1:b b*(u8 dbl) dbl dbl u8=1:c c*(u8 dbl) dbl dbl u16 u16 u16 u16
            3*(u8=1:d d*(u8 dbl dbl)))
        [v>=1521] (dbl dbl dbl u8=1:e e*(u8 dbl)))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "defence", "", R"(u8=14 u8=0 5*dbl u32 u16 dbl u16 u16 [f130] u16 u16 u16
        u8 u16 u16 u16 6*dbl u8=2:n n*(u8={4,1}:k [k==4] (u8 dbl)))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "misc", "", R"(u8=15 u8=0 12*dbl u8 u8 2*(u8=1:n n*(u16 u8 u8 u32))
        3*(u8=1:n n*(u16 u8 dbl)))",
        Use::Send },
    { 0xDA, "parseCyclopediaCharacterInfo", "other", "", "u8=20 u8=0", Use::Send },
    { 0xDC, "parseTutorialHint", "", "", "u8=1", Use::Send },
    { 0xDD, "parseAutomapFlag", "", "", R"([v>=1200] u8=0 pos u8=1 str="home" [f38] u8=0)", Use::Send },
    { 0xDE, "parseDailyRewardCollectionState", "", "", "u8=1", Use::Send },
    { 0xDF, "parseStoreCoinBalance", "", "", "%coinBlock", Use::Send },
    { 0xE0, "parseStoreError", "", "", R"(u8=1 str="error")", Use::Send },
    { 0xE1, "skipOpcodeE1", "", "", "u32 u8", Use::Send },
    { 0xE2, "parseOpenRewardWall", "daily", "", "u8 u32 u8 u8=1:d %rewardWallRest", Use::Send },
    { 0xE2, "parseOpenRewardWall", "missed", "", "u8 u32 u8 u8=0:d %rewardWallRest", Use::Send },
    { 0xE4, "parseDailyReward", "", "", R"(u8=1:n n*(%dailyReward %dailyReward) u8=1:b b*(str="bonus" u8=1) u8=10)",
        Use::Send },
    { 0xE5, "parseRewardHistory", "", "", R"(u8=1:n n*(u32=1700000000 u8=1 str="reward" u16=1))", Use::Send },
    { 0xE6, "parsePreyFreeRerolls", "", "", "[f97] u32 else (u8=0 u16=60)", Use::Send },
    { 0xE7, "parsePreyTimeLeft", "", "", "u8 u16=60", Use::Send },
    { 0xE8, "parsePreyData", "locked", "", "u8=0 u8=0 u8=1 %rerollTail", Use::Send },
    { 0xE8, "parsePreyData", "inactive", "", "u8=0 u8=1 %rerollTail", Use::Send },
    { 0xE8, "parsePreyData", "active", "", "u8=0 u8=2 %preyState2", Use::Send },
    { 0xE8, "parsePreyData", "selection", "", "u8=0 u8=3 u8=2:n n*%preyMonster %rerollTail", Use::Send },
    { 0xE8, "parsePreyData", "changed", "", "u8=0 u8=4 u8=1 u16=5 u8=1 u8=2:n n*%preyMonster %rerollTail", Use::Send },
    { 0xE8, "parsePreyData", "list", "", "u8=0 u8=5 u16=2:n n*u16=21 %rerollTail", Use::Send },
    { 0xE8, "parsePreyData", "wildcard", "", "u8=0 u8=6 u8 u16 u8 u16=2:n n*u16=21 %rerollTail", Use::Send },
    { 0xE9, "parsePreyRerollPrice", "", "", "u32=1000 [p>=1230] (u8=1 u8=2 [!f134] (u32 u32 u8 u8))", Use::Send },
    { 0xEA, "parseStoreOfferDescriptions", "", "", R"(u32=1 str="description")", Use::Send },
    { 0xEB, "parseImbuementWindow", "item", "", "[v>=1510] (u8=1 u8) %itemWindow", Use::Send },
    { 0xEB, "parseImbuementWindow", "open", "v>=1510", "u8=0 u8 u16=1 u32=2", Use::Send },
    { 0xEB, "parseImbuementWindow", "scroll", "v>=1510",
        "u8=2 u8 u8 u8 u16=1:n n*%imbuement u32=1:m m*(u16=$item u16=1)", Use::Send },
    { 0xEC, "parseCloseImbuementWindow", "", "", "", Use::Send },
    { 0xED, "parseServerError", "", "", R"(u8=1 str="error")", Use::Send },
    { 0xEE, "parseResourceBalance", "bank", "", "u8=0:t %balance", Use::Send },
    { 0xEE, "parseResourceBalance", "points", "", "u8=31:t %balance", Use::Send },
    { 0xEF, "parseWorldTime", "", "", "u8=12 u8=30", Use::Send },
    { 0xF0, "parseQuestLog", "", "", R"(u16=1:n n*(u16=1 str="quest" u8=0))", Use::Send },
    { 0xF1, "parseQuestLine", "", "", R"(u16=1 u8=1:n n*([v>=1200] u16=1 str="mission" str="description"))",
        Use::Send },
    { 0xF2, "parseCoinBalanceUpdating", "", "",
        "u8=1:fl [v>=1291 & fl!=0] (u8 u8 u32=100 u32=50 [v>=1281] u32 [f92] u32)", Use::Send },
    { 0xF3, "parseChannelEvent", "", "", R"(u16=5 str="Hero" u8=0)", Use::Send },
    { 0xF4, "parseItemInfo", "", "", R"(u8=1:n n*(u16=$stackable [f104] u16=5 else u8=5 str="coins"))", Use::Send },
    { 0xF5, "parsePlayerInventory", "", "", R"([p>=1500] u16=4 else u16=2 u16=$item u8 [p>=1500] u8=5 else u16=5
        u16=$stackable u8 [p>=1500] u8=7 else u16=7
        [p>=1500] (u16=$item2 u8 u8=0x40 u8=0x10 u16=$writable u8 u8=0x80 u8=0 u8=1 u8=0))",
        Use::Send },
    { 0xF6, "parseMarketEnter", "", "v>=1281", "u8=1 u16=1:n n*(u16=$classifiedItem:id [classified(id)] u8=1 u16=1)",
        Use::Send },
    { 0xF6, "parseMarketEnterOld", "", "v<1281",
        "[v<981] u32=1000 else u64=1000 [v<=949] u8 u8=1 u16=1:n n*(u16=$item u16=1)", Use::Send },
    { 0xF8, "parseMarketDetail", "", "", R"(u16=$classifiedItem:id [v>=1281 & classified(id)] u8=1
        15*str={"attribute",""} [v>=1100] ([f110] (str str) else str) [v>=1270] 5*str [v>=1282] str [v>=1500] 2*str [v>=1510] str
        %marketStats %marketStats)",
        Use::Send },
    { 0xF9, "parseMarketBrowse", "item", "", R"([v<=1280] u16=$item:bt else (u8=3 u16=$classifiedItem:bt
        [classified(bt)] u8=1) u32=1:b b*%marketOffer u32=1:s s*%marketOffer)",
        Use::Send },
    { 0xF9, "parseMarketBrowse", "own", "v<=1280", "u16=0xFFFF:bt u32=1:b b*%marketOffer u32=1:s s*%marketOffer",
        Use::Send },
    { 0xFA, "parseModalDialog", "", "", R"(u32=1 str="Question" str="Go on?" u8=2:b b*(str={"Yes","No"} u8={1,2})
        u8=1:c c*(str="choice" u8=1) u8=1 u8=2 u8=1)",
        Use::Send },
    { 0xFB, "parseStoreCategories", "", "", R"([v<=1100] %coinBlock u16=2:n n*(str={"Items","Potions"} [v<=1290]
        str="description" [f74] u8=0 u8=1:k k*str="icon.png" str={"","Items"}) [v>1331] (u8 u8))",
        Use::Send },
    { 0xFC, "parseStoreOffers", "products", "", R"([v<1291] (str="Items" u16=1:n n*(u32=1 str="potion" str="heals"
        u32=100 u8=2:st [st==2 & f74 & v>1096] (u32=1700000000 u32=120) u8=1:dis [dis==1 & f74] str="reason"
        u8=1:k k*str="potion.png" u16=1:m m*(str="small" str="description" u8=1:j j*str="icon.png" str="potion")))
        else (str="Items":cat %offersHead u16=1:n n*%productOffer))",
        Use::Send },
    { 0xFC, "parseStoreOffers", "home", "v>=1291", R"(str="Home":cat %offersHead u16=1:n n*%homeOffer
        u8=1:b b*(str="banner.png" u8=1 u32=1 u8 u8) u8=5)",
        Use::Send },
    { 0xFC, "parseStoreOffers", "search", "v>=1291", R"(str="Search":cat %offersHead u16=1:n n*%productOffer u8=1)",
        Use::Send },
    { 0xFD, "parseStoreTransactionHistory", "", "", R"([v>1096] (u32=0 u32=1) else (u16 u8) u8=1:n n*([v>=1291] (u32
        u32=1700000000 u8 u32=100 u8=1 str="purchase" u8) else (u32=1700000000 u8 u32=100 str="purchase")))",
        Use::Send },
    { 0xFE, "parseStoreCompletePurchase", "", "", R"(u8 str="Thank you." [v<1291] (u32=100 u32=50))", Use::Send },
    // Last: messages that end the session, report a failed login, kill the player or restart the login.
    { 0x11, "parseUpdateNeeded", "", "", R"(str="7a3f")", Use::Last },
    { 0x14, "parseLoginError", "", "", R"(str="The login failed." [v>=1523] u8)", Use::Last },
    { 0x16, "parseLoginWait", "", "", R"(str="Too many players online." u8=5)", Use::Last },
    { 0x18, "parseSessionEnd", "", "", "u8=1", Use::Last },
    { 0x28, "parseDeath", "", "", "[f70] (u8=0:dt [dt==0 & f4] u8=10) else [f4] u8=10 [v>=1281] u8", Use::Last },
    { 0x1F, "parseChallenge", "", "", "u32=$time u8=$random [v>=1405] u8", Use::Last },
};

} // namespace

// Supplies what layout::parse has to know about this catalogue: the record names a scene offers,
// and how a %name is found in Shared. It is built anew on each call, so constructing the catalogue
// runs it once for each row of Entries.
layout::Grammar Catalogue::grammar()
{
    layout::Grammar grammar;
    // The names come from Scene rather than from a second list here, so a record added to the
    // scene's list reaches the layouts without a change in this function.
    grammar.records = Scene::recordNames();
    // The keys of Shared carry no percent sign, so %hp is looked up as hp. Pieces may splice
    // others in turn: itemWindow uses %imbuement twice, so the lookup also serves names found
    // inside a spliced text. The lambda captures nothing and reaches only Shared, which has static
    // storage, so it stays usable after this function has returned.
    grammar.shared = [](const std::string& name) -> std::optional<std::string> {
        const auto found = Shared.find(name);
        // Nothing is returned here rather than an empty text. An empty text is a valid layout, as
        // 0x0F shows, so a mistyped %name could otherwise vanish from a body unnoticed; the absent
        // value lets the layout parser tell unknown from empty.
        if (found == Shared.end())
            return std::nullopt;
        // The text is returned as it stands, so a name it uses without binding must be bound by
        // the layout that splices it. marketOffer tests bt, for instance: 0xF9 own writes
        // u16=0xFFFF:bt first, and since 0xFFFF >= 0xFFFD each offer carries an item id of its own
        // and ends in a single byte. Below 0xFFFD the id is left out and the offer ends in the
        // string "Seller".
        return found->second;
    };
    return grammar;
}

// Reads one layout text by the rules the table is read with, so it may use the same records and
// %names as the rows of Entries. A LayoutError from the parser passes through as it is; only the
// constructor adds the opcode and variant, since a text given here need not belong to a row.
layout::Layout Catalogue::parse(const std::string& text)
{
    return layout::parse(text, grammar());
}

// Parses the whole table up front, including rows whose condition will not hold in the scene used
// later. A mistake in a seldom sent body thus shows on the first use of the catalogue, not in the
// one run that would have sent it. Conditions are only parsed here; they are evaluated later
// against a scene, those in when by applies and those inside a layout as render writes it, so one
// catalogue serves scenes of different versions and features.
Catalogue::Catalogue()
{
    for (const EntrySpec& spec : Entries) {
        // Declared inside the loop, so that condition starts unset for each row. A condition
        // carried over from the row before would tie an unconditional body to it.
        CatalogueEntry entry;
        entry.opcode = spec.opcode;
        entry.parser = spec.parser;
        entry.variant = spec.variant;
        entry.when = spec.when;
        // The text is stored beside its parsed form, and the parse below reads the stored text, so
        // the text and layout of an entry describe the same body.
        entry.text = spec.layout;
        entry.use = spec.use;
        try {
            entry.layout = parse(entry.text);
            // An empty when is not handed to the condition parser; it leaves condition unset,
            // which applies takes as no restriction. An empty layout does go through parse, since
            // a body without fields is an ordinary case: 0x0F, 0x7C and 0xEC each have one.
            if (!entry.when.empty())
                entry.condition = layout::parseCondition(entry.when);
        } catch (const layout::LayoutError& e) {
            // The layout parser knows only the text it was given, so the row is named here: a
            // mistake in 0x1C close is reported as "catalogue entry 0x1C close: " followed by the
            // parser's message. Where the variant is empty nothing stands between opcode and
            // colon, and rows sharing an opcode, like the two of 0x0A, read alike. The exception
            // leaves the constructor, so a catalogue with some rows missing cannot come about.
            throw layout::LayoutError(
                fmt::format("catalogue entry 0x{:02X} {}: {}", spec.opcode, spec.variant, e.what()));
        }
        // Appended in table order, which find and entriesFor rely on. The methods below only read
        // the vector and give out pointers into it; an insertion after construction could move the
        // storage and leave those pointers dangling.
        m_entries.push_back(std::move(entry));
    }
}

// The shared catalogue, built on the first call and kept until static objects are destroyed at
// exit. Pointers that find and entriesFor return from it can therefore be held for the whole run.
const Catalogue& Catalogue::instance()
{
    // C++ runs this initialiser once even when several threads arrive together. If the constructor
    // throws, the object counts as not yet built, and the next call parses the table again and
    // meets the same mistake. The first call should come after static initialisation, because
    // Entries and Shared are themselves built at start-up, and start-up code in another source
    // file could run before them.
    static const Catalogue catalogue;
    return catalogue;
}

// Tells whether the body belongs in this scene, going by the entry's own condition and not by the
// bracketed tests in its layout. The scene is read as it is at the moment of the call, so an
// answer taken before the scene changes need not hold afterwards.
bool Catalogue::applies(const CatalogueEntry& entry, const Scene& scene) const
{
    // The unset case has to come first: the right side dereferences condition, which is not
    // allowed while it is empty.
    return !entry.condition || layout::holds(*entry.condition, scene);
}

// Lists what a run sends in this scene: the entries that apply, in table order, with those marked
// Last moved behind. At v 1100, 0x84 yields parseAnimatedText and not parseRemoveMagicEffect. The
// pointers refer to this catalogue's own entries, so they are valid only while it lives and must
// not be freed. The conditions are tested here, before the listed bodies are rendered, so what
// render changes in the scene does not alter the list.
std::vector<const CatalogueEntry*> Catalogue::entriesFor(const Scene& scene) const
{
    // Filling two lists in one pass keeps the table order within each group. That order matters in
    // the first one: 0x6E opens the container that 0x70, 0x71 and 0x72 change before 0x6F closes
    // it, and 0x6D back addresses the creature by its position, which 0x6D step comes before.
    std::vector<const CatalogueEntry*> out, last;
    // Taken by reference, since the addresses stored below have to be those of the elements of
    // m_entries; a copy would be gone at the end of its turn.
    for (const CatalogueEntry& entry : m_entries) {
        // Of two rows under opposite conditions just one passes: with f24 set, 0x1D brings
        // parsePing and 0x1E brings parsePingBack, and without it the two swap.
        if (!applies(entry, scene))
            continue;
        (entry.use == Use::Last ? last : out).push_back(&entry);
    }
    // Joined on after the loop, once the first group is complete. The marked rows also stand at
    // the end of Entries, so the result follows the table; the mark is what keeps them last if a
    // row is added beneath them.
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

// Looks an entry up by opcode and, if one is given, variant. An empty variant matches whichever
// body comes first: find(0x1C, "") gives buttons, and find(0x1C, "close") gives the second row. No
// scene is passed in, so the entry's condition is not considered: find(0x84, "") gives
// parseRemoveMagicEffect for any version. A caller who needs the row that fits a scene has to ask
// applies as well, or go through entriesFor.
const CatalogueEntry* Catalogue::find(const uint8_t opcode, const std::string& variant) const
{
    // The first hit wins, so the order of rows with the same opcode is part of the result: putting
    // close above buttons would change what find(0x1C, "") returns.
    for (const CatalogueEntry& entry : m_entries)
        if (entry.opcode == opcode && (variant.empty() || entry.variant == variant))
            return &entry;
    // Reached for an opcode without a row and for a variant the opcode does not have, such as
    // find(0x6D, "left"). Callers must test the pointer before handing the entry to render, which
    // takes a reference.
    return nullptr;
}

// Writes one body for the scene and then lets the scene take in what the message did. That second
// part is why the scene is not const: rendering the same entry twice may give different bytes, and
// bodies must be rendered in the order they will be sent. The entry's condition is not checked
// here; the caller picks a fitting entry through entriesFor or applies. For 0x82, whose layout is
// u8=250 u8=215, the bytes come out as 82 FA D7.
Body Catalogue::render(const CatalogueEntry& entry, Scene& scene) const
{
    // New for each body, so a name such as n or p bound in one layout cannot leak into the next.
    // write receives it to record the values it bound, and apply is handed it afterwards; this is
    // how the scene can learn what was in the body, for instance the position p that a tile
    // message addressed.
    layout::Bindings bindings;
    Body body;
    body.opcode = entry.opcode;
    // The parser according to Entries. parserFor answers the same question from Dispatch, so the
    // two can be set against each other: for 0x86 at v 1300 both give parseForgeData, and below
    // 1281 both give parseCreatureMark.
    body.parser = entry.parser;
    body.variant = entry.variant;
    body.use = entry.use;
    // Has to come before apply. Values such as $creaturePosition are meant as the earlier messages
    // left them, not as this one will, and the bindings that apply is given exist only once the
    // layout has been written.
    body.bytes = layout::write(entry.layout, scene, &bindings);
    // The layouts leave the opcode out, so it is added here, which moves the written bytes up by
    // one. The bytes of a Body are therefore never empty: 0x0F, with its empty layout, is the
    // single byte 0F. Code that wants only the fields has to begin at index 1, for which
    // ByteReader has its start argument.
    body.bytes.insert(body.bytes.begin(), entry.opcode);
    // The parser name identifies the message where the opcode cannot: 0x86 is parseForgeData or
    // parseCreatureMark depending on the version, and parseLogin comes under both 0x0A and 0x17.
    // If write throws, this line is not reached, so the scene is not told of a body that never
    // came to be.
    scene.apply(entry.parser, bindings);
    return body;
}

// Hands out the table itself by reference, so callers can walk the known opcodes without a copy.
// The conditions in it are still unparsed text. An opcode may fill two rows, as 0x1D does, so the
// number of rows is not the number of opcodes.
const std::vector<DispatchRow>& Catalogue::dispatchTable()
{
    return Dispatch;
}

// Names the parser the dispatcher picks for the opcode in this scene. At v 1300, 0xB1 fails on
// v>=1310 and falls through to the next row, parseRuleViolationLock; at 1310 the first row already
// holds and gives parseHighscores. 0xFF has no row at all and gives an empty string, which is how
// a caller recognises an opcode unknown to the dispatcher.
std::string Catalogue::parserFor(const uint8_t opcode, const Scene& scene)
{
    // The search goes on past a row whose condition fails, because the opcode's other meaning
    // stands in a later row. The conditions of each pair in the table exclude each other, so the
    // order of its two rows does not matter; a row without a condition, though, hides any later
    // row of the same opcode.
    for (const DispatchRow& row : Dispatch) {
        if (row.opcode != opcode)
            continue;
        // The empty test comes first so that parseCondition is not given an empty text. Unlike the
        // conditions of the entries, which the constructor parses once, these are parsed again on
        // each call, and only when their opcode is asked for. A mistake in a Dispatch condition
        // therefore shows in the call that reaches it, not when the catalogue is built.
        if (row.when[0] == '\0' || layout::holds(layout::parseCondition(row.when), scene))
            return row.parser;
    }
    // Also the result if an opcode had rows but none of them held. Each conditional pair in the
    // table covers both cases, so as the rows stand only an opcode without a row ends here.
    return {};
}

} // namespace gameserver
