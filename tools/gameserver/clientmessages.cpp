/*
 * Decodes a message from the client, opcode byte first, into JSON that names it and lists its
 * fields. A static table keeps the layouts as text; the constructor parses each row once into
 * m_entries, and instance() hands out that one read-only result. decode() walks the entries in
 * table order and takes the first whose opcode, condition and whole body fit. Several opcodes have
 * more than one row, so the order of the table is part of the behaviour. The caller's scene
 * decides which conditions hold, so one parsed table serves different profiles.
 */
#include "clientmessages.h"

#include <fmt/format.h>

namespace gameserver {

namespace {

// The unparsed form of a client message. The members are plain pointers, which is enough because
// the rows are filled from string literals; the constructor copies them into the strings of a
// ClientEntry.
struct Spec
{
    // Not a key: 0xFB has six rows and 0xF5 four, told apart by their conditions, fixed bytes and
    // lengths.
    uint8_t opcode;
    // Ends up as "name" in the decoded JSON and in the error for a layout that does not parse.
    // Rows may share one, as the marketBrowse rows do.
    const char* name;
    // Condition for the whole row, "" when it applies at every profile. It is kept apart from the
    // bracketed conditions inside the layout, which choose single fields.
    const char* when;
    // Body after the opcode, "" when there is none. A count is a field read earlier, as in
    // "u8:count count*u8:directions". A bracket picks between forms: "[v>1096] (u32:page
    // u8:entries) else (u16:page u32:entries)" takes 4+1=5 bytes at version 1097 and 2+4=6 at
    // 1096.
    const char* layout;
};

// One row a builder of the client's; a field given a value must carry it (a sub-type byte). Where the
// builders' table leaves a layout open or disagrees with the requests that fill it, the reading of
// docs/protocol-gaps.md is given.
const std::vector<Spec> Specs {
    { 0x32, "extendedOpcode", "", "u8:opcode str:buffer" },
    { 0x0F, "enterGame", "", "" },
    { 0x14, "logout", "", "" },
    { 0x1D, "ping", "", "" },
    { 0x1E, "pingBack", "", "" },
    { 0x64, "autoWalk", "", "u8:count count*u8:directions" },
    { 0x65, "walkNorth", "", "" },
    { 0x66, "walkEast", "", "" },
    { 0x67, "walkSouth", "", "" },
    { 0x68, "walkWest", "", "" },
    { 0x69, "stop", "", "" },
    { 0x6A, "walkNorthEast", "", "" },
    { 0x6B, "walkSouthEast", "", "" },
    { 0x6C, "walkSouthWest", "", "" },
    { 0x6D, "walkNorthWest", "", "" },
    { 0x6F, "turnNorth", "", "" },
    { 0x70, "turnEast", "", "" },
    { 0x71, "turnSouth", "", "" },
    { 0x72, "turnWest", "", "" },
    { 0x73, "gmTeleport", "", "pos:position" },
    { 0x74, "startOfflineTraining", "", "u8:value" },
    { 0x6E, "tutorialChangeVocation", "", "u8:vocation" },
    { 0x77, "equipItem", "", "u16:itemId [f86 & classified(itemId)] u8:tier else ([f104] u16:count else u8:count)" },
    { 0x78, "move", "", "pos:from u16:itemId u8:stackPosition pos:to [f104] u16:count else u8:count" },
    { 0x79, "inspectNpcTrade", "", "u16:itemId [f104] u16:count else u8:count" },
    { 0x7A, "buyItem", "", "u16:itemId u8:subType [f39] u16:amount else u8:amount u8:ignoreCapacity u8:inBackpacks" },
    { 0x7B, "sellItem", "", "u16:itemId u8:subType [f39] u16:amount else u8:amount u8:ignoreEquipped" },
    { 0x7C, "closeNpcTrade", "", "" },
    { 0x7D, "requestTrade", "", "pos:position u16:itemId u8:stackPosition u32:creatureId" },
    { 0x7E, "inspectTrade", "", "u8:counterOffer u8:index" },
    { 0x7F, "acceptTrade", "", "" },
    { 0x80, "rejectTrade", "", "" },
    { 0x82, "useItem", "", "pos:position u16:itemId u8:stackPosition u8:index" },
    { 0x83, "useItemWith", "", "pos:from u16:itemId u8:stackPosition pos:to u16:toItemId u8:toStackPosition" },
    { 0x84, "useOnCreature", "", "pos:position u16:itemId u8:stackPosition u32:creatureId" },
    { 0x85, "rotateItem", "", "pos:position u16:itemId u8:stackPosition" },
    { 0x8B, "wrapableItem", "", "pos:position u16:itemId u8:stackPosition" },
    { 0x87, "closeContainer", "", "u8:containerId" },
    { 0x88, "upContainer", "", "u8:containerId" },
    { 0x89, "editText", "", "u32:id str:text" },
    { 0x8A, "editList", "", "u8:listType u32:id str:text" },
    { 0x8C, "look", "", "pos:position u16:itemId u8:stackPosition" },
    { 0x8D, "lookCreature", "", "u32:creatureId" },
    { 0x96, "talk", "", "mode:mode [mode in 6,7,8,13] u16:channelId [mode in 5,15,48] str:receiver str:text" },
    { 0x97, "requestChannels", "", "" },
    { 0x98, "joinChannel", "", "u16:channelId" },
    { 0x99, "leaveChannel", "", "u16:channelId" },
    { 0x9A, "openPrivateChannel", "", "str:receiver" },
    { 0x9B, "openRuleViolation", "", "str:reporter" },
    { 0x9C, "closeRuleViolation", "", "str:reporter" },
    { 0x9D, "cancelRuleViolation", "", "" },
    { 0x9E, "closeNpcChannel", "", "" },
    { 0xA0, "changeFightModes", "",
        "[f136] (u8:chaseMode u8:safeFight u8:pvpMode) else (u8:fightMode u8:chaseMode u8:safeFight [f50] "
        "u8:pvpMode)" },
    { 0xA1, "attack", "", "u32:creatureId [f32] u32:sequence" },
    { 0xA2, "follow", "", "u32:creatureId [f32] u32:sequence" },
    { 0xA3, "inviteToParty", "", "u32:creatureId" },
    { 0xA4, "joinParty", "", "u32:creatureId" },
    { 0xA5, "revokeInvitation", "", "u32:creatureId" },
    { 0xA6, "passLeadership", "", "u32:creatureId" },
    { 0xA7, "leaveParty", "", "" },
    { 0xA8, "shareExperience", "", "u8:active [v<=909] u8:unused" },
    { 0x2B, "partyAnalyzerAction", "", "u8:action u16:count count*(u16:itemId u64:price):entries" },
    { 0xAA, "openOwnChannel", "", "" },
    { 0xAB, "inviteToOwnChannel", "", "str:name" },
    { 0xAC, "excludeFromOwnChannel", "", "str:name" },
    { 0xBA, "soulsealFightAction", "", "u16:id" },
    { 0xBE, "cancelAttackAndFollow", "", "" },
    { 0xCA, "refreshContainer", "", "u8:containerId" },
    { 0xCA, "exivaOptions", "", "6*u8:flags 4*(u16:count count*str:names):lists" },
    { 0xCF, "requestBless", "", "" },
    { 0xD0, "requestTrackerQuestLog", "", "u8:count count*u16:missionIds [v>1409] (u8:first u8:second u8:third)" },
    { 0xD2, "requestOutfit", "", "" },
    { 0x38, "typing", "", "u8:typing" },
    { 0xD3, "changeOutfit", "",
        R"([v>1280] u8=0:zero [f42] u16:lookType else u8:lookType u8:head u8:body u8:legs u8:feet
        [f44] u8:addons [f12] (u16:mount [v>1280] (u8:mountHead u8:mountBody u8:mountLegs u8:mountFeet))
        [f123] u16:familiar [f118] (u16:wings u16:aura u16:effect str:shader) [v>1280] u8:randomMount
        [v>1333] u8:flag)" },
    { 0xD4, "mountStatus", "", "u8:mount" },
    { 0xDC, "addVip", "", "str:name" },
    { 0xDD, "removeVip", "", "u32:playerId" },
    { 0xDE, "editVip", "", "u32:playerId str:description u32:icon u8:notifyLogin [f96] (u8:count count*u8:groups)" },
    { 0xDF, "editVipGroups", "",
        "u8:action [action==1] str:name else [action==2] (u8:groupId str:name) else [action==3] u8:groupId" },
    { 0xE6, "bugReport", "", "[p>=1001] u8=3:category str:comment" },
    { 0xE7, "ruleViolation", "",
        "str:target u8:reason u8:action str:comment str:statement u16:statementId u8:banishment" },
    { 0xE7, "wheelGemAction", "",
        "u8:actionType [actionType>3 | actionType==1] (u8:param [actionType==4] u8:position) else u16:param" },
    { 0xE8, "debugReport", "", "str:first str:second str:third str:fourth" },
    { 0xF0, "requestQuestLog", "", "" },
    { 0xF1, "requestQuestLine", "", "u16:questId" },
    { 0xF2, "report", "", "u8:first u8:second str:third str:fourth str:fifth" },
    { 0xF3, "requestItemInfo", "", "u8:value u16:itemId u8:subType" },
    { 0xF9, "answerModalDialog", "", "u32:dialogId u8:button u8:choice" },
    { 0xCB, "browseField", "f58", "pos:position" },
    { 0xCC, "seekInContainer", "f40", "u8:containerId u16:index [f113] u8=0:zero" },
    { 0xCD, "inspectionNormalObject", "", "u8:type pos:position" },
    { 0xCD, "inspectionObject", "", "u8:type u16:id u8:count" },
    { 0xE1, "requestBestiary", "", "" },
    { 0xCE, "inspectCharacter", "", "u8:type u32:playerId" },
    { 0xE2, "requestBestiaryOverview", "", "u8:flag u16:count count*u16:raceIds str:name" },
    { 0xE3, "requestBestiarySearch", "", "u16:raceId" },
    { 0xE4, "buyCharmRune", "", "u8:action u8:charmId u16:raceId" },
    { 0xE5, "cyclopediaRequestCharacterInfo", "", "u32:playerId u8:type u16:entries u16:page" },
    { 0xAD, "cyclopediaHouseAuction", "",
        "u8:type u32:houseId u32:second u32:third u32:fourth str:text str:secondText u32:fifth u64:bid" },
    { 0xAE, "requestBosstiaryInfo", "", "" },
    { 0xAF, "requestBossSlotInfo", "", "" },
    { 0xB0, "requestBossSlotAction", "", "u8:slot u32:raceId" },
    { 0x2A, "statusTrackerBestiary", "", "u16:raceId u8:status" },
    { 0xFC, "buyStoreOffer", "", "u32:offerId u8:productType str:name u8:type str:location" },
    { 0xFE, "requestTransactionHistory", "", "[v>1096] (u32:page u8:entries) else (u16:page u32:entries)" },
    { 0xFB, "requestStoreOffers", "", "u8=2:action str:category str:subCategory u8:sortOrder u8:serviceType" },
    { 0xFB, "requestStorePremiumBoost", "", "u8=1:action u8=1:second" },
    { 0xFB, "requestUsefulThings", "", "u8=3:action u8:offerId" },
    { 0xFB, "requestStoreOfferById", "", "u8=4:action u32:offerId u8:sortOrder u8:serviceType" },
    { 0xFB, "requestStoreSearch", "", "u8=5:action str:text u8:sortOrder u8:serviceType" },
    { 0xFB, "requestStoreHome", "", "u8:action" },
    { 0xFA, "openStore", "f75", "u8:serviceType str:category" },
    { 0xEF, "transferCoins", "", "str:recipient u32:amount" },
    { 0xFD, "openTransactionHistory", "", "u8:entries" },
    { 0x33, "changeMapAwareRange", "f30", "u8:x u8:y" },
    { 0xF4, "marketLeave", "", "" },
    { 0xF5, "marketBrowse", "v<=1250", "u16:browseId" },
    { 0xF5, "marketBrowse", "v>1250", "u8:browseType" },
    { 0xF5, "marketBrowse", "v>1250", "u8:browseType u16:itemId" },
    { 0xF5, "marketBrowse", "v>1250", "u8=3:browseType u16:itemId [classified(itemId)] u8:tier" },
    { 0xF6, "marketCreateOffer", "",
        "u8:type u16:itemId [classified(itemId)] u8:tier u16:amount u64:price u8:anonymous" },
    { 0xF7, "marketCancelOffer", "", "u32:timestamp u16:counter" },
    { 0xF8, "marketAcceptOffer", "", "u32:timestamp u16:counter u16:amount" },
    { 0xEB, "preyAction", "", "u8:slot u8:action u8:option u16:raceId" },
    // preyRequest and openPortableForge send the same empty body.
    { 0xED, "preyRequest/openPortableForge", "", "" },
    { 0xBF, "forgeRequest", "", "u8:action u8:convergence u16:firstItem u8:tier u16:secondItem u8:core u8:tierLoss" },
    { 0xC0, "forgeBrowseHistoryRequest", "", "u8:page" },
    { 0xD5, "applyImbuement", "", "u8:slot u32:imbuementId [v<=1509] u8:protection" },
    { 0xD6, "clearImbuement", "", "u8:slot" },
    { 0xD7, "closeImbuingWindow", "", "" },
    { 0xB2, "selectImbuement", "", "u8:type pos:position u16:itemId u8:stackPosition" },
    { 0xD8, "openRewardWall", "", "" },
    { 0xD9, "openRewardHistory", "", "" },
    { 0xDA, "getRewardDaily", "", "u8:bonusShrine u8:count count*(u16:itemId u8:count):items" },
    { 0x28, "stashWithdraw", "", "u8=3:action u16:itemId u32:count u8:stackPosition" },
    { 0x28, "stashAction", "", "u8:action pos:position u16:itemId u8:stackPosition u32:count" },
    { 0xB1, "highscoreInfo", "",
        "u8:type u8:category u32:vocation str:world u8:worldType u8:battleEye u16:page u8:entriesPerPage" },
    { 0x5F, "taskBoardAction", "",
        "u8:option [option in 2,7,9,11] u8:value else [option in 5,8,12,13,14] u16:value else [option in 15,16] "
        "(u16:value u16:extra)" },
    { 0x60, "imbuementDurations", "", "u8:flag" },
    { 0x8F, "quickLoot", "", "[v>=1332] u8:variant pos:position u16:itemId u8:stackPosition" },
    { 0x91, "quickLootBlackWhitelist", "", "u8:type u16:count count*u16:itemIds" },
    { 0x90, "openContainerQuickLoot", "", "u8:action u8:category pos:position u16:itemId u8:stackPosition" },
    { 0xB3, "weaponProficiencyAction", "", "u8:action u16:itemId" },
    { 0xB3, "weaponProficiencyApply", "",
        "u8=3:action u16:itemId u8:first first*u8:firstList u8:second second*u8:secondList" },
    { 0x61, "openWheel", "", "u32:playerId" },
    { 0x62, "applyWheelPoints", "", "36*u16:points 4*(u8:set [set==1] u16:gem):gems u8=0:end" },
};

} // namespace

// Parses the whole table up front, so a malformed row shows on the first use of instance() and not
// when a message with its opcode arrives. Specs is a namespace-scope vector filled at start-up, so
// it must be built before this runs: do not call instance() from the initializer of a static in
// another source file.
ClientMessages::ClientMessages()
{
    // A default grammar, not the one from Catalogue::grammar(), so a row here cannot count on the
    // shared layouts or scene records that the catalogue adds to its own.
    layout::Grammar grammar;
    for (const Spec& spec : Specs) {
        ClientEntry entry;
        entry.opcode = spec.opcode;
        entry.name = spec.name;
        entry.when = spec.when;
        entry.text = spec.layout;
        try {
            entry.layout = layout::parse(entry.text, grammar);
            // Without a condition text the optional stays empty, which decode() takes as "applies
            // everywhere"; the empty text never reaches the condition parser.
            if (!entry.when.empty())
                entry.condition = layout::parseCondition(entry.when);
        } catch (const layout::LayoutError& e) {
            // Puts the row's name in front of the parser's message, since the parser sees only the
            // layout text and could not tell which row is at fault. The exception leaves the
            // constructor, so no half-filled table is ever handed out.
            throw layout::LayoutError(fmt::format("client message {}: {}", spec.name, e.what()));
        }
        // Appending keeps the order of Specs, which decode() relies on when rows share an opcode.
        m_entries.push_back(std::move(entry));
    }
}

const ClientMessages& ClientMessages::instance()
{
    // Built on the first call, once even if several threads arrive together. If the constructor
    // throws, the static stays unbuilt, the caller gets the exception, and the next call tries
    // again.
    static const ClientMessages messages;
    return messages;
}

// A match gives "opcode", "name" and "fields". A known opcode that no row fits gives "opcode",
// "name", "error" and "bytes"; an opcode outside the table gives "opcode", "unknown" and "bytes".
// Errors thrown while a row is tried are caught here and do not reach the caller.
nlohmann::json ClientMessages::decode(const Bytes& message, Scene& scene) const
{
    nlohmann::json out = nlohmann::json::object();
    // Must come before the opcode is read: message[0] and the begin() + 1 at the end both need at
    // least one byte.
    if (message.empty()) {
        out["error"] = "an empty message";
        return out;
    }
    const uint8_t opcode = message[0];
    out["opcode"] = fmt::format("0x{:02X}", opcode);
    std::string firstName, firstError;
    bool known = false;
    // The first fit wins, so rows with a fixed leading byte stand before the general one. For the
    // body 00 under 0xFB, the rows wanting 2, 1, 3, 4 and 5 fail in turn, and requestStoreHome,
    // which takes any action byte, matches last.
    for (const ClientEntry& entry : m_entries) {
        if (entry.opcode != opcode)
            continue;
        // Set before the condition is tested, so that an opcode in the table whose rows are all
        // ruled out by the profile is not reported as unknown.
        known = true;
        if (entry.condition && !layout::holds(*entry.condition, scene))
            continue;
        // A mode byte that stands for several modes is tried as each in turn.
        for (size_t choice = 0; choice < 4; ++choice) {
            try {
                // Starts at offset 1, past the opcode. Each attempt gets a new reader, so bytes
                // consumed by a failed one are there again for the next.
                ByteReader in(message, 1);
                nlohmann::json fields = layout::read(entry.layout, scene, in, choice);
                // A layout has to use up the body, or a short row would hide a longer one. At
                // version 1300, 0xF5 with a three-byte body skips the v<=1250 row, leaves 2 bytes
                // over in the u8 row, and matches the u8 and u16 row. The throw lands in the catch
                // below and counts as an ordinary mismatch.
                if (in.remaining() != 0)
                    throw WireError(fmt::format("{} bytes left over", in.remaining()));
                out["name"] = entry.name;
                out["fields"] = std::move(fields);
                return out;
            } catch (const std::exception& e) {
                // Only the first failure is kept, so the reported name and error belong to the
                // earliest row tried, not to the closest fit. The empty name serves as the
                // "nothing failed yet" mark, which needs every row to have a name.
                if (firstName.empty()) {
                    firstName = entry.name;
                    firstError = e.what();
                }
                // Ends the attempts on this row and goes on to the next one. The test depends on
                // the wording of the exception, so the phrase must stay the same where it is
                // thrown; if it stopped matching, the loop would still end after four attempts.
                if (std::string_view(e.what()).find("no further mode") != std::string_view::npos)
                    break;
            }
        }
    }
    if (!known)
        out["unknown"] = true;
    else {
        // Both strings are still empty when every row of the opcode was skipped by its condition,
        // such as 0xCB without f58: "name" is then "" and the error says that no layout applies.
        out["name"] = firstName;
        out["error"] = firstError.empty() ? "no layout applies at this profile" : firstError;
    }
    // The raw body goes along only when decoding failed. The opcode is left out because it has its
    // own key, and a message of one byte gives an empty range.
    out["bytes"] = hex(Bytes(message.begin() + 1, message.end()));
    return out;
}

} // namespace gameserver
