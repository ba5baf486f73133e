// The builders of the client's messages: each writes its opcode and fields into the protocol's one
// outgoing message and hands it to the protocol base, which frames and sends it.
#include <algorithm>
#include <typeinfo>

#include <fmt/format.h>

#include <client/core/gamefeatures.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <framework/core/logger.h>
#include <framework/net/outputmessage.h>

#include "itemtypes.h"
#include "messagemodetable.h"
#include "protocolgame.h"

namespace {

// The client's opcodes, named after their builders.
enum ClientOpcode : uint8_t
{
    // Shared by sendStashWithdraw and sendStashAction; the action byte after it decides which body
    // follows.
    StashActionOpcode = 0x28,
    StatusTrackerBestiaryOpcode = 0x2A,
    PartyAnalyzerActionOpcode = 0x2B,
    // Carries a second opcode and a string. Both sendExtendedOpcode and the extended form of
    // sendPing use it.
    ExtendedOpcodeOpcode = 0x32,
    ChangeMapAwareRangeOpcode = 0x33,
    TypingOpcode = 0x38,
    // The values are fixed by the wire and written out one by one, so the order of the lines has
    // no effect and a new entry does not move the others.
    EnterGameOpcode = 0x0F,
    LogoutOpcode = 0x14,
    PingOpcode = 0x1D,
    PingBackOpcode = 0x1E,
    TaskBoardActionOpcode = 0x5F,
    ImbuementDurationsOpcode = 0x60,
    OpenWheelOpcode = 0x61,
    ApplyWheelPointsOpcode = 0x62,
    AutoWalkOpcode = 0x64,
    WalkNorthOpcode = 0x65,
    WalkEastOpcode = 0x66,
    WalkSouthOpcode = 0x67,
    WalkWestOpcode = 0x68,
    StopOpcode = 0x69,
    WalkNorthEastOpcode = 0x6A,
    WalkSouthEastOpcode = 0x6B,
    WalkSouthWestOpcode = 0x6C,
    WalkNorthWestOpcode = 0x6D,
    TutorialChangeVocationOpcode = 0x6E,
    TurnNorthOpcode = 0x6F,
    TurnEastOpcode = 0x70,
    TurnSouthOpcode = 0x71,
    TurnWestOpcode = 0x72,
    GmTeleportOpcode = 0x73,
    StartOfflineTrainingOpcode = 0x74,
    // Two builders write this opcode, one with a tier and one with a count after the item id;
    // nothing in the message itself says which it is.
    EquipItemOpcode = 0x77,
    MoveOpcode = 0x78,
    InspectNpcTradeOpcode = 0x79,
    BuyItemOpcode = 0x7A,
    SellItemOpcode = 0x7B,
    CloseNpcTradeOpcode = 0x7C,
    RequestTradeOpcode = 0x7D,
    InspectTradeOpcode = 0x7E,
    AcceptTradeOpcode = 0x7F,
    RejectTradeOpcode = 0x80,
    UseItemOpcode = 0x82,
    UseItemWithOpcode = 0x83,
    UseOnCreatureOpcode = 0x84,
    RotateItemOpcode = 0x85,
    CloseContainerOpcode = 0x87,
    UpContainerOpcode = 0x88,
    EditTextOpcode = 0x89,
    EditListOpcode = 0x8A,
    WrapableItemOpcode = 0x8B,
    LookOpcode = 0x8C,
    LookCreatureOpcode = 0x8D,
    QuickLootOpcode = 0x8F,
    OpenContainerQuickLootOpcode = 0x90,
    QuickLootBlackWhitelistOpcode = 0x91,
    TalkOpcode = 0x96,
    RequestChannelsOpcode = 0x97,
    JoinChannelOpcode = 0x98,
    LeaveChannelOpcode = 0x99,
    OpenPrivateChannelOpcode = 0x9A,
    OpenRuleViolationOpcode = 0x9B,
    CloseRuleViolationOpcode = 0x9C,
    CancelRuleViolationOpcode = 0x9D,
    CloseNpcChannelOpcode = 0x9E,
    ChangeFightModesOpcode = 0xA0,
    AttackOpcode = 0xA1,
    FollowOpcode = 0xA2,
    InviteToPartyOpcode = 0xA3,
    JoinPartyOpcode = 0xA4,
    RevokeInvitationOpcode = 0xA5,
    PassLeadershipOpcode = 0xA6,
    LeavePartyOpcode = 0xA7,
    ShareExperienceOpcode = 0xA8,
    OpenOwnChannelOpcode = 0xAA,
    InviteToOwnChannelOpcode = 0xAB,
    ExcludeFromOwnChannelOpcode = 0xAC,
    CyclopediaHouseAuctionOpcode = 0xAD,
    RequestBosstiaryInfoOpcode = 0xAE,
    RequestBossSlotInfoOpcode = 0xAF,
    RequestBossSlotActionOpcode = 0xB0,
    HighscoreInfoOpcode = 0xB1,
    SelectImbuementOpcode = 0xB2,
    // Shared by the plain action and the apply request, which the action byte tells apart.
    WeaponProficiencyOpcode = 0xB3,
    SoulsealFightActionOpcode = 0xBA,
    CancelAttackAndFollowOpcode = 0xBE,
    ForgeRequestOpcode = 0xBF,
    ForgeBrowseHistoryRequestOpcode = 0xC0,
    // The container refresh and the Exiva options share this opcode.
    RefreshContainerOpcode = 0xCA,
    ExivaOptionsOpcode = 0xCA,
    BrowseFieldOpcode = 0xCB,
    SeekInContainerOpcode = 0xCC,
    InspectionOpcode = 0xCD,
    InspectCharacterOpcode = 0xCE,
    RequestBlessOpcode = 0xCF,
    RequestTrackerQuestLogOpcode = 0xD0,
    RequestOutfitOpcode = 0xD2,
    ChangeOutfitOpcode = 0xD3,
    MountStatusOpcode = 0xD4,
    ApplyImbuementOpcode = 0xD5,
    ClearImbuementOpcode = 0xD6,
    CloseImbuingWindowOpcode = 0xD7,
    OpenRewardWallOpcode = 0xD8,
    OpenRewardHistoryOpcode = 0xD9,
    GetRewardDailyOpcode = 0xDA,
    AddVipOpcode = 0xDC,
    RemoveVipOpcode = 0xDD,
    EditVipOpcode = 0xDE,
    EditVipGroupsOpcode = 0xDF,
    RequestBestiaryOpcode = 0xE1,
    RequestBestiaryOverviewOpcode = 0xE2,
    RequestBestiarySearchOpcode = 0xE3,
    BuyCharmRuneOpcode = 0xE4,
    CyclopediaRequestCharacterInfoOpcode = 0xE5,
    BugReportOpcode = 0xE6,
    // The rule violation and the wheel's gem action share this opcode.
    RuleViolationOpcode = 0xE7,
    WheelGemActionOpcode = 0xE7,
    DebugReportOpcode = 0xE8,
    PreyActionOpcode = 0xEB,
    // The prey request and the portable forge share this opcode and its empty body.
    PreyRequestOpcode = 0xED,
    OpenPortableForgeOpcode = 0xED,
    TransferCoinsOpcode = 0xEF,
    RequestQuestLogOpcode = 0xF0,
    RequestQuestLineOpcode = 0xF1,
    ReportOpcode = 0xF2,
    RequestItemInfoOpcode = 0xF3,
    MarketLeaveOpcode = 0xF4,
    MarketBrowseOpcode = 0xF5,
    MarketCreateOfferOpcode = 0xF6,
    MarketCancelOfferOpcode = 0xF7,
    MarketAcceptOfferOpcode = 0xF8,
    AnswerModalDialogOpcode = 0xF9,
    OpenStoreOpcode = 0xFA,
    RequestStoreOpcode = 0xFB,
    BuyStoreOfferOpcode = 0xFC,
    OpenTransactionHistoryOpcode = 0xFD,
    RequestTransactionHistoryOpcode = 0xFE,
};

// The sub-types of the store requests that share 0xFB.
enum StoreRequest : uint8_t
{
    // Written directly after the store opcode; it decides the fields that follow, so each value
    // belongs to one builder below.
    StoreHome = 0,
    StorePremiumBoost = 1,
    StoreOffers = 2,
    StoreUsefulThings = 3,
    StoreOfferById = 4,
    StoreSearch = 5,
};

// The extended opcode that carries the client's ping when game feature 25 asks for it.
constexpr uint8_t ExtendedPingOpcode = 2;
// The first body byte of sendStashWithdraw, whose fields differ from those of sendStashAction.
constexpr uint8_t StashWithdrawAction = 3;
// Marks the body with two counted lists that sendWeaponProficiencyApply writes.
constexpr uint8_t WeaponProficiencyApplyAction = 3;
// Counted in bytes of the encoded text, not in characters.
constexpr size_t MaxTalkLength = 255;
// The number of point values sendApplyWheelPoints writes in every message, since no count goes
// with them.
constexpr size_t WheelSlots = 36;
// The highest option sendTaskBoardAction accepts; a new option needs this raised and, if it has a
// value, a case in the switch there.
constexpr uint8_t LastTaskBoardOption = 16;
// A talk of these modes names its channel, of those its receiver; the session's mode decides, not
// the byte it goes out as.
constexpr std::array<uint8_t, 4> ChannelModes { 6, 7, 8, 13 };
constexpr std::array<uint8_t, 3> ReceiverModes { 5, 15, 48 };

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// The modes above as bit sets: every talk asks.
template <size_t N> constexpr uint64_t maskOf(const std::array<uint8_t, N>& values)
{
    // Sets one bit per listed mode. Modes 6, 7, 8 and 13 give 64 + 128 + 256 + 8192 = 8640. The
    // shifted one is 64 bits wide, as mode 48 would not fit a plain int.
    uint64_t mask = 0;
    for (const uint8_t value : values)
        mask |= uint64_t { 1 } << value;
    return mask;
}
// A shift by 64 or more is undefined for a 64-bit value, so a mode too large for the masks stops
// the build here.
static_assert(*std::max_element(ChannelModes.begin(), ChannelModes.end()) < 64
    && *std::max_element(ReceiverModes.begin(), ReceiverModes.end()) < 64);
constexpr uint64_t ChannelModeMask = maskOf(ChannelModes);
constexpr uint64_t ReceiverModeMask = maskOf(ReceiverModes);

bool inMask(const uint64_t mask, const uint8_t value)
{
    // The range test has to come first, because it keeps the shift below 64. With the channel mask
    // 8640, mode 13 shifts down to 1 and matches; mode 5 shifts to 270, whose lowest bit is 0.
    return value < 64 && ((mask >> value) & 1) != 0;
}

// Five bytes: x and y at 16 bits and the floor at 8. Wider coordinates are cut to that size by the
// casts.
void addPosition(OutputMessage& message, const Position& position)
{
    message.addU16(static_cast<uint16_t>(position.x));
    message.addU16(static_cast<uint16_t>(position.y));
    message.addU8(position.z);
}

// Where a thing stands and which one it is: the position, the thing's id and its place in the stack.
void addThingAt(OutputMessage& message, const Position& position, const uint16_t thingId, const uint8_t stackPosition)
{
    // Eight bytes in this order wherever a builder names a thing, so a change here alters the
    // layout of all those messages.
    addPosition(message, position);
    message.addU16(thingId);
    message.addU8(stackPosition);
}

// How many entries of a list its count field can hold: a longer list is cut, with a logged error, so
// that the count always matches what follows it.
size_t countedEntries(const size_t size, const size_t maximum, const std::string_view what)
{
    // A list that just fits goes out whole. A path of 300 steps against a maximum of 255 gives
    // 255. Callers must loop up to the returned number and not to the size of their list.
    if (size <= maximum)
        return size;
    g_logger.error("{}: {} entries do not fit, only the first {} are sent", what, size, maximum);
    return maximum;
}

std::string hexDump(const std::string& bytes)
{
    std::string out;
    // Each byte becomes two hex digits and a space, so the length is known and the string grows
    // without a new allocation.
    out.reserve(bytes.size() * 3);
    // The cast matters where char is signed: without it a byte such as 0xFF would be formatted as
    // a negative number.
    for (const char byte : bytes)
        out += fmt::format("{:02X} ", static_cast<uint8_t>(byte));
    return out;
}

} // namespace

