#include "tile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/core/logger.h>

#include <client/core/displaysettings.h>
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
// The flag bits the minimap's record reads.
constexpr uint32_t MinimapFlagBits = NotWalkable | NotPathable;

// The thing's type when it has one that is not the null type.
// A template so that an item known as one asks its type without a virtual call.
template <typename T> const ThingType* typeOf(const T& thing)
{
    const ThingTypePtr& type = thing.getThingType();
    return type && !type->isNull() ? type.get() : nullptr;
}

// The stack priority from one look at the type: the stack is ordered and summed up on every change,
// and each of the thing's own getters would fetch the type again.
// Splashes of old versions lie at the bottom with the ground.
bool splashesAtBottom()
{
    return g_gameFeatures.getClientVersion() <= 800;
}

// The priority but for the splashes' rule.
int kindOf(const ThingType* type, const bool creature)
{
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

// Thing::canDraw in white, with the type already at hand.
bool isShown(const Thing& thing, const ThingType* type)
{
    return type && thing.isDrawable() && thing.getId() != 0 && type->getOpacity() > 0.003f;
}

// The bits of the flag word that follow from a thing's type and kind alone: all but a creature's
// light, lying corpses (a game feature decides) and the elevation below.
uint32_t typeShare(const ThingType* type, const bool creature, const bool item)
{
    uint32_t flags = 0;
    if (!creature && type && type->hasLight())
        flags |= HasLight;
    if (type && type->hasDisplacement())
        flags |= HasDisplacement;
    // The kinds below are those of typed things that are not creatures.
    const ThingType* kind = creature ? nullptr : type;
    if (!creature && !isBottomKind(kind, creature))
        flags |= HasCommonItem;
    if (kind && kind->isOnTop())
        flags |= HasTopItem;
    if (creature)
        flags |= HasCreature;
    const int width = type ? type->getWidth() : 0;
    const int height = type ? type->getHeight() : 0;
    if (kind && kind->isGroundBorder()) {
        if (width * height == 1)
            flags |= HasSmallBorder;
        if (width + height == 4)
            flags |= HasLargeBorder;
    }
    if (kind && kind->isOnBottom()) {
        flags |= HasBottomItem;
        if (kind->isHookSouth())
            flags |= HookSouth;
        if (kind->isHookEast())
            flags |= HookEast;
    }
    if (type && type->isIgnoreLook())
        flags |= IgnoreLook;
    if (!type || width != 1 || height != 1 || type->hasElevation() || type->hasDisplacement())
        flags |= Overhangs;
    if (height >= 2)
        flags |= Height2;
    if (width >= 2)
        flags |= Width2;
    if (height >= 3)
        flags |= Height3;
    if (width >= 3)
        flags |= Width3;

    if (!item || !type)
        return flags;
    if (width >= 2 && height >= 2)
        flags |= LargeItem;
    if (type->isNotWalkable())
        flags |= NotWalkable;
    if (type->isNotPathable())
        flags |= NotPathable;
    if (type->blockProjectile())
        flags |= BlocksProjectile;
    if (type->isFullGround())
        flags |= FullGround;
    return flags;
}

// typeShare of a typed item, remembered per type: every removal sums up the whole stack again. An
// entry holds the fields the answer comes from, so a type changed since, or another one at the same
// address, is worked out anew.
uint32_t itemTypeShare(const ThingType& type)
{
    struct Entry
    {
        const ThingType* type { nullptr };
        uint64_t flags { 0 };
        int width { 0 };
        int height { 0 };
        uint32_t share { 0 };
    };
    thread_local std::array<Entry, 64> entries {};
    Entry& entry = entries[(reinterpret_cast<uintptr_t>(&type) >> 4) % entries.size()];
    if (entry.type != &type || entry.flags != type.getFlags() || entry.width != type.getWidth()
        || entry.height != type.getHeight()) [[unlikely]] {
        entry = { &type, type.getFlags(), type.getWidth(), type.getHeight(), typeShare(&type, false, true) };
    }
    return entry.share;
}

// The bits one thing of the stack adds to the flag word; elevatedBelow tells whether a thing under
// it has elevation. The thing's own getters would each fetch the type again.
uint32_t flagShare(const Thing& thing, const ThingType* type, const bool creature, const bool elevatedBelow)
{
    uint32_t flags = elevatedBelow ? ElevatedBelow : 0;
    if (type && type->isLyingCorpse() && !g_gameFeatures.getFeature(Qrv::GameUnflaggedLyingCorpses))
        flags |= LyingCorpse;
    if (creature && thing.hasLight())
        flags |= HasLight;
    if (type && !creature && thing.isItem())
        return flags | itemTypeShare(*type);
    return flags | typeShare(type, creature, false);
}

// Whether a thing of the stack counts towards the tile's elevation count.
bool countsElevation(const Thing& thing, const ThingType* type, const bool creature)
{
    return type && !creature && type->hasElevation() && thing.isItem();
}

} // namespace

