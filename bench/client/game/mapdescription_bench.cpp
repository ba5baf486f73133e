// A full map description parsed into the real map: 18 x 14 tiles on the 8 floors seen from the ground,
// 60 % of them holding a ground, a common item and a stack of coins, and 30 new creatures among them,
// read by ProtocolGame::setMapDescription into g_map (each tile cleaned and filled, the creatures made or
// found by id and placed) after the centre moved there; beside it, in the same run, a minimal decoder
// that does what a description must: each position's tile found through a hash map of tiles, cleaned
// (or dropped when the position is empty) and filled with one pooled, reference-counted object per
// item (its id, count, position and stack position), the creatures found by id or made. The decoder
// runs twice, with small objects (the limit: 3x) and with objects of the map's own sizes, an item of
// 256 bytes holding two strings and a tile of 328 (the limit: 1.5x). A loop that reads the bytes into
// flat arrays stands beside them for scale (flat_us). The ratio counters are the parse's time over
// each decoder's.
#include <array>
#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <benchmark/benchmark.h>

#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <framework/net/inputmessage.h>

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

// The same walk by hand: floors from 7 down, columns outer, rows inner, one skip counter; a coin's count
// and a creature's record read in place.
[[gnu::noinline]] void plainRead(InputMessage& message, FlatThings& out)
{
    int skip = 0;
    for (int z = 7; z > 7 - Floors; --z) {
        const int offset = 7 - z;
        for (int x = 0; x < Width; ++x) {
            for (int y = 0; y < Height; ++y) {
                if (skip > 0) {
                    --skip;
                    continue;
                }
                const Position position(Centre.x - 8 + x + offset, Centre.y - 6 + y + offset, static_cast<uint8_t>(z));
                while (true) {
                    const uint16_t word = message.getU16();
                    if (word >= 0xFF00) {
                        skip = word & 0xFF;
                        break;
                    }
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
            }
        }
    }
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
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object { nullptr };
};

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
    std::array<char, 256 - sizeof(ItemCore) - 2 * sizeof(std::string)> rest {};
};
static_assert(sizeof(PlainItem<true>) == 256);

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
    std::array<char, 328 - sizeof(TileCore<true>)> rest {};
};
static_assert(sizeof(PlainTile<true>) == 328);

template <bool MapSizes> class PlainDecoder
{
public:
    // The same walk as the map's reader: floors from 7 down, columns outer, rows inner, one skip counter.
    [[gnu::noinline]] void read(InputMessage& message)
    {
        int skip = 0;
        for (int z = 7; z > 7 - Floors; --z) {
            const int offset = 7 - z;
            for (int x = 0; x < Width; ++x) {
                for (int y = 0; y < Height; ++y) {
                    const Position position(
                        Centre.x - 8 + x + offset, Centre.y - 6 + y + offset, static_cast<uint8_t>(z));
                    if (skip > 0) {
                        m_tiles.erase(key(position));
                        --skip;
                        continue;
                    }
                    skip = readTile(message, position);
                }
            }
        }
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
    static uint64_t key(const Position& position)
    {
        return (static_cast<uint64_t>(position.x) << 24) ^ (static_cast<uint64_t>(position.y) << 8) ^ position.z;
    }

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
    double parseTime = 0, smallTime = 0, sizedTime = 0, plainTime = 0, runs = 0;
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
        } else {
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
    state.counters["tiles"] = static_cast<double>(mapTiles);
    state.counters["things"] = static_cast<double>(flat.ids.size());
}
BENCHMARK(BM_ParseMapDescriptionIntoTheMap)->Unit(benchmark::kMicrosecond);

} // namespace
