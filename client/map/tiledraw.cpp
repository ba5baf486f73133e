// The drawing side of a tile: the order in which its things reach the draw pool, the elevation that
// raises what stands on elevated items, the cull test at the edge of the view port, the light pass,
// the texts, and the per-frame hand-over of creatures to a large lying corpse that would cover them.
#include <algorithm>
#include <fmt/format.h>

#include <framework/core/clock.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/displaysettings.h>
#include <client/core/gameconfig.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <client/objects/statictext.h>
#include <client/objects/thingworld.h>

#include "map.h"
#include "mapsession.h"
#include "mapview.h"
#include "tile.h"

namespace {

// Order values handed to the draw pool. One-square ground takes FirstOrder, one-square borders
// SecondOrder, everything else ThirdOrder, and effects FourthOrder when they are to lie on top.
// FirstOrder is also the resting value: code that sets another order puts it back afterwards.
enum DrawOrder : uint8_t
{
    FirstOrder = 0,
    SecondOrder = 1,
    ThirdOrder = 2,
    FourthOrder = 3,
};

// Falls back to 1 when the thread has no current pool, so offsets are then in unscaled pixels.
float poolScale()
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    return pool ? pool->getScaleFactor() : 1.0f;
}

Point raised(const Point& dest, const uint8_t elevation, const float scale)
{
    const int lift = static_cast<int>(static_cast<float>(elevation) * scale);
    return { dest.x - lift, dest.y - lift };
}

// Folds a missing type and a null type into nullptr, so callers need one test. The pointer is
// borrowed and keeps nothing alive.
const ThingType* typeOf(const Thing& thing)
{
    const ThingTypePtr& type = thing.getThingType();
    return type && !type->isNull() ? type.get() : nullptr;
}

bool isSingleTile(const ThingType& type)
{
    return type.getWidth() == 1 && type.getHeight() == 1;
}

CreatureInformationGeometry geometryOf(const MapView& view)
{
    CreatureInformationGeometry geometry;
    geometry.rect = view.getDestRect();
    geometry.drawOffset = view.getDrawOffset();
    geometry.horizontalStretch = view.getHorizontalStretchFactor();
    geometry.verticalStretch = view.getVerticalStretchFactor();
    geometry.scaleFactor = view.getScaleFactor();
    geometry.camera = view.getCamera();
    const AwareRange& range = view.getViewAwareRange();
    geometry.awareLeft = range.left;
    geometry.awareTop = range.top;
    geometry.awareRight = range.right;
    geometry.awareBottom = range.bottom;
    return geometry;
}

// Null when there is no session; callers must test it.
LocalPlayerPtr localPlayer()
{
    const MapSession* session = Map::getSession();
    return session ? session->getLocalPlayer() : nullptr;
}

// The bits are tested first, so the geometry is not gathered from the view for a creature that
// shows no information.
void drawInformation(const MapView& view, const CreaturePtr& creature, const Point& dest, const uint32_t flags)
{
    constexpr uint32_t InformationBits = Creature::InformationHealthBar | Creature::InformationName
        | Creature::InformationManaBar | Creature::InformationHarmony;
    if ((flags & InformationBits) == 0)
        return;
    creature->drawInformation(geometryOf(view), dest, flags);
}

} // namespace

// Draws one thing at the height reached so far, then adds the thing's own elevation for whatever
// the caller draws next. The caller therefore sets the stacking by its call order, and elevation
// must be carried from call to call.
void Tile::drawThing(
    const ThingPtr& thing, const Point& dest, const uint32_t drawFlags, uint8_t& elevation, LightSink* lightView) const
{
    const float scale = poolScale();
    const Point point = raised(dest, elevation, scale);
    const ThingType* type = typeOf(*thing);

    // An exact comparison: light combined with any other bit takes the normal path below. This
    // branch returns before elevation is added, which is why drawLight sums the stack's elevation
    // itself.
    if (drawFlags == DrawLightOnly) {
        thing->drawLight(point, lightView);
        return;
    }

    uint8_t order = ThirdOrder;
    // Ground or a border larger than one square keeps ThirdOrder, as do creatures and things
    // without a type.
    if (type && !thing->isCreature() && isSingleTile(*type)) {
        if (type->isGround())
            order = FirstOrder;
        else if (type->isGroundBorder())
            order = SecondOrder;
    }
    if (thing->isEffect() && (g_displaySettings.isDrawingEffectsOnTop() || ThingWorld::isUnderLoad()))
        order = FourthOrder;
    g_drawPool.setDrawOrder(order);
    thing->draw(point, (drawFlags & DrawThings) != 0, lightView);
    if (type && type->hasElevation()) {
        // With a maximum of 24, a thing of elevation 8 on a height of 20 gives 28, held to 24.
        const auto sum = static_cast<uint8_t>(elevation + type->getElevation());
        elevation = std::min(g_gameConfig.getTileMaxElevation(), sum);
    }
    g_drawPool.setDrawOrder(FirstOrder);
}

