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
    const std::string path = ResourceManager::guessFilePath(file, "dat");
    FileStreamPtr stream;
    try {
        stream = g_resources.openFile(path);
        stream->cache();
    } catch (const std::exception& e) {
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
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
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
    g_lua.callGlobalField("g_things", "onLoadDat", in.name());
    return true;
}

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
            if (!type || type == m_nullThingType)
                throw QVMLException(*thingNode, "thing not found");
            type->unserializeQvml(thingNode);
        }
    }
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
