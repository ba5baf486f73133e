// The relay's side of the proxy connection. Mode 0 parses the input as frame bodies one after the
// other, as a relay connection reads them: a data frame's message must lie inside its body, and a
// frame built from what was parsed must parse back the same. Mode 1 hands a session a relay's
// numbering of frames (packet id steps and acknowledgements from the input): messages must come
// out in order, each once, and the session never holds more than its window.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <framework/net/proxymanager.h>
#include <framework/net/relayframe.h>
#include <framework/net/session.h>

#include <fuzz/fuzzsupport.h>

namespace {

uint32_t readU32(const uint8_t* data)
{
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16
        | static_cast<uint32_t>(data[3]) << 24;
}

void parseFrames(const uint8_t* data, size_t size)
{
    while (size >= relay::HeaderSize) {
        const uint16_t length
            = relay::readBodySize(std::span<const uint8_t, relay::HeaderSize>(data, relay::HeaderSize));
        data += relay::HeaderSize;
        size -= relay::HeaderSize;
        const size_t taken = std::min<size_t>(length, size);
        const auto frame = relay::parseBody({ data, taken });
        if (frame && frame->kind == relay::FrameKind::Data) {
            fuzz::check(frame->message.size() >= 2 && frame->message.size() + relay::MinBodySize <= taken);
            fuzz::check(frame->message.size() == 2u + (frame->message[0] | frame->message[1] << 8));
            const auto rebuilt = relay::buildData(frame->sessionId, frame->packetId, frame->ack, frame->message);
            if (!rebuilt.empty()) {
                const auto again
                    = relay::parseBody({ rebuilt.data() + relay::HeaderSize, rebuilt.size() - relay::HeaderSize });
                fuzz::check(again && again->sessionId == frame->sessionId && again->packetId == frame->packetId
                    && again->ack == frame->ack && again->message == frame->message);
            }
        }
        data += taken;
        size -= taken;
    }
}

void runSession(const uint8_t* data, size_t size)
{
    static ProxyManager manager;
    std::vector<uint32_t> delivered;
    const auto session = std::make_shared<Session>(
        manager, 4000, [&](const SharedBuffer& buffer) { delivered.push_back(readU32(buffer->data())); }, nullptr);

    std::set<uint32_t> accepted;
    // Each frame: a signed distance from the next id due (so the ids fall on both sides of the
    // window's edges) and an acknowledgement; the message carries the packet id, to tell copies apart.
    while (size >= 3) {
        const auto distance = static_cast<int16_t>(data[0] | data[1] << 8);
        const uint32_t next = static_cast<uint32_t>(delivered.size()) + 1;
        const auto packetId = static_cast<uint32_t>(static_cast<int64_t>(next) + distance);
        const uint32_t ack = data[2];
        data += 3;
        size -= 3;
        auto message = std::make_shared<std::vector<uint8_t>>(4);
        for (int i = 0; i < 4; ++i)
            (*message)[i] = static_cast<uint8_t>(packetId >> (8 * i));
        const bool kept = session->onProxyPacket(packetId, ack, message);
        fuzz::check(kept == (packetId < next || packetId - next < Session::MaxHeldAhead));
        if (kept && packetId >= next)
            accepted.insert(packetId);
    }
    // Delivered in order from 1 without gaps or copies, and only ids a relay sent.
    for (size_t i = 0; i < delivered.size(); ++i)
        fuzz::check(delivered[i] == i + 1 && accepted.contains(delivered[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    if (data[0] & 1)
        runSession(data + 1, size - 1);
    else
        parseFrames(data + 1, size - 1);
    return 0;
}
