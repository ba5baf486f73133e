#include "tile.h"

#include <algorithm>
#include <cstdlib>

#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/objects/creature.h>
#include <client/objects/effect.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>

#include "map.h"
#include "mapsession.h"

namespace {

// From this version on a new creature goes above the older ones; before it, below them.
constexpr uint16_t CreaturesOnTopVersion = 854;
// Scans of the stack that take its size as a signed byte stop here.
constexpr int SignedByteScan = 127;

// The thing's type when it has one that is not the null type.
const ThingType* typeOf(const Thing& thing)
{
    const ThingTypePtr& type = thing.getThingType();
    return type && !type->isNull() ? type.get() : nullptr;
}

// The stack priority from one look at the type: the stack is ordered and summed up on every change,
// and each of the thing's own getters would fetch the type again.
int priorityOf(const ThingType* type, const bool creature)
{
    if (type && type->isSplash() && g_gameFeatures.getClientVersion() <= 800)
        return 0;
    if (creature)
        return 4;
    if (type) {
        if (type->isGround())
            return 0;
        if (type->isGroundBorder())
            return 1;
        if (type->isOnBottom())
            return 2;
        if (type->isOnTop())
            return 3;
    }
    return 5;
}

int priorityOf(const Thing& thing)
{
    return priorityOf(typeOf(thing), thing.isCreature());
}

// A typed non-creature thing of one of the four bottom kinds.
bool isBottomKind(const ThingType* type, const bool creature)
{
    return !creature && type && (type->isGround() || type->isGroundBorder() || type->isOnBottom() || type->isOnTop());
}

bool isBottomKind(const ThingPtr& thing)
{
    return isBottomKind(typeOf(*thing), thing->isCreature());
}

// Neither one of the bottom kinds nor a creature.
bool isCommonThing(const ThingPtr& thing)
{
    const bool creature = thing->isCreature();
    return !creature && !isBottomKind(typeOf(*thing), creature);
}

bool isShown(const ThingPtr& thing)
{
    return thing->canDraw(Color::white);
}

} // namespace

Tile::Tile(const Position& position)
    : m_position(position)
{ }

Tile::~Tile() = default;

TilePtr Tile::self()
{
    return std::static_pointer_cast<Tile>(shared_from_this());
}

bool Tile::raisesLuaEvents()
{
    const MapSession* session = Map::getSession();
    return session && session->isTileThingLuaCallbackEnabled();
}

void Tile::addThing(const ThingPtr& thing, const int stackPos)
{
    if (!thing)
        return;
    if (thing->isEffect()) {
        addEffect(thing);
        return;
    }

    const auto count = static_cast<uint8_t>(m_things.size());
    int index = count;
    if (stackPos >= 0 && stackPos != 255) {
        index = std::min<int>(stackPos, count);
    } else {
        const int priority = priorityOf(*thing);
        const bool beforeEquals = stackPos != PlaceAfterEquals
            && (priority == 5 || (priority == 4 && g_gameFeatures.getClientVersion() < CreaturesOnTopVersion));
        for (int i = 0; i < count; ++i) {
            const int other = priorityOf(*m_things[i]);
            if (beforeEquals ? other >= priority : other > priority) {
                index = i;
                break;
            }
        }
    }

    markHighlighted(Color::white);
    m_things.insert(m_things.begin() + index, thing);
    if (m_firstCreature >= index)
        ++m_firstCreature;
    if (m_lastCreature >= index)
        ++m_lastCreature;
    if (thing->isCreature()) {
        if (m_firstCreature == -1 || m_firstCreature > index)
            m_firstCreature = static_cast<int16_t>(index);
        if (m_lastCreature < index)
            m_lastCreature = static_cast<int16_t>(index);
    }
    setThingFlag(thing);

    const uint8_t maxThings = g_gameConfig.getTileMaxThings();
    if (count > maxThings) {
        const ThingPtr surplus = m_things[maxThings];
        removeThing(surplus);
        // The newcomer itself was the surplus: it never stood here, so it neither appears nor is
        // announced.
        if (surplus == thing)
            return;
    }
    renumber();

    thing->setPosition(m_position, static_cast<uint8_t>(thing->getStackPos()));
    thing->onAppear();
    if (thing->hasElevation())
        addElevation(thing->getElevation());
    updateSelection(SelectFiltered);

    if (raisesLuaEvents())
        callLuaField("onAddThing", thing);
}

