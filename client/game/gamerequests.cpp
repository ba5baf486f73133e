// The session's plain requests: each checks that a player action may be sent and hands its
// arguments to one builder of the game protocol; the task-board calls map theirs to the board's
// action codes first.
#include <array>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>

#include <client/objects/creature.h>
#include <client/objects/item.h>

#include "game.h"
#include "protocolgame.h"

namespace {

// The task board's action codes.
enum TaskBoardAction : uint8_t
{
    // Sent with two zeros from two places, bountyTaskAction type 4 and bountyPreferredAction type
    // 0, so a change of this value touches both.
    TaskBoardPreferredNone = 0,
    TaskBoardWeeklyClaim = 1,
    TaskBoardBountySelectDifficulty = 2,
    TaskBoardBountyClaim = 3,
    TaskBoardBountyCancel = 4,
    TaskBoardBountySelect = 5,
    TaskBoardBountyReroll = 6,
    TaskBoardTalismanUpgrade = 7,
    TaskBoardWeeklyDeliver = 8,
    TaskBoardWeeklySelectDifficulty = 9,
    TaskBoardShopRequest = 10,
    TaskBoardShopPurchase = 11,
};

// Bounds the index in bountyTalismanUpgrade: 0 to 3 pass, 4 and above are refused.
constexpr uint8_t TalismanPaths = 4;
// Together with SelectImbuementScroll this is the first argument of sendSelectImbuement, which
// tells apart the two requests that share that builder.
constexpr uint8_t SelectImbuementItem = 1;
constexpr uint8_t SelectImbuementScroll = 2;

// Party analyser actions.
constexpr uint8_t PartyAnalyzerReset = 0;
constexpr uint8_t PartyAnalyzerPriceType = 1;
constexpr uint8_t PartyAnalyzerPriceValue = 2;

} // namespace

// Tells a caller beforehand whether a request would pass the common gate. It asks actionProtocol
// itself instead of repeating its conditions, so the answer and the requests cannot drift apart.
// Requests with conditions of their own, such as a non-empty text, may still send nothing after a
// true here.
bool Game::canPerformGameAction() const
{
    return actionProtocol() != nullptr;
}

// The gate that the requests below go through, except debugReport. It gives back the protocol when
// the session is online with a living local player and a connected protocol, and null otherwise,
// which callers take as a quiet refusal. The raw pointer stays owned by m_protocolGame, so callers
// use it at once within the same call and do not keep it.
ProtocolGame* Game::actionProtocol() const
{
    // The order matters: m_protocolGame is tested for null before isConnected is called on it, and
    // the short circuit keeps the call from running on an empty pointer.
    if (!m_online || !m_localPlayer || m_dead || !m_protocolGame || !m_protocolGame->isConnected())
        return nullptr;
    return m_protocolGame.get();
}

// Turns the difficulty of the interface, counted from 1, into the one sent to the server, counted
// from 0. The results lie between 0 and 3. Used by both the bounty and the weekly difficulty
// choice.
uint16_t Game::toServerDifficulty(const uint16_t difficulty)
{
    // Zero is taken out before the subtraction below, where it would give -1 and wrap to 65535 in
    // the unsigned result. It is logged and answered with 1, the same value that an interface
    // difficulty of 2 gives.
    if (difficulty == 0) {
        g_logger.warning("ToServerDifficulty received invalid UI difficulty 0");
        return 1;
    }
    // Worked through: 1 gives 0, 2 gives 1, 3 gives 2, and 4 or anything higher gives 3.
    return difficulty <= 3 ? difficulty - 1 : 3;
}

void Game::talk(const std::string& message)
{
    // Plain speech is channel talk with channel 0, so the gate and the check for an empty message
    // are left to talkChannel.
    talkChannel(Qrv::MessageSay, 0, message);
}

// Sends a message to a channel with an empty receiver, the counterpart of talkPrivate, which fills
// in the receiver and leaves the channel at 0. Both end in sendTalk.
void Game::talkChannel(const Qrv::MessageMode mode, const uint16_t channelId, const std::string& message)
{
    // The pointer is declared in the if itself so that a second condition can stand beside it. An
    // empty message is dropped without a log line or an event.
    if (ProtocolGame* const protocol = actionProtocol(); protocol && !message.empty())
        protocol->sendTalk(mode, channelId, {}, message);
}