// The three steps every builder takes are inlined into each: a client message is a handful of
// writes, and a call per step cost more than the writes.
[[gnu::always_inline]] inline OutputMessage& ProtocolGame::emptyMessage()
{
    // The message is made on first use and reused from then on. It is normally empty already, as
    // sending empties it; the reset covers content that was begun and not sent.
    if (!m_outputMessage)
        m_outputMessage = OutputMessage::create();
    else if (m_outputMessage->getMessageSize() != 0)
        m_outputMessage->reset();
    return *m_outputMessage;
}

// Starts a message and returns it for the fields. It has to be paired with sendMessage, and a
// second call before that discards what the first has gathered, since there is just one outgoing
// message.
[[gnu::always_inline]] inline OutputMessage& ProtocolGame::beginMessage(const uint8_t opcode)
{
    OutputMessage& message = emptyMessage();
    message.addU8(opcode);
    return message;
}

// The message stays this object's: the base copies what it writes and empties it. A plain game
// protocol frames it with the base's send inline; a subclass may replace send (a test keeps what is
// sent), and gets the call.
[[gnu::always_inline]] inline bool ProtocolGame::sendsInline()
{
    // Asked at the first send and then remembered. It compares the exact dynamic type, so a
    // subclass gets InlineNo even if it does not replace send. Inside a constructor typeid would
    // name the class under construction, so the question has to wait until the object is complete.
    if (m_sendsInline == InlineUnknown) [[unlikely]]
        m_sendsInline = typeid(*this) == typeid(ProtocolGame) ? InlineYes : InlineNo;
    return m_sendsInline == InlineYes;
}

[[gnu::always_inline]] inline void ProtocolGame::sendMessage()
{
    // The qualified ProtocolGame::onSend is called without virtual dispatch, which is right only
    // because sendsInline has established that this is no subclass. The other branch goes through
    // send with the shared pointer.
    if (sendsInline()) [[likely]]
        sendFramed(*m_outputMessage, [this] { ProtocolGame::onSend(); });
    else
        send(m_outputMessage);
}

// The common case writes the frame straight into the empty message, which stays empty: nothing of the
// message is stored and read back per message, and the fill is its only code.
template <typename Fill>
[[gnu::always_inline]] inline void ProtocolGame::sendWhole(const size_t bodySize, const Fill& fill)
{
    // Null until the first message has been built; the test below then takes the slower route,
    // which creates it.
    OutputMessage* const message = m_outputMessage.get();
    // The short route needs a message that exists and is empty, an already settled InlineYes and
    // plain frames. While m_sendsInline is still InlineUnknown the test fails, and the other route
    // settles it for the next call.
    if (message && message->getMessageSize() == 0 && m_sendsInline == InlineYes && sendsPlainFrames()) [[likely]] {
        // The room is claimed for exactly bodySize bytes before anything is written, so fill must
        // write that many, neither fewer nor more.
        const OutputMessage::PlainFrame frame = message->claimPlainFrame(bodySize);
        fill(frame.body);
        sendPlainFrame(frame, [this] { ProtocolGame::onSend(); });
        return;
    }
    // Takes the same size and fill, so a caller cannot tell which route its message went.
    sendWholeOtherwise(bodySize, fill);
}

// Kept out of line so that the rarely needed steps are not copied into each builder that uses
// sendWhole. It fills the ordinary outgoing message and sends it as the field-by-field builders
// do.
template <typename Fill> [[gnu::noinline]] void ProtocolGame::sendWholeOtherwise(const size_t bodySize, const Fill fill)
{
    // emptyMessage has to come before claim: it creates the message if there is none and clears
    // leftovers, so the claimed bytes are the whole body.
    fill(emptyMessage().claim(bodySize));
    sendMessage();
}

// Serves the messages that consist of their opcode alone, with a body size of 1 to match the
// single write.
[[gnu::always_inline]] inline void ProtocolGame::sendOpcode(const uint8_t opcode)
{
    sendWhole(1, [opcode](OutputMessage::Span body) { body.addU8(opcode); });
}

void ProtocolGame::sendExtendedOpcode(const uint8_t opcode, const std::string& buffer)
{
    // Refused before beginMessage, so a rejected call leaves the outgoing message as it was.
    // sendPing does not pass through this test.
    if (!m_extendedOpcodesEnabled) {
        g_logger.error("Unable to send extended opcode {}, extended opcodes are not enabled", opcode);
        return;
    }
    OutputMessage& message = beginMessage(ExtendedOpcodeOpcode);
    message.addU8(opcode);
    message.addString(buffer);
    sendMessage();
}

void ProtocolGame::sendEnterGame()
{
    sendOpcode(EnterGameOpcode);
}

void ProtocolGame::sendLogout()
{
    sendOpcode(LogoutOpcode);
}

// Chooses between two forms by feature: the ping inside an extended opcode, or the plain one-byte
// opcode.
void ProtocolGame::sendPing()
{
    if (feature(Qrv::GameExtendedClientPing)) {
        // The ping as an extended opcode goes out whatever the server said of extended opcodes: it
        // is how such a server takes pings.
        OutputMessage& message = beginMessage(ExtendedOpcodeOpcode);
        // The body has the same layout as in sendExtendedOpcode, opcode and then string, though
        // the ping has no data to put in the string.
        message.addU8(ExtendedPingOpcode);
        message.addString({});
        sendMessage();
        return;
    }
    sendOpcode(PingOpcode);
}

