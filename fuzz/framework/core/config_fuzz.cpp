// The two kinds of settings files a user or an update can leave in the folders: the start-up
// settings "config.ini" (first byte even) and a settings file in the markup (first byte odd),
// which is read, queried key by key, changed, saved and read back as the program does at its end.
// Values out of range keep their defaults; a saved file must read back with the change in it.
#include <framework/app/config.h>
#include <framework/app/configmanager.h>
#include <framework/qvml/qvmldocument.h>

#include <fuzz/fuzzsupport.h>

namespace {

void readStartupSettings(const std::string_view text)
{
    fuzz::ScratchFolder::get().write("config.ini", text);
    ConfigManager configs;
    configs.loadPublicConfig("/config.ini");
    fuzz::check(configs.getMaxAtlasSize() >= 2048);
}

void readSettings(const std::string_view text)
{
    const auto& scratch = fuzz::ScratchFolder::get();
    std::error_code ignored;
    std::filesystem::remove(scratch.path() / "settings.qvml.corrupt", ignored);
    scratch.write("settings.qvml", text);

    Config config;
    const bool loaded = config.load("/settings.qvml");
    if (loaded) {
        for (const auto& node : QVMLDocument::parse("/settings.qvml", {})->children()) {
            (void)config.getValue(node->tag());
            (void)config.getList(node->tag());
            (void)config.getNodeSize(node->tag());
            // A list item at the top has no key to look it up by.
            fuzz::check(node->tag().empty() || config.exists(node->tag()));
        }
    }
    config.setValue("fuzz-key", "fuzz value");
    // An unreadable file is kept aside, never written over; either way the saved file holds the change.
    fuzz::check(config.save());
    Config reread;
    fuzz::check(reread.load("/settings.qvml"));
    fuzz::check(reread.getValue("fuzz-key") == "fuzz value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    if (data[0] & 1)
        readSettings(text);
    else
        readStartupSettings(text);
    return 0;
}