void Game::talkPrivate(const Qrv::MessageMode mode, const std::string& receiver, const std::string& message)
{
    // Both the receiver and the text must be non-empty; if one is missing, nothing is sent and the
    // caller gets no sign of it.
    if (ProtocolGame* const protocol = actionProtocol(); protocol && !receiver.empty() && !message.empty())
        protocol->sendTalk(mode, 0, receiver, message);
}

void Game::openPrivateChannel(const std::string& receiver)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && !receiver.empty())
        protocol->sendOpenPrivateChannel(receiver);
}

void Game::requestChannels()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestChannels();
}

void Game::joinChannel(const uint16_t channelId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendJoinChannel(channelId);
}

void Game::leaveChannel(const uint16_t channelId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendLeaveChannel(channelId);
}

void Game::closeNpcChannel()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCloseNpcChannel();
}

void Game::openOwnChannel()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenOwnChannel();
}

void Game::inviteToOwnChannel(const std::string& name)
{
    // An empty name stops here, as in excludeFromOwnChannel and openPrivateChannel, so the server
    // is not asked about a nameless player.
    if (ProtocolGame* const protocol = actionProtocol(); protocol && !name.empty())
        protocol->sendInviteToOwnChannel(name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && !name.empty())
        protocol->sendExcludeFromOwnChannel(name);
}

void Game::openRuleViolation(const std::string& reporter)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenRuleViolation(reporter);
}

void Game::closeRuleViolation(const std::string& reporter)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCloseRuleViolation(reporter);
}

void Game::cancelRuleViolation()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCancelRuleViolation();
}

// The party calls that concern another player take a creature id, not a creature pointer, so they
// need no object to be alive on the client. The id goes on unchecked, 0 included; judging it is
// left to the receiver.
void Game::partyInvite(const uint32_t creatureId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendInviteToParty(creatureId);
}

void Game::partyJoin(const uint32_t creatureId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendJoinParty(creatureId);
}

void Game::partyRevokeInvitation(const uint32_t creatureId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRevokeInvitation(creatureId);
}

void Game::partyPassLeadership(const uint32_t creatureId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPassLeadership(creatureId);
}

void Game::partyLeave()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendLeaveParty();
}

void Game::partyShareExperience(const bool active)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendShareExperience(active);
}

// The reset needs no further data, so the second argument of the shared analyser builder stays
// empty and the action code alone says what is wanted.
void Game::sendPartyAnalyzerReset()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPartyAnalyzerAction(PartyAnalyzerReset, {});
}

void Game::sendPartyAnalyzerPriceType()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPartyAnalyzerAction(PartyAnalyzerPriceType, {});
}

void Game::sendPartyAnalyzerPriceValue()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPartyAnalyzerAction(PartyAnalyzerPriceValue, {});
}

void Game::requestOutfit()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestOutfit();
}

void Game::changeOutfit(const Outfit& outfit)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendChangeOutfit(outfit);
}

// One request covers both directions: true and false go through the same builder, so there is no
// separate call for dismounting.
void Game::mount(const bool mount)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendMountStatus(mount);
}

void Game::closeNpcTrade()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCloseNpcTrade();
}

void Game::inspectTrade(const bool counterOffer, const uint8_t index)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendInspectTrade(counterOffer, index);
}

void Game::acceptTrade()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendAcceptTrade();
}

void Game::rejectTrade()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRejectTrade();
}

// Takes an id with the new text. processEditText hands the scripts an id of the same width beside
// the text to edit, and processEditList does the same for editList, so the scripts have to keep
// that id until the answer.
void Game::editText(const uint32_t id, const std::string& text)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendEditText(id, text);
}

void Game::editList(const uint32_t id, const uint8_t listType, const std::string& text)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendEditList(id, listType, text);
}

void Game::reportBug(const std::string& comment)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendBugReport(comment);
}

// All seven values go on in the order they came, with no check on the texts or codes. Several
// neighbours share a type, such as reason and action or comment and statement, so a swapped pair
// would compile without complaint.
void Game::reportRuleViolation(const std::string& target, const uint8_t reason, const uint8_t action,
    const std::string& comment, const std::string& statement, const uint16_t statementId, const bool ipBanishment)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRuleViolation(target, reason, action, comment, statement, statementId, ipBanishment);
}

