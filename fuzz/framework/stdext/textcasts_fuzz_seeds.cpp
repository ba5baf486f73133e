// Starting corpus: numbers, addresses, URLs and Base64 text of the kinds the helpers' tests use,
// each behind the byte that picks its helper.
#include <framework/stdext/base64.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        int n = 0;
        const auto add = [&](const char mode, const std::string& text) {
            write("seed" + std::to_string(n++), std::string(1, mode) + text);
        };
        for (const char* number :
            { "42", "-17", " +8", "65535", "18446744073709551615", "3.25", "-0.5", "true", "1e5" })
            add('\0', number);
        for (const char* address : { "127.0.0.1", "10.0.0.255", "256.1.1.1", "https://example.org:7171/login.php",
                 "ws://host", "example.org/path?x=1", "HTTP://A:0" })
            add('\1', address);
        add('\2', stdext::base64_encode("binary\x00\xff data"));
        add('\2', "QUJD");
        add('\2', "QQ==");
    });
}