Tile::Tile(const Position& position)
    : m_infoChanges(ThingType::getChangeCount())
    , m_position(position)
{ }

Tile::~Tile() = default;

Tile::ThingInfo Tile::computeInfo(const Thing& thing, const ThingType* type, const bool creature)
{
    ThingInfo info;
    info.share = type && !creature && thing.isItem() ? itemTypeShare(*type) : typeShare(type, creature, false);
    if (creature)
        info.bits |= ThingInfo::Creature;
    if (type) {
        if (type->isSplash())
            info.bits |= ThingInfo::Splash;
        if (type->isLyingCorpse())
            info.bits |= ThingInfo::LyingCorpseType;
        if (type->hasElevation())
            info.bits |= ThingInfo::TypeElevation;
    }
    if (countsElevation(thing, type, creature))
        info.bits |= ThingInfo::CountsElevation;
    if (isBottomKind(type, creature)) {
        info.bits |= ThingInfo::BottomKind;
        info.minimapColor = static_cast<uint8_t>(type->getMinimapColor());
    }
    if (type && type->isGround() && thing.isItem()) {
        info.bits |= ThingInfo::Ground;
        info.groundSpeed = type->getGroundSpeed();
    }
    // What the filtered selection asks of the type; whether the thing is shown is asked of the
    // thing itself, as it changes without its type.
    if (type && !creature && !isBottomKind(type, false)
        && (!type->isIgnoreLook() || type->isUsable() || thing.hasLight()))
        info.bits |= ThingInfo::Pickable;
    info.kind = static_cast<uint8_t>(kindOf(type, creature));
    return info;
}

[[gnu::always_inline]] inline Tile::ThingInfo Tile::infoOf(const Thing& thing)
{
    const ThingType* type = typeOf(thing);
    const bool creature = thing.isCreature();
    if (!type || creature || !thing.isItem())
        return computeInfo(thing, type, creature);
    return typedItemInfo(thing, *type);
}

[[gnu::always_inline]] inline Tile::ThingInfo Tile::typedItemInfo(const Thing& item, const ThingType& type)
{
    // An item's info follows from its type alone; remembered per type, as every thing added is
    // worked out. An entry holds the change count it was worked out at: the count moves with every
    // change of a type's attributes and with every type made, so a type changed since, or another
    // one at the same address, is worked out anew.
    struct Entry
    {
        const ThingType* type { nullptr };
        uint32_t changes { 0 };
        ThingInfo info;
    };
    thread_local std::array<Entry, 64> entries {};
    Entry& entry = entries[(reinterpret_cast<uintptr_t>(&type) >> 4) % entries.size()];
    const uint32_t changes = ThingType::getChangeCount();
    if (entry.type != &type || entry.changes != changes) [[unlikely]]
        entry = { &type, changes, computeInfo(item, &type, false) };
    return entry.info;
}

uint32_t Tile::countedBits(const ThingInfo& info)
{
    // The share never holds the two bits that depend on the stack's order or a game feature: their
    // places count the things that may give them.
    uint32_t bits = info.share;
    if (info.bits & ThingInfo::CountsElevation)
        bits |= ElevatedBelow;
    if (info.bits & ThingInfo::LyingCorpseType)
        bits |= LyingCorpse;
    return bits;
}

[[gnu::always_inline]] inline void Tile::countInfo(const ThingInfo& info)
{
    const uint32_t bits = countedBits(info);
    for (uint32_t rest = bits; rest != 0; rest &= rest - 1)
        ++m_bitCounts[std::countr_zero(rest)];
    m_countedBits |= bits;
}