// Draws a creature in mid-step relative to this tile, which need not be the one it stands on. It
// does not set a draw order; both callers set ThirdOrder around their loops.
void Tile::drawWalkingCreature(const MapView& mapView, const CreaturePtr& creature, const Point& dest,
    const uint32_t drawFlags, LightSink* lightView)
{
    const float scale = poolScale();
    const int sprite = g_gameConfig.getSpriteSize();
    const int elevation = creature->getDrawElevation();
    const Position position = creature->getMapPosition();
    // The distance in squares becomes pixels, less the creature's elevation. With sprite size 32,
    // scale 1 and elevation 8, a creature one square east is drawn at dest + (24, -8).
    const Point point(
        dest.x + static_cast<int>(scale * static_cast<float>((position.x - m_position.x) * sprite - elevation)),
        dest.y + static_cast<int>(scale * static_cast<float>((position.y - m_position.y) * sprite - elevation)));
    if (drawFlags == DrawLightOnly) {
        creature->drawLight(point, lightView);
        return;
    }
    creature->draw(point, (drawFlags & DrawThings) != 0, lightView);
    // Takes the elevation back out, so the bars and name are placed from the unraised point: (24,
    // -8) in the example above becomes (32, 0).
    const int lift = static_cast<int>(static_cast<float>(elevation) * scale);
    drawInformation(mapView, creature, Point(point.x + lift, point.y + lift), drawFlags);
}

void Tile::draw(const MapView& mapView, const Point& dest, const uint32_t drawFlags, LightSink* lightView)
{
    // Kept before anything can return, because a tile with a large lying corpse draws this tile's
    // creatures and top things at this point. If this tile has not been drawn yet in the frame,
    // that point is from an earlier draw.
    m_lastDrawDest = dest;
    uint8_t elevation = 0;

    // Color::alpha stands for no fill. Any other colour replaces the whole tile, its things and
    // creatures included.
    if (m_fill != Color::alpha) {
        const int sprite = g_gameConfig.getSpriteSize();
        g_drawPool.addFilledRect(Rect(dest, Size(sprite, sprite)), m_fill);
        return;
    }

    // The index runs on through the next stack loop: this one stops at the first thing that is
    // neither ground nor border, and the bottom things continue from there. Both rely on the order
    // of the stack.
    size_t index = 0;
    for (; index < m_things.size(); ++index) {
        const ThingPtr& thing = m_things[index];
        const ThingType* type = typeOf(*thing);
        if (thing->isCreature() || !type || (!type->isGround() && !type->isGroundBorder()))
            break;
        drawThing(thing, dest, drawFlags, elevation, lightView);
    }

    if (!m_walkingCreatures.empty()) {
        g_drawPool.setDrawOrder(ThirdOrder);
        for (const CreaturePtr& creature : m_walkingCreatures) {
            // Creatures stepping north-east or south-west away from this tile go under its bottom
            // things. drawCreatures skips them by the same test, so change both together, or a
            // creature is drawn twice or not at all.
            const Qrv::Direction direction = creature->getDirection();
            if ((direction == Qrv::NorthEast || direction == Qrv::SouthWest)
                && creature->getLastStepToPosition() != m_position)
                drawWalkingCreature(mapView, creature, dest, drawFlags, lightView);
        }
        g_drawPool.setDrawOrder(FirstOrder);
    }

    for (; index < m_things.size(); ++index) {
        const ThingPtr& thing = m_things[index];
        const ThingType* type = typeOf(*thing);
        if (thing->isCreature() || !type || !type->isOnBottom())
            break;
        drawThing(thing, dest, drawFlags, elevation, lightView);
    }

    drawAttachedEffect(dest, dest, lightView, false);

    if (hasFlag(HasCommonItem)) {
        // Common things are drawn from the highest index down, so the lowest index ends on top.
        // With common items at 1 and 2, item 2 is drawn first and item 1 is raised by its
        // elevation.
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
            const ThingPtr& thing = *it;
            const ThingType* type = typeOf(*thing);
            // A thing without a type that is not a creature passes this test and is drawn here.
            if (thing->isCreature()
                || (type && (type->isGround() || type->isGroundBorder() || type->isOnBottom() || type->isOnTop())))
                continue;
            drawThing(thing, dest, drawFlags, elevation, lightView);
        }
    }

    // The neighbours' creatures and top things follow this tile's items, so they come out over the
    // corpse, at this tile's elevation. They are forced because prepareDraw switched off the
    // neighbours' own drawing.
    if (m_tilesRedraw) {
        for (const TilePtr& tile : *m_tilesRedraw) {
            tile->drawCreatures(mapView, tile->m_lastDrawDest, drawFlags, true, elevation, lightView);
            tile->drawTop(tile->m_lastDrawDest, drawFlags, true);
        }
    }

    drawCreatures(mapView, dest, drawFlags, false, elevation, lightView);
    drawTop(dest, drawFlags, false);

    drawAttachedEffect(dest, dest, lightView, true);
    if (drawFlags & DrawThings)
        drawAttachedParticlesEffect(dest);
}