// The exception to the common gate: only the protocol object has to exist. The report is therefore
// handed over also when the player is dead or the session is not online, states in which the other
// requests hold back. Routing it through actionProtocol would lose those reports.
void Game::debugReport(
    const std::string& first, const std::string& second, const std::string& third, const std::string& fourth)
{
    if (m_protocolGame)
        m_protocolGame->sendDebugReport(first, second, third, fourth);
}

void Game::requestQuestLog()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestQuestLog();
}

void Game::requestQuestLine(const uint16_t questId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestQuestLine(questId);
}

// The dialog id, button and choice travel together, so the reply itself says which dialog it
// answers and this class keeps no note of an open one here.
void Game::answerModalDialog(const uint32_t dialogId, const uint8_t button, const uint8_t choice)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendAnswerModalDialog(dialogId, button, choice);
}

void Game::browseField(const Position& position)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendBrowseField(position);
}

void Game::changeMapAwareRange(const uint8_t xRange, const uint8_t yRange)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendChangeMapAwareRange(xRange, yRange);
}

void Game::sendGmTeleport(const Position& position)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendGmTeleport(position);
}

void Game::sendStartOfflineTraining(const uint8_t value)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendStartOfflineTraining(value);
}

void Game::sendTutorialChangeVocation(const uint8_t vocation)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendTutorialChangeVocation(vocation);
}

void Game::requestBless()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBless();
}

// The second parameter is unnamed because its value is dropped: a call with 5 and three ids still
// hands just the three ids to the builder. It stays in the signature, so callers must go on
// passing something there.
void Game::requestQuickLootBlackWhiteList(const uint8_t filter, uint16_t, const std::vector<uint16_t>& itemIds)
{
    // The list's own length is the count sent: a count that disagreed with the ids after it would
    // make the server misread the message.
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendQuickLootBlackWhitelist(filter, itemIds);
}

void Game::openContainerQuickLoot(const uint8_t action, const uint8_t category, const Position& position,
    const uint16_t itemId, const uint8_t stackPosition, bool)
{
    // The fallback flag has no field on the wire.
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenContainerQuickLoot(action, category, position, itemId, stackPosition);
}

// Reduces the item to its id and count, both cut to 16 bits, so the message holds no reference to
// the item object.
void Game::inspectNpcTrade(const ItemPtr& item)
{
    // The item is checked before the gate, since its id and count are read while the arguments are
    // built.
    if (!item)
        return;
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendInspectNpcTrade(static_cast<uint16_t>(item->getId()), static_cast<uint16_t>(item->getCount()));
}

// Describes the item by where it lies: position, id and stack position, with the partner given by
// creature id. These are read at the moment of the call, so an item moved earlier is described by
// its present place.
void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    // Both pointers are read below, so a missing item or creature ends the request quietly.
    if (!item || !creature)
        return;
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestTrade(item->getPosition(), static_cast<uint16_t>(item->getId()),
            static_cast<uint8_t>(item->getStackPos()), creature->getId());
}

// Covers two cases with one message: a given item is named by position, id and stack position,
// while a null item is allowed and means a request without one. The variant goes out in both
// cases.
void Game::sendQuickLoot(const uint8_t variant, const ItemPtr& item)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    // Unlike the trade calls, a null item is not a refusal here: the fields that would describe it
    // are filled with zeros and the message is still sent.
    if (!item) {
        protocol->sendQuickLoot(variant, Position(0, 0, 0), 0, 0);
        return;
    }
    // A position the item does not have goes out as the zero position.
    const Position position = item->getPosition().isValid() ? item->getPosition() : Position(0, 0, 0);
    // The stack position is narrowed to a byte and the id to 16 bits. An item without a valid
    // position still sends its real id, which sets it apart from the null case above, where the id
    // is 0 as well.
    protocol->sendQuickLoot(
        variant, position, static_cast<uint16_t>(item->getId()), static_cast<uint8_t>(item->getStackPos()));
}