[[gnu::always_inline]] inline void Tile::uncountInfo(const ThingInfo& info)
{
    for (uint32_t rest = countedBits(info); rest != 0; rest &= rest - 1) {
        const int bit = std::countr_zero(rest);
        if (--m_bitCounts[bit] == 0)
            m_countedBits &= ~(1u << bit);
    }
}

void Tile::recount()
{
    m_bitCounts = {};
    m_countedBits = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    for (size_t i = 0; i < m_infos.size(); ++i) {
        const ThingInfo& info = m_infos[i];
        countInfo(info);
        if (info.bits & ThingInfo::Creature) {
            if (m_firstCreature == -1)
                m_firstCreature = static_cast<int16_t>(i);
            m_lastCreature = static_cast<int16_t>(i);
        }
    }
}

bool Tile::infosCurrent() const
{
    return m_infoChanges == ThingType::getChangeCount();
}

void Tile::ensureInfos()
{
    const uint32_t changes = ThingType::getChangeCount();
    if (changes == m_infoChanges) [[likely]]
        return;
    m_infoChanges = changes;
    for (size_t i = 0; i < m_things.size(); ++i)
        m_infos[i] = infoOf(*m_things[i]);
    recount();
    ++m_minimapInputs;
}

[[gnu::always_inline]] inline uint32_t Tile::flagsOf(
    const Thing& thing, const ThingInfo& info, const bool elevatedBelow)
{
    uint32_t flags = info.share | (elevatedBelow ? ElevatedBelow : 0);
    if ((info.bits & ThingInfo::LyingCorpseType) && !g_gameFeatures.getFeature(Qrv::GameUnflaggedLyingCorpses))
        flags |= LyingCorpse;
    if ((info.bits & ThingInfo::Creature) && thing.hasLight())
        flags |= HasLight;
    return flags;
}

void Tile::refreshThing(const Thing& thing)
{
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (m_things[i].get() != &thing)
            continue;
        ensureInfos();
        uncountInfo(m_infos[i]);
        m_infos[i] = infoOf(thing);
        countInfo(m_infos[i]);
        ++m_minimapInputs;
        return;
    }
}

TilePtr Tile::self()
{
    return std::static_pointer_cast<Tile>(shared_from_this());
}

template <typename ThingRef>
[[gnu::always_inline]] inline void Tile::insertCounted(ThingRef&& thing, const ThingInfo& info, const int index)
{
    const size_t count = m_things.size();
    const Thing& placed = *thing;
    markHighlighted(Color::white);
    const uint32_t flagsBefore = m_flags;
    if (static_cast<size_t>(index) == count) {
        m_things.push_back(std::forward<ThingRef>(thing));
        m_infos.push_back(info);
    } else {
        m_things.insert(m_things.begin() + index, std::forward<ThingRef>(thing));
        // By hand, in line: the library's insert is a call, and a stack holds a few infos to move.
        m_infos.push_back(info);
        for (size_t i = m_infos.size() - 1; i > static_cast<size_t>(index); --i)
            m_infos[i] = m_infos[i - 1];
        m_infos[index] = info;
    }
    countInfo(info);
    if (m_firstCreature >= index)
        ++m_firstCreature;
    if (m_lastCreature >= index)
        ++m_lastCreature;
    if (info.bits & ThingInfo::Creature) {
        if (m_firstCreature == -1 || m_firstCreature > index)
            m_firstCreature = static_cast<int16_t>(index);
        if (m_lastCreature < index)
            m_lastCreature = static_cast<int16_t>(index);
    }
    m_flags |= flagsOf(placed, info, m_elevationCount != 0);
    if (info.bits & ThingInfo::CountsElevation)
        ++m_elevationCount;
    // The record reads the bottom kinds, the walk and path bits and the ground, which is the first
    // thing when it is one: a thing put below the ground takes it away.
    if ((info.bits & (ThingInfo::BottomKind | ThingInfo::Ground))
        || (index == 0 && count > 0 && (m_infos[1].bits & ThingInfo::Ground))
        || ((flagsBefore ^ m_flags) & MinimapFlagBits))
        ++m_minimapInputs;
}

[[gnu::always_inline]] inline void Tile::appearHere(Thing& thing, const ThingInfo& info, const int index)
{
    thing.setPosition(m_position, static_cast<uint8_t>(index));
    thing.onAppear();
    if (info.bits & ThingInfo::TypeElevation)
        addElevation(typeOf(thing)->getElevation());
}