void Tile::addEffect(const ThingPtr& effect)
{
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();

    // Under load smaller effects make room for a larger one instead of piling up.
    const bool optimize = g_app.isOptimized() ? g_app.getFps() <= g_app.getMaxFps() && g_app.getFps() < 58
                                              : g_app.isForcedEffectOptimization();
    const auto incoming = std::dynamic_pointer_cast<Effect>(effect);
    const Size size = effect->getSize();
    for (const ThingPtr& old : *m_effects) {
        if (!isShown(old))
            continue;
        if (optimize) {
            const Size oldSize = old->getSize();
            if (size.width() > oldSize.width() || size.height() > oldSize.height()) {
                old->setDrawable(false);
                continue;
            }
        } else if (old->getId() != effect->getId()) {
            continue;
        }
        // A repeat of an effect that has barely started is dropped; a later one waits its turn.
        const auto older = std::dynamic_pointer_cast<Effect>(old);
        if (incoming && older && !incoming->waitFor(older))
            return;
    }

    if (effect->isTopEffect())
        m_effects->push_back(effect);
    else
        m_effects->insert(m_effects->begin(), effect);

    setThingFlag(effect);
    effect->setPosition(m_position, 0);
    effect->setStackPos(0);
    effect->onAppear();
}

bool Tile::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isEffect() && m_effects) {
        const auto it = std::find(m_effects->begin(), m_effects->end(), thing);
        if (it == m_effects->end())
            return false;
        m_effects->erase(it);
        return true;
    }

    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;

    markHighlighted(Color::white);
    m_things.erase(it);
    m_highlightedStackPos = -1;
    thing->setStackPos(-1);
    thing->setMarked(Color::white);
    rebuildThingFlags();
    renumber();
    updateSelection(SelectFiltered);
    if (thing->hasElevation())
        recomputeDrawElevation();
    thing->onDisappear();

    if (raisesLuaEvents())
        callLuaField("onRemoveThing", thing);
    return true;
}

void Tile::clean()
{
    if (!getAttachedWidgets().empty())
        clearAttachedWidgets();
    m_highlightedStackPos = -1;
    while (!m_things.empty()) {
        // Held here: the removal may drop the stack's last reference before its events ran.
        const ThingPtr bottom = m_things.front();
        removeThing(bottom);
    }
    m_flags = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
}

void Tile::setThingFlag(const ThingPtr& thing)
{
    const ThingType* type = typeOf(*thing);
    if (thing->hasLight())
        m_flags |= HasLight;
    if (type && type->hasDisplacement())
        m_flags |= HasDisplacement;
    if (thing->isEffect())
        return;

    const bool creature = thing->isCreature();
    // The kinds below are those of typed things that are not creatures.
    const ThingType* kind = creature ? nullptr : type;
    if (!creature && !isBottomKind(kind, creature))
        m_flags |= HasCommonItem;
    if (kind && kind->isOnTop())
        m_flags |= HasTopItem;
    if (creature)
        m_flags |= HasCreature;
    const int width = type ? type->getWidth() : 0;
    const int height = type ? type->getHeight() : 0;
    if (kind && kind->isGroundBorder()) {
        if (width * height == 1)
            m_flags |= HasSmallBorder;
        if (width + height == 4)
            m_flags |= HasLargeBorder;
    }
    if (kind && kind->isOnBottom()) {
        m_flags |= HasBottomItem;
        if (kind->isHookSouth())
            m_flags |= HookSouth;
        if (kind->isHookEast())
            m_flags |= HookEast;
    }
    if (m_elevationCount != 0)
        m_flags |= ElevatedBelow;
    if (type && type->isIgnoreLook())
        m_flags |= IgnoreLook;
    if (type && type->isLyingCorpse() && !g_gameFeatures.getFeature(Qrv::GameUnflaggedLyingCorpses))
        m_flags |= LyingCorpse;

    if (!type || width != 1 || height != 1 || type->hasElevation() || type->hasDisplacement())
        m_flags |= Overhangs;
    if (height >= 2)
        m_flags |= Height2;
    if (width >= 2)
        m_flags |= Width2;
    if (height >= 3)
        m_flags |= Height3;
    if (width >= 3)
        m_flags |= Width3;

    if (!thing->isItem() || !type)
        return;
    if (width >= 2 && height >= 2)
        m_flags |= LargeItem;
    if (type->isNotWalkable())
        m_flags |= NotWalkable;
    if (type->isNotPathable())
        m_flags |= NotPathable;
    if (type->blockProjectile())
        m_flags |= BlocksProjectile;
    if (type->isFullGround())
        m_flags |= FullGround;
    if (type->hasElevation())
        ++m_elevationCount;
}

