// An inspected character or item as the server describes it, and their Lua forms. Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <client/objects/declarations.h>
#include <client/things/outfit.h>

// One description line: the first string becomes "key", the second "value".
struct DescriptionPair
{
    std::string first;
    std::string second;
};

struct InspectedInventoryItem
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
    std::vector<InspectedInventoryItem> inventoryItems;
    std::string playerName;
    Outfit outfit;
    std::vector<DescriptionPair> playerDescriptions;
};

struct ItemInspection
{
    uint8_t inspectionType { 0 };
    uint32_t creatureId { 0 };
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
};

int push_luavalue(const DescriptionPair& pair);
int push_luavalue(const InspectedInventoryItem& item);
int push_luavalue(const CharacterInspection& inspection);
int push_luavalue(const ItemInspection& inspection);
