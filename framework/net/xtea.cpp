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

// Blocks are independent, and one block is a single long chain of dependent operations; working on
// several at once lets the processor overlap the chains.
template <int Lanes> void encryptLanes(uint8_t* data, const Schedule& schedule)
{
    uint32_t v0[Lanes];
    uint32_t v1[Lanes];
    for (int j = 0; j < Lanes; ++j) {
        v0[j] = load(data + 8 * j);
        v1[j] = load(data + 8 * j + 4);
    }
    for (int i = 0; i < Cycles; ++i) {
        for (int j = 0; j < Lanes; ++j)
            v0[j] += (((v1[j] << 4) ^ (v1[j] >> 5)) + v1[j]) ^ schedule.first[i];
        for (int j = 0; j < Lanes; ++j)
            v1[j] += (((v0[j] << 4) ^ (v0[j] >> 5)) + v0[j]) ^ schedule.second[i];
    }
    for (int j = 0; j < Lanes; ++j) {
        store(data + 8 * j, v0[j]);
        store(data + 8 * j + 4, v1[j]);
    }
}

template <int Lanes> void decryptLanes(uint8_t* data, const Schedule& schedule)
{
    uint32_t v0[Lanes];
    uint32_t v1[Lanes];
    for (int j = 0; j < Lanes; ++j) {
        v0[j] = load(data + 8 * j);
        v1[j] = load(data + 8 * j + 4);
    }
    for (int i = Cycles - 1; i >= 0; --i) {
        for (int j = 0; j < Lanes; ++j)
            v1[j] -= (((v0[j] << 4) ^ (v0[j] >> 5)) + v0[j]) ^ schedule.second[i];
        for (int j = 0; j < Lanes; ++j)
            v0[j] -= (((v1[j] << 4) ^ (v1[j] >> 5)) + v1[j]) ^ schedule.first[i];
    }
    for (int j = 0; j < Lanes; ++j) {
        store(data + 8 * j, v0[j]);
        store(data + 8 * j + 4, v1[j]);
    }
}

constexpr int Lanes = 8;

} // namespace

void encrypt(uint8_t* data, const size_t size, const Key& key)
{
    const Schedule schedule(key);
    size_t offset = 0;
    for (; offset + 8 * Lanes <= size; offset += 8 * Lanes)
        encryptLanes<Lanes>(data + offset, schedule);
    for (; offset + 8 <= size; offset += 8)
        encryptLanes<1>(data + offset, schedule);
}

void decrypt(uint8_t* data, const size_t size, const Key& key)
{
    const Schedule schedule(key);
    size_t offset = 0;
    for (; offset + 8 * Lanes <= size; offset += 8 * Lanes)
        decryptLanes<Lanes>(data + offset, schedule);
    for (; offset + 8 <= size; offset += 8)
        decryptLanes<1>(data + offset, schedule);
}

} // namespace xtea
