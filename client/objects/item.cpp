#include "item.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <framework/core/clock.h>
#include <framework/core/stats.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>
#include <framework/stdext/blockpool.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/things/animator.h>
#include <client/things/thingtypemanager.h>

#include "thingworld.h"

namespace {

// The fluids of newer clients, 1 to 20, as the older sprite order shows them.
constexpr std::array<uint8_t, 21> NewFluids = { 0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9 };

// A type without a pattern count counts as one pattern, so the modulo stays defined; negative
// values (a position a script made) stay inside the patterns too, counted from the cycle's end.
// Every item of a map description passes here three times: a type of one pattern takes no
// division, the others one unsigned 32-bit division.
uint8_t patternOf(const int32_t value, const int count)
{
    if (count <= 1)
        return 0;
    const auto n = static_cast<uint32_t>(count);
    if (value >= 0)
        return static_cast<uint8_t>(static_cast<uint32_t>(value) % n);
    // -1 is the last pattern: the distance below 0, less one, counted back from it.
    const uint32_t below = static_cast<uint32_t>(-(value + 1));
    return static_cast<uint8_t>(n - 1 - below % n);
}

// Money-like stacks of 4 × 2 patterns show more coins as the count grows.
std::pair<uint8_t, uint8_t> stackPattern(const int count)
{
    if (count <= 0)
        return { 0, 0 };
    if (count < 5)
        return { static_cast<uint8_t>(count - 1), 0 };
    if (count < 10)
        return { 0, 1 };
    if (count < 25)
        return { 1, 1 };
    if (count < 50)
        return { 2, 1 };
    return { 3, 1 };
}

bool isItemId(const int id)
{
    return id > 0 && static_cast<size_t>(id) < g_things.getThingTypes(ThingCategoryItem).size();
}

} // namespace

Item::Item() = default;

namespace {

// The items recycle kept, per thread: at most about the things of one full view. A stack of its own:
// a description pushes and pops thousands, and the library's push is a call each time.
class RecycledItems
{
public:
    static constexpr size_t Capacity = 4096;

    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == Capacity; }
    void push(ItemPtr&& item)
    {
        if (!m_items) [[unlikely]]
            m_items = std::make_unique<ItemPtr[]>(Capacity);
        m_items[m_count++] = std::move(item);
    }
    ItemPtr pop() { return std::move(m_items[--m_count]); }

private:
    std::unique_ptr<ItemPtr[]> m_items;
    size_t m_count { 0 };
};

thread_local RecycledItems t_recycled;

} // namespace

ItemPtr Item::create(const int id)
{
    ItemPtr item;
    if (!t_recycled.empty()) {
        item = t_recycled.pop();
        g_stats.addThing();
    } else {
        // Pooled: a map description makes and drops thousands at a time.
        item = std::allocate_shared<Item>(stdext::PoolAllocator<Item>());
    }
    item->setId(static_cast<uint32_t>(std::max(0, id)));
    return item;
}

[[gnu::always_inline]] inline bool Item::keepForReuse(ThingPtr& thing)
{
    auto& item = static_cast<Item&>(*thing);
    if (thing.use_count() != 1 || t_recycled.full() || !item.isRecyclable())
        return false;
    item.resetForReuse();
    t_recycled.push(std::static_pointer_cast<Item>(std::move(thing)));
    return true;
}

void Item::recycle(ThingPtr&& thing)
{
    if (!thing || !thing->isItem() || !keepForReuse(thing))
        thing.reset();
}

void Item::recycleStack(std::vector<ThingPtr>& items)
{
    for (ThingPtr& thing : items) {
        if (keepForReuse(thing))
            continue;
        // Held elsewhere: it lives on off the map.
        thing->setStackPos(-1);
        if (thing->isMarked())
            thing->setMarked(Color::white);
        thing.reset();
    }
}

void Item::resetForReuse()
{
    // What a destruction and a new item would leave: the counts and every field as first made.
    g_stats.removeThing();
    resetThingFields();
    m_countOrSubType = 0;
    m_durationTime = 0;
    m_durationEnd = 0;
    m_durationRunning = false;
    m_charges = 0;
    m_tier = 0;
    m_color = Color::white;
    m_tooltip.clear();
    m_text.clear();
}

ItemPtr Item::clone() const
{
    auto item = std::allocate_shared<Item>(stdext::PoolAllocator<Item>());
    item->copyAttachments(*this);
    item->copyThingFields(*this);
    item->m_countOrSubType = m_countOrSubType;
    item->m_durationTime = m_durationTime;
    item->m_durationEnd = m_durationEnd;
    item->m_durationRunning = m_durationRunning;
    item->m_charges = m_charges;
    item->m_tier = m_tier;
    item->m_color = m_color;
    item->m_tooltip = m_tooltip;
    item->m_text = m_text;
    return item;
}

void Item::setId(const uint32_t id)
{
    const uint16_t before = m_id;
    m_id = isItemId(static_cast<int>(std::min<uint32_t>(id, 65535))) ? static_cast<uint16_t>(id) : 0;
    // The tile under an item keeps what its type adds to the tile's summaries.
    if (m_id != before && m_stackPos >= 0)
        ThingWorld::typeChanged(*this);
}

int Item::getExactSize(const int layer, int, int, int, int)
{
    return Thing::getExactSize(layer, m_patternX, m_patternY, m_patternZ, calculateAnimationPhase());
}

