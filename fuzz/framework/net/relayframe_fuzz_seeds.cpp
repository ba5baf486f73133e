// Starting corpus: frames of every kind built by the relay frame builder, and a relay's numbering
// of a session's frames out of order and with copies.
#include <framework/net/relayframe.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        std::string frames(1, '\0');
        for (const auto& frame : { relay::buildPing(7, 0), relay::buildOpen(0x01020304, 4000),
                 relay::buildData(0x01020304, 1, 0, std::vector<uint8_t> { 1, 0, 0xAA }),
                 relay::buildData(5, 2, 1, std::vector<uint8_t> { 3, 0, 1, 2, 3 }), relay::buildClose(0x01020304) })
            frames += fuzz::asText(frame);
        write("frames.bin", frames);

        // Distances from the next id due (little endian) and an acknowledgement each.
        std::string numbering(1, '\1');
        for (const int distance : { 0, 2, 1, 0, -1, 1023, 1024, -2, 0 }) {
            numbering += static_cast<char>(distance & 0xFF);
            numbering += static_cast<char>((distance >> 8) & 0xFF);
            numbering += '\x01';
        }
        write("numbering.bin", numbering);
    });
}
