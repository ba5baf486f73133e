// Replays a record file into a protocol: the received messages are handed over at the pace they
// were recorded (by the frame clock, stepped on the main dispatcher); what the client sends goes
// nowhere, and its logout ends the replay. Used on the logic thread; hold it by a shared pointer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <string_view>
#include <utility>

#include <boost/system/error_code.hpp>

#include <framework/events/declarations.h>
#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class PacketPlayer : public LuaObject
{
public:
    using PacketCallback = std::function<void(const SharedBuffer&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;
    using Packet = std::pair<int64_t, SharedBuffer>;

    // The opcode of the game protocol's logout message.
    static constexpr uint8_t LogoutOpcode = 20;
    // The largest body an input message can take behind its header reserve; a longer record is
    // malformed and ends the parse.
    static constexpr size_t MaxPacketSize = 65536 - 8;

    // Reads "records/<file>" from the folder the recorder writes to. A missing or unreadable file,
    // or a name outside that folder, leaves nothing to play.
    explicit PacketPlayer(std::string_view file);
    ~PacketPlayer() override;
    PacketPlayer(const PacketPlayer&) = delete;
    PacketPlayer& operator=(const PacketPlayer&) = delete;

    void start(PacketCallback packetCallback, ErrorCallback errorCallback);
    void onOutputPacket(const OutputMessage& message);

    const std::deque<Packet>& getIncoming() const { return m_incoming; }
    const std::deque<Packet>& getOutgoing() const { return m_outgoing; }

    // Parses record text into the two queues; stops at the first record that does not read.
    static void parse(std::istream& in, std::deque<Packet>& incoming, std::deque<Packet>& outgoing);

private:
    void process();
    void schedule(int64_t delay);
    void finish();

    std::deque<Packet> m_incoming;
    std::deque<Packet> m_outgoing;
    int64_t m_startTime { 0 };
    ScheduledEventPtr m_event;
    PacketCallback m_packetCallback;
    ErrorCallback m_errorCallback;
    bool m_finished { false };
};