// The amount to buy is separate from the item's own count: the item supplies the id and the
// subtype byte, the amount comes from the caller. With an item of subtype 3 and an amount of 20,
// the builder gets 3 and 20.
void Game::buyItem(const ItemPtr& item, const uint16_t amount, const bool ignoreCapacity, const bool inBackpacks)
{
    if (!item)
        return;
    // The subtype field is one byte wide: only the low byte of the count or subtype goes out.
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendBuyItem(static_cast<uint16_t>(item->getId()), static_cast<uint8_t>(item->getCountOrSubType()),
            amount, ignoreCapacity, inBackpacks);
}

// Reads getSubType where buyItem reads getCountOrSubType, so the item's count is not asked for
// here; how many to sell is told by the amount alone. The subtype is cut to its low byte, so 256
// would go out as 0.
void Game::sellItem(const ItemPtr& item, const uint16_t amount, const bool ignoreEquipped)
{
    if (!item)
        return;
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendSellItem(
            static_cast<uint16_t>(item->getId()), static_cast<uint8_t>(item->getSubType()), amount, ignoreEquipped);
}

// Identifies the item by id and subtype byte in the same way as sellItem, and adds the caller's
// value unchanged.
void Game::requestItemInfo(const ItemPtr& item, const uint8_t value)
{
    if (!item)
        return;
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestItemInfo(
            static_cast<uint16_t>(item->getId()), static_cast<uint8_t>(item->getSubType()), value);
}

void Game::inspectionNormalObject(const Position& position)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendInspectionNormalObject(position);
}

void Game::inspectionObject(const uint8_t type, const uint16_t id, const uint8_t count)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendInspectionObject(type, id, count);
}

// Player id 0 is not sent. The builder takes the type before the id, the reverse of this method's
// order; both are integers, so a mix-up would be converted silently.
void Game::inspectCharacter(const uint32_t playerId, const uint8_t type)
{
    if (ProtocolGame* const protocol = actionProtocol(); protocol && playerId != 0)
        protocol->sendInspectCharacter(type, playerId);
}

void Game::openStore(const uint8_t serviceType, const std::string& category)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenStore(serviceType, category);
}

void Game::requestStoreOffers(
    const std::string& category, const std::string& subCategory, const uint8_t sortOrder, const uint8_t serviceType)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestStoreOffers(category, subCategory, sortOrder, serviceType);
}

void Game::sendRequestStoreHome()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestStoreHome();
}

void Game::sendRequestStorePremiumBoost()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestStorePremiumBoost();
}

void Game::sendRequestUsefulThings(const uint8_t offerId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestUsefulThings(offerId);
}

void Game::sendRequestStoreOfferById(const uint32_t offerId, const uint8_t sortOrder, const uint8_t serviceType)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestStoreOfferById(offerId, sortOrder, serviceType);
}

void Game::sendRequestStoreSearch(const std::string& text, const uint8_t sortOrder, const uint8_t serviceType)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestStoreSearch(text, sortOrder, serviceType);
}

void Game::buyStoreOffer(const uint32_t offerId, const uint8_t productType, const std::string& name, const uint8_t type,
    const std::string& location)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendBuyStoreOffer(offerId, productType, name, type, location);
}

void Game::transferCoins(const std::string& recipient, const uint32_t amount)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendTransferCoins(recipient, amount);
}

void Game::openTransactionHistory(const uint8_t entriesPerPage)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenTransactionHistory(entriesPerPage);
}

void Game::requestTransactionHistory(const uint32_t page, const uint32_t entriesPerPage)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestTransactionHistory(page, entriesPerPage);
}

// Closing the market has two sides, the message to the server and the onMarketLeave event. Both
// depend on the gate: when no action may be sent, the event is not raised either, so listeners
// cannot rely on it after the session has dropped.
void Game::leaveMarket()
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    // The message is handed over before the event, so handlers of the event run after the server
    // request has been made, and a request they make themselves comes later.
    protocol->sendMarketLeave();
    raise("onMarketLeave");
}

void Game::browseMarket(const uint16_t browseType, const uint16_t itemId, const uint8_t tier)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendMarketBrowse(browseType, itemId, tier);
}

