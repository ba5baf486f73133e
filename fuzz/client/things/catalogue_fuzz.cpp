// Reads the input as the content catalogue "catalog-content.json" of an asset folder holding a
// small appearances catalogue and static data, and loads the folder from it. Every sheet it
// registers lies within its sprite type's capacity, and a catalogue that fails leaves the sheets
// and types as they were.
#include <appearances.pb.h>
#include <client/things/spriteappearances.h>
#include <client/things/thingtypemanager.h>
#include <staticdata.pb.h>

#include <fuzz/client/things/thingsfuzz.h>
#include <fuzz/fuzzsupport.h>

namespace pb = quarvel::protobuf::appearances;

namespace {

void prepareFolder()
{
    const auto& scratch = fuzz::ScratchFolder::get();
    std::filesystem::create_directories(scratch.path() / "catalog");
    pb::Appearances appearances;
    for (uint32_t id = 100; id < 103; ++id) {
        pb::Appearance* entry = appearances.add_object();
        entry->set_id(id);
        pb::SpriteInfo* info = entry->add_frame_group()->mutable_sprite_info();
        info->set_pattern_width(1);
        info->set_pattern_height(1);
        info->set_pattern_depth(1);
        info->set_layers(1);
        info->add_sprite_id(id == 102 ? 150 : id - 99);
    }
    scratch.write("catalog/appearances.dat", appearances.SerializeAsString());
    quarvel::protobuf::staticdata::Staticdata staticData;
    staticData.add_monsters()->set_name("Rat");
    scratch.write("catalog/staticdata.dat", staticData.SerializeAsString());
    scratch.write("catalog/proficiencies.json", "[]");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        prepareFolder();
        fuzz::useAssetGame();
        g_game.enableFeature(Qrv::GameProficiencies);
        return true;
    }();
    (void)ready;

    fuzz::ScratchFolder::get().write("catalog/catalog-content.json", fuzz::asText(data, size));
    // The catalogue is cached by its folder; a fresh manager reads the new one.
    g_things.terminate();
    g_things.init();
    const auto sheetsBefore = g_spriteAppearances.getRegistry();
    if (g_things.loadAppearances("/catalog/")) {
        for (const SpriteSheetPtr& sheet : g_spriteAppearances.getRegistry()->sheets) {
            fuzz::check(sheet->getFirstId() >= 0 && sheet->getLastId() >= sheet->getFirstId());
            fuzz::check(sheet->getLastId() - sheet->getFirstId() < sheet->getSpritesPerSheet());
        }
    } else {
        fuzz::check(g_spriteAppearances.getRegistry() == sheetsBefore);
    }
    (void)g_things.loadStaticData("/catalog/");
    (void)g_things.resolveProficienciesFile("/catalog/");
    return 0;
}