void ProtocolGame::sendPingBack()
{
    sendOpcode(PingBackOpcode);
}

// Writes the modes under the same feature tests that parsePlayerModes reads them with, so both
// have to change together.
void ProtocolGame::sendChangeFightModes(
    const Qrv::FightModes fightMode, const Qrv::ChaseModes chaseMode, const bool safeFight, const Qrv::PVPModes pvpMode)
{
    OutputMessage& message = beginMessage(ChangeFightModesOpcode);
    // With this feature the fight mode argument goes unused and the PVP mode is sent instead,
    // three bytes in all. Without it there are three bytes, or four when GamePVPMode adds the PVP
    // mode.
    if (!feature(Qrv::GameFightModesWithoutFight))
        message.addU8(fightMode);
    message.addU8(chaseMode);
    message.addU8(safeFight ? 1 : 0);
    if (feature(Qrv::GameFightModesWithoutFight) || feature(Qrv::GamePVPMode))
        message.addU8(pvpMode);
    sendMessage();
}

// Sends a path as a count byte and one byte per step, in walking order. An empty path goes out as
// a count of 0.
void ProtocolGame::sendAutoWalk(const std::vector<Qrv::Direction>& path)
{
    OutputMessage& message = beginMessage(AutoWalkOpcode);
    // The count is a single byte, so a longer path is cut to its first 255 steps. What remains is
    // still a walkable beginning of the same path.
    const size_t steps = countedEntries(path.size(), UINT8_MAX, "ProtocolGame::sendAutoWalk");
    message.addU8(static_cast<uint8_t>(steps));
    for (size_t i = 0; i < steps; ++i)
        message.addU8(path[i]);
    sendMessage();
}

// A single step has no body, as the opcode itself is the direction. The four straight steps run
// clockwise from north, 0x65 to 0x68.
void ProtocolGame::sendWalkNorth()
{
    sendOpcode(WalkNorthOpcode);
}

void ProtocolGame::sendWalkEast()
{
    sendOpcode(WalkEastOpcode);
}

void ProtocolGame::sendWalkSouth()
{
    sendOpcode(WalkSouthOpcode);
}

void ProtocolGame::sendWalkWest()
{
    sendOpcode(WalkWestOpcode);
}

void ProtocolGame::sendStop()
{
    sendOpcode(StopOpcode);
}

// The diagonals run clockwise from north-east, 0x6A to 0x6D. The stop opcode 0x69 lies between
// them and the straight steps, so a step's opcode cannot be computed by adding a direction to
// 0x65.
void ProtocolGame::sendWalkNorthEast()
{
    sendOpcode(WalkNorthEastOpcode);
}

void ProtocolGame::sendWalkSouthEast()
{
    sendOpcode(WalkSouthEastOpcode);
}

void ProtocolGame::sendWalkSouthWest()
{
    sendOpcode(WalkSouthWestOpcode);
}

void ProtocolGame::sendWalkNorthWest()
{
    sendOpcode(WalkNorthWestOpcode);
}

// Turning has four opcodes of its own, 0x6F to 0x72, clockwise from north and without a body.
void ProtocolGame::sendTurnNorth()
{
    sendOpcode(TurnNorthOpcode);
}

void ProtocolGame::sendTurnEast()
{
    sendOpcode(TurnEastOpcode);
}

void ProtocolGame::sendTurnSouth()
{
    sendOpcode(TurnSouthOpcode);
}

void ProtocolGame::sendTurnWest()
{
    sendOpcode(TurnWestOpcode);
}

void ProtocolGame::sendGmTeleport(const Position& position)
{
    // The position is appended to the message that beginMessage returns. That is the object's one
    // outgoing message, so sendMessage needs no argument to find it.
    addPosition(beginMessage(GmTeleportOpcode), position);
    sendMessage();
}

void ProtocolGame::sendStartOfflineTraining(const uint8_t value)
{
    beginMessage(StartOfflineTrainingOpcode).addU8(value);
    sendMessage();
}

void ProtocolGame::sendTutorialChangeVocation(const uint8_t vocation)
{
    beginMessage(TutorialChangeVocationOpcode).addU8(vocation);
    sendMessage();
}

// Uses the same opcode as the form below, with a tier as the third byte of the body. The caller
// has to pick the form the server expects.
void ProtocolGame::sendEquipItemWithTier(const uint16_t itemId, const uint8_t tier)
{
    OutputMessage& message = beginMessage(EquipItemOpcode);
    message.addU16(itemId);
    message.addU8(tier);
    sendMessage();
}

// The form for items told apart by a count or sub-type instead of a tier.
void ProtocolGame::sendEquipItemWithCountOrSubType(const uint16_t itemId, const uint16_t countOrSubType)
{
    OutputMessage& message = beginMessage(EquipItemOpcode);
    message.addU16(itemId);
    // The width has to agree with the server's. Without the feature just the low eight bits go
    // out, so callers have to stay within 255.
    if (feature(Qrv::GameCountU16))
        message.addU16(countOrSubType);
    else
        message.addU8(static_cast<uint8_t>(countOrSubType));
    sendMessage();
}

// Names the moved thing by its full place, then the target by position alone. The count comes
// last, after the target, and its width depends on the same feature as in the other count fields.
void ProtocolGame::sendMove(
    const Position& from, const uint16_t thingId, const uint8_t stackPosition, const Position& to, const uint16_t count)
{
    OutputMessage& message = beginMessage(MoveOpcode);
    addThingAt(message, from, thingId, stackPosition);
    addPosition(message, to);
    if (feature(Qrv::GameCountU16))
        message.addU16(count);
    else
        message.addU8(static_cast<uint8_t>(count));
    sendMessage();
}

void ProtocolGame::sendInspectNpcTrade(const uint16_t itemId, const uint16_t count)
{
    OutputMessage& message = beginMessage(InspectNpcTradeOpcode);
    message.addU16(itemId);
    if (feature(Qrv::GameCountU16))
        message.addU16(count);
    else
        message.addU8(static_cast<uint8_t>(count));
    sendMessage();
}

// The sub-type comes before the amount on the wire, and the two flags follow in the order of the
// parameters. Both flags are bool, so swapped arguments would compile without a warning.
void ProtocolGame::sendBuyItem(const uint16_t itemId, const uint8_t subType, const uint16_t amount,
    const bool ignoreCapacity, const bool inBackpacks)
{
    OutputMessage& message = beginMessage(BuyItemOpcode);
    message.addU16(itemId);
    message.addU8(subType);
    // Shop amounts have a feature of their own; GameCountU16, which widens the count in
    // sendInspectNpcTrade, has no effect here.
    if (feature(Qrv::GameDoubleShopAmount))
        message.addU16(amount);
    else
        message.addU8(static_cast<uint8_t>(amount));
    message.addU8(ignoreCapacity ? 1 : 0);
    message.addU8(inBackpacks ? 1 : 0);
    sendMessage();
}

// The layout of sendBuyItem with one flag instead of two.
void ProtocolGame::sendSellItem(
    const uint16_t itemId, const uint8_t subType, const uint16_t amount, const bool ignoreEquipped)
{
    OutputMessage& message = beginMessage(SellItemOpcode);
    message.addU16(itemId);
    message.addU8(subType);
    if (feature(Qrv::GameDoubleShopAmount))
        message.addU16(amount);
    else
        message.addU8(static_cast<uint8_t>(amount));
    message.addU8(ignoreEquipped ? 1 : 0);
    sendMessage();
}

void ProtocolGame::sendCloseNpcTrade()
{
    sendOpcode(CloseNpcTradeOpcode);
}

// Offers the thing at the given place to the creature named by id, which goes last as 32 bits.
void ProtocolGame::sendRequestTrade(
    const Position& position, const uint16_t thingId, const uint8_t stackPosition, const uint32_t creatureId)
{
    OutputMessage& message = beginMessage(RequestTradeOpcode);
    addThingAt(message, position, thingId, stackPosition);
    message.addU32(creatureId);
    sendMessage();
}

// The flag chooses between the two sides of the trade and the index picks the item within that
// side.
void ProtocolGame::sendInspectTrade(const bool counterOffer, const uint8_t index)
{
    OutputMessage& message = beginMessage(InspectTradeOpcode);
    message.addU8(counterOffer ? 1 : 0);
    message.addU8(index);
    sendMessage();
}

void ProtocolGame::sendAcceptTrade()
{
    sendOpcode(AcceptTradeOpcode);
}

void ProtocolGame::sendRejectTrade()
{
    sendOpcode(RejectTradeOpcode);
}

// The index byte comes after the thing itself; sendUseItemWith and sendUseOnCreature have no such
// byte, so the three messages are not interchangeable.
void ProtocolGame::sendUseItem(
    const Position& position, const uint16_t itemId, const uint8_t stackPosition, const uint8_t index)
{
    OutputMessage& message = beginMessage(UseItemOpcode);
    addThingAt(message, position, itemId, stackPosition);
    message.addU8(index);
    sendMessage();
}

