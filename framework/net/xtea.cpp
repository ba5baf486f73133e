#include "xtea.h"

namespace xtea {

namespace {

constexpr uint32_t Delta = 0x9E3779B9;
constexpr int Cycles = 32;

uint32_t load(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

void store(uint8_t* p, const uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The per-cycle key terms (sum + key word) depend only on the key, so they are worked out once per call
// instead of once per block.
struct Schedule
{
    uint32_t first[Cycles];
    uint32_t second[Cycles];

    explicit Schedule(const Key& key)
    {
        uint32_t sum = 0;
        for (int i = 0; i < Cycles; ++i) {
            first[i] = sum + key[sum & 3];
            sum += Delta;
            second[i] = sum + key[(sum >> 11) & 3];
        }
    }
};

} // namespace

void encrypt(uint8_t* data, const size_t size, const Key& key)
{
    const Schedule schedule(key);
    for (size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32_t v0 = load(data + offset);
        uint32_t v1 = load(data + offset + 4);
        for (int i = 0; i < Cycles; ++i) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ schedule.first[i];
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ schedule.second[i];
        }
        store(data + offset, v0);
        store(data + offset + 4, v1);
    }
}

void decrypt(uint8_t* data, const size_t size, const Key& key)
{
    const Schedule schedule(key);
    for (size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32_t v0 = load(data + offset);
        uint32_t v1 = load(data + offset + 4);
        for (int i = Cycles - 1; i >= 0; --i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ schedule.second[i];
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ schedule.first[i];
        }
        store(data + offset, v0);
        store(data + offset + 4, v1);
    }
}

} // namespace xtea
