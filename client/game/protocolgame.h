// The game-server protocol: one object per game connection, made by the session when a world login
// starts and dropped when the session ends. On top of the protocol base it writes the login packet,
// checks the first message received, and dispatches every server message to the parser of each of
// its opcodes; the builders write what the session sends. Logic thread only (the network poll of the
// logic task); the parsers call the session and Lua directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <client/core/const.h>
#include <client/core/position.h>
#include <client/objects/declarations.h>
#include <client/things/outfit.h>

#include <framework/core/timer.h>
#include <framework/net/protocol.h>
#include <framework/stdext/time.h>

#include "declarations.h"
#include "inspectionrecords.h"

// Where the map readers put what they read: the map itself unless one is set (a benchmark's counter).
struct CharacterInspection;
struct Imbuement;

class ThingSink
{
public:
    virtual ~ThingSink() = default;
    virtual void cleanTile(const Position& position) = 0;
    virtual void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos) = 0;
};

class ProtocolGame : public Protocol
{
public:
    ProtocolGame() = default;
    ~ProtocolGame() override;

    static ProtocolGamePtr create();

    // Keeps the login's texts until the login packet has gone out, then connects.
    void login(std::string_view account, std::string_view password, std::string_view host, uint16_t port,
        std::string_view characterName, std::string_view authenticatorToken, std::string_view sessionKey);
    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);

    // Reads game message after game message from one server message until it is used up, an opcode
    // without a parser ends it, or a parse error drops the rest of it.
    void dispatchServerMessage(const InputMessagePtr& message);

    // What the session sends: one builder per client message. The builders keep no state; those that
    // refuse (a feature off, a value out of range) write and send nothing.
    void sendExtendedOpcode(uint8_t opcode, const std::string& buffer);
    void sendEnterGame();
    void sendLogout();
    void sendPing();
    void sendPingBack();
    void sendChangeFightModes(
        Qrv::FightModes fightMode, Qrv::ChaseModes chaseMode, bool safeFight, Qrv::PVPModes pvpMode);

    // Walking, turning, using and moving things.
    void sendAutoWalk(const std::vector<Qrv::Direction>& path);
    void sendWalkNorth();
    void sendWalkEast();
    void sendWalkSouth();
    void sendWalkWest();
    void sendStop();
    void sendWalkNorthEast();
    void sendWalkSouthEast();
    void sendWalkSouthWest();
    void sendWalkNorthWest();
    void sendTurnNorth();
    void sendTurnEast();
    void sendTurnSouth();
    void sendTurnWest();
    void sendGmTeleport(const Position& position);
    void sendStartOfflineTraining(uint8_t value);
    void sendTutorialChangeVocation(uint8_t vocation);
    // The two layouts of the equip request: with the tier of a classified item, or with its count.
    void sendEquipItemWithTier(uint16_t itemId, uint8_t tier);
    void sendEquipItemWithCountOrSubType(uint16_t itemId, uint16_t countOrSubType);
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPosition, const Position& to, uint16_t count);
    void sendInspectNpcTrade(uint16_t itemId, uint16_t count);
    void sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity, bool inBackpacks);
    void sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped);
    void sendCloseNpcTrade();
    void sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPosition, uint32_t creatureId);
    void sendInspectTrade(bool counterOffer, uint8_t index);
    void sendAcceptTrade();
    void sendRejectTrade();
    void sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPosition, uint8_t index);
    void sendUseItemWith(const Position& fromPosition, uint16_t itemId, uint8_t fromStackPosition,
        const Position& toPosition, uint16_t toThingId, uint8_t toStackPosition);
    void sendUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPosition, uint32_t creatureId);
    void sendRotateItem(const Position& position, uint16_t itemId, uint8_t stackPosition);
    void sendWrapableItem(const Position& position, uint16_t itemId, uint8_t stackPosition);
    void sendCloseContainer(uint8_t containerId);
    void sendUpContainer(uint8_t containerId);
    void sendEditText(uint32_t id, const std::string& text);
    void sendEditList(uint32_t id, uint8_t listType, const std::string& text);
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPosition);
    void sendLookCreature(uint32_t creatureId);
    void sendRefreshContainer(uint8_t containerId);
    void sendBrowseField(const Position& position);
    void sendSeekInContainer(uint8_t containerId, uint16_t index);
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPosition);
    void sendQuickLootBlackWhitelist(uint8_t filter, const std::vector<uint16_t>& itemIds);
    void sendOpenContainerQuickLoot(
        uint8_t action, uint8_t category, const Position& position, uint16_t itemId, uint8_t stackPosition);

    // Talk and channels. The mode is the session's message mode; the wire byte comes from the
    // message-mode table. Views: a talk makes no string of its own.
    void sendTalk(Qrv::MessageMode mode, uint16_t channelId, std::string_view receiver, std::string_view message);
    void sendRequestChannels();
    void sendJoinChannel(uint16_t channelId);
    void sendLeaveChannel(uint16_t channelId);
    void sendOpenPrivateChannel(const std::string& receiver);
    void sendOpenRuleViolation(const std::string& reporter);
    void sendCloseRuleViolation(const std::string& reporter);
    void sendCancelRuleViolation();
    void sendCloseNpcChannel();
    void sendOpenOwnChannel();
    void sendInviteToOwnChannel(const std::string& name);
    void sendExcludeFromOwnChannel(const std::string& name);
    void sendTyping(bool typing);

    // Combat and party.
    void sendAttack(uint32_t creatureId, uint32_t sequence);
    void sendFollow(uint32_t creatureId, uint32_t sequence);
    void sendCancelAttackAndFollow();
    void sendInviteToParty(uint32_t creatureId);
    void sendJoinParty(uint32_t creatureId);
    void sendRevokeInvitation(uint32_t creatureId);
    void sendPassLeadership(uint32_t creatureId);
    void sendLeaveParty();
    void sendShareExperience(bool active);
    void sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& itemPrices);
    void sendSoulsealFightAction(uint16_t id);

    // Outfit, VIP list, reports, quests and dialogs.
    void sendRequestOutfit();
    void sendChangeOutfit(const Outfit& outfit);
    void sendMountStatus(bool mount);
    void sendAddVip(const std::string& name);
    void sendRemoveVip(uint32_t playerId);
    void sendEditVip(uint32_t playerId, const std::string& description, uint32_t icon, bool notifyLogin,
        const std::vector<uint8_t>& groupIds);
    void sendEditVipGroups(uint8_t action, uint8_t groupId, const std::string& name);
    void sendBugReport(const std::string& comment);
    void sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
        const std::string& statement, uint16_t statementId, bool ipBanishment);
    void sendDebugReport(
        const std::string& first, const std::string& second, const std::string& third, const std::string& fourth);
    void sendReport(
        uint8_t first, uint8_t second, const std::string& third, const std::string& fourth, const std::string& fifth);
    void sendRequestQuestLog();
    void sendRequestQuestLine(uint16_t questId);
    void sendRequestTrackerQuestLog(
        const std::vector<uint16_t>& missionIds, uint8_t first, uint8_t second, uint8_t third);
    void sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t value);
    void sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);
    void sendRequestBless();
    void sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange);

    // Inspection, bestiary, bosstiary and the cyclopedia.
    void sendInspectionNormalObject(const Position& position);
    void sendInspectionObject(uint8_t type, uint16_t id, uint8_t count);
    void sendInspectCharacter(uint8_t type, uint32_t playerId);
    void sendRequestBestiary();
    void sendRequestBestiaryOverview(const std::string& name, bool flag, const std::vector<uint16_t>& raceIds);
    void sendRequestBestiarySearch(uint16_t raceId);
    void sendBuyCharmRune(uint8_t action, uint8_t charmId, uint16_t raceId);
    void sendCyclopediaRequestCharacterInfo(uint32_t playerId, uint8_t type, uint16_t entriesPerPage, uint16_t page);
    void sendCyclopediaHouseAuction(
        uint8_t type, uint32_t houseId, uint32_t second, uint64_t bid, const std::string& text);
    void sendRequestBosstiaryInfo();
    void sendRequestBossSlotInfo();
    void sendRequestBossSlotAction(uint8_t slot, uint32_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void sendHighscoreInfo(uint8_t type, uint8_t category, uint32_t vocation, const std::string& world,
        uint8_t worldType, uint8_t battleEye, uint16_t page, uint8_t entriesPerPage);

    // Store and market.
    void sendBuyStoreOffer(
        uint32_t offerId, uint8_t productType, const std::string& name, uint8_t type, const std::string& location);
    void sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    void sendRequestStoreOffers(
        const std::string& category, const std::string& subCategory, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType);
    void sendOpenStore(uint8_t serviceType, const std::string& category);
    void sendTransferCoins(const std::string& recipient, uint32_t amount);
    void sendOpenTransactionHistory(uint8_t entriesPerPage);
    void sendMarketLeave();
    void sendMarketBrowse(uint16_t browseType, uint16_t itemId, uint8_t tier);
    void sendMarketCreateOffer(
        uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price, bool anonymous);
    void sendMarketCancelOffer(uint32_t timestamp, uint16_t counter);
    void sendMarketAcceptOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);

    // Prey, task board, forge, imbuement, rewards, stash, wheel and proficiency.
    void sendPreyAction(uint8_t slot, uint8_t action, uint8_t option, uint16_t raceId);
    void sendPreyRequest();
    void sendTaskBoardAction(uint8_t option, uint16_t value, uint16_t extra);
    void sendOpenPortableForge();
    void sendForgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t tier, uint16_t secondItem,
        bool core, bool tierLoss);
    void sendForgeBrowseHistoryRequest(uint16_t page);
    void sendExivaOptions(const std::array<bool, 6>& flags, const std::array<std::vector<std::string>, 4>& lists);
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protection);
    void sendClearImbuement(uint8_t slot);
    void sendCloseImbuingWindow();
    void sendSelectImbuement(uint8_t type, const Position& position, uint16_t itemId, uint8_t stackPosition);
    void sendImbuementDurations(bool open);
    void sendOpenRewardWall();
    void sendOpenRewardHistory();
    void sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPosition);
    void sendStashAction(
        uint8_t action, const Position& position, uint16_t itemId, uint8_t stackPosition, uint32_t count);
    void sendOpenWheel(uint32_t playerId);
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, const std::array<uint16_t, 4>& gems);
    void sendWheelGemAction(uint8_t actionType, uint16_t param, uint8_t position);
    void sendWeaponProficiencyAction(uint8_t action, uint16_t itemId);
    void sendWeaponProficiencyApply(
        uint16_t itemId, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);

    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    bool isGameStartProcessed() const { return m_gameStartProcessed; }
    bool isMapKnown() const { return m_mapKnown; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    // The player the server's messages describe; a connection takes the session's when it opens.
    void setLocalPlayer(LocalPlayerPtr player) { m_localPlayer = std::move(player); }

    // Whether the login's password, token or session key are still held (they go once sent).
    bool holdsLoginSecrets() const;

    // The server messages received on this connection and their bytes, counted from its opening.
    uint64_t getReceivedMessageCount() const { return m_receivedMessages; }
    uint64_t getReceivedMessageBytes() const { return m_receivedBytes; }

    // A member parser of one opcode; public so that the opcode table, which is data, can name them.
    using Parser = void (ProtocolGame::*)(const InputMessagePtr&);

    void parseLogin(const InputMessagePtr& message);
    void parsePendingGame(const InputMessagePtr& message);
    void parseGMActions(const InputMessagePtr& message);
    void parseEnterGame(const InputMessagePtr& message);
    void parseUpdateNeeded(const InputMessagePtr& message);
    void parseLoginError(const InputMessagePtr& message);
    void parseLoginAdvice(const InputMessagePtr& message);
    void parseLoginWait(const InputMessagePtr& message);
    void parseSessionEnd(const InputMessagePtr& message);
    void skipOpcode19(const InputMessagePtr& message);
    void parseSessionFlag1A(const InputMessagePtr& message);
    void parsePing(const InputMessagePtr& message);
    void parsePingBack(const InputMessagePtr& message);
    void parseChallenge(const InputMessagePtr& message);
    void parseExtendedOpcode(const InputMessagePtr& message);
    void parseFeatures(const InputMessagePtr& message);
    // Opcodes whose row reads nothing at this version (0x8A below 1281).
    void parseNothing(const InputMessagePtr& message);

    // Highscores, the cyclopedia tracker, soulseals, boss cooldowns, the bestiary, the automap and the
    // character sheet.
    void parseHighscores(const InputMessagePtr& message);
    void parseCyclopediaTracker(const InputMessagePtr& message);
    void parseSoulseals(const InputMessagePtr& message);
    void parseBossCooldown(const InputMessagePtr& message);
    void parseBestiaryRaces(const InputMessagePtr& message);
    void parseBestiaryOverview(const InputMessagePtr& message);
    void parseBestiaryMonsterData(const InputMessagePtr& message);
    void parseBestiaryCharmsData(const InputMessagePtr& message);
    void parseAutomapFlag(const InputMessagePtr& message);
    // One page of the character sheet, by its page type.
    void parseCyclopediaCharacterInfo(const InputMessagePtr& message);
    // The in-game store.
    void parseStoreCoinBalance(const InputMessagePtr& message);
    void parseStoreError(const InputMessagePtr& message);
    void parseStoreOfferDescriptions(const InputMessagePtr& message);
    void parseCoinBalanceUpdating(const InputMessagePtr& message);
    void parseStoreCategories(const InputMessagePtr& message);
    void parseStoreOffers(const InputMessagePtr& message);
    void parseStoreTransactionHistory(const InputMessagePtr& message);
    void parseStoreCompletePurchase(const InputMessagePtr& message);

    // The item forge and the wheel window.
    void parseForgeData(const InputMessagePtr& message);
    void parseOpenForge(const InputMessagePtr& message);
    void parseForgeBrowseHistory(const InputMessagePtr& message);
    void parseCloseForgeWindow(const InputMessagePtr& message);
    void parseForgeResult(const InputMessagePtr& message);
    void parseOpenWheelWindow(const InputMessagePtr& message);

    // The player's own numbers and state.
    void parsePlayerBasicData(const InputMessagePtr& message);
    void parsePlayerStats(const InputMessagePtr& message);
    void parsePlayerSkills(const InputMessagePtr& message);
    void parseBlessings(const InputMessagePtr& message);
    void parseDeath(const InputMessagePtr& message);
    void parseLocalPlayerFlag2A(const InputMessagePtr& message);
    void parseResourceBalance(const InputMessagePtr& message);
    void parseMultiOfflineTrainingDialog(const InputMessagePtr& message);
    void parsePlayerCancelAttack(const InputMessagePtr& message);
    void parseCancelWalk(const InputMessagePtr& message);
    void parseWalkWait(const InputMessagePtr& message);
    void parseSpellCooldown(const InputMessagePtr& message);
    void parseSpellGroupCooldown(const InputMessagePtr& message);
    void parseMultiUseCooldown(const InputMessagePtr& message);
    void parsePlayerState(const InputMessagePtr& message);
    void parsePlayerModes(const InputMessagePtr& message);
    void parseRestingAreaState(const InputMessagePtr& message);
    void parseVirtueData(const InputMessagePtr& message);
    void parseWeaponProficiency(const InputMessagePtr& message);
    void parseItemsPrices(const InputMessagePtr& message);
    void parseItemInfo(const InputMessagePtr& message);
    void parsePlayerInventory(const InputMessagePtr& message);

    // Container windows and inventory slots.
    void parseOpenContainer(const InputMessagePtr& message);
    void parseCloseContainer(const InputMessagePtr& message);
    void parseContainerAddItem(const InputMessagePtr& message);
    void parseContainerUpdateItem(const InputMessagePtr& message);
    void parseContainerRemoveItem(const InputMessagePtr& message);
    void parseAddInventoryItem(const InputMessagePtr& message);
    void parseRemoveInventoryItem(const InputMessagePtr& message);

    // Trading and the market.
    void parseOpenNpcTrade(const InputMessagePtr& message);
    void parsePlayerGoods(const InputMessagePtr& message);
    void parseCloseNpcTrade(const InputMessagePtr& message);
    void parseCloseTrade(const InputMessagePtr& message);
    void parseOwnTrade(const InputMessagePtr& message);
    void parseCounterTrade(const InputMessagePtr& message);
    void parseUnjustifiedStats(const InputMessagePtr& message);
    void parseMarketEnter(const InputMessagePtr& message);
    void parseMarketEnterOld(const InputMessagePtr& message);
    void parseMarketDetail(const InputMessagePtr& message);
    void parseMarketBrowse(const InputMessagePtr& message);

    // Trackers, payloads read only to keep in step, rewards and the quest log.
    void parseQuickLootContainers(const InputMessagePtr& message);
    void parseImpactTracker(const InputMessagePtr& message);
    void parseQuestTracker(const InputMessagePtr& message);
    void parseLootStats(const InputMessagePtr& message);
    void parseKillTracker(const InputMessagePtr& message);
    void skipOpcodeBB(const InputMessagePtr& message);
    void skipOpcodeC6(const InputMessagePtr& message);
    void skipOpcodeC7(const InputMessagePtr& message);
    void parseOpenRewardWall(const InputMessagePtr& message);
    void parseDailyReward(const InputMessagePtr& message);
    void parseRewardHistory(const InputMessagePtr& message);
    void parseQuestLog(const InputMessagePtr& message);
    void parseQuestLine(const InputMessagePtr& message);

    // Talk, the channels and the text messages of the console and over the map.
    void parseTalk(const InputMessagePtr& message);
    void parseChannelList(const InputMessagePtr& message);
    void parseOpenChannel(const InputMessagePtr& message);
    void parseOpenPrivateChannel(const InputMessagePtr& message);
    void parseOpenOwnPrivateChannel(const InputMessagePtr& message);
    void parseTextMessage(const InputMessagePtr& message);
    void parseChannelEvent(const InputMessagePtr& message);

    // Short session notices and payloads read only to keep in step.
    void parseRuleViolationChannel(const InputMessagePtr& message);
    void parseRuleViolationRemove(const InputMessagePtr& message);
    void parseRuleViolationCancel(const InputMessagePtr& message);
    void parseRuleViolationLock(const InputMessagePtr& message);
    void parseCloseChannel(const InputMessagePtr& message);
    void parsePvpSituations(const InputMessagePtr& message);
    void parseTutorialHint(const InputMessagePtr& message);
    void skipOpcode63(const InputMessagePtr& message);
    void skipOpcode98(const InputMessagePtr& message);
    void ignoreOpcode9A(const InputMessagePtr& message);
    void skipOpcode9D(const InputMessagePtr& message);
    void skipOpcodeA8(const InputMessagePtr& message);
    void skipOpcodeC3(const InputMessagePtr& message);
    void skipOpcodeD9(const InputMessagePtr& message);
    void skipOpcodeE1(const InputMessagePtr& message);
    // Panels and trackers: the NPC dialogue, the stash, the party analyser, the task board, the
    // bosstiary, client events, inspection, text editing, the blessing dialog and the small counters.
    void parseNpcChatWindow(const InputMessagePtr& message);
    void parseSupplyStash(const InputMessagePtr& message);
    void parsePartyAnalyzer(const InputMessagePtr& message);
    void parseTaskBoardData(const InputMessagePtr& message);
    void parseWeaponProficiencyExperience(const InputMessagePtr& message);
    void parseImbuementTracker(const InputMessagePtr& message);
    void parsePassiveData(const InputMessagePtr& message);
    void skipOpcode61(const InputMessagePtr& message);
    void parseBosstiarySlots(const InputMessagePtr& message);
    void parseBosstiaryInfo(const InputMessagePtr& message);
    void parseClientEvent(const InputMessagePtr& message);
    void parseInspectionList(const InputMessagePtr& message);
    void parseInspectionState(const InputMessagePtr& message);
    void parseEditText(const InputMessagePtr& message);
    void parseEditList(const InputMessagePtr& message);
    void parseBlessDialog(const InputMessagePtr& message);
    void skipOpcode9E(const InputMessagePtr& message);
    void parseSupplyTracker(const InputMessagePtr& message);
    void parseDailyRewardCollectionState(const InputMessagePtr& message);
    void parsePreyFreeRerolls(const InputMessagePtr& message);
    void parsePreyTimeLeft(const InputMessagePtr& message);
    void parseCloseImbuementWindow(const InputMessagePtr& message);
    void parseWorldTime(const InputMessagePtr& message);
    // Prey slots and the imbuement window.
    void parsePreyData(const InputMessagePtr& message);
    void parsePreyRerollPrice(const InputMessagePtr& message);
    void parseImbuementWindow(const InputMessagePtr& message);

    // The VIP list, the outfit window, the Exiva options, server errors and modal dialogs.
    void parseAddVip(const InputMessagePtr& message);
    void parseVipState(const InputMessagePtr& message);
    // A VIP group list where the server has groups, else a watched player gone offline.
    void parseVipGroupData(const InputMessagePtr& message);
    void parseOpenOutfitWindow(const InputMessagePtr& message);
    void parseExivaOptions(const InputMessagePtr& message);
    void parseServerError(const InputMessagePtr& message);
    void parseModalDialog(const InputMessagePtr& message);

    // A u8 count of prey monsters, each a name and an outfit without its mount: the names and the
    // outfits as two lists in wire order.
    using PreyMonsters = std::pair<std::vector<std::string>, std::vector<Outfit>>;
    PreyMonsters readPreyMonsters(const InputMessagePtr& message);
    Imbuement readImbuement(const InputMessagePtr& message);
    // A u16 count of imbuement descriptions.
    std::vector<Imbuement> readImbuements(const InputMessagePtr& message);

    // The steady clock of the party analyser's throttle, in milliseconds; tests step their own. Null
    // restores the program's clock.
    using MillisSource = int64_t (*)();
    void setMillisSource(MillisSource source);

    // The map, its tiles and what is shown on them.
    void parseMapDescription(const InputMessagePtr& message);
    void parseFloorDescription(const InputMessagePtr& message);
    void parseMapMoveNorth(const InputMessagePtr& message);
    void parseMapMoveEast(const InputMessagePtr& message);
    void parseMapMoveSouth(const InputMessagePtr& message);
    void parseMapMoveWest(const InputMessagePtr& message);
    void parseFloorChangeUp(const InputMessagePtr& message);
    void parseFloorChangeDown(const InputMessagePtr& message);
    void parseUpdateTile(const InputMessagePtr& message);
    void parseTileAddThing(const InputMessagePtr& message);
    void parseTileTransformThing(const InputMessagePtr& message);
    void parseTileRemoveThing(const InputMessagePtr& message);
    void parseCreatureMove(const InputMessagePtr& message);
    void parseChangeMapAwareRange(const InputMessagePtr& message);
    void parseMapShader(const InputMessagePtr& message);
    void parseWorldLight(const InputMessagePtr& message);
    void parseMagicEffect(const InputMessagePtr& message);
    void parseAnimatedText(const InputMessagePtr& message);
    void parseRemoveMagicEffect(const InputMessagePtr& message);
    void parseDistanceMissile(const InputMessagePtr& message);
    void skipShortMissileRecord(const InputMessagePtr& message);

    // The readers of map areas and things. A floor outside the map throws, as do a thing id of 0 and
    // an item id without a type; the dispatcher drops the rest of the message then.
    void setMapDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height);
    // Returns the skip count left over for the tiles after the floor.
    int setFloorDescription(
        const InputMessagePtr& message, int x, int y, int z, int width, int height, int offset, int skip);
    // Returns the count of empty tiles that follow (0 when the tile ended after 256 entries).
    int setTileDescription(const InputMessagePtr& message, const Position& position);
    ThingPtr getThing(const InputMessagePtr& message);
    // The same after the record's first word, read by the caller: a creature's marker or an item's id.
    ThingPtr getThing(const InputMessagePtr& message, uint16_t word);
    // A thing already on the map, by creature id or by position and stack position; null, with an
    // error logged, when there is none.
    ThingPtr getMappedThing(const InputMessagePtr& message);
    // The item record after its id; the id is read first when 0.
    ItemPtr getItem(const InputMessagePtr& message, int id = 0);
    Position getPosition(const InputMessagePtr& message);
    // The creature record after its marker: the creature found or made, registered and updated; null
    // when the record names no creature it may change (it is read in full all the same).
    CreaturePtr getCreature(const InputMessagePtr& message, uint16_t marker);
    Outfit getOutfit(const InputMessagePtr& message, bool withMount);
    // Reads an icon list and gives it to the creature of that id, if the map knows it.
    void addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId);
    // A clone of the registered paperdoll with the description's overrides; null for an unknown id,
    // after the whole description.
    PaperdollPtr getPaperdoll(const InputMessagePtr& message);
    // The body of a character inspection whose item count and creature id the caller read.
    CharacterInspection getInspectionRecord(const InputMessagePtr& message, uint8_t itemCount, uint32_t creatureId);
    void getDescriptionPairs(const InputMessagePtr& message, uint8_t count, std::vector<DescriptionPair>& pairs);

    // The messages that change one known creature; each reads its fields whether or not it is known.
    void parseCreatureHealth(const InputMessagePtr& message);
    void parseCreatureLight(const InputMessagePtr& message);
    void parseCreatureOutfit(const InputMessagePtr& message);
    void parseCreatureSpeed(const InputMessagePtr& message);
    void parseCreatureSkulls(const InputMessagePtr& message);
    void parseCreatureShields(const InputMessagePtr& message);
    void parseCreatureUnpass(const InputMessagePtr& message);
    void parseCreatureType(const InputMessagePtr& message);
    void parsePlayerHelpers(const InputMessagePtr& message);
    void parseCreatureTyping(const InputMessagePtr& message);
    void parseCreatureShader(const InputMessagePtr& message);
    void parseAttachedEffect(const InputMessagePtr& message);
    void parseDetachEffect(const InputMessagePtr& message);
    void parseCreatureMark(const InputMessagePtr& message);
    void parseTrappers(const InputMessagePtr& message);
    void parseCreaturesMark(const InputMessagePtr& message);
    void parseCreatureData(const InputMessagePtr& message);
    void parseAttachPaperdoll(const InputMessagePtr& message);
    void parseDetachPaperdoll(const InputMessagePtr& message);

    // Null puts what the readers read on g_map.
    void setThingSink(ThingSink* sink) { m_thingSink = sink; }

    // Milliseconds from the protocol's start to its first map description; -1 before one.
    int64_t getMapUpdateStamp() const { return m_mapUpdateStampTaken ? m_mapUpdateStamp : -1; }

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const boost::system::error_code& error) override;

