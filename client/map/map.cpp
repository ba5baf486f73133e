#include "map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <framework/app/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luainterface.h>
#include <framework/sound/soundmanager.h>
#include <framework/stdext/blockpool.h>
#include <framework/ui/uiwidget.h>

#include <client/core/displaysettings.h>
#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>
#include <client/objects/creaturemap.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/statictext.h>
#include <client/objects/thingworld.h>

#include "maplistener.h"
#include "mapsession.h"
#include "minimap.h"
#include "tile.h"

namespace {

// Handed out for every position without a tile; lives for the whole run.
const TilePtr NullTile;
const std::vector<ThingPtr> NoMissiles;
// The minimap's record of a position without a tile.
constexpr MinimapTile EmptyPositionRecord { 6, 255, 10 };

// A neighbouring square, diagonals included, is a step; farther is a jump.
constexpr double StepDistance = 1.5;

} // namespace

Map g_map;

namespace {

// What walking creatures, which live below the map, ask of it.
class MapForCreatures final : public CreatureMap
{
public:
    uint16_t getGroundSpeed(const Position& position) override
    {
        const TilePtr& tile = g_map.getTile(position);
        return tile ? tile->getGroundSpeed() : 0;
    }
    WalkingTilePtr getTile(const Position& position) override { return g_map.getTile(position); }
    WalkingTilePtr getOrCreateTile(const Position& position) override { return g_map.getOrCreateTile(position); }
    // The map repaints and updates its views whatever the offset was.
    void notifyCameraMove(const Point&) override { g_map.notifyCameraMove(); }
    // A creature entering or leaving a tile as it walks counts as a clean of that tile.
    void notifyWalkingTileUpdate(const Position& position, const CreaturePtr& creature) override
    {
        g_map.notifyTileUpdate(position, creature, TileUpdate::Clean);
    }
    uint8_t getAwareRangeLeft() const override { return g_map.getAwareRange().left; }
    uint8_t getAwareRangeTop() const override { return g_map.getAwareRange().top; }
    uint8_t getLightIntensity() const override { return g_map.getLight().intensity; }
};

MapForCreatures g_mapForCreatures;

static_assert(ThingWorld::TileHookEast == HookEast && ThingWorld::TileHookSouth == HookSouth);

uint32_t tileFlagsAt(const Position& position)
{
    const TilePtr& tile = g_map.getTile(position);
    return tile ? tile->getFlags() : 0;
}

} // namespace

void Map::init()
{
    ++m_tileReplacements;
    ++m_blockDrops;
    m_floors.clear();
    m_floors.resize(static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1);
    resetAwareRange();
    CreatureMap::set(&g_mapForCreatures);
    // The minimap keeps the same floors and hears of every tile change from here on.
    g_minimap.init();
    ThingWorld::setTileFlags(&tileFlagsAt);
    ThingWorld::setTypeChanges([](const Thing& thing) {
        if (const TilePtr& tile = g_map.getTile(thing.getPosition()))
            tile->refreshThing(thing);
    });
    ThingWorld::setApplication([] {
        return ThingWorld::FrameLoad { g_displaySettings.isOptimized(), g_displaySettings.isForcedEffectOptimization(),
            g_app.getFps(), g_app.getMaxFps(), g_displaySettings.getStaticTextScale(),
            g_displaySettings.getAnimatedTextScale(), g_displaySettings.getCreatureInformationScale() };
    });
    ThingWorld::setRemovals([](const ThingPtr& thing) { g_map.removeThing(thing); },
        [](const StaticTextPtr& text) { g_map.removeStaticText(text); },
        [](const AnimatedTextPtr& text) { g_map.removeAnimatedText(text); });
    ThingWorld::setAttachedWidgets(
        [](const UIWidgetPtr& widget, const AttachableObjectPtr& object) { g_map.addAttachedWidget(widget, object); },
        [](const UIWidgetPtr& widget) { g_map.removeAttachedWidget(widget); });
}

void Map::terminate()
{
    clean();
    g_minimap.terminate();
    CreatureMap::set(nullptr);
    ThingWorld::setTileFlags(nullptr);
    ThingWorld::setTypeChanges(nullptr);
    ThingWorld::setApplication(nullptr);
    ThingWorld::setRemovals(nullptr, nullptr, nullptr);
    ThingWorld::setAttachedWidgets(nullptr, nullptr);
}

TilePtr Map::newTile(const Position& position)
{
    // Pooled: a map description drops and makes again every tile it cleans that held only things.
    return std::allocate_shared<Tile>(stdext::PoolAllocator<Tile>(), position);
}

[[gnu::always_inline]] inline TilePtr Map::makeTile(const Position& position)
{
    // The tile the clean before a record dropped comes back as the new one, for the same reason.
    if (m_spareTile && m_spareTile->getPosition() == position)
        return std::move(m_spareTile);
    return newTile(position);
}