// Elevation is taken by value: creatures with elevation raise those after them here, but not what
// the caller draws later. Without forced, a tile that handed its creatures over draws none.
void Tile::drawCreatures(const MapView& mapView, const Point& dest, const uint32_t drawFlags, const bool forced,
    uint8_t elevation, LightSink* lightView)
{
    if (!forced && !m_drawsOwnCreatures)
        return;

    bool playerDrawn = false;
    if (hasFlag(HasCreature)) {
        for (const ThingPtr& thing : m_things) {
            if (!thing->isCreature())
                continue;
            const auto creature = std::static_pointer_cast<Creature>(thing);
            // Left to the walking loop of whichever tile lists the creature, so that it is not
            // drawn twice.
            if (creature->isWalking())
                continue;
            if (creature->isLocalPlayer()) {
                // The stack can still hold the player after its own position has moved on. It is
                // skipped here and picked up at the end of this method by the tile it moved to.
                if (creature->getPosition() != m_position)
                    continue;
                playerDrawn = true;
            }
            drawThing(thing, dest, drawFlags, elevation, lightView);
            if (drawFlags != DrawLightOnly)
                drawInformation(mapView, creature, dest, drawFlags);
        }
    }

    g_drawPool.setDrawOrder(ThirdOrder);
    for (const CreaturePtr& creature : m_walkingCreatures) {
        const Qrv::Direction direction = creature->getDirection();
        if ((direction == Qrv::NorthEast || direction == Qrv::SouthWest)
            && creature->getLastStepToPosition() != m_position)
            continue;
        drawWalkingCreature(mapView, creature, dest, drawFlags, lightView);
    }
    g_drawPool.setDrawOrder(FirstOrder);

    if (playerDrawn)
        return;
    // The player walked ahead of the server onto this tile: it is drawn where it will be.
    const LocalPlayerPtr player = localPlayer();
    if (player && !player->isWalking() && player->getPosition() == m_position)
        drawThing(player, dest, drawFlags, elevation, lightView);
}

void Tile::drawTop(const Point& dest, const uint32_t drawFlags, const bool forced) const
{
    if (!forced && !m_drawsOwnCreatures)
        return;
    // Starts again from 0: effects and top things are not lifted by the items below them.
    uint8_t elevation = 0;
    // Drops the information and light bits. With the null sink passed below, nothing here adds
    // light; drawLight goes through the same effects and top things itself.
    const uint32_t flags = drawFlags & DrawThings;
    if (m_effects) {
        for (const ThingPtr& effect : *m_effects)
            drawThing(effect, dest, flags, elevation, nullptr);
    }
    if (hasFlag(HasTopItem)) {
        for (const ThingPtr& thing : m_things) {
            const ThingType* type = typeOf(*thing);
            if (!thing->isCreature() && type && type->isOnTop())
                drawThing(thing, dest, flags, elevation, nullptr);
        }
    }
}

// Sums elevation over the stack in index order, then uses the total for creatures and effects.
void Tile::drawLight(const MapView& mapView, const Point& dest, LightSink* lightView)
{
    const float scale = poolScale();
    uint8_t elevation = 0;
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature())
            continue;
        thing->drawLight(raised(dest, elevation, scale), lightView);
        const ThingType* type = typeOf(*thing);
        if (type && type->hasElevation()) {
            const auto sum = static_cast<uint8_t>(elevation + type->getElevation());
            elevation = std::min(g_gameConfig.getTileMaxElevation(), sum);
        }
    }
    // Forced, since drawLight does not visit the tiles to redraw: creatures handed over to a
    // corpse's tile would otherwise lose their light.
    drawCreatures(mapView, dest, DrawLightOnly, true, elevation, lightView);
    if (m_effects) {
        for (const ThingPtr& effect : *m_effects)
            effect->drawLight(raised(dest, elevation, scale), lightView);
    }
    drawAttachedLightEffect(dest, lightView);
}

