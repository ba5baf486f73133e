// Loads the input as the appearances catalogue of an asset folder whose content catalogue names it
// and two sprite sheets (first byte odd: as the flags-only file applied to the item types loaded
// before). A catalogue either loads whole or leaves the types as they were, and every type it
// loads addresses only sprites of its own list.
#include <nlohmann/json.hpp>

#include <client/things/spriteappearances.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <fuzz/client/things/thingsfuzz.h>
#include <fuzz/fuzzsupport.h>

namespace {

void checkLayout(const ThingType& type)
{
    if (type.getLayers() < 1 || type.getNumPatternX() < 1 || type.getNumPatternY() < 1 || type.getNumPatternZ() < 1
        || type.getSprites().empty())
        return;
    // One sprite covers the whole size: the frame index is the sprite's.
    for (int phase = 0; phase < 256; ++phase) {
        const int last = type.getSpriteIndex(-1, -1, type.getLayers() - 1, type.getNumPatternX() - 1,
            type.getNumPatternY() - 1, type.getNumPatternZ() - 1, phase);
        fuzz::check(last >= 0 && static_cast<size_t>(last) < type.getSprites().size());
    }
}

void prepareFolder()
{
    const auto& scratch = fuzz::ScratchFolder::get();
    std::filesystem::create_directories(scratch.path() / "assets");
    const nlohmann::json catalogue = {
        { { "type", "appearances" }, { "file", "appearances.dat" } },
        { { "type", "sprite" }, { "file", "a.lzma" }, { "spritetype", 0 }, { "firstspriteid", 1 },
            { "lastspriteid", 144 } },
        { { "type", "sprite" }, { "file", "b.lzma" }, { "spritetype", 3 }, { "firstspriteid", 145 },
            { "lastspriteid", 180 } },
    };
    scratch.write("assets/catalog-content.json", catalogue.dump());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        prepareFolder();
        fuzz::useAssetGame();
        g_things.init();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;

    const bool flagsOnly = data[0] & 1;
    g_game.setFeature(Qrv::GameLoadSprInsteadProtobuf, flagsOnly);
    g_game.setFeature(Qrv::GameProficiencies, data[0] & 2);
    fuzz::ScratchFolder::get().write("assets/appearances.dat", fuzz::asText(data + 1, size - 1));

    const ThingTypePtr before = g_things.getThingType(100, ThingCategoryItem);
    const bool loaded = g_things.loadAppearances(flagsOnly ? "/assets/appearances" : "/assets/");
    if (!loaded) {
        fuzz::check(g_things.getThingType(100, ThingCategoryItem) == before);
        return 0;
    }
    for (int category = 0; category < ThingLastCategory; ++category) {
        for (const ThingTypePtr& type : g_things.getThingTypes(static_cast<ThingCategory>(category))) {
            if (type && !type->isNull())
                checkLayout(*type);
        }
    }
    return 0;
}
