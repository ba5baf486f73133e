// Helpers shared by the network tests: hexadecimal byte strings, the client version for one test, and a
// look at what was logged.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/logger.h>
#include <framework/net/clientversion.h>

namespace nettest {

inline std::vector<uint8_t> bytes(const std::string_view hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::string hex(const uint8_t* data, const size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

inline std::string hex(const std::string_view data)
{
    return hex(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Sets the client version for the life of the object and puts the old one back.
class ScopedClientVersion
{
public:
    explicit ScopedClientVersion(const uint16_t version)
        : m_previous(net::getClientVersion())
    {
        net::setClientVersion(version);
    }
    ~ScopedClientVersion() { net::setClientVersion(m_previous); }

private:
    uint16_t m_previous;
};

} // namespace nettest