void Tile::addThing(const ThingPtr& thing, const int stackPos)
{
    if (!thing)
        return;
    if (thing->isEffect()) {
        addEffect(thing);
        return;
    }

    ensureInfos();
    const ThingInfo info = infoOf(*thing);
    const auto count = static_cast<uint8_t>(m_things.size());
    int index = count;
    if (stackPos >= 0 && stackPos != 255) {
        index = std::min<int>(stackPos, count);
    } else {
        const bool splashesLow = splashesAtBottom();
        const auto priorityOfInfo
            = [splashesLow](const ThingInfo& i) { return splashesLow && (i.bits & ThingInfo::Splash) ? 0 : i.kind; };
        const int priority = priorityOfInfo(info);
        const bool beforeEquals = stackPos != PlaceAfterEquals
            && (priority == 5 || (priority == 4 && g_gameFeatures.getClientVersion() < CreaturesOnTopVersion));
        for (int i = 0; i < count; ++i) {
            const int other = priorityOfInfo(m_infos[i]);
            if (beforeEquals ? other >= priority : other > priority) {
                index = i;
                break;
            }
        }
    }

    insertCounted(thing, info, index);

    const uint8_t maxThings = g_gameConfig.getTileMaxThings();
    if (count > maxThings) {
        // The surplus's removal and its event see every thing at its index.
        renumberFrom(index);
        const ThingPtr surplus = m_things[maxThings];
        removeThing(surplus);
        // The newcomer itself was the surplus: it never stood here, so it neither appears nor is
        // announced.
        if (surplus == thing)
            return;
        // A surplus below the newcomer moved it down by one.
        if (maxThings < index)
            --index;
    }
    renumberFrom(index);
    appearHere(*thing, info, index);
    reselect();

    if (raisesLuaEvents())
        callLuaField("onAddThing", thing);
}

bool Tile::appendFilled(ThingPtr&& thing)
{
    if (m_things.size() > g_gameConfig.getTileMaxThings() || raisesLuaEvents())
        return false;

    ensureInfos();
    auto& item = static_cast<Item&>(*thing);
    const ThingType* type = typeOf(item);
    const ThingInfo info = type ? typedItemInfo(item, *type) : computeInfo(item, nullptr, false);
    const auto index = static_cast<int>(m_things.size());
    // A filled tile mostly holds a ground, a border or two and an item: one allocation for the stack
    // (its infos have room for as many in the tile).
    if (index == 0)
        m_things.reserve(4);
    insertCounted(std::move(thing), info, index);
    // As appearHere, with the item's type at hand.
    item.placeOnTile(m_position, static_cast<int8_t>(index), type);
    item.onAppear();
    if (info.bits & ThingInfo::TypeElevation)
        addElevation(type->getElevation());
    m_selectionPending = true;
    return true;
}

void Tile::settleFill()
{
    if (!m_selectionPending)
        return;
    m_selectionPending = false;
    reselect();
}

void Tile::addEffect(const ThingPtr& effect)
{
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();

    // Under load smaller effects make room for a larger one instead of piling up.
    const bool optimize = g_displaySettings.isOptimized() ? g_app.getFps() <= g_app.getMaxFps() && g_app.getFps() < 58
                                                          : g_displaySettings.isForcedEffectOptimization();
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
    // The list first: most tiles have none, and the kind is a virtual call.
    if (m_effects && thing->isEffect()) {
        const auto it = std::find(m_effects->begin(), m_effects->end(), thing);
        if (it == m_effects->end())
            return false;
        m_effects->erase(it);
        return true;
    }

    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;

    ensureInfos();
    markHighlighted(Color::white);
    const auto index = static_cast<int>(it - m_things.begin());
    const auto infoAt = m_infos.begin() + index;
    const ThingInfo info = *infoAt;
    const bool elevated = (info.bits & ThingInfo::TypeElevation) != 0;
    m_infos.erase(infoAt);
    // As for an add; a ground that comes to the bottom gives the tile its ground.
    if ((info.bits & (ThingInfo::BottomKind | ThingInfo::Ground))
        || (index == 0 && !m_infos.empty() && (m_infos.front().bits & ThingInfo::Ground)))
        ++m_minimapInputs;
    m_things.erase(it);
    uncountInfo(info);
    if (info.bits & ThingInfo::Creature) {
        m_firstCreature = -1;
        m_lastCreature = -1;
        for (size_t i = 0; i < m_infos.size(); ++i) {
            if (m_infos[i].bits & ThingInfo::Creature) {
                if (m_firstCreature == -1)
                    m_firstCreature = static_cast<int16_t>(i);
                m_lastCreature = static_cast<int16_t>(i);
            }
        }
    } else {
        if (m_firstCreature > index)
            --m_firstCreature;
        if (m_lastCreature > index)
            --m_lastCreature;
    }
    m_highlightedStackPos = -1;
    thing->setStackPos(-1);
    thing->setMarked(Color::white);
    rebuildThingFlags();
    renumberFrom(index);
    reselect();
    if (elevated)
        recomputeDrawElevation();
    thing->onDisappear();

    if (raisesLuaEvents())
        callLuaField("onRemoveThing", thing);
    return true;
}

