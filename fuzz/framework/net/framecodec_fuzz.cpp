// Feeds arbitrary bytes to the frame decoder as a stream of frames from a server, under every layout and
// flag set, then reads whatever a frame decoded to; and checks that any body encodes and decodes back to
// itself. Memory errors are caught by AddressSanitizer, a broken round trip aborts.
#include <cstdlib>
#include <cstring>
#include <string>

#include <framework/core/logger.h>
#include <framework/net/clientversion.h>
#include <framework/net/framecodec.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/stdext/exception.h>

namespace {

constexpr uint16_t Versions[] = { 1098, 1300, 1404, 1405 };

void configure(FrameCodec& codec, const uint8_t setup)
{
    codec.enableChecksum(setup & 4);
    codec.enableSequencedPackets(setup & 8);
    codec.enableXteaEncryption(setup & 16);
    codec.setXteaKey({ 0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10 });
}

// Reads the decoded message the way a careless parser would: every read must either succeed within the
// frame or throw.
void drain(InputMessage& message)
{
    for (int i = 0; i < 64 && !message.eof(); ++i) {
        try {
            switch (message.peekU8() % 5) {
                case 0:
                    message.getU8();
                    break;
                case 1:
                    message.getU16();
                    break;
                case 2:
                    message.getU32();
                    break;
                case 3:
                    message.getString();
                    break;
                default:
                    message.getDouble();
                    break;
            }
        } catch (const stdext::exception&) {
            return;
        }
    }
}

void roundTrip(const uint8_t setup, const uint8_t* data, const size_t size)
{
    FrameCodec sender;
    FrameCodec receiver;
    configure(sender, setup);
    configure(receiver, setup);
    const bool blocks = net::getClientVersion() >= net::BlockFrameVersion;
    if ((blocks && !(setup & 12)) || (!blocks && size == 0 && !(setup & 16)))
        return; // layouts that cannot carry such a body at all
    OutputMessage message;
    try {
        message.addBytes({ reinterpret_cast<const char*>(data), size });
        sender.encode(message);
    } catch (const stdext::exception&) {
        return; // too large for the padding: refused before anything is sent
    }
    const std::string frame = message.getBuffer();
    InputMessage received;
    const auto status = receiver.decode(received, { reinterpret_cast<const uint8_t*>(frame.data()), frame.size() });
    if (status != FrameStatus::Ok || received.getUnreadSize() != static_cast<int>(size)
        || std::memcmp(received.getReadBuffer(), data, size) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;

    const uint8_t setup = data[0];
    net::setClientVersion(Versions[setup & 3]);
    ++data;
    --size;

    if (setup & 32) {
        roundTrip(setup, data, size);
        return 0;
    }

    // One codec for the whole input: the inflate mode and stream carry from frame to frame, as they do on
    // a connection. Refused frames do not stop the walk, so the state after a failure is exercised too.
    FrameCodec codec;
    configure(codec, setup);
    InputMessage message;
    while (size >= 2) {
        uint32_t bodySize = 0;
        const FrameStatus status = codec.readSize(message, data, bodySize);
        data += 2;
        size -= 2;
        if (status != FrameStatus::Ok)
            continue;
        const size_t take = std::min<size_t>(bodySize, size);
        if (codec.readBody(message, data, static_cast<uint32_t>(take)) == FrameStatus::Ok)
            drain(message);
        data += take;
        size -= take;
    }
    return 0;
}
