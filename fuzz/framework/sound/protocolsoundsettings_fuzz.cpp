// Reads the input as the scripts' settings file the protocol sound options come from (first byte
// odd), or as one option's value text (even). Every volume is the number its key holds, or 100;
// every switch reads "1", "0", "true" or "false" in any case or keeps its default; every question
// about a sound of any source and kind has an answer.
#include <charconv>

#include <framework/app/config.h>
#include <framework/sound/protocolsoundsettings.h>

#include <fuzz/fuzzsupport.h>

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The number the digits at the start of the trimmed text say, a sign allowed before them.
int expectedInt(const std::string_view value, const int fallback)
{
    std::string_view text = trimmed(value);
    bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || (text.front() == '-' && plus) || (plus && (text.front() < '0' || text.front() > '9')))
        return fallback;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() ? number : fallback;
}

void checkValue(const std::string& value)
{
    for (const int fallback : { 100, -7 })
        fuzz::check(ProtocolSoundSettings::readInt(value, fallback) == expectedInt(value, fallback));
    std::string word(trimmed(value));
    for (char& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool known = word == "1" || word == "0" || word == "true" || word == "false";
    for (const bool fallback : { false, true })
        fuzz::check(
            ProtocolSoundSettings::readBool(value, fallback) == (known ? word == "1" || word == "true" : fallback));
}

void checkSettings(const std::string_view text)
{
    const auto& scratch = fuzz::ScratchFolder::get();
    scratch.write("settings.qvml", text);
    Config config;
    (void)config.load("/settings.qvml");
    ProtocolSoundSettings settings;
    settings.refresh([&config](const std::string& key) {
        const std::string value = config.getValue(key);
        checkValue(value);
        return value;
    });
    for (int source = 0; source < 6; ++source) {
        for (uint32_t kind = 0; kind < 24; ++kind) {
            const int volume = settings.getVolume(static_cast<uint8_t>(source), kind);
            bool known = volume == 100;
            for (int v = 0; v < ProtocolSoundSettings::VolumeCount; ++v)
                known = known || volume == settings.getVolume(static_cast<ProtocolSoundSettings::Volume>(v));
            fuzz::check(known);
            (void)settings.isEnabled(static_cast<uint8_t>(source), kind);
        }
    }
    (void)settings.isEnabled(255, UINT32_MAX);
    // Without settings every option is back at its default.
    settings.refresh({});
    for (int v = 0; v < ProtocolSoundSettings::VolumeCount; ++v)
        fuzz::check(settings.getVolume(static_cast<ProtocolSoundSettings::Volume>(v)) == 100);
    for (int s = 0; s < ProtocolSoundSettings::SwitchCount; ++s)
        fuzz::check(settings.getSwitch(static_cast<ProtocolSoundSettings::Switch>(s)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::quietLogs(), fuzz::ScratchFolder::get(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    if (data[0] & 1)
        checkSettings(text);
    else
        checkValue(std::string(text));
    return 0;
}
