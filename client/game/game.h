// The game session (g_game): it starts and ends sessions on request from scripts, owns the local
// player and the game protocol of the current one, keeps the session-wide state, and turns what the
// protocol decodes into events on the script table g_game. The features and versions live below the
// session, where the game data reads them; the session adds the rules for changing them. Lives for
// the whole run; logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/system/error_code.hpp>

#include <client/core/const.h>
#include <client/core/gamefeatures.h>
#include <client/core/position.h>
#include <client/map/mapsession.h>
#include <client/objects/creature.h>
#include <client/objects/declarations.h>
#include <client/things/outfit.h>

#include <framework/events/declarations.h>

#include "bestiaryrecords.h"
#include "bosstiaryrecords.h"
#include "characterrecords.h"
#include "declarations.h"
#include "inspectionrecords.h"
#include "traderecords.h"

// A watched character of the VIP list. In Lua an array of the six fields in this order.
struct VipEntry
{
    std::string name;
    uint32_t status { 0 };
    std::string description;
    uint32_t iconId { 0 };
    bool notifyLogin { false };
    std::vector<uint8_t> groupIds;
};
int push_luavalue(const VipEntry& entry);

class Game : public CreatureTargets, public MapSession
{
public:
    Game();
    ~Game() override;

    // 0, or a version from 740 up to the configuration's last supported version, while offline;
    // a new accepted version clears every game feature and raises onClientVersionChange. Throws
    // otherwise.
    void setClientVersion(uint16_t version);
    uint16_t getClientVersion() const { return g_gameFeatures.getClientVersion(); }