void Tile::rebuildThingFlags()
{
    m_flags = 0;
    m_elevationCount = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (!m_things[i]->isCreature())
            continue;
        if (m_firstCreature == -1)
            m_firstCreature = static_cast<int16_t>(i);
        m_lastCreature = static_cast<int16_t>(i);
    }
    for (const ThingPtr& thing : m_things)
        setThingFlag(thing);
}

void Tile::renumber()
{
    for (size_t i = 0; i < m_things.size(); ++i)
        m_things[i]->setStackPos(static_cast<int8_t>(i));
}

void Tile::addElevation(const int elevation)
{
    const auto sum = static_cast<uint8_t>(m_drawElevation + elevation);
    m_drawElevation = std::min(g_gameConfig.getTileMaxElevation(), sum);
}

void Tile::recomputeDrawElevation()
{
    m_drawElevation = 0;
    for (const ThingPtr& thing : m_things) {
        if (thing->hasElevation())
            addElevation(thing->getElevation());
    }
}

void Tile::markHighlighted(const Color& color) const
{
    if (m_highlightedStackPos >= 0 && m_highlightedStackPos < getThingCount())
        m_things[m_highlightedStackPos]->setMarked(color);
}

ThingPtr Tile::getThing(const int stackPos) const
{
    if (stackPos < 0 || stackPos >= getThingCount())
        return nullptr;
    return m_things[stackPos];
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : static_cast<int>(it - m_things.begin());
}

std::vector<ItemPtr> Tile::getItems() const
{
    std::vector<ItemPtr> items;
    for (const ThingPtr& thing : m_things) {
        if (thing->isItem())
            items.push_back(std::static_pointer_cast<Item>(thing));
    }
    return items;
}

void Tile::appendCreatures(std::vector<CreaturePtr>& creatures) const
{
    if (!hasFlag(HasCreature) || m_firstCreature < 0)
        return;
    for (int i = m_lastCreature; i >= m_firstCreature; --i) {
        if (m_things[i]->isCreature())
            creatures.push_back(std::static_pointer_cast<Creature>(m_things[i]));
    }
}

std::vector<CreaturePtr> Tile::getCreatures() const
{
    std::vector<CreaturePtr> creatures;
    appendCreatures(creatures);
    std::reverse(creatures.begin(), creatures.end());
    return creatures;
}

const std::vector<ThingPtr>& Tile::getEffects() const
{
    static const std::vector<ThingPtr> none;
    return m_effects ? *m_effects : none;
}

ThingPtr Tile::getEffect(const uint16_t effectId) const
{
    for (const ThingPtr& effect : getEffects()) {
        if (effect->getId() == effectId)
            return effect;
    }
    return nullptr;
}

void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    m_walkingCreatures.push_back(creature);
    setThingFlag(creature);
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it == m_walkingCreatures.end())
        return;
    m_walkingCreatures.erase(it);
    rebuildThingFlags();
}