// Writes two things of eight bytes each, the used one first and the target second. Their
// parameters have the same types in the same order, so a caller that swaps them gets no compile
// error.
void ProtocolGame::sendUseItemWith(const Position& fromPosition, const uint16_t itemId, const uint8_t fromStackPosition,
    const Position& toPosition, const uint16_t toThingId, const uint8_t toStackPosition)
{
    OutputMessage& message = beginMessage(UseItemWithOpcode);
    addThingAt(message, fromPosition, itemId, fromStackPosition);
    addThingAt(message, toPosition, toThingId, toStackPosition);
    sendMessage();
}

// Names the target by creature id, not by a place, so the request does not depend on where the
// creature stands.
void ProtocolGame::sendUseOnCreature(
    const Position& position, const uint16_t itemId, const uint8_t stackPosition, const uint32_t creatureId)
{
    OutputMessage& message = beginMessage(UseOnCreatureOpcode);
    addThingAt(message, position, itemId, stackPosition);
    message.addU32(creatureId);
    sendMessage();
}

// Has the same body as sendWrapableItem and sendLook; the opcode alone makes the difference.
void ProtocolGame::sendRotateItem(const Position& position, const uint16_t itemId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(RotateItemOpcode);
    addThingAt(message, position, itemId, stackPosition);
    sendMessage();
}

void ProtocolGame::sendWrapableItem(const Position& position, const uint16_t itemId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(WrapableItemOpcode);
    addThingAt(message, position, itemId, stackPosition);
    sendMessage();
}

void ProtocolGame::sendCloseContainer(const uint8_t containerId)
{
    beginMessage(CloseContainerOpcode).addU8(containerId);
    sendMessage();
}

void ProtocolGame::sendUpContainer(const uint8_t containerId)
{
    beginMessage(UpContainerOpcode).addU8(containerId);
    sendMessage();
}

// The id says which text is edited, so it must be the one the text was opened with.
void ProtocolGame::sendEditText(const uint32_t id, const std::string& text)
{
    OutputMessage& message = beginMessage(EditTextOpcode);
    message.addU32(id);
    message.addString(text);
    sendMessage();
}

// The list type goes before the id on the wire, the reverse of the parameter order.
void ProtocolGame::sendEditList(const uint32_t id, const uint8_t listType, const std::string& text)
{
    OutputMessage& message = beginMessage(EditListOpcode);
    message.addU8(listType);
    message.addU32(id);
    message.addString(text);
    sendMessage();
}

void ProtocolGame::sendLook(const Position& position, const uint16_t thingId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(LookOpcode);
    addThingAt(message, position, thingId, stackPosition);
    sendMessage();
}

// Looks at a creature by id, where sendLook needs the place and the stack position of a thing.
void ProtocolGame::sendLookCreature(const uint32_t creatureId)
{
    beginMessage(LookCreatureOpcode).addU32(creatureId);
    sendMessage();
}

void ProtocolGame::sendRefreshContainer(const uint8_t containerId)
{
    beginMessage(RefreshContainerOpcode).addU8(containerId);
    sendMessage();
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    // Without the feature the call does nothing and logs nothing, so callers need no test of their
    // own, but they also get no sign that nothing was sent.
    if (!feature(Qrv::GameBrowseField))
        return;
    addPosition(beginMessage(BrowseFieldOpcode), position);
    sendMessage();
}

// Asks for the part of a paged container that begins at the index. Like sendBrowseField it quietly
// does nothing when the feature is missing.
void ProtocolGame::sendSeekInContainer(const uint8_t containerId, const uint16_t index)
{
    if (!feature(Qrv::GameContainerPagination))
        return;
    OutputMessage& message = beginMessage(SeekInContainerOpcode);
    message.addU8(containerId);
    message.addU16(index);
    // With this feature one more byte ends the message. It is sent as 0, and callers cannot set
    // it.
    if (feature(Qrv::GameContainerExtras))
        message.addU8(0);
    sendMessage();
}

void ProtocolGame::sendQuickLoot(
    const uint8_t variant, const Position& position, const uint16_t itemId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(QuickLootOpcode);
    // Before client 1332 the message has no variant, so the argument is dropped there and the
    // thing follows the opcode directly.
    if (clientVersion() >= 1332)
        message.addU8(variant);
    addThingAt(message, position, itemId, stackPosition);
    sendMessage();
}

// The filter byte comes first, then a 16-bit count and the ids. The whole list goes out in one
// message, and an empty one is sent as a count of 0.
void ProtocolGame::sendQuickLootBlackWhitelist(const uint8_t filter, const std::vector<uint16_t>& itemIds)
{
    OutputMessage& message = beginMessage(QuickLootBlackWhitelistOpcode);
    message.addU8(filter);
    const size_t count = countedEntries(itemIds.size(), UINT16_MAX, "ProtocolGame::sendQuickLootBlackWhitelist");
    message.addU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        message.addU16(itemIds[i]);
    sendMessage();
}

// Two leading bytes, action and category, precede the container's place. The full place is written
// for every action, so callers must pass one even where it has no meaning to them.
void ProtocolGame::sendOpenContainerQuickLoot(const uint8_t action, const uint8_t category, const Position& position,
    const uint16_t itemId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(OpenContainerQuickLootOpcode);
    message.addU8(action);
    message.addU8(category);
    addThingAt(message, position, itemId, stackPosition);
    sendMessage();
}

// Sends one talk. An empty text is ignored and one over 255 bytes is refused with an error;
// neither is cut. The mode decides whether a channel id, a receiver or neither stands between the
// mode byte and the text.
void ProtocolGame::sendTalk(
    const Qrv::MessageMode mode, const uint16_t channelId, const std::string_view receiver, const std::string_view text)
{
    if (text.empty())
        return;
    if (text.size() > MaxTalkLength) {
        g_logger.error("message too large");
        return;
    }
    // Tested on the session's mode, before its translation to the wire byte. A channel takes
    // precedence, so at most one of the two flags is set.
    const bool toChannel = inMask(ChannelModeMask, mode);
    const bool toReceiver = !toChannel && inMask(ReceiverModeMask, mode);
    // The number on the wire can differ from the session's mode, which is why the masks above are
    // not applied to this byte.
    const uint8_t modeByte = g_messageModes.toByte(mode);
    // One check for the whole talk, then the fields unchecked.
    const size_t size = 1 + 1 + (toChannel ? 2 : 0) + (toReceiver ? OutputMessage::stringSize(receiver) : 0)
        + OutputMessage::stringSize(text);
    // The terms of size and the writes in this lambda must match one by one: a channel talk takes
    // four bytes plus the text's stringSize. The captured views do not own their text, which is
    // enough because the fill runs before sendWhole returns.
    sendWhole(size, [modeByte, toChannel, toReceiver, channelId, receiver, text](OutputMessage::Span body) {
        body.addU8(TalkOpcode);
        body.addU8(modeByte);
        // The same choice, in the same order, as in the size above. A new field has to be added in
        // both places.
        if (toChannel)
            body.addU16(channelId);
        else if (toReceiver)
            body.addString(receiver);
        body.addString(text);
    });
}

void ProtocolGame::sendRequestChannels()
{
    sendOpcode(RequestChannelsOpcode);
}

// Channels are named by their 16-bit id; private channels are opened by name, through
// sendOpenPrivateChannel.
void ProtocolGame::sendJoinChannel(const uint16_t channelId)
{
    beginMessage(JoinChannelOpcode).addU16(channelId);
    sendMessage();
}

void ProtocolGame::sendLeaveChannel(const uint16_t channelId)
{
    beginMessage(LeaveChannelOpcode).addU16(channelId);
    sendMessage();
}

void ProtocolGame::sendOpenPrivateChannel(const std::string& receiver)
{
    beginMessage(OpenPrivateChannelOpcode).addString(receiver);
    sendMessage();
}

// A report is named by its reporter, here and in sendCloseRuleViolation, so both need the same
// name. The cancel message has no body.
void ProtocolGame::sendOpenRuleViolation(const std::string& reporter)
{
    beginMessage(OpenRuleViolationOpcode).addString(reporter);
    sendMessage();
}

void ProtocolGame::sendCloseRuleViolation(const std::string& reporter)
{
    beginMessage(CloseRuleViolationOpcode).addString(reporter);
    sendMessage();
}

void ProtocolGame::sendCancelRuleViolation()
{
    sendOpcode(CancelRuleViolationOpcode);
}

void ProtocolGame::sendCloseNpcChannel()
{
    sendOpcode(CloseNpcChannelOpcode);
}

void ProtocolGame::sendOpenOwnChannel()
{
    sendOpcode(OpenOwnChannelOpcode);
}

void ProtocolGame::sendInviteToOwnChannel(const std::string& name)
{
    beginMessage(InviteToOwnChannelOpcode).addString(name);
    sendMessage();
}

