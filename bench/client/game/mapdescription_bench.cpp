// A full map description parsed into the real map: 18 x 14 tiles on the 8 floors seen from the ground,
// 60 % of them holding a ground, a common item and a stack of coins, and 30 new creatures among them,
// read by ProtocolGame::setMapDescription into g_map (each tile cleaned and filled, the creatures made or
// found by id and placed) after the centre moved there; beside it, in the same run, a minimal decoder
// that does what a description must: each position's tile found through a hash map of tiles, cleaned
// (or dropped when the position is empty) and filled with one pooled, reference-counted object per
// item (its id, count, position and stack position), the creatures found by id or made. The decoder
// runs twice, with small objects (the limit: 3x) and with objects of the map's own sizes, an item of
// the size of the map's item (two strings among its fields) and a tile of the map's tile (the limit:
// 1.5x). The complete decoders, again of
// small and of the map's sizes, also do what every description owes its tiles: each item's type looked
// up and checked, its fields read by the type, its patterns; each tile's flag word, creature indices
// and highlighted thing; the minimap's record once per position (full_pooled_us, full_sized_us). Each
// decoder's result is checked against the map's. A loop that reads the bytes into flat arrays stands
// beside them for scale (flat_us). The ratio counters are the parse's time over each decoder's.
#include <array>
#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <benchmark/benchmark.h>

#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/minimap.h>
#include <client/map/tile.h>
#include <client/objects/item.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "../map/densemap.h"