void Tile::clean()
{
    if (hasAttachedWidgets())
        clearAttachedWidgets();
    m_highlightedStackPos = -1;
    if (!cleanItemsAtOnce()) {
        while (!m_things.empty()) {
            // Held here: the removal may drop the stack's last reference before its events ran.
            const ThingPtr bottom = m_things.front();
            removeThing(bottom);
        }
    }
    m_flags = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    ++m_minimapInputs;
}

bool Tile::resetForRefill()
{
    if (!m_things.empty() || !m_walkingCreatures.empty() || hasEffects() || m_text || m_timerText || hasAttachments()
        || isOwnerHidden() || (hasScriptState() && getFieldsTableRef() != -1))
        return false;
    // The state of a new tile, but for the reserved room of the stack. A bit's count is never above
    // zero without the bit: the counts of a cleaned stack mostly need no clearing.
    m_infos.clear();
    if (m_countedBits != 0) {
        m_bitCounts = {};
        m_countedBits = 0;
    }
    m_effects.reset();
    m_tilesRedraw.reset();
    m_lastDrawDest = Point();
    m_fill = Color::alpha;
    m_completelyCoveredCache = 0;
    m_coveredCache = 0;
    m_timerEnd = 0;
    m_flags = 0;
    m_infoChanges = ThingType::getChangeCount();
    m_drawElevation = 0;
    m_elevationCount = 0;
    m_firstCreature = -1;
    m_lastCreature = -1;
    m_highlightedStackPos = -1;
    m_selectType = SelectNone;
    m_drawsOwnCreatures = true;
    m_selectionPending = false;
    return true;
}

bool Tile::cleanItemsAtOnce()
{
    // A stack of items with no script watching the tile: nothing sees the stack between one removal
    // and the next (an item's disappearance runs nothing), so they all go in one pass, bottom first,
    // and the tile ends as the removals one by one would leave it. A description cleans every tile
    // of the view.
    if (m_things.empty() || raisesLuaEvents())
        return false;
    ensureInfos();
    bool elevated = false;
    for (const ThingInfo& info : m_infos) {
        if (info.bits & ThingInfo::Creature)
            return false;
        elevated |= (info.bits & ThingInfo::TypeElevation) != 0;
    }
    // No creature: the stack holds items only.
    for (const ThingPtr& thing : m_things)
        static_cast<Item&>(*thing).onDisappear();
    // Items nothing else holds go back to be made again: the next record mostly brings as many.
    Item::recycleStack(m_things);
    m_things.clear();
    m_infos.clear();
    m_bitCounts = {};
    m_countedBits = 0;
    m_flags = 0;
    m_elevationCount = 0;
    if (elevated)
        m_drawElevation = 0;
    ++m_minimapInputs;
    return true;
}

void Tile::setThingFlag(const ThingPtr& thing)
{
    const ThingType* type = typeOf(*thing);
    if (thing->isEffect()) {
        if (thing->hasLight())
            m_flags |= HasLight;
        if (type && type->hasDisplacement())
            m_flags |= HasDisplacement;
        return;
    }
    const bool creature = thing->isCreature();
    m_flags |= flagShare(*thing, type, creature, m_elevationCount != 0);
    if (countsElevation(*thing, type, creature))
        ++m_elevationCount;
}