void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name)
{
    beginMessage(ExcludeFromOwnChannelOpcode).addString(name);
    sendMessage();
}

// Tells both the start and the end of typing, so a caller that sent true has to send false later.
void ProtocolGame::sendTyping(const bool typing)
{
    beginMessage(TypingOpcode).addU8(typing ? 1 : 0);
    sendMessage();
}

// The sequence goes out only with the feature, and under the same feature parsePlayerCancelAttack
// reads one back.
void ProtocolGame::sendAttack(const uint32_t creatureId, const uint32_t sequence)
{
    OutputMessage& message = beginMessage(AttackOpcode);
    message.addU32(creatureId);
    if (feature(Qrv::GameAttackSequence))
        message.addU32(sequence);
    sendMessage();
}

// Laid out like sendAttack, including the optional sequence, under its own opcode.
void ProtocolGame::sendFollow(const uint32_t creatureId, const uint32_t sequence)
{
    OutputMessage& message = beginMessage(FollowOpcode);
    message.addU32(creatureId);
    if (feature(Qrv::GameAttackSequence))
        message.addU32(sequence);
    sendMessage();
}

void ProtocolGame::sendCancelAttackAndFollow()
{
    sendOpcode(CancelAttackAndFollowOpcode);
}

// This and the next three party messages share one body, a 32-bit creature id. The opcode alone
// tells invite, join, revoke and pass apart.
void ProtocolGame::sendInviteToParty(const uint32_t creatureId)
{
    beginMessage(InviteToPartyOpcode).addU32(creatureId);
    sendMessage();
}

void ProtocolGame::sendJoinParty(const uint32_t creatureId)
{
    beginMessage(JoinPartyOpcode).addU32(creatureId);
    sendMessage();
}

void ProtocolGame::sendRevokeInvitation(const uint32_t creatureId)
{
    beginMessage(RevokeInvitationOpcode).addU32(creatureId);
    sendMessage();
}

void ProtocolGame::sendPassLeadership(const uint32_t creatureId)
{
    beginMessage(PassLeadershipOpcode).addU32(creatureId);
    sendMessage();
}

void ProtocolGame::sendLeaveParty()
{
    sendOpcode(LeavePartyOpcode);
}

void ProtocolGame::sendShareExperience(const bool active)
{
    OutputMessage& message = beginMessage(ShareExperienceOpcode);
    message.addU8(active ? 1 : 0);
    // Clients up to 909 send a second byte after the flag. It is fixed to 0 here, and leaving it
    // out would make the message one byte short for them.
    if (clientVersion() <= 909)
        message.addU8(0);
    sendMessage();
}

// Writes the action, a 16-bit count and then ten bytes per item, the id and a 64-bit price.
// Actions without prices still carry the count, as 0.
void ProtocolGame::sendPartyAnalyzerAction(
    const uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& itemPrices)
{
    OutputMessage& message = beginMessage(PartyAnalyzerActionOpcode);
    message.addU8(action);
    const size_t count = countedEntries(itemPrices.size(), UINT16_MAX, "ProtocolGame::sendPartyAnalyzerAction");
    message.addU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        message.addU16(itemPrices[i].first);
        message.addU64(itemPrices[i].second);
    }
    sendMessage();
}

void ProtocolGame::sendSoulsealFightAction(const uint16_t id)
{
    beginMessage(SoulsealFightActionOpcode).addU16(id);
    sendMessage();
}

void ProtocolGame::sendRequestOutfit()
{
    sendOpcode(RequestOutfitOpcode);
}

// Writes the outfit as one row of fields without any markers, so each test below must agree with
// what the server expects. One wrong test shifts the fields after it.
void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    // Read once, since four of the tests below depend on it.
    const uint16_t version = clientVersion();
    OutputMessage& message = beginMessage(ChangeOutfitOpcode);
    // From client 1281 a byte precedes the look type; it is sent as 0.
    if (version > 1280)
        message.addU8(0);
    // Without the feature a look type takes one byte, so just ids up to 255 can be sent unchanged.
    if (feature(Qrv::GameLooktypeU16))
        message.addU16(outfit.getId());
    else
        message.addU8(static_cast<uint8_t>(outfit.getId()));
    message.addU8(outfit.getHead());
    message.addU8(outfit.getBody());
    message.addU8(outfit.getLegs());
    message.addU8(outfit.getFeet());
    if (feature(Qrv::GamePlayerAddons))
        message.addU8(outfit.getAddons());
    // The mount and its colours belong together: without mounts, newer clients leave out the four
    // colour bytes too.
    if (feature(Qrv::GamePlayerMounts)) {
        message.addU16(outfit.getMount());
        // An outfit carries no colours of its own mount: the mount keeps its first colours.
        if (version > 1280) {
            for (int i = 0; i < 4; ++i)
                message.addU8(0);
        }
    }
    // The familiar comes after the mount block and depends on its own feature, so it can be
    // present without a mount field before it.
    if (feature(Qrv::GameFamiliars))
        message.addU16(outfit.getFamiliar());
    // One feature covers all four values: three 16-bit ids and the shader, which goes as a string
    // by name.
    if (feature(Qrv::GameWingsAurasEffectsShader)) {
        message.addU16(outfit.getWing());
        message.addU16(outfit.getAura());
        message.addU16(outfit.getEffect());
        message.addString(outfit.getShader());
    }
    // No random mount is asked for, and the last flag stays clear.
    if (version > 1280)
        message.addU8(0);
    // From client 1334 a second closing byte follows. A 1340 client thus writes one zero byte at
    // the front and two at the end, while a 1300 client writes one at each end.
    if (version > 1333)
        message.addU8(0);
    sendMessage();
}

void ProtocolGame::sendMountStatus(const bool mount)
{
    // Unlike the quiet feature tests of other builders this one logs an error, because a caller
    // that asks for it without mounts has the wrong protocol in mind.
    if (!feature(Qrv::GamePlayerMounts)) {
        g_logger.error("ProtocolGame::sendMountStatus does not support the current protocol.");
        return;
    }
    beginMessage(MountStatusOpcode).addU8(mount ? 1 : 0);
    sendMessage();
}

void ProtocolGame::sendAddVip(const std::string& name)
{
    beginMessage(AddVipOpcode).addString(name);
    sendMessage();
}

// Removal goes by the player's id, whereas sendAddVip has just a name to go by.
void ProtocolGame::sendRemoveVip(const uint32_t playerId)
{
    beginMessage(RemoveVipOpcode).addU32(playerId);
    sendMessage();
}

// Sends the complete entry, not the changed part, so callers must fill in the values that stay as
// they are.
void ProtocolGame::sendEditVip(const uint32_t playerId, const std::string& description, const uint32_t icon,
    const bool notifyLogin, const std::vector<uint8_t>& groupIds)
{
    OutputMessage& message = beginMessage(EditVipOpcode);
    message.addU32(playerId);
    message.addString(description);
    message.addU32(icon);
    message.addU8(notifyLogin ? 1 : 0);
    // Without the feature the groups are left out altogether, with no count either. With it an
    // empty list still writes a count of 0.
    if (feature(Qrv::GameVipGroups)) {
        const size_t count = countedEntries(groupIds.size(), UINT8_MAX, "ProtocolGame::sendEditVip");
        message.addU8(static_cast<uint8_t>(count));
        for (size_t i = 0; i < count; ++i)
            message.addU8(groupIds[i]);
    }
    sendMessage();
}

void ProtocolGame::sendEditVipGroups(const uint8_t action, const uint8_t groupId, const std::string& name)
{
    // Actions: 1 adds a group by name, 2 renames one, 3 removes one.
    OutputMessage& message = beginMessage(EditVipGroupsOpcode);
    message.addU8(action);
    // Renaming passes both tests, so it writes the id and then the name. Adding writes just the
    // name, removing just the id. Another action would go out as the action byte alone.
    if (action == 2 || action == 3)
        message.addU8(groupId);
    if (action == 1 || action == 2)
        message.addString(name);
    sendMessage();
}

void ProtocolGame::sendBugReport(const std::string& comment)
{
    OutputMessage& message = beginMessage(BugReportOpcode);
    // The category byte depends on the protocol version. It is fixed to 3, so callers cannot
    // choose another.
    if (g_gameFeatures.getProtocolVersion() >= 1001)
        message.addU8(3); // the category
    message.addString(comment);
    sendMessage();
}

// Three of the fields are strings, and the order on the wire is that of the parameters: the target
// first, then the comment and the statement after the two code bytes.
void ProtocolGame::sendRuleViolation(const std::string& target, const uint8_t reason, const uint8_t action,
    const std::string& comment, const std::string& statement, const uint16_t statementId, const bool ipBanishment)
{
    OutputMessage& message = beginMessage(RuleViolationOpcode);
    message.addString(target);
    message.addU8(reason);
    message.addU8(action);
    message.addString(comment);
    message.addString(statement);
    message.addU16(statementId);
    message.addU8(ipBanishment ? 1 : 0);
    sendMessage();
}

