// The text helpers that read what servers, scripts and settings hand over: number casts, IPv4
// addresses, URLs and Base64. Whatever a cast accepts must write back to text that casts to the same
// value; an address written back reads back the same; any bytes survive Base64 both ways; nothing
// but the framework's exception may come out of them.
#include <string>

#include <framework/stdext/base64.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/net.h>

#include <fuzz/fuzzsupport.h>

namespace {

template <typename T> void integerRoundTrip(const std::string_view text)
{
    T value {};
    if (!stdext::cast(text, value))
        return;
    T again {};
    fuzz::check(stdext::cast(stdext::to_string(value), again) && again == value);
}

void numbers(const std::string_view text)
{
    integerRoundTrip<int8_t>(text);
    integerRoundTrip<uint16_t>(text);
    integerRoundTrip<int32_t>(text);
    integerRoundTrip<uint64_t>(text);
    double number = 0;
    (void)stdext::cast(text, number);
    bool flag = false;
    (void)stdext::cast(text, flag);
    try {
        (void)stdext::safe_cast<int>(text);
    } catch (const stdext::exception&) { }
}

void addresses(const std::string_view text, const uint8_t prefix)
{
    try {
        const stdext::ipv4_t address = stdext::string_to_ip(text);
        fuzz::check(stdext::string_to_ip(stdext::ip_to_string(address)) == address);
        // Short prefixes list millions of addresses; the longest few are enough to reach the edges.
        const auto subnet = stdext::listSubnetAddresses(address, static_cast<uint8_t>(24 + prefix % 10));
        fuzz::check(subnet.size() <= 256);
    } catch (const stdext::exception&) { }
    const stdext::url url = stdext::parse_url(text);
    fuzz::check(url.domain.empty() == url.protocol.empty());
}

void base64(const std::string_view bytes)
{
    fuzz::check(stdext::base64_decode(stdext::base64_encode(bytes)) == bytes);
    try {
        const std::string decoded = stdext::base64_decode(bytes);
        fuzz::check(decoded.size() <= bytes.size());
    } catch (const stdext::exception&) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            numbers(text);
            break;
        case 1:
            addresses(text, data[0]);
            break;
        default:
            base64(text);
            break;
    }
    return 0;
}