[[gnu::always_inline]] inline void Tile::rebuildThingFlags()
{
    // The word the stack sums up to, from the counts kept per bit: every removal rebuilds it. What
    // the counts cannot hold is asked again: a creature's light, the lying corpses' game feature
    // and whether an elevated thing has another above it. The stack holds no effects.
    ensureInfos();
    const uint32_t flagsBefore = m_flags;
    uint32_t flags = m_countedBits & ~(ElevatedBelow | LyingCorpse);
    if ((m_countedBits & LyingCorpse) && !g_gameFeatures.getFeature(Qrv::GameUnflaggedLyingCorpses))
        flags |= LyingCorpse;
    if (m_countedBits & ElevatedBelow) {
        for (size_t i = 0; i + 1 < m_infos.size(); ++i) {
            if (m_infos[i].bits & ThingInfo::CountsElevation) {
                flags |= ElevatedBelow;
                break;
            }
        }
    }
    if (m_firstCreature >= 0 && !(flags & HasLight)) {
        for (int i = m_firstCreature; i <= m_lastCreature; ++i) {
            if ((m_infos[i].bits & ThingInfo::Creature) && m_things[i]->hasLight()) {
                flags |= HasLight;
                break;
            }
        }
    }
    m_flags = flags;
    m_elevationCount = static_cast<uint8_t>(m_bitCounts[std::countr_zero(static_cast<uint32_t>(ElevatedBelow))]);
    if ((flagsBefore ^ m_flags) & MinimapFlagBits)
        ++m_minimapInputs;
}

void Tile::renumberFrom(const int first)
{
    // Below the index that moved every thing keeps its place. The size read once: each write through
    // a thing could otherwise change the vector for the compiler.
    const size_t count = m_things.size();
    ThingPtr* things = m_things.data();
    for (size_t i = static_cast<size_t>(first); i < count; ++i)
        things[i]->setStackPos(static_cast<int8_t>(i));
}

[[gnu::always_inline]] inline void Tile::reselect()
{
    // updateSelection(SelectFiltered) in the cases most changes leave: an empty stack, where nothing
    // is chosen, and no creature but common things, of which the first shown one that the filter
    // takes is chosen, or none.
    if (m_things.empty()) {
        m_highlightedStackPos = -1;
        return;
    }
    if (hasFlag(HasCreature) || !hasFlag(HasCommonItem) || !infosCurrent()) {
        updateSelection(SelectFiltered);
        return;
    }
    m_highlightedStackPos = -1;
    const size_t count = m_things.size();
    for (size_t i = 0; i < count; ++i) {
        const ThingInfo& info = m_infos[i];
        if ((info.bits & (ThingInfo::Creature | ThingInfo::BottomKind)) || !(info.bits & ThingInfo::Pickable))
            continue;
        // The info, current here, says the thing is of no bottom kind; whether it is shown is asked
        // of the thing and its type.
        Thing& thing = *m_things[i];
        if (!isShown(thing, typeOf(thing)))
            continue;
        // The stack position is the index the renumbering gave, unless the thing answers for a
        // container slot or the index does not fit it: those the thing itself answers.
        const int stackPos = thing.getMapPosition().x != 65535 && i <= static_cast<size_t>(SignedByteScan)
            ? static_cast<int>(i)
            : thing.getStackPos();
        if (stackPos < 0)
            return;
        m_highlightedStackPos = static_cast<int8_t>(stackPos);
        if (m_selectType != SelectNone)
            thing.setMarked(Color::yellow);
        return;
    }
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

[[gnu::always_inline]] inline void Tile::markHighlighted(const Color& color) const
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
    const uint32_t flagsBefore = m_flags;
    setThingFlag(creature);
    if ((flagsBefore ^ m_flags) & MinimapFlagBits)
        ++m_minimapInputs;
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
    if (m_things.empty())
        return nullptr;
    if (infosCurrent()) [[likely]]
        return m_infos.front().bits & ThingInfo::Ground ? static_cast<const Item*>(m_things.front().get()) : nullptr;
    if (!m_things.front()->isItem())
        return nullptr;
    const ThingType* type = typeOf(*m_things.front());
    return type && type->isGround() ? static_cast<const Item*>(m_things.front().get()) : nullptr;
}

ItemPtr Tile::getGround() const
{
    return groundItem() ? std::static_pointer_cast<Item>(m_things.front()) : nullptr;
}

uint16_t Tile::getGroundSpeed() const
{
    if (!m_things.empty() && infosCurrent()) [[likely]]
        return m_infos.front().bits & ThingInfo::Ground ? m_infos.front().groundSpeed : 100;
    if (const Item* ground = groundItem())
        return typeOf(*ground)->getGroundSpeed();
    return 100;
}

