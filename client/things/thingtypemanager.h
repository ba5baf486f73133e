// Owner of every thing type, one table per category indexed by client id, and the loaders that
// fill them. The global g_things; logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "declarations.h"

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

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }

    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }
    const ThingTypePtr& getThingType(uint16_t id, ThingCategory category) const;
    ThingType* getRawThingType(uint16_t id, ThingCategory category) const;
    // The table of a category; throws for a category that has none.
    const ThingTypeList& getThingTypes(ThingCategory category) const;
    ThingTypeList findThingTypeByAttr(int attr, ThingCategory category) const;
    const ThingTypeList& getProficiencyThings();
    std::string getCyclopediaItemName(uint16_t id) const;

private:
    void readDat(FileStream& in);

    std::array<ThingTypeList, ThingLastCategory> m_thingTypes;
    ThingTypePtr m_nullThingType;
    ThingTypeList m_proficiencyThings;
    uint32_t m_datSignature { 0 };
    uint16_t m_contentRevision { 0 };
    bool m_datLoaded { false };
    bool m_proficiencyListStale { true };
};

extern ThingTypeManager g_things;
