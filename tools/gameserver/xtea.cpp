#include "xtea.h"

#include <stdexcept>

namespace gameserver::xtea {

namespace {

constexpr uint32_t Delta = 0x9E3779B9;
constexpr int Cycles = 32;

uint32_t load(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void store(uint8_t* at, const uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void checkBlocks(const size_t size)
{
    if (size % 8 != 0)
        throw std::invalid_argument("XTEA works on whole 8-byte blocks");
}

} // namespace

void encrypt(uint8_t* data, const size_t size, const Key& key)
{
    checkBlocks(size);
    for (size_t at = 0; at < size; at += 8) {
        uint32_t v0 = load(data + at), v1 = load(data + at + 4), sum = 0;
        for (int i = 0; i < Cycles; ++i) {
            v0 += ((v1 << 4 ^ v1 >> 5) + v1) ^ (sum + key[sum & 3]);
            sum += Delta;
            v1 += ((v0 << 4 ^ v0 >> 5) + v0) ^ (sum + key[sum >> 11 & 3]);
        }
        store(data + at, v0);
        store(data + at + 4, v1);
    }
}

void decrypt(uint8_t* data, const size_t size, const Key& key)
{
    checkBlocks(size);
    for (size_t at = 0; at < size; at += 8) {
        uint32_t v0 = load(data + at), v1 = load(data + at + 4), sum = Delta * Cycles;
        for (int i = 0; i < Cycles; ++i) {
            v1 -= ((v0 << 4 ^ v0 >> 5) + v0) ^ (sum + key[sum >> 11 & 3]);
            sum -= Delta;
            v0 -= ((v1 << 4 ^ v1 >> 5) + v1) ^ (sum + key[sum & 3]);
        }
        store(data + at, v0);
        store(data + at + 4, v1);
    }
}

} // namespace gameserver::xtea
