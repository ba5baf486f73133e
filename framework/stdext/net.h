// IPv4 address text, subnet listing and URL splitting. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// An IPv4 address as it lies in memory in network byte order: the first octet is the lowest byte
// (127.0.0.1 has 127 in the lowest byte).
using ipv4_t = uint32_t;

std::string ip_to_string(ipv4_t address);
// The address of dotted decimal text; text that is not an address throws stdext::exception with
// the networking library's message.
ipv4_t string_to_ip(std::string_view text);
// Every address of the subnet of address with that prefix length, ascending, leaving out those whose
// last octet is 0 or 255; a prefix length of 32 or more gives the address alone. Prefix lengths
// below 8 (16 million addresses or more) throw stdext::exception.
std::vector<ipv4_t> listSubnetAddresses(ipv4_t address, uint8_t prefixLength);

struct url
{
    std::string protocol;
    std::string domain;
    std::string port;
    std::string path;
};

// Splits "[protocol://]domain[:port][/path]" (protocol: 2 to 5 of the letters h, t, p, s, w in any
// case). Missing parts default to "http", "443" for https and wss or "80" otherwise, and "/".
// Text of any other shape gives four empty fields.
url parse_url(std::string_view text);

} // namespace stdext