// The caller gives the anonymous flag as a byte and the builder gets a truth value: 0 becomes
// false, and 1, 2 or 255 all become true. Amount and price are not checked here, zero included.
void Game::createMarketOffer(const uint8_t type, const uint16_t itemId, const uint8_t tier, const uint16_t amount,
    const uint64_t price, const uint8_t anonymous)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendMarketCreateOffer(type, itemId, tier, amount, price, anonymous != 0);
}

// An offer is named by its timestamp and counter together, the same pair that acceptMarketOffer
// passes along with an amount.
void Game::cancelMarketOffer(const uint32_t timestamp, const uint16_t counter)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendMarketCancelOffer(timestamp, counter);
}

void Game::acceptMarketOffer(const uint32_t timestamp, const uint16_t counter, const uint16_t amount)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendMarketAcceptOffer(timestamp, counter, amount);
}

void Game::preyAction(const uint8_t slot, const uint8_t action, const uint16_t raceId)
{
    // The request has no value for the message's option byte, which goes as 0.
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPreyAction(slot, action, 0, raceId);
}

void Game::preyRequest()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendPreyRequest();
}

// Translates the callers' own numbering, 0 to 5, into board codes; the two differ, so a type must
// not be passed on as it is. Type 0 goes out as code 3, type 1 as code 5 and type 2 as code 6. The
// value is used by types 1 and 3 and ignored by the rest.
void Game::bountyTaskAction(const uint8_t type, const uint16_t value)
{
    // The gate comes before the switch, so an unknown type is logged only while actions may be
    // sent.
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    switch (type) {
        case 0:
            protocol->sendTaskBoardAction(TaskBoardBountyClaim, 0, 0);
            break;
        case 1:
            // The value goes out untouched, so a 0 is sent too; only the difficulty choice below
            // converts its value.
            protocol->sendTaskBoardAction(TaskBoardBountySelect, value, 0);
            break;
        case 2:
            protocol->sendTaskBoardAction(TaskBoardBountyReroll, 0, 0);
            break;
        case 3:
            // The interface difficulty is converted first: a value of 3 is sent as 2, and a value
            // of 0 is logged and sent as 1.
            protocol->sendTaskBoardAction(TaskBoardBountySelectDifficulty, toServerDifficulty(value), 0);
            break;
        case 4:
            protocol->sendTaskBoardAction(TaskBoardPreferredNone, 0, 0);
            break;
        case 5:
            protocol->sendTaskBoardAction(TaskBoardBountyCancel, 0, 0);
            break;
        default:
            g_logger.warning("Unknown bounty task action type {}", type);
            break;
    }
}

// The weekly counterpart of bountyTaskAction with its own numbering: type 0 becomes code 9, type 1
// code 8 and type 2 code 1. The same type number thus means different things in the two methods,
// and a caller has to pick the right one.
void Game::weeklyTaskAction(const uint8_t type, const uint16_t value)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    switch (type) {
        case 0:
            // Shares toServerDifficulty with the bounty tasks, so both boards treat 0 and values
            // above 3 alike.
            protocol->sendTaskBoardAction(TaskBoardWeeklySelectDifficulty, toServerDifficulty(value), 0);
            break;
        case 1:
            protocol->sendTaskBoardAction(TaskBoardWeeklyDeliver, value, 0);
            break;
        case 2:
            protocol->sendTaskBoardAction(TaskBoardWeeklyClaim, 0, 0);
            break;
        default:
            g_logger.warning("Unknown weekly task action type {}", type);
            break;
    }
}

void Game::taskHuntingShopRequest()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendTaskBoardAction(TaskBoardShopRequest, 0, 0);
}

void Game::taskHuntingShopPurchase(const uint8_t index)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendTaskBoardAction(TaskBoardShopPurchase, index, 0);
}

// Upgrades one of the talisman's paths, counted from 0. A wrong index is logged and dropped here,
// not clamped to the nearest path, so the server is not asked to upgrade a path the caller did not
// name.
void Game::bountyTalismanUpgrade(const uint8_t pathIndex)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    if (pathIndex >= TalismanPaths) {
        g_logger.warning("BountyTalismanUpgrade: invalid pathIndex {}", pathIndex);
        return;
    }
    protocol->sendTaskBoardAction(TaskBoardTalismanUpgrade, pathIndex, 0);
}