inline bool Map::holdsFloorOf(const Position& position) const
{
    return position.x >= 0 && position.x <= 65534 && static_cast<uint32_t>(position.y) <= 65534
        && position.z <= g_gameConfig.getMapMaxZ() && position.z < m_floors.size();
}

TilePtr* Map::findSlot(const Position& position)
{
    if (!holdsFloorOf(position))
        return nullptr;
    const auto& blocks = m_floors[position.z].blocks;
    const auto it = blocks.find(blockKey(position));
    if (it == blocks.end())
        return nullptr;
    return &(*it->second)[slotOf(position)];
}

[[gnu::always_inline]] inline TilePtr& Map::slotFor(const Position& position)
{
    // Through the last block reached: changes mostly follow each other on one tile or its neighbours.
    return (*blockFor(position, true))[slotOf(position)];
}

const TilePtr& Map::getTile(const Position& position) const
{
    const TilePtr* slot = const_cast<Map*>(this)->findSlot(position);
    return slot && *slot ? *slot : NullTile;
}

bool Map::getBlockBounds(const uint8_t floor, Position& low, Position& high) const
{
    if (floor >= m_floors.size() || m_floors[floor].blocks.empty())
        return false;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    for (const auto& entry : m_floors[floor].blocks) {
        const uint32_t column = entry.first % 2048u;
        const uint32_t row = entry.first / 2048u;
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    low = Position(static_cast<int32_t>(left * BlockSize), static_cast<int32_t>(top * BlockSize), floor);
    high = Position(static_cast<int32_t>(right * BlockSize + BlockSize - 1),
        static_cast<int32_t>(bottom * BlockSize + BlockSize - 1), floor);
    return true;
}

const TilePtr& Map::getOrCreateTile(const Position& position)
{
    if (!holdsFloorOf(position))
        return NullTile;
    // A record's tile is made in the block its clean just reached.
    TilePtr& slot = slotFor(position);
    if (!slot)
        slot = makeTile(position);
    return slot;
}

const TilePtr& Map::createTile(const Position& position)
{
    if (!position.isValid() || position.z >= m_floors.size())
        return NullTile;
    TilePtr& slot = slotFor(position);
    ++m_tileReplacements;
    slot = makeTile(position);
    return slot;
}

std::vector<TilePtr> Map::getTiles(const int8_t floor) const
{
    std::vector<TilePtr> tiles;
    if (floor > static_cast<int>(g_gameConfig.getMapMaxZ()))
        return tiles;
    const size_t first = floor < 0 ? 0 : static_cast<size_t>(floor);
    const size_t last = floor < 0 ? m_floors.size() : std::min(m_floors.size(), first + 1);
    for (size_t z = first; z < last; ++z) {
        for (const auto& [key, block] : m_floors[z].blocks) {
            for (const TilePtr& tile : *block) {
                if (tile)
                    tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

size_t Map::getBlockCount(const uint8_t floor) const
{
    return floor < m_floors.size() ? m_floors[floor].blocks.size() : 0;
}

[[gnu::always_inline]] inline void Map::notifyThingChange(const Position& position, const ThingPtr& thing,
    const bool item, const TileUpdate kind, const TilePtr* tileAtPosition)
{
    // notifyTileUpdate for a valid position and a thing whose kind the caller asked; most changes
    // leave the minimap's record as it was, which the tile knows without a record being made.
    if (kind == TileUpdate::Remove && !m_mapViews.empty() && thing->isOpaque()) {
        for (const MapListenerPtr& view : m_mapViews)
            view->requestResetCoveredCache();
    }
    if (!m_minimapHook || !item)
        return;
    if ((m_filling || m_holdingMinimap) && position == m_fillPosition) {
        m_fillMinimapPending = true;
        return;
    }
    const TilePtr& tile = tileAtPosition ? *tileAtPosition : getTile(position);
    if (!tile || !tile->isMinimapRecordKnown(m_minimapGeneration)) [[unlikely]]
        updateMinimap(position, tile);
}

void Map::addThing(const ThingPtr& thing, const Position& position, const int16_t stackPos)
{
    if (!thing)
        return;
    // The kind asked once: it is a virtual call, and an item is neither a missile nor an effect.
    const bool item = thing->isItem();
    if (item && thing->getId() == 0)
        return;

    // Floors exist up to the configured highest one only; a server position past them is an error,
    // not a crash.
    if (!holdsFloorOf(position)) [[unlikely]] {
        g_logger.error("Map::addThing: {} at invalid position ({}, {}, {}) refused",
            !item && thing->isMissile() ? "missile" : "thing", position.x, position.y, position.z);
        return;
    }

    if (!item && thing->isMissile()) {
        m_floors[position.z].missiles.push_back(thing);
        thing->setPosition(position);
        thing->onAppear();
        return;
    }

    TilePtr& slot = slotFor(position);
    if (!slot)
        slot = makeTile(position);
    if (!m_floatingEffect && !item && thing->isEffect() && !slot->getGround())
        return;

    // The tile may run scripts that change the map (its Lua events, a creature's appearance, the
    // removal of a surplus thing): keep it alive across them. A plain item that fits runs none.
    TilePtr held;
    const TilePtr* tile = &slot;
    if (!item || Tile::raisesLuaEvents() || slot->getThingCount() > g_gameConfig.getTileMaxThings()) {
        held = slot;
        tile = &held;
    }
    const uint32_t replacements = m_tileReplacements;
    (*tile)->addThing(thing, stackPos);
    // Unless the events replaced the tile, the one at hand is the one at the position.
    notifyThingChange(position, thing, item, TileUpdate::Add, replacements == m_tileReplacements ? tile : nullptr);
    invalidateTileSounds(position);
}

ThingPtr Map::getThing(const Position& position, const int16_t stackPos) const
{
    const TilePtr& tile = getTile(position);
    return tile ? tile->getThing(stackPos) : nullptr;
}

bool Map::acceptsText(const char* kind, const Position& position) const
{
    if (!g_displaySettings.isDrawingTexts())
        return false;
    if (!position.isValid() || position.z >= m_floors.size()) {
        g_logger.error("Map::add{}: invalid position ({}, {}, {}) refused", kind, position.x, position.y, position.z);
        return false;
    }
    return true;
}

void Map::addStaticText(const StaticTextPtr& text, const Position& position)
{
    if (text && acceptsText("StaticText", position)) {
        ++m_staticTextsHeld;
        g_mapDispatcher.addEvent([this, text, position] { placeStaticText(text, position); });
    }
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position)
{
    const std::string name = text->getName();
    const Qrv::MessageMode mode = text->getMessageMode();
    const std::string message = text->getFirstMessage();
    // Held: a message added to a bubble may run scripts that clean the list.
    const std::vector<StaticTextPtr> texts = m_staticTexts;
    for (const StaticTextPtr& other : texts) {
        if (other->getPosition() == position && other->addMessage(name, mode, message)) {
            --m_staticTextsHeld;
            return;
        }
    }
    text->setPosition(position);
    m_staticTexts.push_back(text);
}

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    if (text && acceptsText("AnimatedText", position))
        g_mapDispatcher.addEvent([this, text, position] { placeAnimatedText(text, position); });
}

void Map::placeAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    AnimatedTextPtr last;
    bool merged = false;
    for (const AnimatedTextPtr& other : m_animatedTexts) {
        if (other->getPosition() != position)
            continue;
        last = other;
        if (other->merge(text)) {
            merged = true;
            break;
        }
    }
    if (!merged) {
        if (last) {
            // A text that follows a young one there starts lower, by as much as the young one has
            // yet to rise in its first quarter, and never more than 12 pixels below.
            const Point offset = last->getOffset();
            const int64_t elapsed = last->getElapsed();
            const float duration = g_gameConfig.getAnimatedTextDuration();
            int y = offset.y;
            if (duration * 0.25f > static_cast<float>(elapsed))
                y = offset.y + static_cast<int>(static_cast<float>(elapsed) * -48.0f / duration + 12.0f);
            text->setOffset(Point(offset.x, std::min(y, 12)));
        }
        m_animatedTexts.push_back(text);
    }
    text->setPosition(position);
    text->onAppear();
}

bool Map::removeStaticText(const StaticTextPtr& text)
{
    const auto it = std::find(m_staticTexts.begin(), m_staticTexts.end(), text);
    if (it == m_staticTexts.end())
        return false;
    m_staticTexts.erase(it);
    --m_staticTextsHeld;
    return true;
}

bool Map::removeAnimatedText(const AnimatedTextPtr& text)
{
    const auto it = std::find(m_animatedTexts.begin(), m_animatedTexts.end(), text);
    if (it == m_animatedTexts.end())
        return false;
    m_animatedTexts.erase(it);
    return true;
}

void Map::cleanTexts()
{
    m_animatedTexts.clear();
    m_staticTextsHeld -= m_staticTexts.size();
    m_staticTexts.clear();
}

template <typename Predicate> void Map::removePlainStaticTexts(Predicate predicate)
{
    // With no text shown or on its way there is nothing to drop: a description cleans thousands of
    // tiles, and each would post an event.
    if (m_staticTextsHeld == 0)
        return;
    g_mapDispatcher.addEvent([this, predicate] {
        m_staticTextsHeld -= std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
            return text->getMessageMode() == Qrv::MessageNone && predicate(text->getPosition());
        });
    });
}

bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;

    const bool item = thing->isItem();
    if (!item && thing->isMissile()) {
        const Position position = thing->getPosition();
        if (position.z >= m_floors.size())
            return false;
        auto& missiles = m_floors[position.z].missiles;
        const auto it = std::find(missiles.begin(), missiles.end(), thing);
        if (it == missiles.end())
            return false;
        missiles.erase(it);
        return true;
    }

    const Position position = thing->getMapPosition();
    if (!holdsFloorOf(position))
        return false;
    TileBlock* block = blockFor(position, false);
    if (!block)
        return false;
    const TilePtr& slot = (*block)[slotOf(position)];
    if (!slot)
        return false;
    // As for an add: a plain item's removal runs no script unless the tile's Lua events do.
    TilePtr held;
    const TilePtr* tile = &slot;
    if (!item || Tile::raisesLuaEvents()) {
        held = slot;
        tile = &held;
    }
    const uint32_t replacements = m_tileReplacements;
    if (!(*tile)->removeThing(thing))
        return false;
    notifyThingChange(position, thing, item, TileUpdate::Remove, replacements == m_tileReplacements ? tile : nullptr);
    invalidateTileSounds(position);
    return true;
}

