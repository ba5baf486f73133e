// Reads a received message field by field in an order the input chooses, as the game protocol's
// parsers would on a server's bytes: every read must return what lies inside the message or throw,
// and no position may leave the buffer. The first byte says how many of the following bytes are
// the list of reads; the rest is the message.
#include <string>

#include <framework/net/clientversion.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include <fuzz/fuzzsupport.h>

namespace {

constexpr uint16_t Versions[] = { 1098, 1405 };

void step(InputMessage& message, const uint8_t op, const uint8_t argument)
{
    const int before = message.getReadSize();
    switch (op % 12) {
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
            message.getU64();
            break;
        case 4: {
            const std::string text = message.getString();
            fuzz::check(text.size() + 2 <= static_cast<size_t>(message.getReadSize() - before));
            break;
        }
        case 5:
            message.getDouble();
            break;
        case 6:
            message.peekU8();
            break;
        case 7:
            message.peekU16();
            break;
        case 8:
            message.peekU32();
            break;
        case 9:
            message.skipBytes(argument);
            break;
        case 10:
            message.readChecksum();
            break;
        default:
            fuzz::check(message.getBuffer().size() == message.getMessageSize());
            break;
    }
    fuzz::check(message.getReadPos() <= InputMessage::BufferSize);
    // Every read but a skip stays inside the message.
    if (op % 12 != 9 && message.getReadSize() != before)
        fuzz::check(message.getReadSize() <= static_cast<int>(message.getMessageSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    net::setClientVersion(Versions[data[0] & 1]);
    const size_t opCount = std::min<size_t>(data[0] >> 1, size - 1);
    const uint8_t* ops = data + 1;
    const uint8_t* body = ops + opCount;
    const size_t bodySize = size - 1 - opCount;

    InputMessage message;
    try {
        message.fillBuffer(body, static_cast<uint32_t>(bodySize));
    } catch (const stdext::exception&) {
        return 0; // larger than any frame
    }
    for (size_t i = 0; i < opCount; ++i) {
        try {
            step(message, ops[i], i + 1 < opCount ? ops[i + 1] : 0);
        } catch (const stdext::exception&) { }
    }
    return 0;
}