private:
    ProtocolGamePtr selfGame();
    // Fills what remains of the login's block up to the RSA key's size; false when the block is to be
    // encrypted and outgrew the key.
    bool padLoginBlock(OutputMessage& message, uint32_t blockStart, bool encrypted) const;
    void wipeLoginSecrets();
    // Ends the connection as a failed one: the session hears of it as of any connection error.
    void failConnection(int error);
    // Whether the protocol object's Lua table has onOpcode; looked up again only when its fields
    // may have changed, so that a message of many opcodes pays one lookup.
    bool hasOpcodeHook();
    // One game message of a server message: the game-start rule, the hook and the parser. False when
    // the connection it belongs to ended meanwhile, so that nothing more is read.
    bool dispatchOpcode(const InputMessagePtr& message, int opcode, int& previousOpcode, uint32_t transport);
    void handleParseError(const InputMessage& message, int opcode, int previousOpcode, std::string_view what) const;
    void handleUnknownOpcode(InputMessage& message, int opcode, int previousOpcode, std::string_view parser) const;
    // The message a builder writes: one per protocol object, emptied for each builder and by the send,
    // so that a message costs no buffer of its own.
    OutputMessage& beginMessage(uint8_t opcode);
    void sendMessage();
    // A builder with nothing but its opcode.
    void sendOpcode(uint8_t opcode);
    // A builder that knows its whole size, opcode included: fill writes it through one span.
    template <typename Fill> void sendWhole(size_t bodySize, const Fill& fill);
    // The same for every case but the common one (a plain game protocol sending plain frames).
    template <typename Fill> void sendWholeOtherwise(size_t bodySize, Fill fill);
    // The message a builder starts with: made at the first one, emptied of what a builder that threw
    // half way left behind (a send empties it).
    OutputMessage& emptyMessage();
    bool sendsInline();
    // The centre of a description or view move; a floor past the highest one throws. With place, the
    // first description also puts the local player there.
    void applyCentre(const Position& position, bool place);
    void finishDescription(const Position& centre, const Position& oldPosition);
    Position localPlayerPosition() const;
    // Where a view move or floor change starts: from the message with base positions, else the centre.
    Position moveBase(const InputMessagePtr& message);
    void parseMapMove(const InputMessagePtr& message, int dx, int dy);
    void addEffect(const Position& position, uint16_t id, uint8_t extra);
    void cleanTile(const Position& position);

    // The player the player messages set: the session's, or for a protocol without one (a replay being
    // checked, a test) a player nobody shows, so that every field is still read the same way.
    LocalPlayer& player();
    std::pair<std::string, std::vector<ItemPtr>> readTradeOffer(const InputMessagePtr& message);

    OutputMessagePtr m_outputMessage;
    // Whether this object is a plain game protocol, whose send is the base's and can be framed
    // inline; a subclass may replace send. Worked out at the first send: the type is fixed by then.
    enum SendsInline : uint8_t
    {
        InlineUnknown,
        InlineYes,
        InlineNo,
    };
    SendsInline m_sendsInline { InlineUnknown };
    bool m_extendedOpcodesEnabled { false };
    bool m_gameStartProcessed { false };
    bool m_mapKnown { false };
    bool m_firstMessagePending { true };
    uint64_t m_receivedMessages { 0 };
    uint64_t m_receivedBytes { 0 };
    bool m_mapUpdateStampTaken { false };
    int64_t m_mapUpdateStamp { 0 };
    Timer m_mapUpdateTimer;
    ThingSink* m_thingSink { nullptr };
    MillisSource m_millisSource { &stdext::millis };
    int64_t m_lastPartyAnalyzerTime { 0 };
    bool m_partyAnalyzerReported { false };
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
    LocalPlayerPtr m_detachedPlayer;

    uint32_t m_hookFieldsVersion { UINT32_MAX };
    uint32_t m_hookCacheGeneration { UINT32_MAX };
    bool m_hasOpcodeHook { false };
};