void Tile::drawTexts(Point dest)
{
    const auto drawAt = [](Text& text, const Point& point) {
        if (!text.view)
            text.view = std::make_shared<StaticText>();
        if (text.view->getText() != text.message)
            text.view->setText(text.message);
        text.view->setColor(text.color);
        text.view->drawText(point, Rect(point.x - 64, point.y - 64, 128, 128));
    };
    const bool hasText = m_text && !m_text->message.empty();
    const int64_t now = g_clock.millis();
    // An ended countdown is not drawn, even while its text object remains. With both texts and
    // dest.y at 100, the countdown goes to 92 and the text to 108; either one alone stays at 100.
    if (m_timerText && m_timerEnd > now) {
        if (hasText)
            dest.y -= 8;
        m_timerText->message = fmt::format("{:.1f}", static_cast<double>(m_timerEnd - now) / 1000.0);
        drawAt(*m_timerText, dest);
        dest.y += 16;
    }
    if (hasText)
        drawAt(*m_text, dest);
}

bool Tile::canRender(uint32_t& drawFlags, const Position& camera, const AwareRange& viewPort) const
{
    // Each floor shifts a tile by one square on both axes. With the camera at (100, 100, 7), a
    // tile at (101, 101, 6) has dz -1 and so dx and dy 0, right over the camera's square.
    const auto dz = static_cast<int8_t>(m_position.z - camera.z);
    const int dx = m_position.x + dz - camera.x;
    const int dy = m_position.y + dz - camera.y;
    const int left = viewPort.left;
    const int top = viewPort.top;
    const int right = viewPort.right;
    const int bottom = viewPort.bottom;
    const bool overhang = hasFlag(ElevatedBelow) && m_elevationCount != 0;
    const bool walkers = !m_walkingCreatures.empty();
    const bool displaced = hasFlag(HasDisplacement);

    // Elevation shifts drawing left and up, so a tile past the left or top edge gets no exception,
    // while one at or past the right or bottom may still reach into view. With left 8, dx -8 is
    // culled and -7 is kept.
    bool culled = -dx >= left || -dy >= top;
    if (!culled && dx == right && !(displaced || hasFlag(Width2) || overhang || walkers))
        culled = true;
    if (!culled && dy == bottom && !(displaced || hasFlag(Height2) || hasFlag(Width3) || overhang || walkers))
        culled = true;
    if (!culled && dx > right && !(displaced && hasFlag(Width2) && dy <= bottom && overhang) && !hasFlag(Height3))
        culled = true;
    if (!culled && dx <= right && dy > bottom && !hasFlag(Height3))
        culled = true;

    if (culled) {
        // Off the view port the tile may still light it and name its creatures.
        drawFlags &= ~DrawThings;
        // Flags of 3 (things and light) on a culled tile with a light become 2, which equals
        // DrawLightOnly and selects the light path.
        if (!hasFlag(HasLight))
            drawFlags &= ~DrawLightOnly;
        if (!hasFlag(HasCreature))
            drawFlags &= ~(Creature::InformationHealthBar | Creature::InformationName | Creature::InformationManaBar);
    }
    return drawFlags != 0;
}

// Must run on the covered tiles before the tile that covers them: its first step gives a tile its
// own creatures back, which would undo a hand-over already made and draw them twice.
void Tile::prepareDraw()
{
    m_drawsOwnCreatures = true;
    // Cleared before the early return, or a tile whose corpse is gone would go on redrawing its
    // neighbours. The vector itself is kept for later frames.
    if (m_tilesRedraw)
        m_tilesRedraw->clear();
    if (!hasFlag(LyingCorpse))
        return;
    if (!m_tilesRedraw)
        m_tilesRedraw = std::make_unique<std::vector<TilePtr>>();

    // A type of width or height 0 covers its own tile alone.
    int width = 0;
    int height = 0;
    for (const ThingPtr& thing : m_things) {
        const ThingType* type = typeOf(*thing);
        if (!type || !type->isLyingCorpse())
            continue;
        // Each axis takes its own maximum, so corpses of 1 by 3 and 2 by 1 together claim a 2 by 3
        // area.
        width = std::max(width, type->getWidth() - 1);
        height = std::max(height, type->getHeight() - 1);
    }
    width = std::min(width, 255);
    height = std::min(height, 255);

    // The area reaches west and north from this tile, which is its south-east corner. A 2 by 2
    // corpse gives offsets (-1, -1), (-1, 0) and (0, -1).
    for (int i = -width; i <= 0; ++i) {
        for (int j = -height; j <= 0; ++j) {
            if (i == 0 && j == 0)
                continue;
            const TilePtr& tile
                = g_map.getTile(Position(m_position.x + i, m_position.y + j, static_cast<uint8_t>(m_position.z)));
            if (!tile)
                continue;
            // The switch and the list entry belong together: without the entry the creatures would
            // vanish, without the switch they would be drawn twice.
            tile->m_drawsOwnCreatures = false;
            m_tilesRedraw->push_back(tile);
        }
    }
}
