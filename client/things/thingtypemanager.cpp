/*
 * Fills the per-category tables of thing types from either a binary thing-type stream or a
 * protobuf appearances file found through a JSON catalogue, then answers lookups from them. Empty
 * slots share one null type, which has to exist before a table is filled, so the loaders create it
 * on demand. Markup overrides and flag-only appearances change types already in the tables and
 * therefore come after a load. The catalogue loaders build their results aside and replace the old
 * data only on success, whereas the binary loader writes straight into the tables. Sprite sheets
 * are published before the types that are sized from them.
 */
#include "thingtypemanager.h"

#include <algorithm>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <nlohmann/json.hpp>

#include <client/core/gamefeatures.h>

#include "appearances.pb.h"
#include "spriteappearances.h"
#include "staticdata.pb.h"
#include "thingtype.h"

ThingTypeManager g_things;

namespace {

// Category of a top-level tag of the markup overrides.
constexpr std::pair<std::string_view, ThingCategory> QvmlCategories[] = {
    { "items", ThingCategoryItem },
    { "creatures", ThingCategoryCreature },
    { "effects", ThingCategoryEffect },
    { "missiles", ThingCategoryMissile },
};

constexpr std::string_view CatalogFile = "catalog-content.json";
constexpr std::string_view AssetHashFile = "assets.json.sha256";

// A file name of the content catalogue stays inside its folder: the folder may come from a
// downloaded update, so a name must not climb out of it or point elsewhere.
std::string checkedFileName(const std::string& name)
{
    // Only a whole ".." path component is refused: "a/../b" and "a/.." fail, while "a..b" and
    // "..a" pass because the dots are part of a longer name.
    const bool climbs
        = name == ".." || name.starts_with("../") || name.ends_with("/..") || name.find("/../") != std::string::npos;
    // A leading slash, a backslash or a colon would let the name act as an absolute path, another
    // separator or a drive prefix once it is appended to the folder.
    if (name.empty() || name.starts_with('/') || name.find('\\') != std::string::npos || climbs
        || name.find(':') != std::string::npos)
        throw stdext::exception("invalid file name '{}' in {}", name, CatalogFile);
    return name;
}

// A whole number of a catalogue entry. The JSON library truncates a number written with a fraction,
// but has no defined result for one past the 64-bit range: such a number is refused.
int64_t catalogInteger(const nlohmann::json& entry, const char* key)
{
    const nlohmann::json& value = entry.at(key);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The upper bound is exclusive because 2^63 itself does not fit, and the largest
        // 64-bit integer has no exact double.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
            throw stdext::exception("{} {} in {} is out of range", key, number, CatalogFile);
    }
    return value.get<int64_t>();
}

// The file of the first catalogue entry of a type, or "" when there is none.
std::string catalogFile(const nlohmann::json& catalog, const std::string_view type)
{
    // Order matters when a type is listed twice, since the first entry wins. The is_object test
    // comes first because value() throws on anything that is not an object.
    for (const nlohmann::json& entry : catalog) {
        if (entry.is_object() && entry.value("type", std::string()) == type)
            return checkedFileName(entry.at("file").get<std::string>());
    }
    // An empty answer can only mean that no entry matched: checkedFileName throws on an entry
    // whose own name is empty.
    return {};
}

} // namespace

// Puts the null type into slot 0 of each table, so the tables hold a valid pointer even before a
// load. The null type must be created first, because the tables copy its pointer.
void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    for (auto& types : m_thingTypes)
        types.assign(1, m_nullThingType);
    m_proficiencyListStale = true;
}