Map::TileBlock* Map::reachBlock(const Position& position, const bool create)
{
    const uint32_t key = blockKey(position);
    auto& blocks = m_floors[position.z].blocks;
    TileBlock* block = nullptr;
    if (create) {
        std::unique_ptr<TileBlock>& owned = blocks[key];
        if (!owned)
            owned = std::make_unique<TileBlock>();
        block = owned.get();
    } else {
        const auto it = blocks.find(key);
        if (it == blocks.end())
            return nullptr;
        block = it->second.get();
    }
    m_lastBlock = { block, key, m_blockDrops, static_cast<uint8_t>(position.z) };
    return block;
}

bool Map::removeThingByPos(const Position& position, const int16_t stackPos)
{
    const TilePtr& tile = getTile(position);
    if (!tile)
        return false;
    return removeThing(tile->getThing(stackPos));
}

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (!thing)
        return;
    ThingPtr target = thing;
    if (thing->isCreature()) {
        const TilePtr& tile = getTile(thing->getMapPosition());
        target = tile ? tile->getTopThing() : nullptr;
    }
    if (!target || !target->isItem())
        return;
    auto& item = static_cast<Item&>(*target);
    if (item.getColor().rgba() != color.rgba())
        item.setColor(color);
}

void Map::removeThingColor(const ThingPtr& thing)
{
    colorizeThing(thing, Color::white);
}

