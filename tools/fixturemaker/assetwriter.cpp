/*
 * Builds folders of client assets for tests out of a description: a JSON catalogue, sprite sheets,
 * and appearances and static data as serialized protobuf messages. standardAssetFolder fills in a
 * small description whose parts agree with one another, and writeAssetFolder turns that or any
 * other description into files. A caller can change the description in between, to leave out a
 * sheet's file, replace a message by raw bytes or add catalogue entries, and so get a folder that
 * is broken in one chosen way. A text or message that cannot be written raises std::runtime_error.
 */
#include "assetwriter.h"

#include <fstream>
#include <stdexcept>

#include "fixtureset.h"

namespace fixtures {

namespace pb = quarvel::protobuf::appearances;

namespace {

// Also takes serialized messages, so the stream is binary to keep their bytes unchanged. The
// folder must already exist, since a stream creates none.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A stream that failed to open also fails the write, so one check covers both.
    if (!out)
        throw std::runtime_error("unable to write " + path.string());
}

// Adds an appearance with one frame group and derives its animation from the number of sprites.
// The list owns the result; the pointer stays valid while more are added, because the list stores
// its elements by pointer.
pb::Appearance* addAppearance(google::protobuf::RepeatedPtrField<pb::Appearance>* list, const uint32_t id,
    const std::vector<uint32_t>& sprites, const uint32_t patternX = 1, const uint32_t patternY = 1)
{
    pb::Appearance* appearance = list->Add();
    appearance->set_id(id);
    pb::SpriteInfo* info = appearance->add_frame_group()->mutable_sprite_info();
    info->set_pattern_width(patternX);
    info->set_pattern_height(patternY);
    info->set_pattern_depth(1);
    info->set_layers(1);
    for (const uint32_t sprite : sprites)
        info->add_sprite_id(sprite);
    // One phase uses a sprite for each pattern cell: three sprites at 1 x 1 are three phases, four
    // at 4 x 1 are one. The division drops a remainder, and neither pattern size may be 0.
    const size_t phases = sprites.size() / (patternX * patternY);
    for (size_t p = 0; p < phases; ++p) {
        pb::SpritePhase* phase = info->mutable_animation()->add_sprite_phase();
        phase->set_duration_min(100);
        phase->set_duration_max(200);
    }
    // A single phase is a still picture, so the animation that the loop has just created is taken
    // away again.
    if (phases <= 1)
        info->clear_animation();
    return appearance;
}

} // namespace

// Returns the same catalogue that it writes to disk, so a caller can compare against it without
// reading the file back.
nlohmann::json writeAssetFolder(const std::filesystem::path& folder, const AssetFolderSpec& spec)
{
    std::filesystem::create_directories(folder);
    nlohmann::json catalogue = nlohmann::json::array();
    // Extra entries go in front, so a reader that takes the catalogue in order meets them before
    // the regular ones.
    for (const nlohmann::json& entry : spec.extraEntries)
        catalogue.push_back(entry);
    catalogue.push_back({ { "type", "appearances" }, { "file", spec.appearancesFile } });
    for (const SheetEntrySpec& sheet : spec.sheets) {
        catalogue.push_back({ { "type", "sprite" }, { "file", sheet.file }, { "spritetype", sheet.spriteType },
            { "firstspriteid", sheet.firstId }, { "lastspriteid", sheet.lastId } });
        // The entry is already listed at this point, so the catalogue can name a sheet that is not
        // on the disk.
        if (!sheet.writeFile)
            continue;
        // A copy, because the description is const and missing pixels are filled in below.
        SheetSpec written = sheet.sheet;
        if (written.rgba.empty())
            written.rgba = sheetCanvas(static_cast<int>(sheet.spriteType), static_cast<uint32_t>(sheet.firstId));
        writeFile(folder / sheet.file, writeSheet(written));
    }
    catalogue.push_back({ { "type", "staticdata" }, { "file", spec.staticDataFile } });
    if (spec.proficienciesFile) {
        catalogue.push_back({ { "type", "proficiencies" }, { "file", *spec.proficienciesFile } });
        writeText(folder / *spec.proficienciesFile, "[]");
    }
    writeText(folder / "catalog-content.json", catalogue.dump(2));
    // The hash is written as given and not computed from the files, so it may differ from their
    // contents.
    if (spec.hash)
        writeText(folder / "assets.json.sha256", *spec.hash);

    std::string bytes;
    // The message is serialized even when raw bytes take its place below, so it has to be
    // serializable in either case.
    if (!spec.appearances.SerializeToString(&bytes))
        throw std::runtime_error("unable to serialize the appearances");
    writeText(folder / spec.appearancesFile, spec.appearancesBytes.value_or(bytes));
    bytes.clear();
    if (!spec.staticData.SerializeToString(&bytes))
        throw std::runtime_error("unable to serialize the static data");
    writeText(folder / spec.staticDataFile, spec.staticDataBytes.value_or(bytes));
    return catalogue;
}