const Item* Tile::groundItem() const
{
    if (m_things.empty() || !m_things.front()->isGround() || !m_things.front()->isItem())
        return nullptr;
    return static_cast<const Item*>(m_things.front().get());
}

ItemPtr Tile::getGround() const
{
    return groundItem() ? std::static_pointer_cast<Item>(m_things.front()) : nullptr;
}

uint16_t Tile::getGroundSpeed() const
{
    if (const Item* ground = groundItem())
        return static_cast<uint16_t>(ground->getGroundSpeed());
    return 100;
}

uint8_t Tile::getMinimapColorByte() const
{
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const ThingPtr& thing = *it;
        if (thing->isCreature() || isCommonThing(thing))
            continue;
        if (const int color = thing->getMinimapColor(); color != 0)
            return static_cast<uint8_t>(color);
    }
    return 255;
}

ThingPtr Tile::getTopThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (isCommonThing(thing))
            return thing;
    }
    return m_things.back();
}

ThingPtr Tile::getTopLookThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isIgnoreLook() && !isBottomKind(thing))
            return thing;
    }
    return m_things.front();
}

ThingPtr Tile::getTopUseThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things) {
        if (thing->isForceUse())
            return thing;
    }
    for (const ThingPtr& thing : m_things) {
        if (!isBottomKind(thing) && !thing->isCreature() && !thing->isSplash())
            return thing;
    }
    for (size_t i = m_things.size() - 1; i > 0; --i) {
        if (!m_things[i]->isSplash() && !m_things[i]->isCreature())
            return m_things[i];
    }
    return m_things.front();
}

CreaturePtr Tile::getTopCreature(const bool checkAround) const
{
    if (!hasFlag(HasCreature))
        return nullptr;
    CreaturePtr localPlayer;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        if (!thing->isLocalPlayer())
            return std::static_pointer_cast<Creature>(thing);
        if (!localPlayer)
            localPlayer = std::static_pointer_cast<Creature>(thing);
    }
    if (localPlayer)
        return localPlayer;
    if (!m_walkingCreatures.empty())
        return m_walkingCreatures.back();
    // Neighbours' creatures still stepping off this tile are looked for once creatures walk.
    (void)checkAround;
    return nullptr;
}

ThingPtr Tile::getTopMoveThing() const
{
    if (m_things.empty())
        return nullptr;
    const int scan = std::min<int>(getThingCount(), SignedByteScan);
    for (int i = 0; i < scan; ++i) {
        const ThingPtr& thing = m_things[i];
        if (!isCommonThing(thing))
            continue;
        if (i > 0 && thing->isNotMoveable())
            return m_things[i - 1];
        return thing;
    }
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature())
            return thing;
    }
    return m_things.front();
}

ThingPtr Tile::getTopMultiUseThing() const
{
    if (m_things.empty())
        return nullptr;
    if (CreaturePtr creature = getTopCreature(false))
        return creature;
    for (const ThingPtr& thing : m_things) {
        if (thing->isForceUse())
            return thing;
    }
    const int scan = std::min<int>(getThingCount(), SignedByteScan);
    for (int i = 0; i < scan; ++i) {
        const ThingPtr& thing = m_things[i];
        if (isBottomKind(thing))
            continue;
        if (i > 0 && thing->isSplash())
            return m_things[i - 1];
        return thing;
    }
    for (const ThingPtr& thing : m_things) {
        if (!thing->isGround() && !thing->isOnTop())
            return thing;
    }
    return m_things.front();
}

bool Tile::isWalkable(const bool ignoreCreatures) const
{
    if (hasFlag(NotWalkable) || !groundItem())
        return false;
    if (ignoreCreatures || !hasFlag(HasCreature))
        return true;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        const auto& creature = static_cast<const Creature&>(*thing);
        if (!creature.isPassable() && creature.canBeSeen())
            return false;
    }
    return true;
}

