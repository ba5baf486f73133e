// Records a short exchange with the packet recorder and writes the record file as the starting
// corpus, so the fuzzer begins from the format the recorder really writes.
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/packetrecorder.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const auto& scratch = fuzz::ScratchFolder::get();
        {
            PacketRecorder recorder("seed.rec");
            OutputMessage login;
            login.addU8(10);
            recorder.addOutputPacket(login); // the login is never written
            for (uint8_t opcode : { 0x0A, 0x64, 0xB4 }) {
                InputMessage received;
                const uint8_t body[] = { opcode, 0x01, 0x00, 0x41, 0xFF };
                received.fillBuffer(body, sizeof(body));
                g_clock.set(g_clock.micros() + 15000);
                recorder.addInputPacket(received);
                OutputMessage sent;
                sent.addU8(static_cast<uint8_t>(opcode + 1));
                sent.addString("hi");
                recorder.addOutputPacket(sent);
            }
        }
        std::ifstream in(scratch.path() / "records" / "seed.rec", std::ios::binary);
        const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        write("exchange.rec", text);
        write("odd.rec", "< 0 0a0\n> 5 zz\n< 7 " + std::string(40, 'f') + "\n");
    });
}