// Four strings in a row with nothing between them: their place alone says which is which, and
// swapped arguments would go unnoticed.
void ProtocolGame::sendDebugReport(
    const std::string& first, const std::string& second, const std::string& third, const std::string& fourth)
{
    OutputMessage& message = beginMessage(DebugReportOpcode);
    message.addString(first);
    message.addString(second);
    message.addString(third);
    message.addString(fourth);
    sendMessage();
}

void ProtocolGame::sendReport(const uint8_t first, const uint8_t second, const std::string& third,
    const std::string& fourth, const std::string& fifth)
{
    OutputMessage& message = beginMessage(ReportOpcode);
    message.addU8(first);
    message.addU8(second);
    message.addString(third);
    message.addString(fourth);
    message.addString(fifth);
    sendMessage();
}

void ProtocolGame::sendRequestQuestLog()
{
    sendOpcode(RequestQuestLogOpcode);
}

// Asks for one quest by id, as a step after the log itself, which sendRequestQuestLog asks for
// without a body.
void ProtocolGame::sendRequestQuestLine(const uint16_t questId)
{
    beginMessage(RequestQuestLineOpcode).addU16(questId);
    sendMessage();
}

void ProtocolGame::sendRequestTrackerQuestLog(
    const std::vector<uint16_t>& missionIds, const uint8_t first, const uint8_t second, const uint8_t third)
{
    OutputMessage& message = beginMessage(RequestTrackerQuestLogOpcode);
    // The count is one byte here, so at most 255 missions can be tracked by a single message,
    // although each id takes 16 bits.
    const size_t count = countedEntries(missionIds.size(), UINT8_MAX, "ProtocolGame::sendRequestTrackerQuestLog");
    message.addU8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        message.addU16(missionIds[i]);
    // The three closing bytes go out from client 1410 on. For older clients the arguments are
    // silently dropped.
    if (clientVersion() > 1409) {
        message.addU8(first);
        message.addU8(second);
        message.addU8(third);
    }
    sendMessage();
}

// The last parameter is written first: value, item id, sub-type. Two of the three are single
// bytes, so a reordering would not show in the size of the message.
void ProtocolGame::sendRequestItemInfo(const uint16_t itemId, const uint8_t subType, const uint8_t value)
{
    OutputMessage& message = beginMessage(RequestItemInfoOpcode);
    message.addU8(value);
    message.addU16(itemId);
    message.addU8(subType);
    sendMessage();
}

// The dialog id ties the answer to its question. Button and choice are both bytes, with the button
// first.
void ProtocolGame::sendAnswerModalDialog(const uint32_t dialogId, const uint8_t button, const uint8_t choice)
{
    OutputMessage& message = beginMessage(AnswerModalDialogOpcode);
    message.addU32(dialogId);
    message.addU8(button);
    message.addU8(choice);
    sendMessage();
}

void ProtocolGame::sendRequestBless()
{
    sendOpcode(RequestBlessOpcode);
}

void ProtocolGame::sendChangeMapAwareRange(const uint8_t xRange, const uint8_t yRange)
{
    // Does nothing without the feature, so the range in use stays as it was and a caller gets no
    // notice.
    if (!feature(Qrv::GameChangeMapAwareRange))
        return;
    OutputMessage& message = beginMessage(ChangeMapAwareRangeOpcode);
    message.addU8(xRange);
    message.addU8(yRange);
    sendMessage();
}

// Writes the same opcode as sendInspectionObject with type 0, which is followed by a position
// instead of an id and a count.
void ProtocolGame::sendInspectionNormalObject(const Position& position)
{
    OutputMessage& message = beginMessage(InspectionOpcode);
    message.addU8(0); // a thing on the map, by its position
    addPosition(message, position);
    sendMessage();
}

// For things that are named by id. Type 0 belongs to the position form above, whose body has a
// different layout.
void ProtocolGame::sendInspectionObject(const uint8_t type, const uint16_t id, const uint8_t count)
{
    OutputMessage& message = beginMessage(InspectionOpcode);
    message.addU8(type);
    message.addU16(id);
    message.addU8(count);
    sendMessage();
}

// Has an opcode of its own, apart from the item inspections, and names the player by a 32-bit id.
void ProtocolGame::sendInspectCharacter(const uint8_t type, const uint32_t playerId)
{
    OutputMessage& message = beginMessage(InspectCharacterOpcode);
    message.addU8(type);
    message.addU32(playerId);
    sendMessage();
}

void ProtocolGame::sendRequestBestiary()
{
    sendOpcode(RequestBestiaryOpcode);
}

// The name is the first parameter but the last field: the flag goes first, then the counted race
// ids. The list and the name are both written every time, even when empty.
void ProtocolGame::sendRequestBestiaryOverview(
    const std::string& name, const bool flag, const std::vector<uint16_t>& raceIds)
{
    OutputMessage& message = beginMessage(RequestBestiaryOverviewOpcode);
    message.addU8(flag ? 1 : 0);
    const size_t count = countedEntries(raceIds.size(), UINT16_MAX, "ProtocolGame::sendRequestBestiaryOverview");
    message.addU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        message.addU16(raceIds[i]);
    message.addString(name);
    sendMessage();
}

void ProtocolGame::sendRequestBestiarySearch(const uint16_t raceId)
{
    beginMessage(RequestBestiarySearchOpcode).addU16(raceId);
    sendMessage();
}

// Writes all three values for every action, so the ones an action does not use still need an
// argument.
void ProtocolGame::sendBuyCharmRune(const uint8_t action, const uint8_t charmId, const uint16_t raceId)
{
    OutputMessage& message = beginMessage(BuyCharmRuneOpcode);
    message.addU8(action);
    message.addU8(charmId);
    message.addU16(raceId);
    sendMessage();
}

// The page size goes before the page number. Both are 16 bits wide, so swapped arguments keep the
// message well-formed and ask for the wrong entries.
void ProtocolGame::sendCyclopediaRequestCharacterInfo(
    const uint32_t playerId, const uint8_t type, const uint16_t entriesPerPage, const uint16_t page)
{
    OutputMessage& message = beginMessage(CyclopediaRequestCharacterInfoOpcode);
    message.addU32(playerId);
    message.addU8(type);
    message.addU16(entriesPerPage);
    message.addU16(page);
    sendMessage();
}

// One layout serves all request types. The parameters cover five of its nine fields, and the fixed
// 0 and empty values hold the places of the others, so none may be left out.
void ProtocolGame::sendCyclopediaHouseAuction(
    const uint8_t type, const uint32_t houseId, const uint32_t second, const uint64_t bid, const std::string& text)
{
    // The request fills the fields it has; the others go as 0 or empty.
    OutputMessage& message = beginMessage(CyclopediaHouseAuctionOpcode);
    message.addU8(type);
    message.addU32(houseId);
    message.addU32(second);
    message.addU32(0);
    message.addU32(0);
    message.addString(text);
    message.addString({});
    message.addU32(0);
    // The bid goes last and is the one 64-bit field, though it comes before the text in the
    // parameters.
    message.addU64(bid);
    sendMessage();
}

void ProtocolGame::sendRequestBosstiaryInfo()
{
    sendOpcode(RequestBosstiaryInfoOpcode);
}

void ProtocolGame::sendRequestBossSlotInfo()
{
    sendOpcode(RequestBossSlotInfoOpcode);
}

// The race id takes 32 bits here, unlike the 16 bits of the bestiary messages.
void ProtocolGame::sendRequestBossSlotAction(const uint8_t slot, const uint32_t raceId)
{
    OutputMessage& message = beginMessage(RequestBossSlotActionOpcode);
    message.addU8(slot);
    message.addU32(raceId);
    sendMessage();
}

// Turns the tracking of one race on or off; several races need one message each.
void ProtocolGame::sendStatusTrackerBestiary(const uint16_t raceId, const bool status)
{
    OutputMessage& message = beginMessage(StatusTrackerBestiaryOpcode);
    message.addU16(raceId);
    message.addU8(status ? 1 : 0);
    sendMessage();
}

// All filters go out in each request, in the order of the parameters. Nothing is remembered
// between calls, so asking for another page means repeating them.
void ProtocolGame::sendHighscoreInfo(const uint8_t type, const uint8_t category, const uint32_t vocation,
    const std::string& world, const uint8_t worldType, const uint8_t battleEye, const uint16_t page,
    const uint8_t entriesPerPage)
{
    OutputMessage& message = beginMessage(HighscoreInfoOpcode);
    message.addU8(type);
    message.addU8(category);
    message.addU32(vocation);
    message.addString(world);
    message.addU8(worldType);
    message.addU8(battleEye);
    message.addU16(page);
    message.addU8(entriesPerPage);
    sendMessage();
}