AssetFolderSpec standardAssetFolder()
{
    AssetFolderSpec spec;
    // The two sheets cover ids 1 to 180 without a gap, 144 sprites and then 36. Every sprite id
    // used below has to stay within that range.
    spec.sheets.push_back({ "sprites-1-144.bmp.lzma", 0, 1, 144, true, {} });
    spec.sheets.push_back({ "sprites-145-180.bmp.lzma", 3, 145, 180, true, {} });

    pb::Appearance* ground = addAppearance(spec.appearances.mutable_object(), 100, { 1 });
    ground->set_name("grass");
    ground->mutable_flags()->mutable_bank()->set_waypoints(150);
    // Three sprites at 1 x 1 give the coin three phases of 100 to 200 ms.
    pb::Appearance* coin = addAppearance(spec.appearances.mutable_object(), 101, { 2, 3, 4 });
    coin->set_name("gold coin");
    coin->mutable_flags()->set_cumulative(true);
    coin->mutable_flags()->mutable_market()->set_category(pb::ITEM_CATEGORY_VALUABLES);
    // Sprite 145 is the first one of the second sheet, so this object needs that sheet to be
    // loaded.
    pb::Appearance* big = addAppearance(spec.appearances.mutable_object(), 102, { 145 });
    big->mutable_flags()->set_unpass(true);

    // Four sprites over a pattern four wide make one phase, so the idle group has no animation.
    pb::Appearance* outfit = addAppearance(spec.appearances.mutable_outfit(), 2, { 10, 11, 12, 13 }, 4, 1);
    outfit->mutable_frame_group(0)->set_fixed_frame_group(pb::FIXED_FRAME_GROUP_OUTFIT_IDLE);
    // addAppearance makes only one group, so the second is filled by hand: eight sprites, 20 to
    // 27, over four cells are two phases, matching the loop below.
    pb::FrameGroup* moving = outfit->add_frame_group();
    moving->set_fixed_frame_group(pb::FIXED_FRAME_GROUP_OUTFIT_MOVING);
    pb::SpriteInfo* info = moving->mutable_sprite_info();
    info->set_pattern_width(4);
    info->set_pattern_height(1);
    info->set_pattern_depth(1);
    info->set_layers(1);
    for (uint32_t sprite = 20; sprite < 28; ++sprite)
        info->add_sprite_id(sprite);
    for (int p = 0; p < 2; ++p) {
        pb::SpritePhase* phase = info->mutable_animation()->add_sprite_phase();
        // Equal limits fix the phase at 50 ms, unlike the ranges that addAppearance sets.
        phase->set_duration_min(50);
        phase->set_duration_max(50);
    }

    // Two sprites animate the effect in two phases; the missile's single sprite stays still.
    addAppearance(spec.appearances.mutable_effect(), 1, { 30, 31 });
    addAppearance(spec.appearances.mutable_missile(), 1, { 40 });

    // Race 21 comes before race 15, so the monsters are not sorted by id. The rat has only a look
    // type, while the troll also has addons and colours.
    auto* rat = spec.staticData.add_monsters();
    rat->set_raceid(21);
    rat->set_name("Rat");
    rat->mutable_outfit()->set_looktype(21);
    auto* troll = spec.staticData.add_monsters();
    troll->set_raceid(15);
    troll->set_name("Troll");
    troll->mutable_outfit()->set_looktype(15);
    troll->mutable_outfit()->set_lookaddons(1);
    auto* colors = troll->mutable_outfit()->mutable_colors();
    colors->set_head(10);
    colors->set_body(20);
    colors->set_legs(30);
    colors->set_feet(40);
    // Bosses have a list of their own, and this one looks like an item instead of having a look
    // type.
    auto* boss = spec.staticData.add_bosses();
    boss->set_raceid(1200);
    boss->set_name("Rat King");
    boss->set_category(2);
    boss->mutable_outfit()->set_lookitem(3031);
    boss->mutable_outfit()->set_lookaddons(3); // ignored beside a look item
    return spec;
}

} // namespace fixtures