// Maps types 0 to 5 to board codes through a table, and checks that the needed numbers are there.
// Type 2 with value 7 and extra 9 sends code 15 with 7 and 9; type 1 with the same numbers sends
// code 12 with 7 and 0.
void Game::bountyPreferredAction(const uint8_t type, const uint16_t value, const uint16_t extra)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    // One row per type: the code to send and whether a second number must come with it. The row's
    // place is its type less one, so rows may not be reordered, and a new type goes at the end.
    struct Mapping
    {
        uint8_t action;
        bool needsExtra;
    };
    // The board's codes of types 1 to 5; every one needs its value, two also their extra.
    static constexpr std::array<Mapping, 5> Mappings { {
        { 12, false },
        { 15, true },
        { 16, true },
        { 13, false },
        { 14, false },
    } };
    // Type 0 has no row in the table and needs no value. It must leave before the lookup, where
    // type - 1 would fall outside the array.
    if (type == 0) {
        protocol->sendTaskBoardAction(TaskBoardPreferredNone, 0, 0);
        return;
    }
    // The limit follows the table's size: with five rows type 5 is the last one taken and type 6
    // is logged and refused. A row added to the table widens the range by itself.
    if (type > Mappings.size()) {
        g_logger.warning("Unknown bounty preferred action type {}", type);
        return;
    }
    const Mapping& mapping = Mappings[type - 1];
    // Here 0 stands for a number not given. Such a request ends without a warning, unlike an
    // unknown type: type 3 with value 7 and extra 0 sends nothing, while type 4 with the same
    // numbers is sent.
    if (value == 0 || (mapping.needsExtra && extra == 0))
        return;
    // An extra that the type does not use is replaced by 0, so a leftover number from the caller
    // does not reach the server.
    protocol->sendTaskBoardAction(mapping.action, value, mapping.needsExtra ? extra : 0);
}

void Game::soulsealFightAction(const uint16_t id)
{
    // Id 0 is treated as no choice and nothing is sent.
    if (ProtocolGame* const protocol = actionProtocol(); protocol && id != 0)
        protocol->sendSoulsealFightAction(id);
}

void Game::openPortableForgeRequest()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenPortableForge();
}

// Passes the seven values on in the order given. What they must hold depends on the action, and no
// combination is checked here.
void Game::forgeRequest(const uint8_t action, const bool convergence, const uint16_t firstItem, const uint8_t tier,
    const uint16_t secondItem, const bool core, const bool tierLoss)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendForgeRequest(action, convergence, firstItem, tier, secondItem, core, tierLoss);
}

void Game::sendForgeBrowseHistoryRequest(const uint16_t page)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendForgeBrowseHistoryRequest(page);
}

// Packs loose arguments into two groups for the builder, six flags and four name lists, keeping
// their order. The flags are all bool, so only their position tells them apart.
void Game::sendExivaOptions(const bool first, const bool second, const bool third, const bool fourth, const bool fifth,
    const bool sixth, const std::vector<std::string>& firstNames, const std::vector<std::string>& secondNames,
    const std::vector<std::string>& thirdNames, const std::vector<std::string>& fourthNames)
{
    // Needs m_canExivaOptions as well as the common gate; while it is false the call does nothing.
    if (ProtocolGame* const protocol = actionProtocol(); protocol && m_canExivaOptions)
        protocol->sendExivaOptions(
            { first, second, third, fourth, fifth, sixth }, { firstNames, secondNames, thirdNames, fourthNames });
}

void Game::applyImbuement(const uint8_t slot, const uint32_t imbuementId, const bool protection)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendApplyImbuement(slot, imbuementId, protection);
}

void Game::clearImbuement(const uint8_t slot)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendClearImbuement(slot);
}

void Game::closeImbuingWindow()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCloseImbuingWindow();
}

// Shares its builder with selectImbuementScroll. This variant fills in the item's id, position and
// stack position, in a different order from its own parameters: the position goes before the id.
void Game::selectImbuementItem(const uint16_t itemId, const Position& position, const uint8_t stackPosition)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendSelectImbuement(SelectImbuementItem, position, itemId, stackPosition);
}

