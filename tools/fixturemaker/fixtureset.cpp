/*
 * Connects descriptions to files on disk. JSON is read into a DatSpec, writeDat encodes it, and
 * the highest sprite id it reports sizes the sprite file, so the pair always comes from one spec.
 * Keys that are left out mostly keep the defaults of the spec structs, and the counts and payloads
 * are checked later by the writer, not while parsing. writeStandardSet runs the same path over
 * generated specs for several versions and adds the asset folder.
 */
#include "fixtureset.h"

#include <fstream>
#include <stdexcept>

#include "assetwriter.h"
#include "sprwriter.h"

namespace fixtures {

namespace {

// Indexed by category number, so the order must match DatSpec::categories: writeDat numbers index
// 0 from 100 and gives frame groups to index 1.
constexpr const char* CategoryKeys[4] = { "items", "creatures", "effects", "missiles" };

// Only a missing key yields the fallback. A key that is present with the wrong type, null
// included, makes get() throw.
template <typename T> T valueOr(const nlohmann::json& object, const char* key, const T fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<T>();
}

FrameGroupSpec groupFromJson(const nlohmann::json& object)
{
    FrameGroupSpec group;
    group.type = valueOr<uint8_t>(object, "type", group.type);
    group.width = valueOr<uint8_t>(object, "width", group.width);
    group.height = valueOr<uint8_t>(object, "height", group.height);
    group.exactSize = valueOr<uint8_t>(object, "exactSize", group.exactSize);
    group.layers = valueOr<uint8_t>(object, "layers", group.layers);
    group.patternX = valueOr<uint8_t>(object, "patternX", group.patternX);
    group.patternY = valueOr<uint8_t>(object, "patternY", group.patternY);
    group.patternZ = valueOr<uint8_t>(object, "patternZ", group.patternZ);
    group.phases = valueOr<uint8_t>(object, "phases", group.phases);
    // Presence matters, not content: without the key writeAnimation makes default durations, but
    // an animation object without durations has zero pairs and is refused there once an animator
    // has to be written.
    if (const auto animation = object.find("animation"); animation != object.end()) {
        AnimationSpec spec;
        spec.async = valueOr<bool>(*animation, "async", spec.async);
        spec.loopCount = valueOr<int32_t>(*animation, "loopCount", spec.loopCount);
        spec.startPhase = valueOr<int8_t>(*animation, "startPhase", spec.startPhase);
        spec.durations = valueOr<std::vector<std::pair<uint32_t, uint32_t>>>(*animation, "durations", {});
        group.animation = std::move(spec);
    }
    group.sprites = valueOr<std::vector<uint32_t>>(object, "sprites", {});
    return group;
}

ThingSpec thingFromJson(const nlohmann::json& object)
{
    ThingSpec thing;
    for (const auto& attr : object.value("attrs", nlohmann::json::array())) {
        AttrSpec spec;
        // Unlike the optional keys around it, a missing code throws, since at() has no fallback.
        spec.code = attr.at("code").get<int>();
        spec.values = valueOr<std::vector<int>>(attr, "values", {});
        spec.text = valueOr<std::string>(attr, "text", {});
        thing.attrs.push_back(std::move(spec));
    }
    if (const auto groups = object.find("groups"); groups != object.end()) {
        // A new ThingSpec already holds one default group, which would otherwise precede the
        // listed ones. Leaving out the key keeps that default.
        thing.groups.clear();
        for (const auto& group : *groups)
            thing.groups.push_back(groupFromJson(group));
    }
    return thing;
}

} // namespace

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // A bare file name has an empty parent path, which create_directories cannot create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check covers opening, writing and flushing, because a stream that failed earlier stays
    // failed; flushing brings out errors still hidden by buffering.
    if (!out.flush())
        throw std::runtime_error("unable to write " + path.string());
}

// Encoding comes first because the sprite file needs its highest id, and a spec that writeDat
// rejects then leaves no file behind.
FixtureFiles writeFixtureSet(const std::filesystem::path& folder, const std::string& name, const DatSpec& spec)
{
    const DatResult dat = writeDat(spec);
    SprSpec spr;
    spr.spriteCount = dat.spriteCount;
    // The count in the sprite file takes its width from the same switch as the ids in the
    // thing-type file.
    spr.countU32 = spec.format.spritesU32;

    FixtureFiles files;
    files.dat = folder / (name + ".dat");
    files.spr = folder / (name + ".spr");
    files.spriteCount = dat.spriteCount;
    writeFile(files.dat, dat.bytes);
    writeFile(files.spr, writeSpr(spr));
    return files;
}

DatSpec datSpecFromJson(const nlohmann::json& description)
{
    DatSpec spec;
    const auto version = valueOr<uint16_t>(description, "clientVersion", 1098);
    // Replaces the whole format, so it has to run before the switches below, which use its values
    // as fallbacks. Version 860 with "spritesU32" true thus keeps the 860 attribute codes but
    // writes 32-bit ids.
    spec.format = DatFormat::forVersion(version);
    spec.signature = valueOr<uint32_t>(description, "signature", spec.signature);
    spec.format.spritesU32 = valueOr<bool>(description, "spritesU32", spec.format.spritesU32);
    spec.format.enhancedAnimations = valueOr<bool>(description, "enhancedAnimations", spec.format.enhancedAnimations);
    spec.format.idleAnimations = valueOr<bool>(description, "idleAnimations", spec.format.idleAnimations);
    spec.format.negativeOffset = valueOr<bool>(description, "negativeOffset", spec.format.negativeOffset);
    for (int category = 0; category < 4; ++category) {
        for (const auto& thing : description.value(CategoryKeys[category], nlohmann::json::array()))
            spec.categories[category].push_back(thingFromJson(thing));
    }
    return spec;
}

void writeStandardSet(const std::filesystem::path& root)
{
    // 740, 755, 780, 860 and 1000 each take a different numbering branch of fileAttrCode; 1000 is
    // also the first here with 32-bit ids, and 1057 the first with animators and creature frame
    // groups.
    for (const uint16_t version : { 740, 755, 780, 860, 1000, 1057, 1098 }) {
        const DatSpec spec = makeBulkDat(version, 200, 20, 10, 10);
        writeFixtureSet(root / "data" / "things" / std::to_string(version), "Vorlen", spec);
    }
    writeAssetFolder(root / "data" / "things" / "assets", standardAssetFolder());
}

} // namespace fixtures
