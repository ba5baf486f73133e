#include "thingtypemanager.h"

#include <fstream>
#include <iterator>

#include <framework/core/logger.h>
#include <framework/stdext/exception.h>

#include <framework/core/filestream.h>
#include "thingtype.h"

ThingTypeManager g_things;

namespace {

std::string guessFilePath(const std::string& name, const std::string& type)
{
    const std::string suffix = "." + type;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name;
    return name + suffix;
}

} // namespace

void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    for (auto& types : m_thingTypes)
        types.assign(1, m_nullThingType);
    m_proficiencyListStale = true;
}

void ThingTypeManager::terminate()
{
    for (auto& types : m_thingTypes)
        types.clear();
    m_nullThingType.reset();
    m_proficiencyThings.clear();
    m_proficiencyListStale = true;
    m_datLoaded = false;
}

bool ThingTypeManager::loadDat(const std::string& file)
{
    m_datLoaded = false;
    const std::string path = guessFilePath(file, "dat");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        g_logger.error("Failed to read dat '{}': unable to open file '{}'", path, path);
        return false;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileStream stream(path, data);
    return loadDat(stream);
}

bool ThingTypeManager::loadDat(FileStream& in)
{
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    if (!m_nullThingType)
        init();

    try {
        readDat(in);
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}", in.name(), e.what());
        return false;
    }

    m_datLoaded = true;
    m_proficiencyListStale = true;
    return true;
}

void ThingTypeManager::readDat(FileStream& in)
{
    m_datSignature = in.getU32();
    m_contentRevision = static_cast<uint16_t>(m_datSignature);

    for (auto& types : m_thingTypes) {
        const uint16_t count = in.getU16();
        types.assign(static_cast<size_t>(count) + 1, m_nullThingType);
    }

    for (int category = 0; category < ThingLastCategory; ++category) {
        auto& types = m_thingTypes[category];
        // Item ids start at 100; the ids below are reserved and stay the null type.
        const size_t firstId = category == ThingCategoryItem ? 100 : 1;
        for (size_t id = firstId; id < types.size(); ++id) {
            auto type = std::make_shared<ThingType>();
            type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), in);
            types[id] = std::move(type);
        }
    }
}

const ThingTypePtr& ThingTypeManager::getThingType(const uint16_t id, const ThingCategory category) const
{
    if (category >= ThingLastCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
        return m_nullThingType;
    }
    return m_thingTypes[category][id];
}

ThingType* ThingTypeManager::getRawThingType(const uint16_t id, const ThingCategory category) const
{
    if (category >= ThingLastCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
        return nullptr;
    }
    return m_thingTypes[category][id].get();
}

const ThingTypeList& ThingTypeManager::getThingTypes(const ThingCategory category) const
{
    if (category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", static_cast<int>(category));
    return m_thingTypes[category];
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

std::string ThingTypeManager::getCyclopediaItemName(const uint16_t id) const
{
    const auto& type = getThingType(id, ThingCategoryItem);
    if (!type || type->isNull())
        return {};
    if (!type->getMarketData().name.empty())
        return type->getMarketData().name;
    return type->getName();
}
