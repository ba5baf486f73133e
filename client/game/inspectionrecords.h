// The character inspection record as the inspection readers fill it, with its Lua form: each push
// leaves one new table on the stack of g_lua. Logic thread only (the parsers and the events they
// raise).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <client/objects/declarations.h>
#include <client/things/outfit.h>

// One key and value line of an inspected thing's description.
struct DescriptionPair
{
    std::string key;
    std::string value;
};

struct InspectionItem
{
    uint8_t slot { 0 };
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
};

struct CharacterInspection
{
    uint8_t inspectionType { 0 };
    uint32_t creatureId { 0 };
    std::vector<InspectionItem> inventoryItems;
    std::string playerName;
    Outfit outfit;
    std::vector<DescriptionPair> playerDescriptions;
};

int push_luavalue(const DescriptionPair& pair);
int push_luavalue(const InspectionItem& item);
int push_luavalue(const CharacterInspection& inspection);