uint8_t Tile::getMinimapColorByte() const
{
    if (infosCurrent()) [[likely]] {
        for (auto it = m_infos.rbegin(); it != m_infos.rend(); ++it) {
            // Only the bottom kinds, all typed, give the tile its colour; creatures are none.
            if ((it->bits & ThingInfo::BottomKind) && it->minimapColor != 0)
                return it->minimapColor;
        }
        return 255;
    }
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const Thing& thing = **it;
        if (thing.isCreature())
            continue;
        // Only the bottom kinds, all typed, give the tile its colour.
        const ThingType* type = typeOf(thing);
        if (!isBottomKind(type, false))
            continue;
        if (const int color = type->getMinimapColor(); color != 0)
            return static_cast<uint8_t>(color);
    }
    return 255;
}

void Tile::describeForMinimap(uint8_t& color, bool& walkable, bool& pathable, uint16_t& speed) const
{
    pathable = isPathable();
    if (m_things.empty() || !infosCurrent()) [[unlikely]] {
        walkable = isWalkable(true);
        speed = getGroundSpeed();
        color = getMinimapColorByte();
        return;
    }
    // describeForPath and getMinimapColorByte with the infos known to be current.
    const ThingInfo& bottom = m_infos.front();
    const bool ground = (bottom.bits & ThingInfo::Ground) != 0;
    speed = ground ? bottom.groundSpeed : 100;
    walkable = ground && !hasFlag(NotWalkable);
    color = 255;
    for (auto it = m_infos.rbegin(); it != m_infos.rend(); ++it) {
        if ((it->bits & ThingInfo::BottomKind) && it->minimapColor != 0) {
            color = it->minimapColor;
            return;
        }
    }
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

void Tile::describeForPath(
    const bool ignoreCreatures, bool& walkable, bool& pathable, bool& creatures, uint16_t& speed) const
{
    pathable = isPathable();
    creatures = hasCreatures();
    if (m_things.empty() || !infosCurrent()) [[unlikely]] {
        walkable = isWalkable(ignoreCreatures);
        speed = getGroundSpeed();
        return;
    }
    const ThingInfo& bottom = m_infos.front();
    const bool ground = (bottom.bits & ThingInfo::Ground) != 0;
    speed = ground ? bottom.groundSpeed : 100;
    // isWalkable, with the ground already at hand.
    walkable = ground && !hasFlag(NotWalkable) && (ignoreCreatures || !creatures || isWalkable(false));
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
    // The candidates stay on the stack while this runs: no references are taken.
    CreaturePtr creature;
    if (hasFlag(HasCreature))
        creature = getTopCreature(false);
    Thing* chosen = creature.get();

    if (chosen) {
        // A creature goes before every item.
    } else if (hasFlag(HasCommonItem)) {
        ensureInfos();
        // Creatures and the bottom kinds are never chosen here; the filtered selection takes only
        // the things its info marks.
        const uint16_t needed = selectType == SelectFull ? 0 : ThingInfo::Pickable;
        for (size_t i = 0; i < m_things.size(); ++i) {
            const ThingInfo& info = m_infos[i];
            if ((info.bits & (ThingInfo::Creature | ThingInfo::BottomKind)) || (info.bits & needed) != needed)
                continue;
            const ThingPtr& thing = m_things[i];
            const ThingType* type = typeOf(*thing);
            if (isBottomKind(type, false) || !isShown(*thing, type))
                continue;
            chosen = thing.get();
            break;
        }
    } else if (hasFlag(HasBottomItem)) {
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
            Thing& thing = **it;
            const ThingType* type = thing.isCreature() ? nullptr : typeOf(thing);
            if (!type || !type->isOnBottom() || !isShown(thing, type))
                continue;
            if (selectType == SelectFull || (!type->isIgnoreLook() && !type->isFluidContainer())) {
                chosen = &thing;
                break;
            }
        }
    } else if (hasFlag(HasTopItem)) {
        for (auto it = m_things.rbegin(); it != m_things.rend() && (*it)->isOnTop(); ++it) {
            Thing& thing = **it;
            const ThingType* type = typeOf(thing);
            if (!isShown(thing, type))
                continue;
            if (selectType == SelectFull || (!type->isIgnoreLook() && type->hasLensHelp())) {
                chosen = &thing;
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