// The two strings are written for every product, so a purchase that needs neither passes empty
// ones.
void ProtocolGame::sendBuyStoreOffer(const uint32_t offerId, const uint8_t productType, const std::string& name,
    const uint8_t type, const std::string& location)
{
    OutputMessage& message = beginMessage(BuyStoreOfferOpcode);
    message.addU32(offerId);
    message.addU8(productType);
    message.addString(name);
    message.addU8(type);
    message.addString(location);
    sendMessage();
}

void ProtocolGame::sendRequestTransactionHistory(const uint32_t page, const uint32_t entriesPerPage)
{
    OutputMessage& message = beginMessage(RequestTransactionHistoryOpcode);
    // Both widths change with the version: from client 1097 the page takes 32 bits and the entries
    // 8; before that the page takes 16 and the entries 32. The body is five bytes in the new form
    // and six in the old.
    if (clientVersion() > 1096) {
        message.addU32(page);
        message.addU8(static_cast<uint8_t>(entriesPerPage));
    } else {
        message.addU16(static_cast<uint16_t>(page));
        message.addU32(entriesPerPage);
    }
    sendMessage();
}

// The sub-type byte tells this request from the others under the store opcode. Sort order and
// service type close the message, as they do in the requests by offer id and by search text.
void ProtocolGame::sendRequestStoreOffers(
    const std::string& category, const std::string& subCategory, const uint8_t sortOrder, const uint8_t serviceType)
{
    OutputMessage& message = beginMessage(RequestStoreOpcode);
    message.addU8(StoreOffers);
    message.addString(category);
    message.addString(subCategory);
    message.addU8(sortOrder);
    message.addU8(serviceType);
    sendMessage();
}

void ProtocolGame::sendRequestStoreHome()
{
    beginMessage(RequestStoreOpcode).addU8(StoreHome);
    sendMessage();
}

// Two fixed bytes follow the opcode, the sub-type and a 1, so callers have nothing to choose.
void ProtocolGame::sendRequestStorePremiumBoost()
{
    OutputMessage& message = beginMessage(RequestStoreOpcode);
    message.addU8(StorePremiumBoost);
    message.addU8(1);
    sendMessage();
}

// The offer id is a single byte in this request, while sendRequestStoreOfferById takes one of 32
// bits.
void ProtocolGame::sendRequestUsefulThings(const uint8_t offerId)
{
    OutputMessage& message = beginMessage(RequestStoreOpcode);
    message.addU8(StoreUsefulThings);
    message.addU8(offerId);
    sendMessage();
}

void ProtocolGame::sendRequestStoreOfferById(const uint32_t offerId, const uint8_t sortOrder, const uint8_t serviceType)
{
    OutputMessage& message = beginMessage(RequestStoreOpcode);
    message.addU8(StoreOfferById);
    message.addU32(offerId);
    message.addU8(sortOrder);
    message.addU8(serviceType);
    sendMessage();
}

void ProtocolGame::sendRequestStoreSearch(const std::string& text, const uint8_t sortOrder, const uint8_t serviceType)
{
    OutputMessage& message = beginMessage(RequestStoreOpcode);
    message.addU8(StoreSearch);
    message.addString(text);
    message.addU8(sortOrder);
    message.addU8(serviceType);
    sendMessage();
}

void ProtocolGame::sendOpenStore(const uint8_t serviceType, const std::string& category)
{
    // Sends nothing when the feature is missing. The sub-type requests above have no such test, so
    // their callers decide for themselves.
    if (!feature(Qrv::GameIngameStoreServiceType))
        return;
    OutputMessage& message = beginMessage(OpenStoreOpcode);
    message.addU8(serviceType);
    message.addString(category);
    sendMessage();
}

// The amount goes out as given; neither the balance nor the name is looked at here.
void ProtocolGame::sendTransferCoins(const std::string& recipient, const uint32_t amount)
{
    OutputMessage& message = beginMessage(TransferCoinsOpcode);
    message.addString(recipient);
    message.addU32(amount);
    sendMessage();
}

void ProtocolGame::sendOpenTransactionHistory(const uint8_t entriesPerPage)
{
    beginMessage(OpenTransactionHistoryOpcode).addU8(entriesPerPage);
    sendMessage();
}

void ProtocolGame::sendMarketLeave()
{
    sendOpcode(MarketLeaveOpcode);
}

void ProtocolGame::sendMarketBrowse(const uint16_t browseType, const uint16_t itemId, const uint8_t tier)
{
    // Browse type 3 asks for the offers of one item.
    OutputMessage& message = beginMessage(MarketBrowseOpcode);
    // Up to client 1250 the browse type is the whole body, 16 bits wide, and the other two
    // arguments are ignored.
    if (clientVersion() <= 1250) {
        message.addU16(browseType);
    } else {
        message.addU8(static_cast<uint8_t>(browseType));
        // An item id of 0 leaves the message at its type byte alone. Otherwise the id follows,
        // which makes three bytes.
        if (itemId != 0) {
            message.addU16(itemId);
            // The tier makes a fourth byte and needs both: browse type 3 and an item with a
            // classification. An unclassified item keeps three bytes whatever tier is passed.
            if (browseType == 3 && itemtypes::isClassified(itemId))
                message.addU8(tier);
        }
    }
    sendMessage();
}

void ProtocolGame::sendMarketCreateOffer(const uint8_t type, const uint16_t itemId, const uint8_t tier,
    const uint16_t amount, const uint64_t price, const bool anonymous)
{
    OutputMessage& message = beginMessage(MarketCreateOfferOpcode);
    message.addU8(type);
    message.addU16(itemId);
    // The tier stands directly after the id and exists for classified items alone, so its presence
    // can be told from the id. For other items the argument is ignored.
    if (itemtypes::isClassified(itemId))
        message.addU8(tier);
    message.addU16(amount);
    message.addU64(price);
    message.addU8(anonymous ? 1 : 0);
    sendMessage();
}

// An offer has no id of its own in these messages: timestamp and counter together name it, so both
// must be passed on exactly as they were received.
void ProtocolGame::sendMarketCancelOffer(const uint32_t timestamp, const uint16_t counter)
{
    OutputMessage& message = beginMessage(MarketCancelOfferOpcode);
    message.addU32(timestamp);
    message.addU16(counter);
    sendMessage();
}

// Names the offer as sendMarketCancelOffer does, and adds how many of its items to take.
void ProtocolGame::sendMarketAcceptOffer(const uint32_t timestamp, const uint16_t counter, const uint16_t amount)
{
    OutputMessage& message = beginMessage(MarketAcceptOfferOpcode);
    message.addU32(timestamp);
    message.addU16(counter);
    message.addU16(amount);
    sendMessage();
}

// The four fields are written for every action, so option and race id need a value even where the
// action has no use for them.
void ProtocolGame::sendPreyAction(const uint8_t slot, const uint8_t action, const uint8_t option, const uint16_t raceId)
{
    OutputMessage& message = beginMessage(PreyActionOpcode);
    message.addU8(slot);
    message.addU8(action);
    message.addU8(option);
    message.addU16(raceId);
    sendMessage();
}

void ProtocolGame::sendPreyRequest()
{
    sendOpcode(PreyRequestOpcode);
}

// The option decides whether no value, one or two follow, and how wide they are. Options up to 16
// without a case, such as 0 or 10, go out as the option byte alone.
void ProtocolGame::sendTaskBoardAction(const uint8_t option, const uint16_t value, const uint16_t extra)
{
    // Tested before the message is begun: a body for an unknown option could have any length, so
    // nothing is written or sent.
    if (option > LastTaskBoardOption) {
        g_logger.error("Unknown task board action option {}", option);
        return;
    }
    OutputMessage& message = beginMessage(TaskBoardActionOpcode);
    message.addU8(option);
    switch (option) {
        // These four take a value of one byte, so the callers' 16-bit value has to stay within
        // 255.
        case 2:
        case 7:
        case 9:
        case 11:
            message.addU8(static_cast<uint8_t>(value));
            break;
        // These five take the value at its full 16 bits; extra is ignored, as in the group above.
        case 5:
        case 8:
        case 12:
        case 13:
        case 14:
            message.addU16(value);
            break;
        // The two options that use extra as well, four bytes after the option.
        case 15:
        case 16:
            message.addU16(value);
            message.addU16(extra);
            break;
        default:
            break;
    }
    sendMessage();
}

void ProtocolGame::sendOpenPortableForge()
{
    sendOpcode(OpenPortableForgeOpcode);
}

// One fixed layout for all forge actions. The tier goes between the two item ids and belongs to
// the first of them by its place in the parameters; three flags travel as bytes of 0 or 1.
void ProtocolGame::sendForgeRequest(const uint8_t action, const bool convergence, const uint16_t firstItem,
    const uint8_t tier, const uint16_t secondItem, const bool core, const bool tierLoss)
{
    OutputMessage& message = beginMessage(ForgeRequestOpcode);
    message.addU8(action);
    message.addU8(convergence ? 1 : 0);
    message.addU16(firstItem);
    message.addU8(tier);
    message.addU16(secondItem);
    message.addU8(core ? 1 : 0);
    message.addU8(tierLoss ? 1 : 0);
    sendMessage();
}