void ThingTypeManager::releaseUnusedTextures()
{
    const ThingTypeList& types = m_thingTypes[m_sweepCategory];
    // The table may have shrunk since the last step. With the position at 1000 and a new table of
    // 300 types, end is 300, the loop does nothing, and the code below moves on to the next
    // category.
    const size_t end = std::min(types.size(), m_sweepPosition + TypesPerSweep);
    for (size_t i = m_sweepPosition; i < end; ++i) {
        const ThingTypePtr& type = types[i];
        if (type->hasTexture() && type->getLastUseElapsed() > UnusedTextureMillis)
            type->unloadTextures();
    }
    m_sweepPosition = end;
    // A step never crosses into another category: a table of 1200 types takes steps of 500, 500
    // and 200, and the step that reaches the end also selects the next table. The modulo brings
    // the last category back to the first.
    if (m_sweepPosition >= types.size()) {
        m_sweepPosition = 0;
        m_sweepCategory = static_cast<uint8_t>((m_sweepCategory + 1) % ThingLastCategory);
    }
}

void ThingTypeManager::terminate()
{
    for (auto& types : m_thingTypes)
        types.clear();
    // An empty pointer here is what makes a later loadDat or loadAppearances call init again.
    m_nullThingType.reset();
    m_proficiencyThings.clear();
    m_proficiencyListStale = true;
    m_sweepCategory = 0;
    m_sweepPosition = 0;
    // Nothing loaded is announced any more: a login after this sends no stale signature.
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    m_assetHash.clear();
    m_proficienciesFile.clear();
    m_catalogPath.clear();
    // Dropping the catalogue makes the next load read it anew, even from the same path.
    m_catalog.reset();
}

bool ThingTypeManager::loadDat(const std::string& file)
{
    const std::string path = ResourceManager::guessFilePath(file, "dat");
    FileStreamPtr stream;
    try {
        stream = g_resources.openFile(path);
        stream->cache();
    } catch (const std::exception& e) {
        // The stream overload, which otherwise clears these values, is not reached when opening
        // fails. The tables themselves keep their earlier types.
        m_datLoaded = false;
        m_datSignature = 0;
        m_contentRevision = 0;
        g_logger.error("Failed to read dat '{}': {}", path, e.what());
        return false;
    }
    return loadDat(*stream);
}

bool ThingTypeManager::loadDat(FileStream& in)
{
    // Cleared before reading, so that a failure part way through cannot leave the flag of an
    // earlier load standing.
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    // readDat fills the tables with the null type, so it has to exist by now.
    if (!m_nullThingType)
        init();

    try {
        readDat(in);
    } catch (const std::exception& e) {
        // The types read before the error stay in the tables; the file counts as not loaded.
        g_logger.error("Failed to read dat '{}': {}", in.name(), e.what());
        return false;
    }

    m_datLoaded = true;
    m_proficiencyListStale = true;
    // Called last, so that a script handler already sees the file as loaded, with its signature
    // and types in place.
    g_lua.callGlobalField("g_things", "onLoadDat", in.name());
    return true;
}

// The document has two levels: a category tag, and below it nodes whose tag is the client id.
// Overrides are applied in document order directly to the shared types, so the types must be
// loaded first and a later node for the same id is applied on top of an earlier one.
bool ThingTypeManager::loadQvml(const std::string& file)
{
    const QVMLDocumentPtr document = QVMLDocument::parse(ResourceManager::guessFilePath(file, "qvml"), {});
    for (const QVMLNodePtr& categoryNode : document->children()) {
        const auto found = std::find_if(std::begin(QvmlCategories), std::end(QvmlCategories),
            [&](const auto& entry) { return entry.first == categoryNode->tag(); });
        if (found == std::end(QvmlCategories))
            throw QVMLException(*categoryNode, "not a valid thing category");
        const ThingCategory category = found->second;

        for (const QVMLNodePtr& thingNode : categoryNode->children()) {
            uint16_t id = 0;
            if (!stdext::cast(thingNode->tag(), id))
                throw QVMLException(*thingNode,
                    stdext::format("failed to cast node value '{}' to type '{}'", thingNode->tag(), "unsigned short"));
            if (id >= m_thingTypes[category].size()) {
                // The failed lookup's answer is the shared null type: overriding it would change
                // every empty slot at once, so the node is left out.
                g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
                continue;
            }
            const ThingTypePtr& type = m_thingTypes[category][id];
            // An id inside the table but without a type stops the whole load, unlike an id past
            // its end. With 5000 item slots, id 6000 is logged and skipped, while the reserved id
            // 50 throws.
            if (!type || type == m_nullThingType)
                throw QVMLException(*thingNode, "thing not found");
            type->unserializeQvml(thingNode);
        }
    }
    return true;
}