    // The same rules; the features stay, the message-mode table is filled for the new version and
    // onProtocolVersionChange is raised.
    void setProtocolVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return g_gameFeatures.getProtocolVersion(); }

    // A feature of 138 or more throws std::out_of_range.
    bool getFeature(const Qrv::GameFeature feature) const { return g_gameFeatures.getFeature(feature); }
    void setFeature(const Qrv::GameFeature feature, const bool enabled) { g_gameFeatures.setFeature(feature, enabled); }
    void enableFeature(const Qrv::GameFeature feature) { setFeature(feature, true); }
    void disableFeature(const Qrv::GameFeature feature) { setFeature(feature, false); }

    // The operating system sent at login: the custom one when set, else the platform's own.
    void setCustomOs(const Qrv::OperatingSystem_t os) { m_customOs = os; }
    Qrv::OperatingSystem_t getOs() const;

    // The appearances catalogue and sprite sheets are used above protocol version 1280 unless
    // game feature 100 asks for the classic files.
    bool isUsingProtobuf() const;

    // A name as it is shown: with game feature 22 each word starts with a capital letter (a to z
    // only, byte by byte), else unchanged.
    std::string formatCreatureName(const std::string& name) const;

    // Start-up and shutdown of the game layer: both reset the session; terminate also lets go of
    // the protocol without disconnecting it.
    void init();
    void terminate();

    // Sessions. Both refuse while a session is logging in or online, or without a protocol version;
    // record names are plain file names in the records folder.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
        const std::string& worldHost, int worldPort, const std::string& characterName,
        const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordTo);
    void playRecord(const std::string& file);
    void cancelLogin();
    void forceLogout();
    void safeLogout();

    // One round-trip measurement at a time; the next starts one ping delay after each answer.
    void ping();
    void setPingDelay(const int delay) { m_pingDelay = static_cast<uint16_t>(delay); }
    int64_t getPing() const { return m_ping; }
    // The server messages and bytes received since the game connection opened; 0 without one.
    uint64_t getRecivedPacketsCount() const;
    uint64_t getRecivedPacketsSize() const;
    bool isConnectionOk() const;

    // What the game protocol reports.
    void processConnectionError(const boost::system::error_code& error);
    void processDisconnect();
    void processUpdateNeeded(const std::string& signature);
    void processLoginError(const std::string& error);
    void processLoginAdvice(const std::string& message);
    void processLoginWait(const std::string& message, uint8_t time);
    void processSessionEnd(uint8_t reason);
    void processLogin();
    void processPendingGame();
    void processEnterGame();
    void processGameStart();
    void processDeath(uint8_t deathType, uint8_t penalty);
    // The server ended the attack: of the current target when the sequence is 0 or the last one sent.
    void processAttackCancel(uint32_t sequence);
    // The server's fight, chase, safe-fight and PvP modes, stored without comparing.
    void processPlayerModes(
        Qrv::FightModes fightMode, Qrv::ChaseModes chaseMode, bool safeFight, Qrv::PVPModes pvpMode);
    // Only while the player may act and the server has the counters: a change is stored and announced.
    void processUnjustifiedPoints(const UnjustifiedPoints& points);
    const UnjustifiedPoints& getUnjustifiedPoints() const { return m_unjustifiedPoints; }

    // The NPC trade window and the trade between players.
    using NpcTradeEntry = std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>;
    void processOpenNpcTrade(const std::vector<NpcTradeEntry>& entries);
    void processPlayerGoods(uint64_t money, const std::vector<std::tuple<ItemPtr, uint16_t>>& goods);
    void processCloseNpcTrade();
    void processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCloseTrade();

    // Chat: what was said (the position is the invalid one outside the spoken modes), the channel
    // list as {id, name} pairs in the server's order, opened channels, and console text messages;
    // each is forwarded to Lua.
    void processTalk(const std::string& name, uint16_t level, Qrv::MessageMode mode, const std::string& text,
        uint16_t channelId, const Position& position);
    void processChannelList(const std::vector<std::tuple<uint16_t, std::string>>& channels);
    void processOpenChannel(uint16_t channelId, const std::string& name);
    void processOpenPrivateChannel(const std::string& name);
    void processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name);
    void processTextMessage(Qrv::MessageMode mode, const std::string& text);

    // Rule-violation channel notices, channel closing and tutorial hints, forwarded to Lua.
    void processRuleViolationChannel(uint16_t channelId);
    void processRuleViolationRemove(const std::string& name);
    void processRuleViolationCancel(const std::string& name);
    void processRuleViolationLock();
    void processCloseChannel(uint16_t channelId);
    void processTutorialHint(uint8_t hintId);
    // Only while the player may act: a new count is stored and announced.
    void processOpenPvpSituations(uint8_t count);
    // The helper count of a known player, forwarded to Lua.
    void processPlayerHelpers(uint16_t helpers);

    // The VIP list: the watched characters by player id, as the server reports them; emptied by every
    // reset of the session. A state change for an id never added makes an entry of that state alone.
    static constexpr uint32_t VipOffline = 0;
    static constexpr uint32_t VipOnline = 1;
    // A group {id, name, editable}.
    using VipGroup = std::tuple<uint8_t, std::string, bool>;
    void processAddVip(uint32_t id, const std::string& name, uint32_t status, const std::string& description,
        uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groupIds);
    void processVipStateChange(uint32_t id, uint32_t status);
    void processVipGroupChange(const std::vector<VipGroup>& groups, uint8_t groupsLeft);
    const std::map<uint32_t, VipEntry>& getVips() const { return m_vips; }
    // Requests: the entry appears when the server answers an add; a removal or an edit of an id not
    // in the list sends nothing, and an edit goes to the server only where it keeps descriptions.
    void addVip(const std::string& name);
    void removeVip(uint32_t id);
    void editVip(uint32_t id, const std::string& description, uint32_t iconId, bool notifyLogin,
        const std::vector<uint8_t>& groupIds);
    void editVipGroups(Qrv::GroupsEditInfoType_t action, uint8_t groupId, const std::string& name);

    // The outfit window: an outfit {look type, name, addons, mode}, a mount or familiar {id, name, mode}
    // and a style {id, name}. The scripts get a preview creature of the current outfit, facing south
    // and wearing copies of the local player's attached effects, and one of its mount where there are
    // mounts.
    using OutfitWindowEntry = std::tuple<uint16_t, std::string, uint8_t, uint8_t>;
    using OutfitWindowItem = std::tuple<uint16_t, std::string, uint8_t>;
    using OutfitWindowStyle = std::tuple<uint16_t, std::string>;
    void processOpenOutfitWindow(const Outfit& current, const std::vector<OutfitWindowEntry>& outfits,
        const std::vector<OutfitWindowItem>& mounts, const std::vector<OutfitWindowItem>& familiars,
        const std::array<std::vector<OutfitWindowStyle>, 4>& styles);
    // A modal dialog's buttons and choices, each {id, text}.
    using DialogEntry = std::tuple<uint8_t, std::string>;
    void processModalDialog(uint32_t id, const std::string& title, const std::string& message,
        const std::vector<DialogEntry>& buttons, uint8_t enterButton, uint8_t escapeButton,
        const std::vector<DialogEntry>& choices, bool priority);

    // The quest log: {id, name, completed} per quest; a quest line's missions {name, description, missionId}.
    void processQuestLog(const std::vector<std::tuple<uint16_t, std::string, bool>>& quests);
    void processQuestLine(
        uint16_t questId, const std::vector<std::tuple<std::string, std::string, uint16_t>>& missions);
    void processPing();
    void processPingBack();
    void processGMActions(const std::vector<uint8_t>& actions);

    // The cyclopedia's pages: each raises its event on g_game with what the server sent.
    void processBestiaryRaces(const std::vector<BestiaryRaceData>& races);
    void processBestiaryOverview(
        const std::string& className, const std::vector<BestiaryOverviewMonster>& monsters, uint16_t lastValue);
    void processBestiaryMonsterData(const BestiaryMonsterData& data);
    void processBestiaryCharmsData(const BestiaryCharmsData& data);
    // The highscore page as sent: the client gives the values no meaning of its own.
    void processHighscores(const std::string& firstText, const std::string& secondText, uint8_t firstValue,
        uint8_t secondValue, const std::vector<std::tuple<uint32_t, std::string>>& firstList,
        const std::vector<std::tuple<uint8_t, std::string>>& secondList, uint16_t thirdValue, uint16_t fourthValue,
        const std::vector<HighscoreEntry>& entries, uint32_t lastValue);
    void processBosstiaryInfo(const std::vector<BosstiaryData>& bosses);
    void processBosstiarySlots(const BosstiarySlotsData& data);
    // The character sheet's pages. The general page's skills are {level, base level, percent} each; the
    // values and lists the client gives no meaning of its own go on as sent.
    void processCyclopediaCharacterGeneralStats(const CharacterGeneralStats& stats,
        const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>>& skills,
        const std::vector<std::tuple<uint8_t, uint16_t>>& list);
    void processCyclopediaCharacterCombatStats(const CharacterCombatStats& stats, double value,
        const std::vector<std::tuple<uint8_t, uint16_t>>& skills,
        const std::vector<std::tuple<uint8_t, uint16_t>>& extraSkills, const std::vector<uint16_t>& values,
        const std::vector<std::tuple<uint8_t, uint16_t>>& firstList,
        const std::vector<std::tuple<uint16_t, uint16_t>>& secondList);
    void processCyclopediaCharacterRecentDeaths(const std::vector<RecentDeathEntry>& deaths);
    void processCyclopediaCharacterRecentKills(const std::vector<RecentKillEntry>& kills);
    void processCyclopediaCharacterItemSummary(const CharacterItemSummary& summary);
    void processCyclopediaCharacterAppearances(const AppearanceColors& colors,
        const std::vector<CharacterOutfitEntry>& outfits, const std::vector<CharacterMountEntry>& mounts,
        const std::vector<CharacterFamiliarEntry>& familiars);
    void processCyclopediaCharacterInspection(const CharacterInspection& inspection);
    void processCyclopediaCharacterBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
        const std::vector<std::tuple<uint32_t, std::string>>& badges);
    void processCyclopediaCharacterOffenceStats(const CharacterOffenceStats& stats);
    void processCyclopediaCharacterDefenceStats(const CharacterDefenceStats& stats);
    void processCyclopediaCharacterMiscStats(const CharacterStats& stats);
    // Inspection and text editing: each raises its event on g_game with what the server sent.
    void processItemDetail(const ItemInspection& inspection);
    void processInspectionState(uint32_t playerId, uint8_t state);
    void processEditText(uint32_t id, uint16_t itemId, uint16_t maxLength, const std::string& text,
        const std::string& writer, const std::string& date);
    void processEditList(uint32_t id, uint8_t type, const std::string& text);
    void processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description);

    // The containers the server has opened for the player, by id, and the inventory. Changes for an
    // id that is not open are ignored.
    void processOpenContainer(int containerId, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
        bool hasParent, const std::vector<ItemPtr>& items, bool isUnlocked, bool hasPages, uint16_t containerSize,
        uint16_t firstIndex);
    void processCloseContainer(int containerId);
    void processContainerAddItem(int containerId, const ItemPtr& item, int slot);
    void processContainerUpdateItem(int containerId, int slot, const ItemPtr& item);
    void processContainerRemoveItem(int containerId, int slot, const ItemPtr& lastItem);
    // A nil item empties the slot.
    void processInventoryChange(int slot, const ItemPtr& item);
    // Null for an id that is not open.
    ContainerPtr getContainer(int id) const;
    const std::map<int, ContainerPtr>& getContainers() const { return m_containers; }
    // The first id under which no container is open.
    int findEmptyContainerId() const;
    // The first item of the open containers, in id order; subType -1 matches any subtype.
    ItemPtr findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const;
    // The first item in slots 1 to 15, else in the open containers.
    ItemPtr findInventoryItem(uint32_t itemId, int subType) const;

    // Whether a player action may go to the server: online, with a living local player and a
    // connected protocol. Every request below does nothing, silently, when it fails.
    bool canPerformGameAction() const;

    // Walking. walk refuses the invalid direction; forceWalk sends a step for each real direction and
    // announces every call; autoWalk sends a path of fewer than 128 steps from its start.
    bool walk(Qrv::Direction direction);
    void forceWalk(Qrv::Direction direction);
    void autoWalk(const std::vector<Qrv::Direction>& directions, const Position& startPosition);
    void turn(Qrv::Direction direction);
    void stop();
    // The server refused the player's step.
    void processWalkCancel(Qrv::Direction direction);

    // The modes go to the server only when they change, always all four together.
    void setFightMode(Qrv::FightModes mode);
    void setChaseMode(Qrv::ChaseModes mode);
    void setSafeFight(bool on);
    // Only where the server has PvP modes.
    void setPVPMode(Qrv::PVPModes mode);

    // Things on the map, in containers or worn; a creature goes by the id 99 where a thing id is asked.
    void look(const ThingPtr& thing, bool isBattleList);
    void move(const ThingPtr& thing, const Position& toPosition, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    void rotate(const ThingPtr& thing);
    void wrap(const ThingPtr& thing);
    void use(const ThingPtr& thing);
    void useInventoryItem(int itemId);
    void useWith(const ItemPtr& item, const ThingPtr& toThing);
    void useInventoryItemWith(int itemId, const ThingPtr& toThing);
    void equipItem(const ItemPtr& item);
    void equipItemId(uint16_t itemId, uint8_t tier);

    // Attack and follow: one target each. Choosing the current target again lets it go; a new
    // target of one ends the other, each with its own request to the server.
    void attack(CreaturePtr creature);
    void cancelAttack() { attack(nullptr); }
    void follow(CreaturePtr creature);
    void cancelFollow() { follow(nullptr); }
    void cancelAttackAndFollow();
    // Whether the target is there and still on the map.
    bool isAttacking() const { return m_attackingCreature && !m_attackingCreature->isRemoved(); }
    bool isFollowing() const { return m_followingCreature && !m_followingCreature->isRemoved(); }
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    // A creature that left the map for good stops being a target.
    void onCreatureGone(const CreaturePtr& creature) override;

    // Talk and channels.
    void talk(const std::string& message);
    void talkChannel(Qrv::MessageMode mode, uint16_t channelId, const std::string& message);
    void talkPrivate(Qrv::MessageMode mode, const std::string& receiver, const std::string& message);
    void openPrivateChannel(const std::string& receiver);
    void requestChannels();
    void joinChannel(uint16_t channelId);
    void leaveChannel(uint16_t channelId);
    void closeNpcChannel();
    void openOwnChannel();
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);
    void openRuleViolation(const std::string& reporter);
    void closeRuleViolation(const std::string& reporter);
    void cancelRuleViolation();

    // Party.
    void partyInvite(uint32_t creatureId);
    void partyJoin(uint32_t creatureId);
    void partyRevokeInvitation(uint32_t creatureId);
    void partyPassLeadership(uint32_t creatureId);
    void partyLeave();
    void partyShareExperience(bool active);
    void sendPartyAnalyzerReset();
    void sendPartyAnalyzerPriceType();
    void sendPartyAnalyzerPriceValue();

    // Outfit, trade, reports, quests and dialogs.
    void requestOutfit();
    void changeOutfit(const Outfit& outfit);
    void mount(bool mount);
    void closeNpcTrade();
    void inspectTrade(bool counterOffer, uint8_t index);
    void acceptTrade();
    void rejectTrade();
    void editText(uint32_t id, const std::string& text);
    void editList(uint32_t id, uint8_t listType, const std::string& text);
    void reportBug(const std::string& comment);
    void reportRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
        const std::string& statement, uint16_t statementId, bool ipBanishment);
    // Needs no session, only a protocol.
    void debugReport(
        const std::string& first, const std::string& second, const std::string& third, const std::string& fourth);
    void requestQuestLog();
    void requestQuestLine(uint16_t questId);
    void answerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);
    void browseField(const Position& position);
    void changeMapAwareRange(uint8_t xRange, uint8_t yRange);
    void sendGmTeleport(const Position& position);
    void sendStartOfflineTraining(uint8_t value);
    void sendTutorialChangeVocation(uint8_t vocation);
    // Container requests. open uses the item and answers the container id asked for (the previous
    // container's, else the first free one), or -1 when nothing was sent.
    int open(const ItemPtr& item, const ContainerPtr& previousContainer);
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);
    void seekInContainer(uint8_t containerId, uint16_t index);
    void requestBless();
    void requestQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds);
    // Trade with a merchant and item information; a nil item sends nothing.
    void inspectNpcTrade(const ItemPtr& item);
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void sendQuickLoot(uint8_t variant, const ItemPtr& item);
    void buyItem(const ItemPtr& item, uint16_t amount, bool ignoreCapacity, bool inBackpacks);
    void sellItem(const ItemPtr& item, uint16_t amount, bool ignoreEquipped);
    void requestItemInfo(const ItemPtr& item, uint8_t value);
    void openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
        uint8_t stackPosition, bool useMainAsFallback);
    void inspectionNormalObject(const Position& position);
    void inspectionObject(uint8_t type, uint16_t id, uint8_t count);
    void inspectCharacter(uint32_t playerId, uint8_t type);

    // Store and market.
    void openStore(uint8_t serviceType, const std::string& category);
    void requestStoreOffers(
        const std::string& category, const std::string& subCategory, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType);
    void buyStoreOffer(
        uint32_t offerId, uint8_t productType, const std::string& name, uint8_t type, const std::string& location);
    void transferCoins(const std::string& recipient, uint32_t amount);
    void openTransactionHistory(uint8_t entriesPerPage);
    void requestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    // Raises onMarketLeave after sending.
    void leaveMarket();
    void browseMarket(uint16_t browseType, uint16_t itemId, uint8_t tier);
    void createMarketOffer(
        uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price, uint8_t anonymous);
    void cancelMarketOffer(uint32_t timestamp, uint16_t counter);
    void acceptMarketOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);

    // Prey and the task board; the task-board calls map their arguments to the board's action codes.
    void preyAction(uint8_t slot, uint8_t action, uint16_t raceId);
    void preyRequest();
    void bountyTaskAction(uint8_t type, uint16_t value);
    void weeklyTaskAction(uint8_t type, uint16_t value);
    void taskHuntingShopRequest();
    void taskHuntingShopPurchase(uint8_t index);
    void bountyTalismanUpgrade(uint8_t pathIndex);
    void bountyPreferredAction(uint8_t type, uint16_t value, uint16_t extra);
    void soulsealFightAction(uint16_t id);

    // Forge, imbuement, stash, cyclopedia, rewards, wheel and proficiency.
    void openPortableForgeRequest();
    void forgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t tier, uint16_t secondItem,
        bool core, bool tierLoss);
    void sendForgeBrowseHistoryRequest(uint16_t page);
    // Only while the server allows the options.
    void sendExivaOptions(bool first, bool second, bool third, bool fourth, bool fifth, bool sixth,
        const std::vector<std::string>& firstNames, const std::vector<std::string>& secondNames,
        const std::vector<std::string>& thirdNames, const std::vector<std::string>& fourthNames);
    void applyImbuement(uint8_t slot, uint32_t imbuementId, bool protection);
    void clearImbuement(uint8_t slot);
    void closeImbuingWindow();
    void selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPosition);
    void selectImbuementScroll();
    void imbuementDurations(bool open);
    void stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPosition);
    void stashStowItem(
        const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPosition, uint8_t action);
    void requestHighscore(uint8_t type, uint8_t category, uint32_t vocation, const std::string& world,
        uint8_t worldType, uint8_t battleEye, uint16_t page, uint8_t entriesPerPage);
    void requestBestiary();
    void requestBestiaryOverview(const std::string& name, bool flag, const std::vector<uint16_t>& raceIds);
    void requestBestiarySearch(uint16_t raceId);
    void BuyCharmRune(uint8_t action, uint8_t charmId, uint16_t raceId);
    void requestCharacterInfo(uint32_t playerId, uint8_t type, uint16_t entriesPerPage, uint16_t page);
    void sendCyclopediaHouseAuction(
        uint8_t type, uint32_t houseId, uint32_t second, uint64_t bid, const std::string& text);
    void requestBosstiaryInfo();
    void requestBossSlootInfo();
    void requestBossSlotAction(uint8_t slot, uint32_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void sendOpenRewardWall();
    void requestOpenRewardHistory();
    void requestGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void sendRequestTrackerQuestLog(
        const std::vector<uint16_t>& missionIds, uint8_t first, uint8_t second, uint8_t third);
    void openWheel(uint32_t playerId);
    void sendApplyWheelPoints(
        const std::vector<uint16_t>& points, uint16_t green, uint16_t red, uint16_t aqua, uint16_t purple);
    void gemAction(uint8_t actionType, uint16_t param, uint8_t position);
    void sendWeaponProficiencyAction(uint8_t action, uint16_t itemId);
    void sendWeaponProficiencyApply(
        uint16_t itemId, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);

    bool isOnline() const { return m_online; }
    bool isLogging() const { return !m_online && m_protocolGame; }
    bool isDead() const { return m_dead; }
    const LocalPlayerPtr& getLocalPlayer() const override { return m_localPlayer; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocolGame; }
    const std::string& getCharacterName() const { return m_characterName; }
    const std::string& getWorldName() const { return m_worldName; }
    const std::vector<uint8_t>& getGMActions() const { return m_gmActions; }
    bool isGM() const { return !m_gmActions.empty(); }

    // Kept below the session with the features, where walking creatures read it.
    uint16_t getServerBeat() const override { return g_gameFeatures.getServerBeat(); }
    void setServerBeat(const uint16_t beat) { g_gameFeatures.setServerBeat(beat); }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(const bool enable) { m_canReportBugs = enable; }
    bool canExivaOptions() const { return m_canExivaOptions; }
    void setCanExivaOptions(const bool enable) { m_canExivaOptions = enable; }
    // The creature speed formula's parameters A, B and C, as the login gives them.
    void setSpeedFormula(double a, double b, double c) { g_gameFeatures.setSpeedFormula(a, b, c); }
    const std::array<double, 3>& getSpeedFormula() const { return g_gameFeatures.getSpeedFormula(); }

    Qrv::FightModes getFightMode() const { return m_fightMode; }
    Qrv::ChaseModes getChaseMode() const { return m_chaseMode; }
    Qrv::PVPModes getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }
    uint8_t getOpenPvpSituations() const { return m_openPvpSituations; }
    uint8_t getWalkMaxSteps() const { return m_walkMaxSteps; }
    void setWalkMaxSteps(const uint8_t steps) { m_walkMaxSteps = steps; }

    // The clock of the ping measurement, in microseconds; tests step their own.
    using MicrosSource = int64_t (*)();
    void setMicrosSource(MicrosSource source);

