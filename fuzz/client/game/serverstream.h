// What the server-stream fuzz target and its seeds share: the profile the first byte picks and the
// framing of the messages after it, each a 16-bit little-endian length and that many bytes (the last
// one cut short where the input ends).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <client/game/protocolgame.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/inputmessage.h>
#include <tools/gameserver/profile.h>

namespace serverstream {

inline const gameserver::Profile& profileOf(const uint8_t pick)
{
    const auto& profiles = gameserver::Profile::named();
    return profiles[pick % profiles.size()];
}

inline std::vector<std::string_view> messagesOf(std::string_view rest)
{
    std::vector<std::string_view> messages;
    while (rest.size() >= 2) {
        const size_t length = static_cast<uint8_t>(rest[0]) | static_cast<size_t>(static_cast<uint8_t>(rest[1])) << 8;
        rest.remove_prefix(2);
        messages.push_back(rest.substr(0, length));
        rest.remove_prefix(std::min(length, rest.size()));
    }
    return messages;
}

inline void appendMessage(std::string& stream, const std::string_view message)
{
    stream += static_cast<char>(message.size() & 0xFF);
    stream += static_cast<char>(message.size() >> 8);
    stream += message;
}

// The protocol reads one message of the stream as it reads one that arrived; an empty one, or one
// larger than a message can be, is passed over. What the message scheduled runs before the next one
// arrives, as the network poll leaves it.
inline void dispatch(const ProtocolGamePtr& protocol, const std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > InputMessage::BufferSize - 16)
        return;
    const auto message = InputMessage::create();
    message->reset();
    message->setHeaderSize(0);
    message->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    protocol->dispatchServerMessage(message);
    g_dispatcher.poll();
}

} // namespace serverstream