// The stream holds the signature, then one 16-bit count per category, then the types in category
// and id order. Each type is read where the previous one ended, so a wrong read in one of them
// shifts everything after it.
void ThingTypeManager::readDat(FileStream& in)
{
    m_datSignature = in.getU32();
    // Keeps the low 16 bits of the signature: 0x12345678 gives 0x5678.
    m_contentRevision = static_cast<uint16_t>(m_datSignature);

    for (auto& types : m_thingTypes) {
        const uint16_t count = in.getU16();
        // The count is the highest id, not the number of types, hence one more slot for id 0. The
        // largest count, 65535, gives 65536 slots, so each index still fits the 16-bit id.
        types.assign(static_cast<size_t>(count) + 1, m_nullThingType);
    }

    for (int category = 0; category < ThingLastCategory; ++category) {
        auto& types = m_thingTypes[category];
        // Item ids start at 100; the ids below are reserved and stay the null type.
        const size_t firstId = category == ThingCategoryItem ? 100 : 1;
        // An item count of 100 reads a single item, id 100; a lower count reads none.
        for (size_t id = firstId; id < types.size(); ++id) {
            auto type = std::make_shared<ThingType>();
            // The type enters the table only after it was read in full, so an error leaves its
            // slot on the null type.
            type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), in);
            types[id] = std::move(type);
        }
    }
}

// A bad id or category is logged and answered with the null type, so callers test isNull rather
// than the pointer. The result refers into the table and must not be kept across a load; copy the
// pointer to hold on to the type.
const ThingTypePtr& ThingTypeManager::getThingType(const uint16_t id, const ThingCategory category) const
{
    // The category is tested first because it indexes the array in the second test.
    if (category >= ThingLastCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
        return m_nullThingType;
    }
    return m_thingTypes[category][id];
}

// Unlike getThingType, a bad id gives nullptr. An empty slot still gives the address of the shared
// null type, so a caller that writes to the result has to rule out both.
ThingType* ThingTypeManager::getRawThingType(const uint16_t id, const ThingCategory category) const
{
    if (category >= ThingLastCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
        return nullptr;
    }
    return m_thingTypes[category][id].get();
}

void ThingTypeManager::throwInvalidCategory(const ThingCategory category)
{
    throw stdext::exception("invalid thing type category {}", static_cast<int>(category));
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(const int attr, const ThingCategory category) const
{
    ThingTypeList found;
    if (category >= ThingLastCategory) {
        g_logger.error("Invalid thing type category {}", static_cast<int>(category));
        return found;
    }
    for (const auto& type : m_thingTypes[category]) {
        if (type && type->hasAttribute(attr))
            found.push_back(type);
    }
    return found;
}

// The list is rebuilt on the first call after a loader marked it stale and reused until then. The
// returned reference stays the same object, but its contents change with the next rebuild.
const ThingTypeList& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyListStale) {
        m_proficiencyThings.clear();
        for (const auto& type : m_thingTypes[ThingCategoryItem]) {
            if (type && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        }
        m_proficiencyListStale = false;
    }
    return m_proficiencyThings;
}

// The market name takes precedence, and the type's own name serves when that is empty. An unknown
// id or an empty slot gives an empty string.
std::string ThingTypeManager::getCyclopediaItemName(const uint16_t id) const
{
    const auto& type = getThingType(id, ThingCategoryItem);
    if (!type || type->isNull())
        return {};
    if (!type->getMarketData().name.empty())
        return type->getMarketData().name;
    return type->getName();
}