const std::vector<ThingPtr>& Map::getFloorMissiles(const uint8_t floor) const
{
    return floor < m_floors.size() ? m_floors[floor].missiles : NoMissiles;
}

void Map::cleanTile(const Position& position)
{
    cleanPosition(position, false);
}

namespace {

// Asks for the cache lines from First to End bytes around an object, if there is one.
template <int First, int End> void prefetchLines(const void* const object)
{
    if (!object)
        return;
    const char* const at = static_cast<const char*>(object);
    for (int offset = First; offset < End; offset += 64)
        __builtin_prefetch(at + offset);
}

} // namespace

void Map::cleanPosition(const Position& position, const bool eventsOff)
{
    if (!holdsFloorOf(position))
        return;
    // A description cleans its positions column by column: mostly in the block of the one before.
    if (TileBlock* const block = blockFor(position, false)) {
        const size_t index = slotOf(position);
        TilePtr& slot = (*block)[index];
        // A description goes on south along the column: what the next positions' cleans will touch
        // is asked for now, a step at a time down the chain of loads (the tile three ahead, the stack
        // of the one after next, the things of the next one), so that their misses overlap.
        const uint32_t row = static_cast<uint32_t>(position.y) % BlockSize;
        if (row + 3 < BlockSize)
            prefetchLines<0, sizeof(Tile)>((*block)[index + 3 * BlockSize].get());
        if (row + 2 < BlockSize) {
            if (const Tile* const afterNext = (*block)[index + 2 * BlockSize].get())
                __builtin_prefetch(afterNext->getThings().data());
        }
        if (row + 1 < BlockSize) {
            if (const Tile* const next = (*block)[index + BlockSize].get()) {
                // An item's shared count lies just before it, in the line before or its own.
                for (const ThingPtr& thing : next->getThings())
                    prefetchLines<-64, sizeof(Item)>(thing.get());
            }
        }
        if (slot) {
            // The clean may run scripts (a creature's disappearance, the tile's Lua events, a pinned
            // widget's release) that drop or replace the slot's tile: then it is held across them. A
            // stack of items runs none, and the slot's reference serves.
            TilePtr held;
            if (slot->hasCreatures() || slot->hasAttachedWidgets() || (!eventsOff && Tile::raisesLuaEvents()))
                held = slot;
            const TilePtr& tile = held ? held : slot;
            tile->clean();
            TilePtr dropped;
            if (tile->isEmpty() && tile->getWalkingCreatures().empty() && !tile->hasEffects()
                && !tile->hasAttachedEffects()) {
                // Only this tile goes, not one the scripts put in its place; with no script run the
                // slot is where it was.
                TilePtr* current = held ? findSlot(position) : &slot;
                if (current && *current == tile) {
                    ++m_tileReplacements;
                    dropped = std::move(*current);
                }
            }
            held.reset();
            notifyTileClean(position);
            // Dropped before the record that fills the position again, and held by nothing else: it
            // serves as the record's new tile, the pool's block and the stack's room still at hand.
            if (dropped && m_holdingMinimap && position == m_fillPosition && dropped.use_count() == 1
                && dropped->resetForRefill())
                m_spareTile = std::move(dropped);
        } else if (m_holdingMinimap && position == m_fillPosition) {
            m_fillMinimapPending = true;
        } else if (m_minimapHook) {
            // No tile remembers what an empty position last gave the minimap.
            m_minimapHook(position, EmptyPositionRecord);
        }
    }
    removePlainStaticTexts([position](const Position& at) { return at == position; });
    invalidateTileSounds(position);
}