private:
    static bool isAcceptedVersion(uint16_t version);
    void checkCanStartSession() const;
    // Disconnects the protocol and lets go of it, unless the session holds another one by now.
    void endProtocol(const ProtocolGamePtr& protocol);
    void resetGameStates();
    // The connection ended before the game started: logged, and told to scripts unless it was already.
    void reportLoginEnd(const boost::system::error_code& error);
    void schedulePing();
    void checkConnection();
    void raise(std::string_view event);
    // The protocol when a player action may be sent, else null.
    ProtocolGame* actionProtocol() const;
    void registerWalkingSession(bool active);
    // A new fight, chase, safe-fight or PvP mode is stored, sent with the other three and announced.
    template <typename T> void changeMode(T& stored, T value, std::string_view event);
    // The task board's difficulty code for the window's difficulty.
    static uint16_t toServerDifficulty(uint16_t difficulty);

    enum class TargetKind
    {
        Attack,
        Follow
    };
    void chooseTarget(TargetKind kind, CreaturePtr creature);
    // The sequence number that goes with a request for this target.
    uint32_t nextTargetSequence(const CreaturePtr& target);

    // The answers to what things ask of the open containers, given while the game layer runs.
    static void registerOpenContainers();
    static void unregisterOpenContainers();
    void closeAllContainers();

    std::map<int, ContainerPtr> m_containers;
    std::map<uint32_t, VipEntry> m_vips;
    LocalPlayerPtr m_localPlayer;
    ProtocolGamePtr m_protocolGame;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    Qrv::FightModes m_fightMode { Qrv::FightBalanced };
    UnjustifiedPoints m_unjustifiedPoints;
    Qrv::ChaseModes m_chaseMode { Qrv::DontChase };
    Qrv::PVPModes m_pvpMode { Qrv::PvpPeaceful };
    Qrv::OperatingSystem_t m_customOs { Qrv::OsNone };
    ScheduledEventPtr m_pingEvent;
    ScheduledEventPtr m_connectionCheckEvent;
    bool m_online { false };
    bool m_dead { false };
    bool m_connectionFailing { false };
    // The server answered the login with a refusal, a wait, a session end or an update request.
    bool m_loginAnswered { false };
    bool m_safeFight { true };
    bool m_canReportBugs { false };
    bool m_canExivaOptions { false };
    uint8_t m_walkMaxSteps { 1 };
    uint8_t m_openPvpSituations { 0 };
    uint16_t m_pingDelay { 1000 };
    uint32_t m_pingsSent { 0 };
    uint32_t m_pingsReceived { 0 };
    uint32_t m_seq { 0 };
    std::string m_characterName;
    std::string m_worldName;
    std::vector<uint8_t> m_gmActions;
    MicrosSource m_micros;
    int64_t m_pingStart;
    int64_t m_ping { -1 };
};

extern Game g_game;