// Keeps one catalogue, so the loaders of appearances, static data and proficiencies parse it once
// when given the same folder. The reference holds until a different path is read or terminate
// runs.
const nlohmann::json& ThingTypeManager::readCatalog(const std::string& dir)
{
    const std::string path = dir + std::string(CatalogFile);
    if (m_catalog && path == m_catalogPath)
        return *m_catalog;
    auto catalog = std::make_shared<nlohmann::json>(nlohmann::json::parse(g_resources.readFileContents(path)));
    if (!catalog->is_array())
        throw stdext::exception("{} is not a list of files", path);
    // Stored only after the parse and the list check, so a broken file leaves the previous
    // catalogue and its path paired.
    m_catalogPath = path;
    m_catalog = std::move(catalog);
    return *m_catalog;
}

bool ThingTypeManager::loadAppearances(const std::string& dir)
{
    std::string assetHash;
    try {
        assetHash = g_resources.readFileContents(dir + std::string(AssetHashFile));
    } catch (const std::exception& e) {
        // A missing hash file does not fail the load; this fixed text takes its place as the
        // identifier.
        assetHash = "appearancesHash";
        g_logger.warning("Cannot load asset hash identifier from assets.json.sha256: {}", e.what());
    }

    if (!m_nullThingType)
        init();
    try {
        // With this feature on, the argument is taken as the name of an appearances file, and only
        // its flags are added to types already loaded. Otherwise it is a folder, and the tables
        // are replaced.
        if (g_gameFeatures.getFeature(Qrv::GameLoadSprInsteadProtobuf))
            loadAppearanceFlagsOnly(dir);
        else
            loadAppearanceCatalog(dir);
    } catch (const std::exception& e) {
        // The identifier goes with the types it describes: a failed load keeps the previous one.
        g_logger.error("Failed to load '{}' (Appearances): {}", dir, e.what());
        return false;
    }
    m_assetHash = std::move(assetHash);
    m_proficiencyListStale = true;
    return true;
}

void ThingTypeManager::loadAppearanceFlagsOnly(const std::string& file)
{
    namespace pb = quarvel::protobuf::appearances;
    const std::string path = ResourceManager::guessFilePath(file, "dat");
    pb::Appearances appearances;
    if (!appearances.ParseFromString(g_resources.readFileContents(path)))
        throw stdext::exception(std::string("Couldn't parse appearances.dat."));
    for (const pb::Appearance& entry : appearances.object()) {
        // Without this test the cast below would wrap: id 65537 would become 1 and its flags would
        // land on item 1.
        if (entry.id() > UINT16_MAX)
            continue; // no item of the thing-type file has such an id
        // An id past the item table is logged by the lookup and gives nullptr. The inner test
        // keeps flags off the null type, where they would show up in each empty slot.
        if (ThingType* type = getRawThingType(static_cast<uint16_t>(entry.id()), ThingCategoryItem))
            if (type != m_nullThingType.get())
                type->unserializeAppearanceFlags(entry.flags());
    }
}