void Item::draw(const Point& dest, const bool drawThings, LightSink* lightView)
{
    if (!canDraw(m_color) || isOwnerHidden())
        return;
    const int phase = calculateAnimationPhase();
    const ThingTypePtr& type = getThingType();

    drawAttachedEffect(dest, dest, lightView, false);
    const PainterShaderProgramPtr shader = getShader();
    if (shader)
        g_drawPool.setShaderProgram(shader, true);
    type->draw(dest, 0, m_patternX, m_patternY, m_patternZ, phase, m_color, drawThings, lightView);
    if (shader)
        g_drawPool.resetShaderProgram();
    drawAttachedEffect(dest, dest, lightView, true);
    // Particles have no light: a pass for lights alone leaves them out.
    if (drawThings)
        drawAttachedParticlesEffect(dest);

    if (!drawThings || (!isMarked() && !isHighlighted()))
        return;
    // The mark wins over the highlight: the frame again, filled with the pulsing colour.
    const Color color = isMarked() ? getMarkedColor() : getHighlightColor();
    if (g_painter)
        g_drawPool.setShaderProgram(g_painter->getTextureShapedProgram(), true);
    type->draw(dest, 0, m_patternX, m_patternY, m_patternZ, phase, color, true, nullptr);
}

void Item::drawLight(const Point& dest, LightSink* lightView)
{
    if (!lightView || !hasType())
        return;
    getThingType()->draw(dest, 0, m_patternX, m_patternY, m_patternZ, 0, Color::white, false, lightView);
    drawAttachedLightEffect(dest, lightView);
}

void Item::setCount(const int count)
{
    m_countOrSubType = static_cast<uint16_t>(count);
    updatePatterns();
}

int Item::getCount() const
{
    return isStackable() ? m_countOrSubType : 1;
}

int Item::getSubType() const
{
    if (isSplash() || isFluidContainer())
        return m_countOrSubType;
    return g_gameFeatures.getClientVersion() < 863 ? 1 : 0;
}

void Item::setDurationTime(const uint32_t seconds)
{
    m_durationTime = seconds;
    if (m_durationRunning)
        m_durationEnd = g_clock.millis() + static_cast<int64_t>(seconds) * 1000;
}

void Item::setDurationRunning(const bool running)
{
    if (running == m_durationRunning)
        return;
    m_durationRunning = running;
    const int64_t now = g_clock.millis();
    if (running) {
        m_durationEnd = now + static_cast<int64_t>(m_durationTime) * 1000;
        return;
    }
    // A paused duration keeps the started second: 7.5 s left is held as 8.
    const int64_t left = m_durationEnd - now;
    m_durationTime = left > 0 ? static_cast<uint32_t>((left + 999) / 1000) : 0;
    m_durationEnd = 0;
}

uint32_t Item::getDurationTime() const
{
    if (!m_durationRunning)
        return m_durationTime;
    const int64_t left = m_durationEnd - g_clock.millis();
    return left > 0 ? static_cast<uint32_t>(left / 1000) : 0;
}

void Item::onPositionChange(const Position&, const Position&)
{
    updatePatterns();
}

void Item::updatePatterns()
{
    if (!hasType()) {
        m_patternX = m_patternY = m_patternZ = 0;
        return;
    }
    updatePatterns(*getThingType());
}

void Item::updatePatterns(const ThingType& type)
{
    m_patternX = m_patternY = m_patternZ = 0;
    if (type.isStackable() && type.getNumPatternX() == 4 && type.getNumPatternY() == 2) {
        std::tie(m_patternX, m_patternY) = stackPattern(m_countOrSubType);
        return;
    }
    if (type.isHangable()) {
        // A wall's hook turns what hangs on it; off the map there is no wall.
        const uint32_t flags = ThingWorld::getTileFlags(m_position);
        if (flags & ThingWorld::TileHookSouth)
            m_patternX = type.getNumPatternX() > 1 ? 1 : 0;
        else if (flags & ThingWorld::TileHookEast)
            m_patternX = type.getNumPatternX() >= 3 ? 2 : 0;
        return;
    }
    if (type.isSplash() || type.isFluidContainer()) {
        int fluid = m_countOrSubType;
        if (g_gameFeatures.getFeature(Qrv::GameNewFluids))
            fluid = fluid >= 1 && fluid < static_cast<int>(NewFluids.size()) ? NewFluids[fluid] : 0;
        m_patternX = patternOf(fluid % 4, type.getNumPatternX());
        m_patternY = patternOf(fluid / 4, type.getNumPatternY());
        return;
    }
    m_patternX = patternOf(m_position.x, type.getNumPatternX());
    m_patternY = patternOf(m_position.y, type.getNumPatternY());
    m_patternZ = patternOf(m_position.z, type.getNumPatternZ());
}

int Item::calculateAnimationPhase() const
{
    if (!hasAnimationPhases() || !canAnimate())
        return 0;
    const ThingType& type = *getThingType();
    if (const AnimatorPtr& idle = type.getIdleAnimator())
        return idle->getPhase();
    const int64_t ticks = std::max<int64_t>(1, g_gameConfig.getItemTicksPerFrame());
    const int64_t phases = std::max(1, type.getAnimationPhases());
    return static_cast<int>((g_clock.millis() % (ticks * phases)) / ticks);
}
