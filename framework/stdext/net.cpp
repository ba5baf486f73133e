/*
 * Converts IPv4 addresses between text and number, lists the addresses of a subnet and splits
 * URLs. Addresses go in and out with the first octet in the lowest byte; work that needs numeric
 * order, such as masking and counting, is done on the reversed form and turned back. URL parsing
 * tries the text with a protocol first, then takes the whole text as the host part, and fills in
 * the defaults last.
 */
#include "net.h"

#include <boost/asio/ip/address_v4.hpp>

#include "exception.h"
#include "string.h"

namespace stdext {

namespace {

constexpr uint32_t toHostOrder(const ipv4_t address)
{
    return (address & 0xff) << 24 | ((address >> 8) & 0xff) << 16 | ((address >> 16) & 0xff) << 8 | address >> 24;
}

constexpr ipv4_t toNetworkOrder(const uint32_t host)
{
    // Reversing four bytes twice restores them, so one function serves both directions.
    return toHostOrder(host);
}

// Only text is folded; lower must already be in lower case, or it cannot match.
bool equalsLowerCase(const std::string_view text, const std::string_view lower)
{
    return text.size() == lower.size()
        && std::equal(
            text.begin(), text.end(), lower.begin(), [](const char a, const char b) { return to_lower(a) == b; });
}

bool isProtocolLetter(const char c)
{
    return std::string_view("httpsw").find(to_lower(c)) != std::string_view::npos;
}

// The line terminators that a "." of the address pattern does not match.
bool isLineBreak(const char c)
{
    return c == '\n' || c == '\r';
}

// domain[:port][/path], the whole of rest; false when rest has another shape.
bool parseHostPart(const std::string_view rest, url& out)
{
    size_t pos = 0;
    while (pos < rest.size() && rest[pos] != '/' && rest[pos] != ' ' && rest[pos] != ':')
        ++pos;
    if (pos == 0)
        return false;
    out.domain = std::string(rest.substr(0, pos));

    if (pos < rest.size() && rest[pos] == ':') {
        const size_t digits = ++pos;
        while (pos < rest.size() && is_digit(rest[pos]))
            ++pos;
        if (pos == digits)
            return false;
        out.port = std::string(rest.substr(digits, pos - digits));
    }

    if (pos < rest.size()) {
        if (rest[pos] != '/')
            return false;
        const std::string_view path = rest.substr(pos);
        if (std::any_of(path.begin(), path.end(), isLineBreak))
            return false;
        out.path = std::string(path);
    }
    return true;
}

} // namespace

std::string ip_to_string(const ipv4_t address)
{
    return std::to_string(address & 0xff) + '.' + std::to_string((address >> 8) & 0xff) + '.'
        + std::to_string((address >> 16) & 0xff) + '.' + std::to_string(address >> 24);
}

ipv4_t string_to_ip(const std::string_view text)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address_v4(std::string(text), error);
    // The loaders and the Lua gate expect the program's own exception kind.
    if (error)
        throw exception("invalid IPv4 address '{}': {}", text, error.message());
    return toNetworkOrder(address.to_uint());
}

std::vector<ipv4_t> listSubnetAddresses(const ipv4_t address, const uint8_t prefixLength)
{
    // This also keeps the shift below in range: shifting a 32-bit value by 32 is undefined.
    if (prefixLength >= 32)
        return { address };
    if (prefixLength < 8)
        throw exception("subnet prefix length {} is too short to list, at least 8 is needed", int(prefixLength));

    // The ones are the bits that vary within the subnet: a prefix length of 24 gives 0xFF.
    const uint32_t hostMask = 0xFFFFFFFFu >> prefixLength;
    const uint32_t network = toHostOrder(address) & ~hostMask;
    std::vector<ipv4_t> addresses;
    addresses.reserve(size_t(hostMask) + 1);
    for (uint32_t host = 0;; ++host) {
        const uint32_t candidate = network | host;
        const uint32_t lastOctet = candidate & 0xff;
        // Tested for each address, not just at the two ends: a subnet with prefix length 23 holds
        // two of each.
        if (lastOctet != 0 && lastOctet != 255)
            addresses.push_back(toNetworkOrder(candidate));
        if (host == hostMask)
            break;
    }
    return addresses;
}

url parse_url(const std::string_view text)
{
    // The shape "(([httpsw]{2,5})://)?([^/ :]+)(:(\d+))?(/(.+)?)?", matched by hand: a regular
    // expression engine recurses once per character and overflows the stack on a long path.
    url result;
    bool matched = false;
    size_t letters = 0;
    // Counts up to six, one more than allowed, so that a longer run of letters is told from one of
    // five.
    while (letters < text.size() && letters < 6 && isProtocolLetter(text[letters]))
        ++letters;
    if (letters >= 2 && letters <= 5 && text.substr(letters, 3) == "://") {
        matched = parseHostPart(text.substr(letters + 3), result);
        if (matched)
            result.protocol = std::string(text.substr(0, letters));
    }
    if (!matched) {
        result = url {};
        matched = parseHostPart(text, result);
    }
    // A failed attempt may have stored some fields: "host:80x" fails at the x with domain and port
    // already set, so a fresh url is returned.
    if (!matched)
        return {};

    if (result.protocol.empty())
        result.protocol = "http";
    if (result.port.empty()) {
        const bool secure = equalsLowerCase(result.protocol, "https") || equalsLowerCase(result.protocol, "wss");
        result.port = secure ? "443" : "80";
    }
    if (result.path.empty())
        result.path = "/";
    return result;
}

} // namespace stdext