// Nothing shared changes until the sheets are collected and the appearances parsed. A missing key
// or a wrong value type in a sprite entry throws and ends the load, while a bad id range only
// drops that sheet.
void ThingTypeManager::loadAppearanceCatalog(const std::string& dir)
{
    namespace pb = quarvel::protobuf::appearances;
    const nlohmann::json& catalog = readCatalog(dir);

    std::vector<SpriteSheetPtr> sheets;
    for (const nlohmann::json& entry : catalog) {
        if (!entry.is_object() || entry.value("type", std::string()) != "sprite")
            continue;
        const std::string file = checkedFileName(entry.at("file").get<std::string>());
        const int64_t first = catalogInteger(entry, "firstspriteid");
        int64_t last = catalogInteger(entry, "lastspriteid");
        const int64_t spriteType = catalogInteger(entry, "spritetype");
        // A sprite type outside the known range is treated as type 0.
        const int32_t type
            = spriteType >= 0 && spriteType < SpriteSheet::SpriteTypeCount ? static_cast<int32_t>(spriteType) : 0;
        // Checked in 64 bits before the casts to 32 bits below. The bound on the first id also
        // keeps the addition of the capacity from overflowing.
        if (first < 0 || first > INT32_MAX || last < first || last > INT32_MAX) {
            g_logger.error("Sprite sheet '{}' has an invalid sprite id range {} to {}", file, first, last);
            continue;
        }
        const int capacity = SpriteSheet::spritesPerSheetOf(type);
        // The range is inclusive. With a capacity of 144 and a first id of 1000, the last possible
        // id is 1143, so a stated last id of 1200 is cut to 1143.
        if (last >= first + capacity) {
            const int64_t clamped = first + capacity - 1;
            g_logger.debug(
                "Sprite sheet '{}' lastspriteid {} exceeds capacity {}, clamping to {}", file, last, capacity, clamped);
            last = clamped;
        }
        sheets.push_back(
            std::make_shared<SpriteSheet>(static_cast<int32_t>(first), static_cast<int32_t>(last), type, file));
    }

    const std::string appearancesFile = catalogFile(catalog, "appearances");
    if (appearancesFile.empty())
        throw stdext::exception("{} lists no appearances", CatalogFile);
    pb::Appearances appearances;
    if (!appearances.ParseFromString(g_resources.readFileContents(dir + appearancesFile)))
        throw stdext::exception(std::string("Couldn't parse appearances lib."));

    // The types are sized from the new sheets: publish them, and put the old ones back if the
    // catalogue turns out to be broken, so that a failed load changes nothing.
    const auto previousSheets = g_spriteAppearances.getRegistry();
    g_spriteAppearances.setSheets(dir, std::move(sheets));
    try {
        std::array<ThingTypeList, ThingLastCategory> tables;
        // The position in this array is used as the category number, so the order has to match the
        // values of ThingCategory.
        const google::protobuf::RepeatedPtrField<pb::Appearance>* lists[ThingLastCategory]
            = { &appearances.object(), &appearances.outfit(), &appearances.effect(), &appearances.missile() };
        for (int category = 0; category < ThingLastCategory; ++category) {
            // Oversized ids are left out of the maximum, so one bad entry cannot inflate the
            // table. Ids 100, 105 and 70000 give 106 slots, and 70000 is then logged and skipped.
            uint32_t largest = 0;
            for (const pb::Appearance& entry : *lists[category]) {
                if (entry.id() <= UINT16_MAX)
                    largest = std::max(largest, entry.id());
            }
            tables[category].assign(lists[category]->empty() ? 1 : largest + 1, m_nullThingType);
            for (const pb::Appearance& entry : *lists[category]) {
                if (entry.id() > UINT16_MAX) {
                    g_logger.error("Invalid thing type client id {} in category {}", entry.id(), category);
                    continue;
                }
                auto type = std::make_shared<ThingType>();
                type->unserializeAppearance(
                    static_cast<uint16_t>(entry.id()), static_cast<ThingCategory>(category), entry);
                // When an id occurs twice, the later entry replaces the earlier one.
                tables[category][entry.id()] = std::move(type);
            }
        }
        // Replaces all categories at once, after each type was read without an error. References
        // into the old tables end here.
        m_thingTypes = std::move(tables);
    } catch (...) {
        // Puts back the sheets that the still unchanged old tables were sized from, then passes
        // the error on to loadAppearances, which logs it.
        g_spriteAppearances.restoreRegistry(previousSheets);
        throw;
    }
}