void Game::selectImbuementScroll()
{
    // No item is involved, so a default position and zeros fill the places that the item variant
    // uses; the first argument marks the difference.
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendSelectImbuement(SelectImbuementScroll, Position(), 0, 0);
}

void Game::imbuementDurations(const bool open)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendImbuementDurations(open);
}

void Game::stashWithdraw(const uint16_t itemId, const uint32_t count, const uint8_t stackPosition)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendStashWithdraw(itemId, count, stackPosition);
}

// Reorders its arguments for the builder: the action moves to the front and the count to the end.
// The integer types convert into one another silently, so the order has to be checked by hand when
// either signature changes.
void Game::stashStowItem(const Position& position, const uint16_t itemId, const uint32_t count,
    const uint8_t stackPosition, const uint8_t action)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendStashAction(action, position, itemId, stackPosition, count);
}

void Game::requestHighscore(const uint8_t type, const uint8_t category, const uint32_t vocation,
    const std::string& world, const uint8_t worldType, const uint8_t battleEye, const uint16_t page,
    const uint8_t entriesPerPage)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendHighscoreInfo(type, category, vocation, world, worldType, battleEye, page, entriesPerPage);
}

void Game::requestBestiary()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBestiary();
}

void Game::requestBestiaryOverview(const std::string& name, const bool flag, const std::vector<uint16_t>& raceIds)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBestiaryOverview(name, flag, raceIds);
}

void Game::requestBestiarySearch(const uint16_t raceId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBestiarySearch(raceId);
}

void Game::BuyCharmRune(const uint8_t action, const uint8_t charmId, const uint16_t raceId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendBuyCharmRune(action, charmId, raceId);
}

void Game::requestCharacterInfo(
    const uint32_t playerId, const uint8_t type, const uint16_t entriesPerPage, const uint16_t page)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCyclopediaRequestCharacterInfo(playerId, type, entriesPerPage, page);
}

void Game::sendCyclopediaHouseAuction(
    const uint8_t type, const uint32_t houseId, const uint32_t second, const uint64_t bid, const std::string& text)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendCyclopediaHouseAuction(type, houseId, second, bid, text);
}

void Game::requestBosstiaryInfo()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBosstiaryInfo();
}

void Game::requestBossSlootInfo()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBossSlotInfo();
}

void Game::requestBossSlotAction(const uint8_t slot, const uint32_t raceId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestBossSlotAction(slot, raceId);
}

void Game::sendStatusTrackerBestiary(const uint16_t raceId, const bool status)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendStatusTrackerBestiary(raceId, status);
}

void Game::sendOpenRewardWall()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenRewardWall();
}

void Game::requestOpenRewardHistory()
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenRewardHistory();
}

// The map keeps the item ids unique and in ascending order, with one byte of count or value beside
// each, so a number above 255 cannot be passed. An empty map is handed on as well.
void Game::requestGetRewardDaily(const uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendGetRewardDaily(bonusShrine, items);
}

void Game::sendRequestTrackerQuestLog(
    const std::vector<uint16_t>& missionIds, const uint8_t first, const uint8_t second, const uint8_t third)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendRequestTrackerQuestLog(missionIds, first, second, third);
}

void Game::openWheel(const uint32_t playerId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendOpenWheel(playerId);
}

// Gathers the four colour values into one list in the order green, red, aqua, purple. Their place
// in the list is all that tells them apart, and the points go ahead of them in a list of their
// own.
void Game::sendApplyWheelPoints(const std::vector<uint16_t>& points, const uint16_t green, const uint16_t red,
    const uint16_t aqua, const uint16_t purple)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendApplyWheelPoints(points, { green, red, aqua, purple });
}

void Game::gemAction(const uint8_t actionType, const uint16_t param, const uint8_t position)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendWheelGemAction(actionType, param, position);
}

void Game::sendWeaponProficiencyAction(const uint8_t action, const uint16_t itemId)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendWeaponProficiencyAction(action, itemId);
}

// Two byte lists of the same type follow the item id, and neither their lengths nor a match
// between them is checked here. Swapping them would compile unnoticed.
void Game::sendWeaponProficiencyApply(
    const uint16_t itemId, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendWeaponProficiencyApply(itemId, first, second);
}
