// Owner of every thing type, one table per category indexed by client id, and the loaders that
// fill them. The global g_things; logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <client/things/outfit.h>

#include "declarations.h"

// One creature race of the static data.
struct RaceType
{
    uint32_t raceId { 0 };
    std::string name;
    Outfit outfit;
    uint32_t category { 0 };
    bool hasCategory { false };
    bool boss { false };
};

class ThingTypeManager
{
public:
    void init();
    void terminate();

    // Reads a thing-type file of the virtual file system (".dat" added when missing); false, with
    // the reason logged, when it cannot be read. Raises onLoadDat on the script table g_things.
    bool loadDat(const std::string& file);
    // The same from an open stream, cached or not; the stream's name stands for the file.
    bool loadDat(FileStream& in);
    // Applies the markup overrides of a ".qvml" file to loaded types; throws on a broken file,
    // keeping the overrides applied before the error.
    bool loadQvml(const std::string& file);

    // The newer game data: dir is a folder path ending in a separator, holding
    // "catalog-content.json" and the files it lists. A failed load is logged and leaves the types,
    // sheets and races loaded before as they were.
    bool loadAppearances(const std::string& dir);
    bool loadStaticData(const std::string& dir);
    bool resolveProficienciesFile(const std::string& dir);

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }

    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }
    const ThingTypePtr& getThingType(uint16_t id, ThingCategory category) const;
    ThingType* getRawThingType(uint16_t id, ThingCategory category) const;
    // The table of a category; throws for a category that has none. Inline: every item asks it for
    // its type, and tiles ask their things' types on each change of their stack.
    const ThingTypeList& getThingTypes(const ThingCategory category) const
    {
        if (category >= ThingLastCategory) [[unlikely]]
            throwInvalidCategory(category);
        return m_thingTypes[category];
    }
    ThingTypeList findThingTypeByAttr(int attr, ThingCategory category) const;
    const ThingTypeList& getProficiencyThings();
    std::string getCyclopediaItemName(uint16_t id) const;

    const RaceType& getRaceData(uint32_t raceId) const;
    std::vector<RaceType> getRacesByName(const std::string& text) const;
    const std::vector<RaceType>& getRaces() const { return m_races; }
    // The proficiencies file when proficiencies are on and the file exists, else "".
    std::string getProficienciesFile() const;
    // The asset hash identifier of the last appearances load (the text of its hash file, as read).
    const std::string& getAssetHash() const { return m_assetHash; }

    // One step of the sweep of unused textures: up to TypesPerSweep types of one category, taken up
    // where the last step ended, lose their textures when they were not drawn for more than
    // UnusedTextureMillis. After the end of a category the next step starts the next one.
    void releaseUnusedTextures();
    static constexpr size_t TypesPerSweep = 500;
    static constexpr int64_t UnusedTextureMillis = 60'000;

private:
    [[noreturn]] static void throwInvalidCategory(ThingCategory category);
    void readDat(FileStream& in);
    // The content catalogue of a folder, read once per path.
    const nlohmann::json& readCatalog(const std::string& dir);
    void loadAppearanceFlagsOnly(const std::string& file);
    void loadAppearanceCatalog(const std::string& dir);

    std::array<ThingTypeList, ThingLastCategory> m_thingTypes;
    ThingTypePtr m_nullThingType;
    ThingTypeList m_proficiencyThings;
    uint32_t m_datSignature { 0 };
    uint16_t m_contentRevision { 0 };
    bool m_datLoaded { false };
    bool m_proficiencyListStale { true };
    std::vector<RaceType> m_races;
    std::string m_proficienciesFile;
    std::string m_assetHash;
    std::string m_catalogPath;
    std::shared_ptr<nlohmann::json> m_catalog;
    uint8_t m_sweepCategory { 0 };
    size_t m_sweepPosition { 0 };
};

extern ThingTypeManager g_things;
