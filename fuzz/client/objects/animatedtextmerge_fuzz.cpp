// The merge of two rising texts, whose words come from the server's text messages: the input is cut
// at its first zero byte into the older and the newer text. A merge must happen exactly when both
// are whole numbers of 64 bits whose sum fits, and then read as that sum.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <client/objects/animatedtext.h>

#include <fuzz/fuzzsupport.h>

namespace {

// An independent reading: digits with at most a leading minus, in 128 bits. Leading zeros take no
// room, so a long text can still be a small number; a value far past 64 bits stays at a bound that
// no 64-bit number reaches.
std::optional<__int128> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const bool negative = text[0] == '-';
    if (negative && text.size() == 1)
        return std::nullopt;
    constexpr __int128 Far = static_cast<__int128>(1) << 100;
    __int128 value = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = std::min(Far, value * 10 + (text[i] - '0'));
    }
    return negative ? -value : value;
}

bool fits(const __int128 value)
{
    return value >= INT64_MIN && value <= INT64_MAX;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    const std::string input(fuzz::asText(data, size));
    const size_t cut = input.find('\0');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    const auto older = std::make_shared<AnimatedText>(first, Color::white);
    const auto newer = std::make_shared<AnimatedText>(second, Color::white);
    const bool merged = older->merge(newer);

    const std::optional<__int128> a = number(first);
    const std::optional<__int128> b = number(second);
    const bool expected = a && b && fits(*a) && fits(*b) && fits(*a + *b);
    fuzz::check(merged == expected);
    if (merged) {
        const auto sum = static_cast<int64_t>(*a + *b);
        fuzz::check(older->getText() == std::to_string(sum));
    } else {
        fuzz::check(older->getText() == first);
    }
    return 0;
}
