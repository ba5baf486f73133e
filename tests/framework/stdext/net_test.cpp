/*
 * Checks the network helpers: IPv4 text to number and back, the list of addresses in a subnet, and
 * the splitting of a URL into protocol, domain, port and path. The address tests build their
 * expected numbers with ip(), which keeps the first octet in the lowest byte. Bad addresses and
 * refused masks throw, while a bad URL gives a result with every field empty.
 */
#include <framework/stdext/exception.h>
#include <framework/stdext/net.h>

#include <gtest/gtest.h>

namespace {

constexpr stdext::ipv4_t ip(const uint8_t a, const uint8_t b, const uint8_t c, const uint8_t d)
{
    // Each octet is widened before its shift, because 255 << 24 does not fit a signed int. ip(127,
    // 0, 0, 1) gives 0x0100007f.
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

TEST(NetAddressTest, TextAndNumberInMemoryOrder)
{
    EXPECT_EQ(stdext::string_to_ip("127.0.0.1"), 0x0100007fu);
    EXPECT_EQ(stdext::ip_to_string(0x0100007fu), "127.0.0.1");
    EXPECT_EQ(stdext::ip_to_string(ip(255, 254, 0, 10)), "255.254.0.10");
    EXPECT_EQ(stdext::string_to_ip("10.20.30.40"), ip(10, 20, 30, 40));

    for (const char* bad : { "", "1.2.3", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "::1", "1.2.3.4.5" })
        EXPECT_THROW((void)stdext::string_to_ip(bad), stdext::exception) << bad;
}

TEST(NetAddressTest, SubnetAddresses)
{
    const auto list = stdext::listSubnetAddresses(ip(192, 168, 1, 7), 24);
    // Of the 256 addresses, those ending in 0 and 255 are left out.
    ASSERT_EQ(list.size(), 254u);
    EXPECT_EQ(list.front(), ip(192, 168, 1, 1));
    EXPECT_EQ(list.back(), ip(192, 168, 1, 254));

    EXPECT_EQ(stdext::listSubnetAddresses(ip(192, 168, 1, 7), 32), std::vector { ip(192, 168, 1, 7) });
    // A mask above 32 acts like 32, and a single address is kept even when it ends in 0.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(192, 168, 1, 0), 200), std::vector { ip(192, 168, 1, 0) });
    // The start is rounded down to the subnet, from .5 to .4, and all four stay because none ends
    // in 0 or 255.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(10, 0, 0, 5), 30),
        (std::vector { ip(10, 0, 0, 4), ip(10, 0, 0, 5), ip(10, 0, 0, 6), ip(10, 0, 0, 7) }));
    // This pair is .254 and .255, and the second is dropped.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(10, 0, 0, 255), 31), std::vector { ip(10, 0, 0, 254) });

    // Across octets the last octet alone decides: x.x.0.255 and x.x.1.0 are left out.
    const auto wide = stdext::listSubnetAddresses(ip(172, 16, 0, 1), 23);
    // A mask of 23 spans 512 addresses, less two for each of the two last-octet ranges. Index 253
    // is therefore the end of the first range and 254 the start of the second.
    EXPECT_EQ(wide.size(), 2u * 254u);
    EXPECT_EQ(wide[253], ip(172, 16, 0, 254));
    EXPECT_EQ(wide[254], ip(172, 16, 1, 1));

    EXPECT_THROW((void)stdext::listSubnetAddresses(ip(10, 0, 0, 1), 7), stdext::exception);
    EXPECT_THROW((void)stdext::listSubnetAddresses(ip(10, 0, 0, 1), 0), stdext::exception);
}

TEST(UrlTest, SplitsAndDefaults)
{
    const struct
    {
        const char* text;
        // Without a protocol it is http, without a port 443 for https and 80 for http and ws,
        // without a path "/". The protocol's case is kept but does not affect the port. A space is
        // accepted in the path, not in the domain.
        stdext::url want;
    } cases[] = {
        { "host", { "http", "host", "80", "/" } },
        { "wss://h:9000/x", { "wss", "h", "9000", "/x" } },
        { "https://h", { "https", "h", "443", "/" } },
        { "HTTPS://Example.org/a/b?c=d e", { "HTTPS", "Example.org", "443", "/a/b?c=d e" } },
        { "ws://h/", { "ws", "h", "80", "/" } },
        { "h:81", { "http", "h", "81", "/" } },
        { "ftp.example.org/x", { "http", "ftp.example.org", "80", "/x" } },
        { "", {} },
        { "ftp://h", {} },
        { "httpss://h", {} },
        { "h:", {} },
        { "h:x", {} },
        { "http://", {} },
        { "a b", {} },
        { "h/x\ny", {} },
    };
    for (const auto& c : cases) {
        const stdext::url got = stdext::parse_url(c.text);
        EXPECT_EQ(got.protocol, c.want.protocol) << c.text;
        EXPECT_EQ(got.domain, c.want.domain) << c.text;
        EXPECT_EQ(got.port, c.want.port) << c.text;
        EXPECT_EQ(got.path, c.want.path) << c.text;
    }
}

TEST(UrlTest, LongPathDoesNotExhaustTheStack)
{
    const std::string text = "http://h/" + std::string(1 << 20, 'p');
    // The path includes its leading slash, hence one more than the 2^20 letters.
    EXPECT_EQ(stdext::parse_url(text).path.size(), (1u << 20) + 1);
}

} // namespace
