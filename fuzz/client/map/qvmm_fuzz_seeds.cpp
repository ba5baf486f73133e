// Starting corpus: an empty cache file, one with blocks on three floors, and one whose second
// block unpacks to too few bytes.
#include <string>
#include <vector>

#include <zlib.h>

#include <fuzz/fuzzsupport.h>

namespace {

// Low byte first, whatever the host's order: 300 becomes 0x2C 0x01.
void u16(std::string& bytes, const uint16_t v)
{
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>(v >> 8));
}

std::string header()
{
    std::string bytes = "QVMM";
    // Equals the length of the whole header, 4 + 2 + 2 + 4 + 2 + 8 bytes; a longer closing text
    // changes this and the 8 below.
    u16(bytes, 22);
    u16(bytes, 1);
    bytes.append(4, '\0');
    u16(bytes, 8);
    return bytes + "QVMM 1.0";
}

std::string record(const uint16_t x, const uint16_t y, const uint8_t z, const size_t size)
{
    std::vector<uint8_t> tiles(size);
    for (size_t i = 0; i < size; ++i)
        tiles[i] = static_cast<uint8_t>(i % 3 == 0 ? 1 : i % 7);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(size)));
    // Goes in as the buffer's room and comes back as the bytes written, so only that many are
    // appended.
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, tiles.data(), static_cast<uLong>(size), 3);
    std::string bytes;
    u16(bytes, x);
    u16(bytes, y);
    bytes.push_back(static_cast<char>(z));
    // The length field has 16 bits, so packed tiles must stay below 65536 bytes.
    u16(bytes, static_cast<uint16_t>(packedSize));
    return bytes + std::string(reinterpret_cast<const char*>(packed.data()), packedSize);
}

// As wide as a record's x, y and z: 2 + 2 + 1 bytes.
const std::string End("\xff\xff\xff\xff\xff", 5);

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("empty.qvmm", header() + End);
        write("three.qvmm",
            header() + record(0, 0, 0, 12288) + record(64, 128, 7, 12288) + record(65472, 65472, 15, 12288) + End);
        write("short.qvmm", header() + record(64, 64, 7, 12288) + record(128, 64, 7, 300) + End);
    });
}
