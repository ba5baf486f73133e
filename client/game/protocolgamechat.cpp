// The parsers of the chat: talk, the channel list, opened channels, channel events and the text
// messages of the console, whose damage, healing and experience numbers also rise over the map. The
// wire's message-mode byte becomes the session's own mode through the version's message-mode table.
#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include <client/core/gamefeatures.h>
#include <client/map/map.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "game.h"
#include "messagemodetable.h"
#include "protocolgame.h"

namespace {

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

template <size_t N> bool isOneOf(const Qrv::MessageMode mode, const std::array<uint8_t, N>& modes)
{
    return std::ranges::find(modes, static_cast<uint8_t>(mode)) != modes.end();
}

// What follows the mode byte of a talk: the speaker's position for what is said on the map, a
// channel id for channel talk, nothing for private and broadcast texts; mode 47 carries a u32 the
// client has no use for.
constexpr std::array<uint8_t, 11> TalkPositionModes { 1, 2, 3, 9, 11, 34, 35, 43, 44, 51, 56 };
constexpr std::array<uint8_t, 7> TalkPlainModes { 4, 5, 10, 12, 14, 48, 49 };
constexpr std::array<uint8_t, 4> TalkChannelModes { 6, 7, 8, 13 };
constexpr uint8_t TalkSkippedValueMode = 47;

// The text-message layouts by mode: a channel's text; two numbers with their colours (damage
// dealt and received); one number (healing, mana); one number that is 64-bit on newer clients
// (experience); a counted text.
constexpr uint8_t TextChannelMode = 6;
constexpr std::array<uint8_t, 3> TextTwoValueModes { 21, 22, 25 };
constexpr std::array<uint8_t, 3> TextOneValueModes { 23, 26, 41 };
constexpr std::array<uint8_t, 2> TextWideValueModes { 24, 27 };
constexpr std::array<uint8_t, 3> TextCountedModes { 31, 32, 33 };
// From this client version the experience numbers are 64-bit.
constexpr uint16_t WideExperienceVersion = 1332;
// From this client version a talk with a statement id carries a byte after the speaker's name.
constexpr uint16_t StatementByteVersion = 1281;

// A number of a text message, as the map shows it rising from the tile.
struct RisingNumber
{
    uint64_t value;
    uint8_t color;
};

void addRisingNumber(const Position& position, const RisingNumber& number)
{
    g_map.addAnimatedText(
        std::make_shared<AnimatedText>(std::to_string(number.value), Creature::colorFromIndex(number.color)), position);
}

// The two name lists of an opened channel (its players, then those invited), read and dropped.
void skipChannelPlayerLists(const InputMessagePtr& message)
{
    if (!feature(Qrv::GameChannelPlayerList))
        return;
    for (int list = 0; list < 2; ++list) {
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i)
            message->getString();
    }
}

} // namespace

void ProtocolGame::parseTalk(const InputMessagePtr& message)
{
    const uint32_t statementId = feature(Qrv::GameMessageStatements) ? message->getU32() : 0;
    const std::string name = g_game.formatCreatureName(message->getString());
    if (statementId != 0 && g_gameFeatures.getClientVersion() >= StatementByteVersion)
        message->getU8();
    const uint16_t level = feature(Qrv::GameMessageLevel) ? message->getU16() : 0;
    const uint8_t byte = message->getU8();
    const Qrv::MessageMode mode = g_messageModes.fromByte(byte);

    uint16_t channelId = 0;
    Position position;
    if (isOneOf(mode, TalkPositionModes))
        position = getPosition(message);
    else if (isOneOf(mode, TalkChannelModes))
        channelId = message->getU16();
    else if (mode == TalkSkippedValueMode)
        message->getU32();
    else if (!isOneOf(mode, TalkPlainModes))
        throw stdext::exception("ProtocolGame::parseTalk: unknown message mode {}", byte);

    const std::string text = message->getString();
    g_game.processTalk(name, level, mode, text, channelId, position);
}

void ProtocolGame::parseChannelList(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint16_t, std::string>> channels;
    channels.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t id = message->getU16();
        channels.emplace_back(id, message->getString());
    }
    g_game.processChannelList(channels);
}

void ProtocolGame::parseOpenChannel(const InputMessagePtr& message)
{
    const uint16_t channelId = message->getU16();
    const std::string name = message->getString();
    skipChannelPlayerLists(message);
    g_game.processOpenChannel(channelId, name);
}

void ProtocolGame::parseOpenPrivateChannel(const InputMessagePtr& message)
{
    g_game.processOpenPrivateChannel(g_game.formatCreatureName(message->getString()));
}

void ProtocolGame::parseOpenOwnPrivateChannel(const InputMessagePtr& message)
{
    const uint16_t channelId = message->getU16();
    const std::string name = message->getString();
    skipChannelPlayerLists(message);
    g_game.processOpenOwnPrivateChannel(channelId, name);
}

void ProtocolGame::parseTextMessage(const InputMessagePtr& message)
{
    const uint8_t byte = message->getU8();
    const Qrv::MessageMode mode = g_messageModes.fromByte(byte);
    g_logger.debug("[ProtocolGame::parseTextMessage] code: {}, mode: {}", byte, std::to_string(static_cast<int>(mode)));

    // The numbers go to the map once the whole message has been read, so that a cut-off one shows
    // nothing.
    Position position;
    std::vector<RisingNumber> numbers;
    if (mode == TextChannelMode) {
        message->getU16();
    } else if (isOneOf(mode, TextTwoValueModes)) {
        position = getPosition(message);
        for (int i = 0; i < 2; ++i) {
            const uint32_t value = message->getU32();
            const uint8_t color = message->getU8();
            // A side that took nothing shows no number.
            if (value != 0)
                numbers.push_back({ value, color });
        }
    } else if (isOneOf(mode, TextOneValueModes)) {
        position = getPosition(message);
        const uint32_t value = message->getU32();
        numbers.push_back({ value, message->getU8() });
    } else if (isOneOf(mode, TextWideValueModes)) {
        position = getPosition(message);
        const uint64_t value
            = g_gameFeatures.getClientVersion() >= WideExperienceVersion ? message->getU64() : message->getU32();
        numbers.push_back({ value, message->getU8() });
    } else if (isOneOf(mode, TextCountedModes)) {
        message->getU16();
    } else if (mode == Qrv::MessageInvalid) {
        throw stdext::exception("ProtocolGame::parseTextMessage: unknown message mode {}", byte);
    }
    const std::string text = message->getString();

    for (const RisingNumber& number : numbers)
        addRisingNumber(position, number);
    g_game.processTextMessage(mode, text);
}

void ProtocolGame::parseChannelEvent(const InputMessagePtr& message)
{
    const uint16_t channelId = message->getU16();
    const std::string name = message->getString();
    const uint8_t eventType = message->getU8();
    g_lua.callGlobalField("g_game", "onChannelEvent", channelId, name, eventType);
}