// The page is 16 bits wide for callers but one byte on the wire, so pages have to stay within 255.
void ProtocolGame::sendForgeBrowseHistoryRequest(const uint16_t page)
{
    beginMessage(ForgeBrowseHistoryRequestOpcode).addU8(static_cast<uint8_t>(page));
    sendMessage();
}

// Six flags and four lists of names. Their numbers are fixed by the array types, so neither is
// written, and the order inside the arrays is the order on the wire.
void ProtocolGame::sendExivaOptions(
    const std::array<bool, 6>& flags, const std::array<std::vector<std::string>, 4>& lists)
{
    OutputMessage& message = beginMessage(ExivaOptionsOpcode);
    for (const bool flag : flags)
        message.addU8(flag ? 1 : 0);
    // Each list has its own 16-bit count and an empty one still writes 0; without it the next list
    // would be taken for this one.
    for (const std::vector<std::string>& names : lists) {
        const size_t count = countedEntries(names.size(), UINT16_MAX, "ProtocolGame::sendExivaOptions");
        message.addU16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i)
            message.addString(names[i]);
    }
    sendMessage();
}

void ProtocolGame::sendApplyImbuement(const uint8_t slot, const uint32_t imbuementId, const bool protection)
{
    OutputMessage& message = beginMessage(ApplyImbuementOpcode);
    message.addU8(slot);
    message.addU32(imbuementId);
    // The protection byte goes out up to client 1509. From 1510, where the imbuement window also
    // starts to name its kind, the argument is ignored.
    if (clientVersion() <= 1509)
        message.addU8(protection ? 1 : 0);
    sendMessage();
}

// Needs just the slot, without the item: like sendApplyImbuement it refers to the item whose
// window is open.
void ProtocolGame::sendClearImbuement(const uint8_t slot)
{
    beginMessage(ClearImbuementOpcode).addU8(slot);
    sendMessage();
}

void ProtocolGame::sendCloseImbuingWindow()
{
    sendOpcode(CloseImbuingWindowOpcode);
}

// Here the item is named by its full place, after a type byte, which sets it apart from the
// slot-based messages above.
void ProtocolGame::sendSelectImbuement(
    const uint8_t type, const Position& position, const uint16_t itemId, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(SelectImbuementOpcode);
    message.addU8(type);
    addThingAt(message, position, itemId, stackPosition);
    sendMessage();
}

void ProtocolGame::sendImbuementDurations(const bool open)
{
    beginMessage(ImbuementDurationsOpcode).addU8(open ? 1 : 0);
    sendMessage();
}

void ProtocolGame::sendOpenRewardWall()
{
    sendOpcode(OpenRewardWallOpcode);
}

void ProtocolGame::sendOpenRewardHistory()
{
    sendOpcode(OpenRewardHistoryOpcode);
}

// Sends the chosen items with their amounts. The map holds an id once and runs in ascending order,
// so the entries go out sorted by id; if more than 255 were given, the highest ids would be the
// ones left out.
void ProtocolGame::sendGetRewardDaily(const uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    OutputMessage& message = beginMessage(GetRewardDailyOpcode);
    message.addU8(bonusShrine);
    const size_t count = countedEntries(items.size(), UINT8_MAX, "ProtocolGame::sendGetRewardDaily");
    message.addU8(static_cast<uint8_t>(count));
    // A map has no access by index, so the iterator moves along with the counter. The counter
    // stops it at the cut, or at the end of the map.
    auto item = items.begin();
    for (size_t i = 0; i < count; ++i, ++item) {
        message.addU16(item->first);
        message.addU8(item->second);
    }
    sendMessage();
}

// Withdrawal has a fixed action and names the item by id without a position. The count is 32 bits
// wide, beyond what the 16-bit item counts could hold.
void ProtocolGame::sendStashWithdraw(const uint16_t itemId, const uint32_t count, const uint8_t stackPosition)
{
    OutputMessage& message = beginMessage(StashActionOpcode);
    message.addU8(StashWithdrawAction);
    message.addU16(itemId);
    message.addU32(count);
    message.addU8(stackPosition);
    sendMessage();
}

// For the actions on a thing at a place. The caller chooses the action byte; 3 is the withdrawal,
// which has the shorter body above.
void ProtocolGame::sendStashAction(const uint8_t action, const Position& position, const uint16_t itemId,
    const uint8_t stackPosition, const uint32_t count)
{
    OutputMessage& message = beginMessage(StashActionOpcode);
    message.addU8(action);
    addThingAt(message, position, itemId, stackPosition);
    message.addU32(count);
    sendMessage();
}

void ProtocolGame::sendOpenWheel(const uint32_t playerId)
{
    beginMessage(OpenWheelOpcode).addU32(playerId);
    sendMessage();
}

// Writes 36 point values, then the four gems, then a closing 0. Neither list has a count, so the
// lengths must not vary: surplus points are cut with an error and missing ones are filled with 0.
void ProtocolGame::sendApplyWheelPoints(const std::vector<uint16_t>& points, const std::array<uint16_t, 4>& gems)
{
    // Names for the log lines only. They follow the order of the gems argument, which is also the
    // order on the wire.
    static constexpr std::array<const char*, 4> GemSlots { "green", "red", "aqua", "purple" };
    OutputMessage& message = beginMessage(ApplyWheelPointsOpcode);
    const size_t given = countedEntries(points.size(), WheelSlots, "ProtocolGame::sendApplyWheelPoints");
    for (size_t slot = 0; slot < WheelSlots; ++slot) {
        // Slots beyond the given points get 0. With 30 points passed, slots 30 to 35 are filled
        // this way and the block stays at 72 bytes.
        const uint16_t value = slot < given ? points[slot] : 0;
        message.addU16(value);
        g_logger.debug("ProtocolGame::sendApplyWheelPoints: slot {} points {}", slot, value);
    }
    for (size_t i = 0; i < gems.size(); ++i) {
        // A flag byte precedes each gem, and the id follows only when the flag is 1. Gems 5, 0, 0,
        // 7 thus take 3 + 1 + 1 + 3 = 8 bytes. An id of 0 therefore means no gem.
        message.addU8(gems[i] != 0 ? 1 : 0);
        if (gems[i] != 0)
            message.addU16(gems[i]);
        g_logger.debug("ProtocolGame::sendApplyWheelPoints: {} gem {}", GemSlots[i], gems[i]);
    }
    message.addU8(0);
    // Has to come before sendMessage, since sending empties the message and there would be nothing
    // left to dump.
    g_logger.debug("ProtocolGame::sendApplyWheelPoints: {}", hexDump(message.getBuffer()));
    sendMessage();
}

void ProtocolGame::sendWheelGemAction(const uint8_t actionType, const uint16_t param, const uint8_t position)
{
    OutputMessage& message = beginMessage(WheelGemActionOpcode);
    message.addU8(actionType);
    // Types 0, 2 and 3 send param at 16 bits. Type 1 and those from 4 up send it as one byte, so
    // their values have to fit 255.
    if (actionType > 3 || actionType == 1) {
        message.addU8(static_cast<uint8_t>(param));
        // The position goes out for type 4 alone and is ignored for the others, though the log
        // line below shows it in every case.
        if (actionType == 4)
            message.addU8(position);
    } else {
        message.addU16(param);
    }
    sendMessage();
    g_logger.debug("[Client Gem Action] sendWheelGemAction enviado com sucesso -> actionType={} param={} pos={}",
        actionType, param, position);
}

// For the actions whose body is just the item id. Action 3 needs the two lists as well and is sent
// by sendWeaponProficiencyApply.
void ProtocolGame::sendWeaponProficiencyAction(const uint8_t action, const uint16_t itemId)
{
    OutputMessage& message = beginMessage(WeaponProficiencyOpcode);
    message.addU8(action);
    message.addU16(itemId);
    sendMessage();
}

// Writes the two lists one after the other, each with its own count byte. The caller has to keep
// them in step, as their lengths are not compared here.
void ProtocolGame::sendWeaponProficiencyApply(
    const uint16_t itemId, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    OutputMessage& message = beginMessage(WeaponProficiencyOpcode);
    message.addU8(WeaponProficiencyApplyAction);
    message.addU16(itemId);
    // The loop runs over pointers because a braced list of the vectors themselves would copy both.
    for (const std::vector<uint8_t>* list : { &first, &second }) {
        const size_t count = countedEntries(list->size(), UINT8_MAX, "ProtocolGame::sendWeaponProficiencyApply");
        message.addU8(static_cast<uint8_t>(count));
        for (size_t i = 0; i < count; ++i)
            message.addU8((*list)[i]);
    }
    sendMessage();
}
