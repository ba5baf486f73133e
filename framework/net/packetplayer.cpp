#include "packetplayer.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

#include <boost/asio/error.hpp>

#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/events/scheduledevent.h>

#include "outputmessage.h"
#include "packetrecorder.h"

namespace {

int hexValue(const char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two characters at a time from the left, a last odd one alone; each piece counts from its leading
// hex digits, a piece that starts with none is 0.
std::vector<uint8_t> decodeHex(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve((text.size() + 1) / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < std::min(i + 2, text.size()); ++j) {
            const int digit = hexValue(text[j]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

} // namespace

PacketPlayer::PacketPlayer(const std::string_view file)
{
    if (!PacketRecorder::isValidFileName(file))
        return;
    std::ifstream in(std::filesystem::path(PacketRecorder::getRecordsFolder()) / std::string(file));
    if (in)
        parse(in, m_incoming, m_outgoing);
}

PacketPlayer::~PacketPlayer()
{
    if (m_event)
        m_event->cancel();
}

void PacketPlayer::parse(std::istream& in, std::deque<Packet>& incoming, std::deque<Packet>& outgoing)
{
    in.imbue(std::locale::classic());
    std::string direction, hex;
    int64_t time = 0;
    while (in >> direction >> time >> hex) {
        // Longer than any message a protocol can take: the file is broken from here on.
        if (hex.size() > MaxPacketSize * 2)
            break;
        if (direction.size() != 1)
            continue;
        if (direction[0] == '<')
            incoming.emplace_back(time, std::make_shared<const std::vector<uint8_t>>(decodeHex(hex)));
        else if (direction[0] == '>')
            outgoing.emplace_back(time, std::make_shared<const std::vector<uint8_t>>(decodeHex(hex)));
    }
}

void PacketPlayer::start(PacketCallback packetCallback, ErrorCallback errorCallback)
{
    m_packetCallback = std::move(packetCallback);
    m_errorCallback = std::move(errorCallback);
    m_startTime = g_clock.millis();
    schedule(50);
}

void PacketPlayer::schedule(const int64_t delay)
{
    // The event holds the player weakly: a player that is let go while an event is pending ends.
    m_event = g_dispatcher.scheduleEventEx(
        "PacketPlayer::process",
        [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                std::static_pointer_cast<PacketPlayer>(self)->process();
        },
        static_cast<int>(std::min<int64_t>(delay, INT_MAX)));
}

void PacketPlayer::process()
{
    // The callbacks may let go of this player; keep it for the rest of the step.
    const auto self = shared_from_this();
    while (!m_incoming.empty() && !m_finished) {
        const int64_t delay = m_startTime + m_incoming.front().first - g_clock.millis();
        if (delay > 1) {
            schedule(delay);
            return;
        }
        const SharedBuffer packet = std::move(m_incoming.front().second);
        m_incoming.pop_front();
        if (m_packetCallback)
            m_packetCallback(packet);
    }
    finish();
}

void PacketPlayer::onOutputPacket(const OutputMessage& message)
{
    if (message.getMessageSize() == 0 || message.getHeaderPos() >= OutputMessage::BufferSize)
        return;
    if (message.getHeaderBuffer()[0] == LogoutOpcode)
        finish();
}

void PacketPlayer::finish()
{
    // Ends once, whether by the last packet or by the client's logout during a step.
    if (m_finished)
        return;
    m_finished = true;
    if (m_errorCallback)
        m_errorCallback(boost::asio::error::eof);
    if (m_event) {
        m_event->cancel();
        m_event.reset();
    }
}