void Map::notifyTileUpdate(const Position& position, const ThingPtr& thing, const TileUpdate kind)
{
    notifyTileUpdate(position, thing, kind, nullptr);
}

void Map::notifyTileUpdate(
    const Position& position, const ThingPtr& thing, const TileUpdate kind, const TilePtr* tileAtPosition)
{
    if (!position.isValid())
        return;
    if (kind == TileUpdate::Clean) {
        notifyTileClean(position);
    } else if (!thing) {
        return;
    } else if (kind == TileUpdate::Remove && !m_mapViews.empty() && thing->isOpaque()) {
        for (const MapListenerPtr& view : m_mapViews)
            view->requestResetCoveredCache();
    }
    if (m_minimapHook && thing && thing->isItem()) {
        if ((m_filling || m_holdingMinimap) && position == m_fillPosition)
            m_fillMinimapPending = true;
        else
            updateMinimap(position, tileAtPosition ? *tileAtPosition : getTile(position));
    }
}

void Map::notifyTileClean(const Position& position) const
{
    for (const MapListenerPtr& view : m_mapViews)
        view->onTileClean(position);
}

bool Map::fillsQuietly() const
{
    const MapSession* session = getSession();
    return !(session && session->isTileThingLuaCallbackEnabled());
}

void Map::cleanTileToFill(const Position& position)
{
    if (!fillsQuietly()) {
        cleanPosition(position, false);
        return;
    }
    struct Hold
    {
        explicit Hold(Map& map)
            : map(map)
        {
            map.m_holdingMinimap = true;
        }
        ~Hold() { map.m_holdingMinimap = false; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Map& map;
    };
    m_fillPosition = position;
    m_fillMinimapPending = false;
    const Hold hold(*this);
    cleanPosition(position, true);
}

void Map::beginTileFill(const Position& position)
{
    m_filling = fillsQuietly();
    // What the clean before it left for the minimap is told at the fill's end.
    m_fillMinimapPending = m_filling && m_fillMinimapPending && position == m_fillPosition;
    m_fillPosition = position;
}

void Map::addFilledThing(ThingPtr&& thing, const int16_t stackPos)
{
    // A stack position of 255 or below 0 asks for the place by priority, which addThing finds.
    if (!m_filling || !thing || !thing->isItem() || static_cast<const Item&>(*thing).getId() == 0 || stackPos < 0
        || stackPos == 255) {
        addThing(thing, m_fillPosition, stackPos);
        return;
    }
    // The tile is looked up once a record; a script run by a creature's arrival may have replaced it.
    if (!m_fillTile || m_fillTileReplacements != m_tileReplacements) {
        const TilePtr& tile = getOrCreateTile(m_fillPosition);
        if (!tile) {
            addThing(thing, m_fillPosition, stackPos);
            return;
        }
        m_fillTile = tile;
        m_fillTileReplacements = m_tileReplacements;
    }
    // Only a stack at its end: a position inside it is for addThing to honour.
    if (stackPos < m_fillTile->getThingCount() || !m_fillTile->appendFilled(std::move(thing))) {
        addThing(thing, m_fillPosition, stackPos);
        return;
    }
    if (m_minimapHook)
        m_fillMinimapPending = true;
}

void Map::endTileFill()
{
    // A record that put nothing on the position leaves it without a tile, as its clean did.
    m_spareTile.reset();
    if (!m_filling)
        return;
    m_filling = false;
    const TilePtr tile = std::move(m_fillTile);
    if (tile)
        tile->settleFill();
    if (m_fillMinimapPending) {
        m_fillMinimapPending = false;
        // The tile the record filled is the one at the position unless a script replaced it.
        const bool current = tile && m_fillTileReplacements == m_tileReplacements;
        updateMinimap(m_fillPosition, current ? tile : tileAt(m_fillPosition));
    }
}

// The minimap's record of a tile, inline where the map updates the minimap: every record's end asks.
[[gnu::always_inline]] inline MinimapTile Map::recordOf(const Tile& tile)
{
    bool walkable = false, pathable = false;
    uint16_t speed = 0;
    MinimapTile record;
    tile.describeForMinimap(record.color, walkable, pathable, speed);
    record.flags = 1;
    if (!pathable)
        record.flags |= 2;
    if (!walkable)
        record.flags |= 4;
    record.speed = static_cast<uint8_t>(std::min(255, (speed + 9) / 10));
    return record;
}

MinimapTile Map::minimapRecord(const TilePtr& tile)
{
    return tile ? recordOf(*tile) : EmptyPositionRecord;
}

void Map::updateMinimap(const Position& position, const TilePtr& tile) const
{
    if (!m_minimapHook)
        return;
    if (!tile) {
        m_minimapHook(position, EmptyPositionRecord);
        return;
    }
    if (tile->isMinimapRecordKnown(m_minimapGeneration))
        return;
    const MinimapTile record = recordOf(*tile);
    // Most changes of a stack (an item dropped or picked up) leave its record as it was.
    if (!tile->takeMinimapRecord({ record.flags, record.color, record.speed }, m_minimapGeneration))
        return;
    m_minimapHook(position, record);
}

const TilePtr& Map::tileAt(const Position& position)
{
    if (!holdsFloorOf(position))
        return NullTile;
    const TileBlock* const block = blockFor(position, false);
    if (!block)
        return NullTile;
    const TilePtr& slot = (*block)[slotOf(position)];
    return slot ? slot : NullTile;
}

void Map::invalidateTileSounds(const Position& position) const
{
    // A tile being filled was invalidated by its clean, and nothing hears of it before the fill ends.
    if (m_tileSoundHook && !(m_filling && position == m_fillPosition))
        m_tileSoundHook(position);
}

void Map::requestSoundRefresh()
{
    m_soundRefresh = true;
    g_sounds.requestAmbienceRebuild();
}

void Map::notifyCameraMove()
{
    // What stands over the map moves with the camera even when the map's own frame does not change.
    g_drawPool.repaint(FOREGROUND_MAP);
    g_drawPool.repaint(CREATURE_INFORMATION);
    for (const MapListenerPtr& view : m_mapViews)
        view->onCameraMove();
}

void Map::addMapView(const MapListenerPtr& view)
{
    if (view)
        m_mapViews.push_back(view);
}

void Map::removeMapView(const MapListenerPtr& view)
{
    const auto it = std::find(m_mapViews.begin(), m_mapViews.end(), view);
    if (it != m_mapViews.end())
        m_mapViews.erase(it);
}

void Map::cleanDynamicThings()
{
    g_sounds.stopAllSources();
    // A view must not keep the old session's player alive, nor show the world around it.
    for (const MapListenerPtr& view : std::vector(m_mapViews))
        view->stopFollowing();

    // Taken out first: removing a creature runs its events, which may reach the table.
    const auto creatures = std::move(m_knownCreatures);
    m_knownCreatures.clear();
    for (const auto& [id, creature] : creatures) {
        creature->setWidgetInformation(nullptr);
        removeThing(creature);
        // Its walk ends with the map at once: the square it is drawn on and the creature hold each
        // other until the walk ends, and the disappearance that would end it never runs when the
        // dispatcher has already stopped (the map cleaned at shutdown).
        creature->stopWalk();
    }

    const auto widgets = std::move(m_attachedWidgets);
    m_attachedWidgets.clear();
    for (const auto& [widget, object] : widgets) {
        if (!widget->isDestroyed())
            widget->destroy();
    }

    for (Floor& floor : m_floors) {
        floor.missiles.clear();
        floor.blocks.clear();
        ++m_tileReplacements;
    }
    ++m_blockDrops;
    cleanTexts();
    g_lua.collectGarbage();
}

void Map::clean()
{
    cleanDynamicThings();
    g_sounds.stopAllSources();
    m_spareTile.reset();
    ++m_tileReplacements;
    ++m_blockDrops;
    for (Floor& floor : m_floors)
        floor.blocks.clear();
}

void Map::setCentralPosition(const Position& position)
{
    if (position == m_centralPosition)
        return;
    // No position at all clears the centre; a real one must lie on a floor the map has.
    if (position != Position() && (position.z > g_gameConfig.getMapMaxZ() || !position.isValid())) {
        g_logger.error("Map::setCentralPosition: position ({}, {}, {}) refused, the highest floor is {}", position.x,
            position.y, position.z, g_gameConfig.getMapMaxZ());
        return;
    }
    const Position old = m_centralPosition;
    m_centralPosition = position;
    ThingWorld::setCentralPosition(position);
    removeUnawareThings();

    const double distance
        = std::hypot(static_cast<double>(position.x - old.x), static_cast<double>(position.y - old.y));
    if (!old.isValid() || old.z != position.z || distance > StepDistance)
        requestSoundRefresh();

    g_dispatcher.addEvent([this] { repairLocalPlayerPosition(); });
    for (const MapListenerPtr& view : m_mapViews)
        view->requestUpdateVisibleTiles();
}

void Map::repairLocalPlayerPosition() const
{
    const MapSession* const session = getSession();
    if (!session)
        return;
    const LocalPlayerPtr player = session->getLocalPlayer();
    if (!player || player->getMapPosition() == m_centralPosition)
        return;
    const TilePtr& tile = getTile(player->getMapPosition());
    if (tile && tile->getThingStackPos(player) != -1)
        return;
    if (!player->isRemoved())
        player->onDisappear();
    player->setPosition(m_centralPosition);
    player->onAppear();
    g_logger.debug("Forced player position update");
}

void Map::resetAwareRange()
{
    const Size& viewport = g_gameConfig.getMapViewPort();
    AwareRange range;
    range.left = static_cast<uint8_t>(viewport.width());
    range.top = static_cast<uint8_t>(viewport.height());
    range.right = static_cast<uint8_t>(viewport.width() + 1);
    range.bottom = static_cast<uint8_t>(viewport.height() + 1);
    setAwareRange(range);
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

uint8_t Map::getFirstAwareFloor() const
{
    const uint8_t z = m_centralPosition.z;
    if (z <= g_gameConfig.getMapSeaFloor())
        return 0;
    return static_cast<uint8_t>(z - g_gameConfig.getMapAwareUndergroundFloorRange());
}

uint8_t Map::getLastAwareFloor() const
{
    const uint8_t z = m_centralPosition.z;
    if (z <= g_gameConfig.getMapSeaFloor())
        return g_gameConfig.getMapSeaFloor();
    return static_cast<uint8_t>(
        std::min<int>(z + g_gameConfig.getMapAwareUndergroundFloorRange(), g_gameConfig.getMapMaxZ()));
}

bool Map::isInRange(const Position& position, const AwareRange& range, const bool limitFloors) const
{
    if (limitFloors && (position.z < getFirstAwareFloor() || position.z > getLastAwareFloor()))
        return false;

    Position projected = position;
    const uint8_t centreZ = m_centralPosition.z;
    while (projected.z != centreZ) {
        if (projected.z > centreZ) {
            if (projected.x == 65535 || projected.y == 65535)
                break;
            projected = Position(projected.x + 1, projected.y + 1, static_cast<uint8_t>(projected.z - 1));
        } else {
            if (projected.x == 0 || projected.y == 0)
                break;
            projected = Position(projected.x - 1, projected.y - 1, static_cast<uint8_t>(projected.z + 1));
        }
    }
    if (projected.z != centreZ)
        return false;

    const Position& c = m_centralPosition;
    return c.x - range.left <= projected.x && projected.x <= c.x + range.right && c.y - range.top <= projected.y
        && projected.y <= c.y + range.bottom;
}

bool Map::isAwareOfPosition(const Position& position) const
{
    return isInRange(position, m_awareRange, true);
}

void Map::removeUnawareThings()
{
    std::vector<CreaturePtr> unaware;
    for (const auto& [id, creature] : m_knownCreatures) {
        if (!isAwareOfPosition(creature->getMapPosition()))
            unaware.push_back(creature);
    }
    for (const CreaturePtr& creature : unaware)
        removeThing(creature);
    removePlainStaticTexts([this](const Position& at) { return !isAwareOfPosition(at); });

    if (g_gameFeatures.getFeature(Qrv::GameKeepUnawareTiles))
        return;

    AwareRange range = m_awareRange;
    const bool wide = g_gameFeatures.getFeature(Qrv::GameWideAwareRange);
    if (wide) {
        range.left = static_cast<uint8_t>(range.left * 4);
        range.top = static_cast<uint8_t>(range.top * 4);
        range.right = static_cast<uint8_t>(range.right * 4);
        range.bottom = static_cast<uint8_t>(range.bottom * 4);
    }
    const bool limitFloors = range == m_awareRange;

    bool dropped = false;
    std::vector<TilePtr> cleaned;
    for (Floor& floor : m_floors) {
        for (auto it = floor.blocks.begin(); it != floor.blocks.end();) {
            bool empty = true;
            for (TilePtr& slot : *it->second) {
                if (!slot)
                    continue;
                if (isInRange(slot->getPosition(), range, limitFloors)) {
                    empty = false;
                    continue;
                }
                // Cleaned after the pass: a clean runs scripts, which must not see the table mid-walk.
                cleaned.push_back(std::move(slot));
                slot.reset();
                ++m_tileReplacements;
                dropped = true;
            }
            if (empty) {
                ++m_blockDrops;
                floor.blocks.erase(it++);
            } else
                ++it;
        }
    }
    for (const TilePtr& tile : cleaned) {
        if (!tile->isEmpty())
            tile->clean();
        notifyTileUpdate(tile->getPosition(), nullptr, TileUpdate::Clean);
    }
    if (dropped)
        requestSoundRefresh();
}

void Map::addCreature(const CreaturePtr& creature)
{
    if (creature)
        m_knownCreatures[creature->getId()] = creature;
}

CreaturePtr Map::getCreatureById(const uint32_t id) const
{
    const auto it = m_knownCreatures.find(id);
    return it == m_knownCreatures.end() ? nullptr : it->second;
}

void Map::removeCreatureById(const uint32_t id)
{
    if (id != 0)
        m_knownCreatures.erase(id);
}

bool Map::isWidgetAttached(const UIWidgetPtr& widget) const
{
    return m_attachedWidgets.contains(widget);
}

void Map::addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& object)
{
    if (widget)
        m_attachedWidgets.try_emplace(widget, object);
}

bool Map::removeAttachedWidget(const UIWidgetPtr& widget)
{
    const auto it = m_attachedWidgets.find(widget);
    if (it == m_attachedWidgets.end())
        return false;
    const UIWidgetPtr held = it->first;
    m_attachedWidgets.erase(it);
    if (!held->isDestroyed())
        held->destroy();
    return true;
}

void Map::beginGhostMode(const float opacity)
{
    Painter::setGlobalOpacity(opacity);
}

void Map::endGhostMode()
{
    Painter::setGlobalOpacity(1.0f);
}

void Map::setLight(const Light& light)
{
    m_light = light;
    for (const MapListenerPtr& view : m_mapViews)
        view->onLightChange();
}

bool Map::isLookPossible(const Position& position) const
{
    const TilePtr& tile = getTile(position);
    return tile && tile->isLookPossible();
}

bool Map::isSightClear(const Position& from, const Position& to) const
{
    if (from == to)
        return true;
    const bool fromHigher = from.z <= to.z;
    const Position& a = fromHigher ? from : to;
    const Position& b = fromHigher ? to : from;

    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t sx = (dx > 0) - (dx < 0);
    const int32_t sy = (dy > 0) - (dy < 0);
    // Wrapping arithmetic, as the line test has always been computed in 32 bits.
    const auto mul = [](const int32_t l, const int32_t r) {
        return static_cast<int32_t>(static_cast<uint32_t>(l) * static_cast<uint32_t>(r));
    };
    const int32_t c = mul(dy, b.x) - mul(dx, b.y);
    const auto error = [&](const int32_t p, const int32_t q) { return std::abs(mul(dy, p) - mul(dx, q) - c); };

    int32_t x = a.x;
    int32_t y = a.y;
    while (x != b.x || y != b.y) {
        const int32_t nx = x + sx;
        const int32_t ny = y + sy;
        const int32_t eH = error(nx, y);
        const int32_t eV = error(x, ny);
        const int32_t eD = error(nx, ny);
        if (y != b.y && (eH > eD || eH > eV || x == b.x))
            y = ny;
        if (x != b.x && (y == b.y || eV > eD || eV > eH))
            x = nx;
        const TilePtr& tile = getTile(Position(x, y, a.z));
        if (tile && tile->hasFlag(BlocksProjectile))
            return false;
    }
    if (a.z == b.z)
        return true;
    for (int z = a.z; z < b.z; ++z) {
        const TilePtr& tile = getTile(Position(b.x, b.y, static_cast<uint8_t>(z)));
        if (tile && !tile->isEmpty())
            return false;
    }
    return true;
}

bool Map::isCovered(const Position& position, bool& uncertain, const uint8_t firstFloor) const
{
    Position p = position;
    while (p.upDiagonal(1) && p.z >= firstFloor) {
        if (const TilePtr& tile = getTile(p)) {
            if (tile->hasLoadingThingType()) {
                uncertain = true;
                return false;
            }
            if (tile->isFullyOpaque())
                return true;
        }
        const TilePtr& corner = getTile(Position(p.x + 1, p.y + 1, p.z));
        if (corner && corner->hasLargeGround(false))
            return true;
    }
    return false;
}

bool Map::isCompletelyCovered(const Position& position, bool& uncertain, const uint8_t firstFloor) const
{
    const TilePtr& self = getTile(position);
    Position p = position;
    while (p.upDiagonal(1) && p.z >= firstFloor) {
        const TilePtr& here = getTile(p);
        const TilePtr& corner = getTile(Position(p.x + 1, p.y + 1, p.z));
        if (here && corner && here->hasLargeGround(false) && corner->hasLargeGround(false))
            return true;

        static constexpr int Offsets[4][2] = { { 0, 0 }, { 0, -1 }, { -1, 0 }, { -1, -1 } };
        bool covers = true;
        for (int i = 0; i < 4; ++i) {
            const TilePtr& tile = getTile(Position(p.x + Offsets[i][0], p.y + Offsets[i][1], p.z));
            if (tile && tile->hasLoadingThingType()) {
                uncertain = true;
                return false;
            }
            if (!tile || !tile->isFullyOpaque()) {
                covers = false;
                break;
            }
            if (i == 0 && (!self || (!self->hasFlag(Overhangs) && self->getWalkingCreatures().empty())))
                return true;
        }
        if (covers)
            return true;
    }
    return false;
}