bool Tile::hasBlockingCreature() const
{
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature() && !static_cast<const Creature&>(*thing).isPassable() && !thing->isLocalPlayer())
            return true;
    }
    return false;
}

bool Tile::isClickable() const
{
    bool ground = false;
    bool onBottom = false;
    bool ignoreLook = false;
    for (const ThingPtr& thing : m_things) {
        if (thing->isGround())
            ground = true;
        else if (thing->isOnBottom())
            onBottom = true;
        if (thing->isIgnoreLook())
            ignoreLook = true;
        else if ((ground || onBottom) && !ignoreLook)
            return true;
    }
    return false;
}

bool Tile::isFullyOpaque() const
{
    if (isFullGround())
        return true;
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isOpaque(); });
}

bool Tile::hasFloorChange() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->hasFloorChange(); });
}

bool Tile::hasLoadingThingType() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        const ThingTypePtr& type = thing->getThingType();
        return type && type->isLoading();
    });
}

bool Tile::limitsFloorsView(const bool isFreeView) const
{
    for (const ThingPtr& thing : m_things) {
        if (isCommonThing(thing))
            return false;
        if (thing->isDontHide())
            continue;
        if (thing->isGround() || (thing->isOnBottom() && (isFreeView || thing->blockProjectile())))
            return true;
    }
    return false;
}

bool Tile::hasLargeGround(const bool groundOnly) const
{
    if (const ItemPtr ground = getGround()) {
        if (ground->getWidth() + ground->getHeight() == 4)
            return true;
    }
    return !groundOnly && hasFlag(HasLargeBorder);
}

bool Tile::isCovered(const int8_t firstFloor)
{
    if (m_position.z == 0 || m_position.z == firstFloor)
        return false;
    const uint8_t floor = static_cast<uint8_t>(firstFloor) % 32;
    const uint32_t computed = 1u << floor;
    const uint32_t result = 1u << ((floor + g_gameConfig.getMapMaxZ()) % 32);
    if (m_coveredCache & computed)
        return (m_coveredCache & result) != 0;

    m_coveredCache |= computed;
    bool uncertain = false;
    const bool covered = g_map.isCovered(m_position, uncertain, static_cast<uint8_t>(firstFloor));
    if (uncertain) {
        m_coveredCache &= ~(computed | result);
        return false;
    }
    if (covered)
        m_coveredCache |= result;
    return covered;
}

bool Tile::isCompletelyCovered(const uint8_t firstFloor, const bool resetCache)
{
    if (resetCache) {
        m_completelyCoveredCache = 0;
        m_coveredCache = 0;
    }
    if (m_position.z == 0 || m_position.z == firstFloor)
        return false;
    if (hasFlag(HasCreature) || hasFlag(HasLight) || !m_walkingCreatures.empty())
        return false;

    const uint8_t floor = firstFloor % 32;
    const uint32_t computed = 1u << floor;
    const uint32_t result = 1u << ((floor + g_gameConfig.getMapMaxZ()) % 32);
    if (m_completelyCoveredCache & computed)
        return (m_completelyCoveredCache & result) != 0;

    m_completelyCoveredCache |= computed;
    bool uncertain = false;
    const bool covered = g_map.isCompletelyCovered(m_position, uncertain, firstFloor);
    if (uncertain) {
        // The computed bit stays: the answer is false until the cache is reset.
        m_completelyCoveredCache &= ~result;
        m_coveredCache &= ~(computed | result);
        return false;
    }
    if (covered) {
        m_completelyCoveredCache |= result;
        m_coveredCache |= computed | result;
    }
    return covered;
}