bool ThingTypeManager::loadStaticData(const std::string& dir)
{
    namespace sd = quarvel::protobuf::staticdata;
    try {
        const std::string file = catalogFile(readCatalog(dir), "staticdata");
        if (file.empty())
            throw stdext::exception("{} lists no static data", CatalogFile);
        sd::Staticdata staticData;
        if (!staticData.ParseFromString(g_resources.readFileContents(dir + file)))
            throw stdext::exception(std::string("Couldn't parse staticdata lib."));

        // Collected in a local list and moved into place at the end, so an error part way keeps
        // the earlier races.
        std::vector<RaceType> races;
        races.reserve(staticData.monsters_size() + staticData.bosses_size());
        const auto add = [&races](const sd::Creature& creature, const bool boss) {
            RaceType race;
            race.raceId = creature.raceid();
            race.name = creature.name();
            race.category = creature.category();
            race.hasCategory = creature.has_category();
            race.boss = boss;
            const sd::Outfit& look = creature.outfit();
            // A look item stands alone; the look type, addons and colours are then ignored.
            if (look.lookitem() != 0) {
                race.outfit.setAuxId(static_cast<uint16_t>(look.lookitem()));
                race.outfit.setCategory(ThingCategoryItem);
            } else {
                race.outfit.setCategory(ThingCategoryCreature);
                race.outfit.setId(static_cast<uint16_t>(look.looktype()));
                race.outfit.setAddons(static_cast<uint8_t>(look.lookaddons()));
                // Without colours in the data, the outfit keeps its default ones.
                if (look.has_colors()) {
                    race.outfit.setHead(static_cast<uint8_t>(look.colors().head()));
                    race.outfit.setBody(static_cast<uint8_t>(look.colors().body()));
                    race.outfit.setLegs(static_cast<uint8_t>(look.colors().legs()));
                    race.outfit.setFeet(static_cast<uint8_t>(look.colors().feet()));
                }
            }
            races.push_back(std::move(race));
        };
        // Monsters go in before bosses, so getRaceData finds the monster if both use the same race
        // id.
        for (const sd::Creature& monster : staticData.monsters())
            add(monster, false);
        for (const sd::Creature& boss : staticData.bosses())
            add(boss, true);
        m_races = std::move(races);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (StaticData): {}", dir, e.what());
        return false;
    }
    return true;
}

bool ThingTypeManager::resolveProficienciesFile(const std::string& dir)
{
    // Cleared first, so that each path returning false also leaves no file from an earlier folder.
    m_proficienciesFile.clear();
    if (!g_gameFeatures.getFeature(Qrv::GameProficiencies))
        return false;
    try {
        const std::string file = catalogFile(readCatalog(dir), "proficiencies");
        if (file.empty() || !g_resources.fileExists(dir + file))
            return false;
        m_proficienciesFile = dir + file;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (Proficiencies): {}", dir, e.what());
        return false;
    }
}

// The feature and the file are tested again on each call, because either may have changed since
// resolveProficienciesFile stored the path.
std::string ThingTypeManager::getProficienciesFile() const
{
    if (!g_gameFeatures.getFeature(Qrv::GameProficiencies) || m_proficienciesFile.empty()
        || !g_resources.fileExists(m_proficienciesFile))
        return {};
    return m_proficienciesFile;
}

// Searches the list from the front. An unknown id gives a shared empty race with id 0 and no name,
// so callers can tell a miss by comparing the id. The reference is valid until the races are
// loaded again.
const RaceType& ThingTypeManager::getRaceData(const uint32_t raceId) const
{
    static const RaceType empty;
    const auto found
        = std::find_if(m_races.begin(), m_races.end(), [&](const RaceType& race) { return race.raceId == raceId; });
    return found != m_races.end() ? *found : empty;
}

// Matches a case-sensitive part of the name, so an empty text returns every race. The results are
// copies and outlive a reload.
std::vector<RaceType> ThingTypeManager::getRacesByName(const std::string& text) const
{
    std::vector<RaceType> found;
    for (const RaceType& race : m_races) {
        if (race.name.find(text) != std::string::npos)
            found.push_back(race);
    }
    return found;
}