namespace {

using namespace densemap;

// The flat arrays the minimal loop fills: one entry a thing.
struct FlatThings
{
    std::vector<Position> positions;
    std::vector<uint32_t> ids; // the creature's id for a creature
    std::vector<uint16_t> counts;
    void clear()
    {
        positions.clear();
        ids.clear();
        counts.clear();
    }
};

uint64_t key(const Position& position)
{
    return (static_cast<uint64_t>(position.x) << 24) ^ (static_cast<uint64_t>(position.y) << 8) ^ position.z;
}

// The walk of the map's reader: floors from 7 down, columns outer, rows inner, one skip counter.
// described reads a position's record and returns the skip its end marker gives.
template <typename Skipped, typename Described>
[[gnu::always_inline]] inline void walkDescription(Skipped&& skipped, Described&& described)
{
    int skip = 0;
    for (int z = 7; z > 7 - Floors; --z) {
        const int offset = 7 - z;
        for (int x = 0; x < Width; ++x) {
            for (int y = 0; y < Height; ++y) {
                const Position position(Centre.x - 8 + x + offset, Centre.y - 6 + y + offset, static_cast<uint8_t>(z));
                if (skip > 0) {
                    skipped(position);
                    --skip;
                    continue;
                }
                skip = described(position);
            }
        }
    }
}

// The same walk by hand into flat arrays; a coin's count and a creature's record read in place.
[[gnu::noinline]] void plainRead(InputMessage& message, FlatThings& out)
{
    walkDescription([](const Position&) {},
        [&](const Position& position) {
            while (true) {
                const uint16_t word = message.getU16();
                if (word >= 0xFF00)
                    return word & 0xFF;
                uint32_t id = word;
                uint16_t count = 1;
                if (word == 0x61) {
                    message.getU32();
                    id = message.getU32();
                    message.getU8();
                    message.getString();
                    message.getU8();
                    message.getU8();
                    message.getU16();
                    message.skipBytes(5);
                    message.getU8();
                    message.getU8();
                    message.getU16();
                    message.skipBytes(3);
                } else if (word == CoinId) {
                    count = message.getU8();
                }
                out.positions.push_back(position);
                out.ids.push_back(id);
                out.counts.push_back(count);
            }
        });
}

// The minimal decoder's objects: a block of each size is kept when its object dies and handed to the
// next one; an intrusive count keeps each object alive while a tile or the creature table holds it.
template <typename T> class Pool
{
public:
    ~Pool()
    {
        for (void* block : m_free)
            ::operator delete(block);
    }
    T* make()
    {
        void* block;
        if (m_free.empty()) {
            block = ::operator new(sizeof(T));
        } else {
            block = m_free.back();
            m_free.pop_back();
        }
        return new (block) T();
    }
    void release(T* object)
    {
        object->~T();
        m_free.push_back(object);
    }
    static Pool& instance()
    {
        static Pool pool;
        return pool;
    }

private:
    std::vector<void*> m_free;
};

template <typename T> class Ref
{
public:
    Ref() = default;
    static Ref make()
    {
        Ref ref;
        ref.m_object = Pool<T>::instance().make();
        ref.m_object->refs = 1;
        return ref;
    }
    Ref(const Ref& other)
        : m_object(other.m_object)
    {
        if (m_object)
            ++m_object->refs;
    }
    Ref(Ref&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    { }
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~Ref()
    {
        if (m_object && --m_object->refs == 0)
            Pool<T>::instance().release(m_object);
    }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object { nullptr };
};

// The sizes of the map's own objects, which the same-size decoders' objects take.
constexpr size_t ItemSize = sizeof(Item);
constexpr size_t TileSize = sizeof(Tile);

struct ItemCore
{
    uint32_t refs { 0 };
    uint16_t id { 0 };
    uint16_t count { 1 };
    int16_t stackPos { -1 };
    Position position;
};
template <bool MapSizes> struct PlainItem : ItemCore
{
};
template <> struct PlainItem<true> : ItemCore
{
    std::string tooltip;
    std::string shader;
    std::array<char, ItemSize - sizeof(ItemCore) - 2 * sizeof(std::string)> rest {};
};
static_assert(sizeof(PlainItem<true>) == ItemSize);

struct PlainCreature
{
    uint32_t refs { 0 };
    uint32_t id { 0 };
    std::string name;
    uint8_t health { 0 }, direction { 0 };
    uint16_t lookType { 0 }, speed { 0 };
    Position position;
};

template <bool MapSizes> struct TileCore
{
    uint32_t refs { 0 };
    Position position;
    std::vector<Ref<PlainItem<MapSizes>>> items;
    std::vector<Ref<PlainCreature>> creatures;
};
template <bool MapSizes> struct PlainTile : TileCore<MapSizes>
{
};
template <> struct PlainTile<true> : TileCore<true>
{
    std::array<char, TileSize - sizeof(TileCore<true>)> rest {};
};
static_assert(sizeof(PlainTile<true>) == TileSize);

template <bool MapSizes> class PlainDecoder
{
public:
    [[gnu::noinline]] void read(InputMessage& message)
    {
        walkDescription([&](const Position& position) { m_tiles.erase(key(position)); },
            [&](const Position& position) { return readTile(message, position); });
    }

    size_t thingsAt(const Position& position) const
    {
        const auto it = m_tiles.find(key(position));
        return it == m_tiles.end() ? 0 : it->second->items.size() + it->second->creatures.size();
    }
    size_t tileCount() const { return m_tiles.size(); }
    template <typename F> void forEachTile(F&& f) const
    {
        for (const auto& [k, tile] : m_tiles)
            f(tile->position, tile->items.size() + tile->creatures.size());
    }

private:
    int readTile(InputMessage& message, const Position& position)
    {
        Ref<PlainTile<MapSizes>>& tile = m_tiles[key(position)];
        if (tile) {
            tile->items.clear();
            tile->creatures.clear();
        } else {
            tile = Ref<PlainTile<MapSizes>>::make();
            tile->position = position;
        }
        while (true) {
            const uint16_t word = message.getU16();
            if (word >= 0xFF00) {
                if (tile->items.empty() && tile->creatures.empty())
                    m_tiles.erase(key(position));
                return word & 0xFF;
            }
            if (word == 0x61) {
                tile->creatures.push_back(readCreature(message, position));
                continue;
            }
            auto item = Ref<PlainItem<MapSizes>>::make();
            item->id = word;
            if (word == CoinId)
                item->count = message.getU8();
            item->position = position;
            item->stackPos = static_cast<int16_t>(tile->items.size() + tile->creatures.size());
            tile->items.push_back(std::move(item));
        }
    }

    Ref<PlainCreature> readCreature(InputMessage& message, const Position& position)
    {
        if (const uint32_t removed = message.getU32(); removed != 0)
            m_creatures.erase(removed);
        const uint32_t id = message.getU32();
        Ref<PlainCreature>& creature = m_creatures[id];
        if (!creature)
            creature = Ref<PlainCreature>::make();
        creature->id = id;
        message.getU8(); // the kind
        creature->name = message.getString();
        creature->health = message.getU8();
        creature->direction = message.getU8();
        creature->lookType = message.getU16();
        message.skipBytes(5); // colours and addons
        message.getU8(); // light
        message.getU8();
        creature->speed = message.getU16();
        message.skipBytes(3); // skull, shield, passable
        creature->position = position;
        return creature;
    }

    absl::flat_hash_map<uint64_t, Ref<PlainTile<MapSizes>>> m_tiles;
    absl::flat_hash_map<uint32_t, Ref<PlainCreature>> m_creatures;
};

// The complete decoder: the minimal one with the work every description owes its tiles, as a careful
// engineer would write it. Each item's type is looked up and checked (an unknown id ends the read) and
// decides which of the record's fields follow; the item takes its count and its patterns (by count for
// money-like stacks, by the wall's hook, by fluid, or by position without a division for one pattern);
// each tile keeps its stack positions, its flag word with the elevation below, the creature indices,
// the highlighted thing, and gives the minimap its record (flags, colour, speed) once at the record's
// end, written only where it changed; an empty position without a tile gives the empty record. A new
// creature keeps every field the record sets. What the types add to the flag word is worked out once
// per type and kept until a type changes.
struct FullItemCore
{
    uint32_t refs { 0 };
    uint16_t id { 0 };
    uint16_t count { 0 };
    int16_t stackPos { -1 };
    uint8_t patternX { 0 }, patternY { 0 }, patternZ { 0 };
    uint8_t tier { 0 };
    uint32_t charges { 0 };
    uint32_t duration { 0 };
    Position position;
};
template <bool MapSizes> struct FullItem : FullItemCore
{
};
template <> struct FullItem<true> : FullItemCore
{
    std::string shader;
    std::string text;
    // The strings start at the core's size rounded up to their alignment.
    std::array<char,
        ItemSize - (sizeof(FullItemCore) + alignof(std::string) - 1) / alignof(std::string) * alignof(std::string)
            - 2 * sizeof(std::string)>
        rest {};
};
static_assert(sizeof(FullItem<true>) == ItemSize);

struct FullCreature
{
    uint32_t refs { 0 };
    uint32_t id { 0 };
    std::string name;
    uint8_t kind { 0 };
    uint8_t health { 0 }, direction { 0 };
    uint16_t lookType { 0 }, lookTypeEx { 0 };
    uint8_t head { 0 }, body { 0 }, legs { 0 }, feet { 0 }, addons { 0 };
    uint8_t lightIntensity { 0 }, lightColor { 0 };
    uint16_t speed { 0 };
    uint8_t skull { 0 }, shield { 0 };
    bool passable { false };
    Position position;
};

template <bool MapSizes> struct FullTileCore
{
    uint32_t refs { 0 };
    Position position;
    std::vector<Ref<FullItem<MapSizes>>> items;
    std::vector<Ref<FullCreature>> creatures;
    // The stack in order: an item's or a creature's index in its list, a creature's with the top bit.
    std::vector<uint16_t> stack;
    uint32_t flags { 0 };
    uint16_t groundSpeed { 100 };
    uint8_t elevationCount { 0 };
    uint8_t drawElevation { 0 };
    int16_t firstCreature { -1 }, lastCreature { -1 };
    int8_t highlighted { -1 };
    bool hasGround { false };
};
template <bool MapSizes> struct FullTile : FullTileCore<MapSizes>
{
};
template <> struct FullTile<true> : FullTileCore<true>
{
    std::array<char, TileSize - sizeof(FullTileCore<true>)> rest {};
};
static_assert(sizeof(FullTile<true>) == TileSize);

template <bool MapSizes> class CompleteDecoder
{
public:
    [[gnu::noinline]] void read(InputMessage& message)
    {
        takeFeatures();
        walkDescription([&](const Position& position) { cleanOnly(position); },
            [&](const Position& position) { return readTile(message, position); });
    }

    const FullTile<MapSizes>* tileAt(const Position& position) const
    {
        const auto it = m_tiles.find(key(position));
        return it == m_tiles.end() ? nullptr : &*it->second;
    }
    const FullItem<MapSizes>* itemAt(const FullTile<MapSizes>& tile, const size_t stackPos) const
    {
        const uint16_t entry = tile.stack[stackPos];
        return entry & CreatureEntry ? nullptr : &*tile.items[entry];
    }
    MinimapTile minimapAt(const Position& position) const
    {
        const auto it = m_minimap.find(minimapKey(position));
        return it == m_minimap.end() ? MinimapTile {} : (*it->second)[minimapSlot(position)];
    }
    size_t tileCount() const { return m_tiles.size(); }
    template <typename F> void forEachTile(F&& f) const
    {
        for (const auto& [k, tile] : m_tiles)
            f(*tile);
    }

private:
    static constexpr uint16_t CreatureEntry = 0x8000;
    static constexpr MinimapTile EmptyRecord { 6, 255, 10 };
    static constexpr int MinimapBlockSize = 64;
    using MinimapBlock = std::array<MinimapTile, MinimapBlockSize * MinimapBlockSize>;

    // What a type adds to the tile and asks of the record, worked out on its first use.
    struct TypeInfo
    {
        const ThingType* type { nullptr };
        uint32_t share { 0 };
        bool known { false };
        bool readsCount { false }, readsPhase { false }, readsTier { false }, readsDuration { false };
        bool readsCharges { false }, readsExtraWord { false };
        bool container { false }, podium { false };
        bool bottomKind { false }, ground { false }, elevation { false }, lyingCorpse { false };
        bool pickable { false }, shown { false };
    };

    struct Features
    {
        bool marks, countU16, phase, extraKinds, quickLoot, extraField, podium, podiumLook, tier, duration, wearOut,
            extraTypeFlag, shader, text, newFluids, unflaggedCorpses;
        uint16_t clientVersion;
    };

    static bool feature(const Qrv::GameFeature f) { return g_gameFeatures.getFeature(f); }

    void takeFeatures()
    {
        m_features.clientVersion = g_gameFeatures.getClientVersion();
        m_features.marks = m_features.clientVersion <= 1280 && feature(Qrv::GameThingMarks);
        m_features.countU16 = feature(Qrv::GameCountU16);
        m_features.phase = feature(Qrv::GameItemAnimationPhase);
        m_features.extraKinds = feature(Qrv::GameItemExtraKinds);
        m_features.quickLoot = feature(Qrv::GameQuickLoot);
        m_features.extraField = feature(Qrv::GameItemExtraField);
        m_features.podium = feature(Qrv::GameItemPodium);
        m_features.podiumLook = feature(Qrv::GamePodiumItemLook);
        m_features.tier = feature(Qrv::GameItemTier);
        m_features.duration = feature(Qrv::GameItemDuration);
        m_features.wearOut = feature(Qrv::GameItemWearOut);
        m_features.extraTypeFlag = feature(Qrv::GameItemExtraTypeFlag);
        m_features.shader = feature(Qrv::GameEditTextItem);
        m_features.text = feature(Qrv::GameItemText);
        m_features.newFluids = feature(Qrv::GameNewFluids);
        m_features.unflaggedCorpses = feature(Qrv::GameUnflaggedLyingCorpses);
        if (m_typeChanges != ThingType::getChangeCount()) {
            m_typeChanges = ThingType::getChangeCount();
            m_itemTypes.clear();
            m_creatureTypes.clear();
        }
    }

    static uint64_t minimapKey(const Position& position)
    {
        return (static_cast<uint64_t>(position.x / MinimapBlockSize) << 24)
            ^ (static_cast<uint64_t>(position.y / MinimapBlockSize) << 8) ^ position.z;
    }
    static size_t minimapSlot(const Position& position)
    {
        return static_cast<size_t>(position.y % MinimapBlockSize) * MinimapBlockSize
            + static_cast<size_t>(position.x % MinimapBlockSize);
    }

    // The flag bits a type gives a thing of the stack, the table of the tile's flag word.
    static uint32_t shareOf(const ThingType& type, const bool item)
    {
        uint32_t flags = 0;
        if (item && type.hasLight())
            flags |= HasLight;
        if (type.hasDisplacement())
            flags |= HasDisplacement;
        const int width = type.getWidth();
        const int height = type.getHeight();
        if (item) {
            const bool bottom = type.isGround() || type.isGroundBorder() || type.isOnBottom() || type.isOnTop();
            if (!bottom)
                flags |= HasCommonItem;
            if (type.isOnTop())
                flags |= HasTopItem;
            if (type.isGroundBorder()) {
                if (width * height == 1)
                    flags |= HasSmallBorder;
                if (width + height == 4)
                    flags |= HasLargeBorder;
            }
            if (type.isOnBottom()) {
                flags |= HasBottomItem;
                if (type.isHookSouth())
                    flags |= HookSouth;
                if (type.isHookEast())
                    flags |= HookEast;
            }
        } else {
            flags |= HasCreature;
        }
        if (type.isIgnoreLook())
            flags |= IgnoreLook;
        if (width != 1 || height != 1 || type.hasElevation() || type.hasDisplacement())
            flags |= Overhangs;
        if (height >= 2)
            flags |= Height2;
        if (width >= 2)
            flags |= Width2;
        if (height >= 3)
            flags |= Height3;
        if (width >= 3)
            flags |= Width3;
        if (!item)
            return flags;
        if (width >= 2 && height >= 2)
            flags |= LargeItem;
        if (type.isNotWalkable())
            flags |= NotWalkable;
        if (type.isNotPathable())
            flags |= NotPathable;
        if (type.blockProjectile())
            flags |= BlocksProjectile;
        if (type.isFullGround())
            flags |= FullGround;
        return flags;
    }

    const TypeInfo& itemType(const uint16_t id)
    {
        if (id >= m_itemTypes.size())
            m_itemTypes.resize(static_cast<size_t>(id) + 1);
        TypeInfo& info = m_itemTypes[id];
        if (info.known) [[likely]]
            return info;
        const ThingTypeList& types = g_things.getThingTypes(ThingCategoryItem);
        if (id == 0 || id >= types.size() || !types[id] || types[id]->isNull())
            throw stdext::exception("the complete decoder met an unknown item id {}", id);
        const ThingType& type = *types[id];
        info.type = &type;
        info.known = true;
        info.share = shareOf(type, true);
        info.readsCount = type.isStackable() || type.isFluidContainer() || type.isSplash() || type.isChargeable();
        info.readsPhase = type.getAnimationPhases() >= 2;
        info.readsTier = type.getClassification() != 0;
        info.readsDuration = type.hasClockExpire() || type.hasExpire() || type.hasExpireStop();
        info.readsCharges = type.hasWearOut();
        info.readsExtraWord = type.hasExtraItemField();
        info.container = type.isContainer();
        info.podium = type.isPodium();
        info.bottomKind = type.isGround() || type.isGroundBorder() || type.isOnBottom() || type.isOnTop();
        info.ground = type.isGround();
        info.elevation = type.hasElevation();
        info.lyingCorpse = type.isLyingCorpse();
        info.pickable = !info.bottomKind && (!type.isIgnoreLook() || type.isUsable() || type.hasLight());
        info.shown = type.getOpacity() > 0.003f;
        return info;
    }

    const TypeInfo& creatureType(const uint16_t lookType)
    {
        if (lookType >= m_creatureTypes.size())
            m_creatureTypes.resize(static_cast<size_t>(lookType) + 1);
        TypeInfo& info = m_creatureTypes[lookType];
        if (!info.known) {
            info.known = true;
            const ThingTypeList& types = g_things.getThingTypes(ThingCategoryCreature);
            if (lookType < types.size() && types[lookType] && !types[lookType]->isNull()) {
                info.type = types[lookType].get();
                info.share = shareOf(*info.type, false);
                info.lyingCorpse = info.type->isLyingCorpse();
            } else {
                info.share = HasCreature | Overhangs;
            }
        }
        return info;
    }

    static uint8_t patternOf(const int value, const int count)
    {
        return count <= 1 ? 0 : static_cast<uint8_t>(static_cast<uint32_t>(value) % static_cast<uint32_t>(count));
    }

    void setPatterns(FullItem<MapSizes>& item, const ThingType& type, const uint32_t tileFlags) const
    {
        if (type.isStackable() && type.getNumPatternX() == 4 && type.getNumPatternY() == 2) {
            const int count = item.count;
            item.patternX = count <= 0 ? 0
                : count < 5            ? static_cast<uint8_t>(count - 1)
                : count < 10           ? 0
                : count < 25           ? 1
                : count < 50           ? 2
                                       : 3;
            item.patternY = count < 5 ? 0 : 1;
            return;
        }
        if (type.isHangable()) {
            if (tileFlags & HookSouth)
                item.patternX = type.getNumPatternX() > 1 ? 1 : 0;
            else if (tileFlags & HookEast)
                item.patternX = type.getNumPatternX() >= 3 ? 2 : 0;
            return;
        }
        if (type.isSplash() || type.isFluidContainer()) {
            static constexpr std::array<uint8_t, 21> NewFluids
                = { 0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9 };
            int fluid = item.count;
            if (m_features.newFluids)
                fluid = fluid >= 1 && fluid <= 20 ? NewFluids[fluid] : 0;
            item.patternX = patternOf(fluid % 4, type.getNumPatternX());
            item.patternY = patternOf(fluid / 4, type.getNumPatternY());
            return;
        }
        item.patternX = patternOf(item.position.x, type.getNumPatternX());
        item.patternY = patternOf(item.position.y, type.getNumPatternY());
        item.patternZ = patternOf(item.position.z, type.getNumPatternZ());
    }

    // The fields of the record after the count and the phase, by the type and the game's features.
    void readItemFields(InputMessage& message, FullItem<MapSizes>& item, const TypeInfo& info) const
    {
        if (info.container) {
            if (m_features.extraKinds) {
                const uint8_t kind = message.getU8();
                const bool newer = m_features.clientVersion > 1331;
                const int words = kind == 1 || kind == 2 || kind == 8 ? 1
                    : kind == 3                                       ? 2
                    : kind == 9                                       ? 1 + newer
                    : kind == 11                                      ? 2 + newer
                                                                      : 0;
                message.skipBytes(static_cast<uint16_t>(4 * words));
            } else {
                if (m_features.quickLoot && message.getU8() != 0)
                    message.getU32();
                if (m_features.extraField && message.getU8() != 0)
                    message.getU32();
            }
        }
        if (m_features.podium && info.podium) {
            if (message.getU16() != 0)
                message.skipBytes(5);
            else if (m_features.podiumLook)
                message.getU16();
            if (message.getU16() != 0)
                message.skipBytes(4);
            message.skipBytes(2);
        }
        if (m_features.tier && info.readsTier)
            item.tier = message.getU8();
        if (m_features.duration && info.readsDuration) {
            item.duration = message.getU32();
            message.getU8();
        }
        if (m_features.wearOut && info.readsCharges) {
            item.charges = message.getU32();
            message.getU8();
        }
        if (m_features.extraTypeFlag && info.readsExtraWord)
            message.getU16();
        if constexpr (MapSizes) {
            if (m_features.shader)
                item.shader = message.getString();
            if (m_features.text)
                item.text = message.getString();
        } else {
            if (m_features.shader)
                message.getString();
            if (m_features.text)
                message.getString();
        }
    }

    // The thing's bits and what it adds below the things over it.
    void countThing(FullTile<MapSizes>& tile, const uint32_t share, const bool elevation, const bool lyingCorpse)
    {
        uint32_t flags = share;
        if (tile.elevationCount != 0)
            flags |= ElevatedBelow;
        if (lyingCorpse && !m_features.unflaggedCorpses)
            flags |= LyingCorpse;
        tile.flags |= flags;
        if (elevation)
            ++tile.elevationCount;
    }

    void addItem(FullTile<MapSizes>& tile, Ref<FullItem<MapSizes>>&& item, const TypeInfo& info)
    {
        const auto index = static_cast<int16_t>(tile.stack.size());
        if (index == 0 && info.ground) {
            tile.hasGround = true;
            tile.groundSpeed = info.type->getGroundSpeed();
        }
        countThing(tile, info.share, info.elevation, info.lyingCorpse);
        if (info.elevation)
            tile.drawElevation = std::min<uint8_t>(g_gameConfig.getTileMaxElevation(),
                static_cast<uint8_t>(tile.drawElevation + info.type->getElevation()));
        item->stackPos = index;
        setPatterns(*item, *info.type, tile.flags);
        tile.stack.push_back(static_cast<uint16_t>(tile.items.size()));
        tile.items.push_back(std::move(item));
    }

    // The record the minimap keeps of the position, written where it changed.
    void writeMinimap(const Position& position, const MinimapTile& record)
    {
        const uint64_t block = minimapKey(position);
        if (block != m_lastMinimapKey || !m_lastMinimapBlock) {
            std::unique_ptr<MinimapBlock>& owned = m_minimap[block];
            if (!owned) {
                if (record == MinimapTile {})
                    return;
                owned = std::make_unique<MinimapBlock>();
            }
            m_lastMinimapKey = block;
            m_lastMinimapBlock = owned.get();
        }
        MinimapTile& stored = (*m_lastMinimapBlock)[minimapSlot(position)];
        if (stored != record)
            stored = record;
    }

    MinimapTile recordOf(const FullTile<MapSizes>& tile) const
    {
        MinimapTile record;
        record.flags = 1;
        if (tile.flags & NotPathable)
            record.flags |= 2;
        if ((tile.flags & NotWalkable) || !tile.hasGround)
            record.flags |= 4;
        // The colour of the highest bottom kind that has one.
        record.color = 255;
        for (size_t i = tile.stack.size(); i-- > 0;) {
            const uint16_t entry = tile.stack[i];
            if (entry & CreatureEntry)
                continue;
            const ThingType& type = *m_itemTypes[tile.items[entry]->id].type;
            if (!m_itemTypes[tile.items[entry]->id].bottomKind)
                continue;
            if (const int color = type.getMinimapColor(); color != 0) {
                record.color = static_cast<uint8_t>(color);
                break;
            }
        }
        record.speed = static_cast<uint8_t>(std::min(255, (tile.groundSpeed + 9) / 10));
        return record;
    }

    // The filtered selection: the top creature, else the first shown common thing the filter takes.
    static int8_t highlightOf(const FullTile<MapSizes>& tile, const std::vector<TypeInfo>& types)
    {
        if (tile.firstCreature >= 0)
            return static_cast<int8_t>(tile.firstCreature);
        if (!(tile.flags & HasCommonItem))
            return -1;
        for (size_t i = 0; i < tile.stack.size(); ++i) {
            const uint16_t entry = tile.stack[i];
            const TypeInfo& info = types[tile.items[entry]->id];
            if (info.pickable && info.shown)
                return static_cast<int8_t>(i);
        }
        return -1;
    }

    // The map's tiles live in blocks of 32 x 32 on a floor, made with their first tile; a clean
    // makes none, and the minimap hears of an empty position only inside a block.
    static uint64_t blockKey(const Position& position)
    {
        return (static_cast<uint64_t>(position.x / 32) << 24) ^ (static_cast<uint64_t>(position.y / 32) << 8)
            ^ position.z;
    }

    void cleanOnly(const Position& position)
    {
        if (const auto it = m_tiles.find(key(position)); it != m_tiles.end())
            m_tiles.erase(it);
        else if (m_blocks.contains(blockKey(position)))
            writeMinimap(position, EmptyRecord);
    }

    int readTile(InputMessage& message, const Position& position)
    {
        Ref<FullTile<MapSizes>>& tile = m_tiles[key(position)];
        const bool existed = static_cast<bool>(tile);
        if (tile) {
            tile->items.clear();
            tile->creatures.clear();
            tile->stack.clear();
            tile->flags = 0;
            tile->groundSpeed = 100;
            tile->elevationCount = 0;
            tile->drawElevation = 0;
            tile->firstCreature = tile->lastCreature = -1;
            tile->highlighted = -1;
            tile->hasGround = false;
        } else {
            tile = Ref<FullTile<MapSizes>>::make();
            tile->position = position;
        }
        while (true) {
            const uint16_t word = message.getU16();
            if (word >= 0xFF00) {
                if (tile->stack.empty()) {
                    m_tiles.erase(key(position));
                    if (!existed && m_blocks.contains(blockKey(position)))
                        writeMinimap(position, EmptyRecord);
                    return word & 0xFF;
                }
                if (!existed)
                    m_blocks.insert(blockKey(position));
                tile->highlighted = highlightOf(*tile, m_itemTypes);
                writeMinimap(position, recordOf(*tile));
                return word & 0xFF;
            }
            if (word == 0x61) {
                const auto index = static_cast<int16_t>(tile->stack.size());
                Ref<FullCreature> creature = readCreature(message, position);
                const TypeInfo& info = creatureType(creature->lookType);
                uint32_t share = info.share;
                if (creature->lightIntensity != 0 || (info.type && info.type->hasLight()))
                    share |= HasLight;
                countThing(*tile, share, false, info.lyingCorpse);
                if (tile->firstCreature == -1)
                    tile->firstCreature = index;
                tile->lastCreature = index;
                tile->stack.push_back(static_cast<uint16_t>(CreatureEntry | tile->creatures.size()));
                tile->creatures.push_back(std::move(creature));
                continue;
            }
            if (word == 0x62 || word == 0x63 || word == 0)
                throw stdext::exception("the complete decoder reads new creatures only");
            const TypeInfo& info = itemType(word);
            auto item = Ref<FullItem<MapSizes>>::make();
            item->id = word;
            item->position = position;
            if (m_features.marks)
                message.getU8();
            if (info.readsCount)
                item->count = m_features.countU16 ? message.getU16() : message.getU8();
            if (m_features.phase && info.readsPhase)
                message.getU8();
            readItemFields(message, *item, info);
            addItem(*tile, std::move(item), info);
        }
    }

    Ref<FullCreature> readCreature(InputMessage& message, const Position& position)
    {
        if (const uint32_t removed = message.getU32(); removed != 0)
            m_creatures.erase(removed);
        const uint32_t id = message.getU32();
        Ref<FullCreature>& creature = m_creatures[id];
        if (!creature)
            creature = Ref<FullCreature>::make();
        creature->id = id;
        creature->kind = message.getU8();
        creature->name = message.getString();
        creature->health = message.getU8();
        creature->direction = message.getU8();
        creature->lookType = message.getU16();
        if (creature->lookType != 0) {
            creature->head = message.getU8();
            creature->body = message.getU8();
            creature->legs = message.getU8();
            creature->feet = message.getU8();
            creature->addons = message.getU8();
        } else {
            creature->lookTypeEx = message.getU16();
        }
        creature->lightIntensity = message.getU8();
        creature->lightColor = message.getU8();
        creature->speed = message.getU16();
        creature->skull = message.getU8();
        creature->shield = message.getU8();
        creature->passable = message.getU8() == 0;
        creature->position = position;
        return creature;
    }

    absl::flat_hash_map<uint64_t, Ref<FullTile<MapSizes>>> m_tiles;
    absl::flat_hash_map<uint32_t, Ref<FullCreature>> m_creatures;
    absl::flat_hash_set<uint64_t> m_blocks;
    absl::flat_hash_map<uint64_t, std::unique_ptr<MinimapBlock>> m_minimap;
    uint64_t m_lastMinimapKey { 0 };
    MinimapBlock* m_lastMinimapBlock { nullptr };
    std::vector<TypeInfo> m_itemTypes;
    std::vector<TypeInfo> m_creatureTypes;
    uint32_t m_typeChanges { 0 };
    Features m_features {};
};

// Whether the complete decoder holds what the map holds: per tile the things with their ids, stack
// positions and patterns, the flag word and the highlighted thing; per position the minimap's record.
template <bool MapSizes> size_t completeDifferences(const CompleteDecoder<MapSizes>& decoder)
{
    size_t differing = 0;
    decoder.forEachTile([&](const FullTile<MapSizes>& tile) {
        const TilePtr& mapTile = g_map.getTile(tile.position);
        if (!mapTile || static_cast<size_t>(mapTile->getThingCount()) != tile.stack.size()
            || mapTile->getFlags() != tile.flags || mapTile->getHighlightedStackPos() != tile.highlighted) {
            ++differing;
            return;
        }
        for (size_t i = 0; i < tile.stack.size(); ++i) {
            const ThingPtr& thing = mapTile->getThings()[i];
            const FullItem<MapSizes>* item = decoder.itemAt(tile, i);
            if (!item) {
                differing += !thing->isCreature();
                continue;
            }
            if (!thing->isItem() || thing->getId() != item->id || thing->getStackPos() != item->stackPos
                || thing->getPatternX() != item->patternX || thing->getPatternY() != item->patternY
                || thing->getPatternZ() != item->patternZ) {
                ++differing;
                return;
            }
        }
    });
    for (int z = 7; z > 7 - Floors; --z) {
        const int offset = 7 - z;
        for (int x = 0; x < Width; ++x) {
            for (int y = 0; y < Height; ++y) {
                const Position position(Centre.x - 8 + x + offset, Centre.y - 6 + y + offset, static_cast<uint8_t>(z));
                differing += !(g_minimap.getTile(position) == decoder.minimapAt(position));
            }
        }
    }
    return differing;
}

void BM_ParseMapDescriptionIntoTheMap(benchmark::State& state)
{
    const Scene scene;
    if (!scene.loaded()) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    if (!Scene::fullRange()) {
        state.SkipWithError("the map's aware range is not the 18 x 14 of a full description");
        return;
    }
    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();

    FlatThings flat;
    flat.positions.reserve(4096);
    flat.ids.reserve(4096);
    flat.counts.reserve(4096);
    PlainDecoder<false> small;
    PlainDecoder<true> sized;
    CompleteDecoder<false> fullSmall;
    CompleteDecoder<true> fullSized;
    double parseTime = 0, smallTime = 0, sizedTime = 0, fullSmallTime = 0, fullSizedTime = 0, plainTime = 0, runs = 0;
    bool whole = true;
    const auto timed = [&](double& total, auto&& work) {
        scene.refill(*message);
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto parse = [&] { whole = Scene::parse(*protocol, message) && whole; };
    const auto readSmall = [&] {
        small.read(*message);
        whole = message->getUnreadSize() == 0 && whole;
    };
    const auto readSized = [&] {
        sized.read(*message);
        whole = message->getUnreadSize() == 0 && whole;
    };
    const auto readFullSmall = [&] {
        fullSmall.read(*message);
        whole = message->getUnreadSize() == 0 && whole;
    };
    const auto readFullSized = [&] {
        fullSized.read(*message);
        whole = message->getUnreadSize() == 0 && whole;
    };
    const auto readFlat = [&] {
        plainRead(*message, flat);
        benchmark::DoNotOptimize(flat.ids.data());
    };
    int turn = 0;
    for (auto _ : state) {
        flat.clear();
        // The map goes first in one round of two, so neither side always finds the caches the other left.
        if (turn++ % 2 == 0) {
            timed(parseTime, parse);
            timed(smallTime, readSmall);
            timed(sizedTime, readSized);
            timed(fullSmallTime, readFullSmall);
            timed(fullSizedTime, readFullSized);
        } else {
            timed(fullSizedTime, readFullSized);
            timed(fullSmallTime, readFullSmall);
            timed(sizedTime, readSized);
            timed(smallTime, readSmall);
            timed(parseTime, parse);
        }
        timed(plainTime, readFlat);
        if (!whole) {
            state.SkipWithError("a reader left bytes unread");
            break;
        }
        ++runs;
    }
    // The decoders hold what the map holds: the same tiles with as many things each.
    size_t differing = small.tileCount() != sized.tileCount() ? 1 : 0;
    size_t mapTiles = 0;
    small.forEachTile([&](const Position& position, const size_t things) {
        const TilePtr& tile = g_map.getTile(position);
        mapTiles += tile != nullptr;
        if (!tile || static_cast<size_t>(tile->getThingCount()) != things || sized.thingsAt(position) != things)
            ++differing;
    });
    if (runs > 0 && differing != 0)
        state.SkipWithError("the map and the minimal decoders hold different tiles");
    // The complete decoders hold the same tiles, things, flag words, patterns and minimap records.
    if (runs > 0
        && (fullSmall.tileCount() != small.tileCount() || fullSized.tileCount() != small.tileCount()
            || completeDifferences(fullSmall) != 0 || completeDifferences(fullSized) != 0))
        state.SkipWithError("the map and the complete decoders hold different tiles or minimap records");

    // Both read the same: every thing of the loop's arrays stands on the map, the creatures among them.
    size_t onMap = 0, creatures = 0;
    for (size_t i = 0; i < flat.ids.size(); ++i) {
        const TilePtr& tile = g_map.getTile(flat.positions[i]);
        if (!tile)
            continue;
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing->getId() == flat.ids[i]) {
                ++onMap;
                creatures += thing->isCreature();
                break;
            }
        }
    }
    if (runs > 0 && (onMap != flat.ids.size() || creatures != Creatures))
        state.SkipWithError("the map and the plain loop hold different things");
    state.counters["us_per_description"] = runs > 0 ? parseTime * 1e6 / runs : 0;
    state.counters["pooled_us"] = runs > 0 ? smallTime * 1e6 / runs : 0;
    state.counters["sized_us"] = runs > 0 ? sizedTime * 1e6 / runs : 0;
    state.counters["flat_us"] = runs > 0 ? plainTime * 1e6 / runs : 0;
    state.counters["ratio_pooled"] = smallTime > 0 ? parseTime / smallTime : 0;
    state.counters["ratio_sized"] = sizedTime > 0 ? parseTime / sizedTime : 0;
    state.counters["full_pooled_us"] = runs > 0 ? fullSmallTime * 1e6 / runs : 0;
    state.counters["full_sized_us"] = runs > 0 ? fullSizedTime * 1e6 / runs : 0;
    state.counters["ratio_full_pooled"] = fullSmallTime > 0 ? parseTime / fullSmallTime : 0;
    state.counters["ratio_full_sized"] = fullSizedTime > 0 ? parseTime / fullSizedTime : 0;
    state.counters["tiles"] = static_cast<double>(mapTiles);
    state.counters["things"] = static_cast<double>(flat.ids.size());
}
BENCHMARK(BM_ParseMapDescriptionIntoTheMap)->Unit(benchmark::kMicrosecond);

} // namespace