bool Tile::updateSelection(const TileSelectType selectType)
{
    m_highlightedStackPos = -1;
    ThingPtr chosen;

    if (CreaturePtr creature = getTopCreature(false)) {
        chosen = std::move(creature);
    } else if (hasFlag(HasCommonItem)) {
        for (const ThingPtr& thing : m_things) {
            if (!isCommonThing(thing) || !isShown(thing))
                continue;
            if (selectType == SelectFull || !thing->isIgnoreLook() || thing->isUsable() || thing->hasLight()) {
                chosen = thing;
                break;
            }
        }
    } else if (hasFlag(HasBottomItem)) {
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
            const ThingPtr& thing = *it;
            if (!thing->isOnBottom() || !isShown(thing))
                continue;
            if (selectType == SelectFull || (!thing->isIgnoreLook() && !thing->isFluidContainer())) {
                chosen = thing;
                break;
            }
        }
    } else if (hasFlag(HasTopItem)) {
        for (auto it = m_things.rbegin(); it != m_things.rend() && (*it)->isOnTop(); ++it) {
            const ThingPtr& thing = *it;
            if (!isShown(thing))
                continue;
            if (selectType == SelectFull || (!thing->isIgnoreLook() && thing->hasLensHelp())) {
                chosen = thing;
                break;
            }
        }
    }

    if (!chosen) {
        if (selectType != SelectFull)
            return false;
        m_highlightedStackPos = static_cast<int8_t>(getThingCount() - 1);
        if (m_selectType != SelectNone)
            markHighlighted(Color::yellow);
        return !m_things.empty();
    }

    const int stackPos = chosen->getStackPos();
    if (stackPos < 0)
        return false;
    m_highlightedStackPos = static_cast<int8_t>(stackPos);
    if (m_selectType != SelectNone)
        chosen->setMarked(Color::yellow);
    return true;
}

void Tile::select(const TileSelectType selectType)
{
    m_selectType = selectType;
    if (selectType == SelectFull && !m_things.empty())
        updateSelection(SelectFull);
    markHighlighted(Color::yellow);
}

void Tile::unselect()
{
    m_selectType = SelectNone;
    markHighlighted(Color::white);
}

void Tile::setText(const std::string& text, const Color& color)
{
    if (!m_text)
        m_text = std::make_unique<Text>();
    m_text->message = text;
    m_text->color = color;
}

std::string Tile::getText() const
{
    return m_text ? m_text->message : std::string();
}

const Color& Tile::getTextColor() const
{
    return m_text ? m_text->color : Color::white;
}

void Tile::setTimer(const int milliseconds, const Color& color)
{
    if (milliseconds > MaxTimerMillis) {
        g_logger.warning("Max tile timer value is 300000 (300s)!");
        return;
    }
    m_timerEnd = g_clock.millis() + milliseconds;
    if (!m_timerText)
        m_timerText = std::make_unique<Text>();
    m_timerText->color = color;
}

int Tile::getTimer() const
{
    if (!m_timerText)
        return 0;
    return static_cast<int>(std::max<int64_t>(0, m_timerEnd - g_clock.millis()));
}

const Color& Tile::getTimerColor() const
{
    return m_timerText ? m_timerText->color : Color::white;
}

bool Tile::canShoot(const int distance) const
{
    const MapSession* session = Map::getSession();
    if (!session || !session->getLocalPlayer())
        return false;
    const Position from = session->getLocalPlayer()->getPosition();
    const int reach = std::max(std::abs(from.x - m_position.x), std::abs(from.y - m_position.y));
    if (distance > 0 && distance < reach)
        return false;
    return g_map.isSightClear(from, m_position);
}

void Tile::drawLight(const MapView& /*mapView*/, const Point& dest, LightSink* lightView)
{
    if (!lightView)
        return;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    const int maxElevation = g_gameConfig.getTileMaxElevation();
    int elevation = 0;
    const auto raised = [&] {
        const int shift = static_cast<int>(static_cast<float>(elevation) * scale);
        return Point(dest.x - shift, dest.y - shift);
    };
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature())
            continue;
        thing->drawLight(raised(), lightView);
        if (thing->hasElevation())
            elevation = std::min(maxElevation, (elevation + thing->getElevation()) % 256);
    }
    if (m_effects) {
        for (const ThingPtr& effect : *m_effects)
            effect->draw(raised(), false, lightView);
    }
    drawAttachedLightEffect(dest, lightView);
}
