// Reads the input as the setup file, then loads the fonts it names from a font source that takes
// every descriptor: a broken file changes nothing, and no value the game divides by is ever 0.
#include <client/core/gameconfig.h>
#include <client/core/gamefontsource.h>

#include <fuzz/fuzzsupport.h>

namespace {

// Answers every load and fetch with the name it was given, so the descriptors' parts are all used.
class AnyFontSource : public GameFontSource
{
public:
    std::string loadTTFFont(const std::string& file, const int size, const int strokeWidth, const Color&) override
    {
        fuzz::check(size > 0 && strokeWidth >= 0);
        return file + "-" + std::to_string(size);
    }
    Font getFont(const std::string& name) override { return { nullptr, name }; }
    void setDefaultWidgetFont(const BitmapFontPtr&) override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static AnyFontSource fonts;
    static const bool ready = [] {
        fuzz::quietLogs();
        std::filesystem::create_directories(fuzz::ScratchFolder::get().path() / "data");
        return true;
    }();
    (void)ready;

    fuzz::ScratchFolder::get().write("data/setup.qvml", fuzz::asText(data, size));
    g_gameConfig = GameConfig();
    g_gameConfig.setFontSource(&fonts);
    g_gameConfig.init();
    const GameConfig& c = g_gameConfig;
    fuzz::check(c.getSpriteSize() != 0 && c.getInvisibleTicksPerFrame() != 0 && c.getItemTicksPerFrame() != 0
        && c.getEffectTicksPerFrame() != 0 && c.getMissileTicksPerFrame() != 0 && c.getAnimatedTextDuration() != 0);
    g_gameConfig.loadFonts();
    g_gameConfig.terminate();
    return 0;
}
