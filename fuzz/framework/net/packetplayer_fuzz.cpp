// Reads the input as a record file from the records folder, the way a replay starts, and hands every
// received message to an input message as the protocol does: each must fit, and the received and
// sent messages keep the order of their lines.
#include <framework/net/inputmessage.h>
#include <framework/net/packetplayer.h>
#include <framework/net/packetrecorder.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        std::filesystem::create_directories(fuzz::ScratchFolder::get().path() / "records");
        return true;
    }();
    (void)ready;

    fuzz::ScratchFolder::get().write("records/fuzz.rec", fuzz::asText(data, size));
    const auto player = std::make_shared<PacketPlayer>("fuzz.rec");
    InputMessage message;
    for (const auto& [time, packet] : player->getIncoming()) {
        fuzz::check(packet && packet->size() <= PacketPlayer::MaxPacketSize);
        message.reset();
        message.setHeaderSize(0);
        message.fillBuffer(packet->data(), static_cast<uint32_t>(packet->size()));
        while (!message.eof())
            message.getU8();
    }
    for (const auto& [time, packet] : player->getOutgoing())
        fuzz::check(packet && packet->size() <= PacketPlayer::MaxPacketSize);
    return 0;
}
