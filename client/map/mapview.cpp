/*
 * Drives one camera view of the map, from choosing its tiles to mapping points, lights, texts and
 * shader fades. Setters and camera moves mostly just raise flags: updateRect takes in the camera
 * and the source rectangle, then preLoad rebuilds the per-floor tile lists with updateVisibleTiles
 * when asked. Those lists, with the lowest and highest floor collected, feed drawLights and bound
 * the search of getTopTile. updateGeometry fixes the tile size, grid and centre offset that every
 * conversion between points and positions relies on. Shader state is shared with the render
 * thread, so it is touched under its own mutex, and work queued for that thread holds the view
 * weakly.
 */
#include "mapview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <future>
#include <iterator>

#include <framework/core/logger.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/mouse.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/platform/platformwindow.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>
#include <client/objects/missile.h>
#include <client/objects/statictext.h>
#include <client/objects/thingworld.h>

#include "tile.h"

namespace {

// The intensity below which the world counts as dark and lights are drawn.
constexpr int DarkIntensity = 250;
// The colour of the darkness under the sea floor.
constexpr uint8_t UndergroundLightColor = 215;
// Moves of at least this many tiles complete every floor fade at once.
constexpr double FadeResetDistance = 3.0;

// The stack of things alone does not decide: a tile with an empty stack still has to be drawn
// while a creature walks across it or an effect plays on it.
bool hasContent(const Tile& tile)
{
    return !tile.isEmpty() || !tile.getWalkingCreatures().empty() || tile.hasEffects() || tile.hasAttachedEffects();
}

} // namespace

// The floor records are indexed directly by z, hence one more than the highest floor: a maximum of
// 15 gives 16 records. The light view must exist before setVisibleDimension runs, because
// updateGeometry may resize it.
MapView::MapView()
    : m_floors(g_gameConfig.getMapMaxZ() + 1u)
    , m_lightView(std::make_shared<LightView>(Size(-1, -1)))
{
    // The pool's thread count is fixed for the run, so the per-thread buffers are made once.
    const size_t tasks = std::max<size_t>(1, g_threadPool.get_thread_count());
    // One full set of floor records for each task, so that tasks running at once never append to
    // the same vector.
    m_perThreadFloors.assign(tasks, std::vector<FloorRecord>(m_floors.size()));
    m_perThreadRanges.resize(tasks);
    m_collectionTasks.reserve(tasks);
    setVisibleDimension(Size(15, 11));
}

// The creature is shared and may outlive the view, so its camera flag is taken back here.
MapView::~MapView()
{
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
}

// The collected lists still hold the cleaned tile until the next collection, which is why one is
// requested. The highlight is let go at once, so that the view does not keep the tile alive
// through it.
void MapView::onTileClean(const Position& position)
{
    if (m_highlightedTile && m_highlightedTile->getPosition() == position)
        m_highlightedTile.reset();
    m_mustUpdateVisibleTiles = true;
}

// A walking creature shifts the source rectangle by its walk offset even while its position stays
// the same, so the rectangle is marked on each move. A changed position is noticed later, by
// updateRect.
void MapView::onCameraMove()
{
    m_mustUpdateRect = true;
    if (isFollowingCreature())
        takeFollowedViewPort();
}

// Needs a followed creature; the callers check for one. A creature standing still uses the
// InvalidDirection entry, so that value must stay a valid index of m_viewPorts.
void MapView::takeFollowedViewPort()
{
    const bool walking = m_followingCreature->isWalking();
    m_viewPort = m_viewPorts[walking ? m_followingCreature->getLastStepDirection() : Qrv::InvalidDirection];
}

// The pending collection runs first because it may restart the fade timers that are read below it.
// A collection requested by the fade check is served by the following call, and m_fadeFinished
// keeps it to one until restartFades clears the flag.
void MapView::preLoad()
{
    if (m_mustUpdateVisibleTiles)
        updateVisibleTiles();
    if (m_floorViewMode == Qrv::FloorViewFade && m_floorFading > 0) {
        // One more collection once the fade-in is over, so that covered tiles are skipped again.
        if (getFadeLevel(m_cachedFirstVisibleFloor) >= 1.0f && !m_fadeFinished) {
            m_mustUpdateVisibleTiles = true;
            m_fadeFinished = true;
        }
    }
}

// A refused dimension leaves the whole geometry as it was. The same dimension returns early, so
// code that needs the geometry worked out again has to call updateGeometry itself or clear
// m_visibleDimension first.
void MapView::setVisibleDimension(const Size& dimension)
{
    if (dimension == m_visibleDimension)
        return;
    const int width = dimension.width();
    const int height = dimension.height();
    // An odd count leaves equal numbers of tiles on both sides of the camera: 15 x 11 has 7 left
    // and right, 5 above and below. Zero fails here, and so does a negative odd number, whose
    // remainder is -1.
    if (width % 2 != 1 || height % 2 != 1) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (static_cast<unsigned>(width) < 3 || static_cast<unsigned>(height) < 3) {
        g_logger.traceError("reach max zoom in");
        return;
    }
    bool viewportEdge = m_drawViewportEdgeSetting;
    const AwareRange& range = g_map.getAwareRange();
    // The map knows tiles only within its aware range. With a left range of 8, a width of 15 fits
    // and 17 does not: it is dropped under the limit, otherwise accepted with the viewport edge
    // drawn.
    if (width > 2 * range.left || height > 2 * range.top) {
        if (m_limitVisibleDimension)
            return;
        viewportEdge = true;
    }
    // The edge flag changes only together with an accepted geometry, so a view too large for the
    // texture limit keeps its old pair of values.
    if (updateGeometry(dimension))
        m_drawViewportEdge = viewportEdge;
}

// Works out scale and buffer size in locals and tests them before writing any member, so a false
// return leaves the view usable with its former geometry. On success both update flags are raised,
// since the tile lists and the source rectangle depend on the new grid.
bool MapView::updateGeometry(const Size& dimension)
{
    const int width = dimension.width();
    const int height = dimension.height();
    const int largest = std::max(width, height);
    float scale = m_antiAliasingMode == Qrv::AntialiasingSmoothRetro ? 2.0f : 1.0f;
    // Each doubling of the larger side halves the scale. With H for HalfScaleDimension, sides from
    // H to 2H - 1 are halved once and those from 2H to 4H - 1 twice.
    if (largest >= HalfScaleDimension) {
        scale *= 0.5f;
        for (int side = largest; side > 2 * HalfScaleDimension - 1; side /= 2)
            scale *= 0.5f;
    }
    const auto tileSize = static_cast<uint16_t>(static_cast<int>(g_gameConfig.getSpriteSize() * scale));
    // Three tiles more than are visible, so that the source rectangle can slide with a walking
    // creature without leaving the buffer. A 15 x 11 view has an 18 x 14 grid, or 576 x 448 pixels
    // at a tile size of 32.
    const auto bufferWidth = static_cast<int>(static_cast<float>(width + 3) * tileSize);
    const auto bufferHeight = static_cast<int>(static_cast<float>(height + 3) * tileSize);
    // A limit of 0 turns the size check off rather than refusing every dimension.
    const int maxTextureSize = g_graphics.getMaxTextureSize();
    // A tile below one pixel would make every point-to-position division fail.
    if (tileSize < 1 || (maxTextureSize > 0 && (bufferWidth > maxTextureSize || bufferHeight > maxTextureSize))) {
        g_logger.traceError("reached max zoom out");
        return false;
    }

    // Only large views are split over the thread pool. The small ones also skip the cover tests in
    // updateVisibleTiles and collect covered tiles as well.
    m_parallelCollection = largest >= ParallelDimension;
    m_smallView = !m_parallelCollection;
    m_scaleFactor = scale;
    if (DrawPool* pool = g_drawPool.get(MAP))
        pool->setScaleFactor(scale);
    m_visibleDimension = dimension;
    m_drawDimension = Size(width + 3, height + 3);
    m_tileSize = tileSize;
    // The grid cell that holds the camera: (8, 6) for an 18 x 14 grid. The source rectangle starts
    // one tile in, so this is column 7 of 0 to 14 and row 5 of 0 to 10, the middle of the visible
    // part.
    m_virtualCenterOffset = Point(static_cast<int>((width + 3) * 0.5) - 1, static_cast<int>((height + 3) * 0.5) - 1);
    // The part of a drag that has not yet made a whole tile is given up with the old geometry.
    m_moveOffset = Point(0, 0);
    m_frameBufferRect = Rect(0, 0, bufferWidth, bufferHeight);
    if (LightView::isEnabled())
        resizeLightView();

    // The size is captured by value and the pool looked up when the event runs, so the event needs
    // nothing from this view.
    g_renderDispatcher.addEvent([size = Size(bufferWidth, bufferHeight)] {
        if (DrawPool* pool = g_drawPool.get(MAP))
            pool->resize(size);
    });

    const AwareRange& range = g_map.getAwareRange();
    // Half the grid less one, but no more than the map's own range: an 18 x 14 grid gives 8 and 6
    // if the map reaches that far. Right and bottom are one larger because the camera cell lies
    // just before the middle of an even grid.
    m_viewAwareRange.left = static_cast<uint8_t>(std::min<int>(m_drawDimension.width() / 2 - 1, range.left));
    m_viewAwareRange.top = static_cast<uint8_t>(std::min<int>(m_drawDimension.height() / 2 - 1, range.top));
    m_viewAwareRange.right = static_cast<uint8_t>(m_viewAwareRange.left + 1);
    m_viewAwareRange.bottom = static_cast<uint8_t>(m_viewAwareRange.top + 1);

    // The cap of 254 leaves room for the + 1 in the next lines; 255 would wrap to 0 in a uint8_t.
    const auto a = static_cast<uint8_t>(std::min(m_drawDimension.width() / 2, 254));
    const auto b = static_cast<uint8_t>(std::min(m_drawDimension.height() / 2, 254));
    m_viewPorts.fill(AwareRange { a, b, static_cast<uint8_t>(a + 1), static_cast<uint8_t>(b + 1) });
    m_viewPort = m_viewPorts.back();

    m_mustUpdateVisibleTiles = true;
    m_mustUpdateRect = true;
    return true;
}

// The only place where m_camera is refreshed. Collection, floor choice and transformPositionTo2D
// read that copy, so this has to run before preLoad for a camera move to show in the same frame.
void MapView::updateRect(const Rect& destRect)
{
    const Position camera = getCameraPosition();
    if (camera != m_camera) {
        m_camera = camera;
        m_mustUpdateVisibleTiles = true;
        m_mustUpdateRect = true;
    }
    if (destRect == m_destRect && !m_mustUpdateRect)
        return;

    m_mustUpdateRect = false;
    m_destRect = destRect;
    m_sourceRect = calcFramebufferSource(destRect.size());
    m_drawOffset = m_sourceRect.topLeft();
    // With an empty source the old stretch is kept, which avoids a division by zero.
    if (m_sourceRect.width() > 0 && m_sourceRect.height() > 0) {
        m_horizontalStretch = static_cast<float>(destRect.width()) / static_cast<float>(m_sourceRect.width());
        m_verticalStretch = static_cast<float>(destRect.height()) / static_cast<float>(m_sourceRect.height());
    }

    // The window reports the mouse in its own units while destRect is in pixels: at a density of
    // 2, a mouse x of 100 becomes 200.
    const float density = g_window.getDisplayDensity();
    const Point windowMouse = g_window.getMousePosition();
    const Point mouse(static_cast<int>(windowMouse.x * density), static_cast<int>(windowMouse.y * density));
    const Position position
        = destRect.contains(mouse) ? getPositionFromPoint(mouse - destRect.topLeft(), destRect.size()) : Position();
    // The map can move under a mouse that stands still, so the tile under it is worked out again
    // here. An unchanged position keeps the present highlight.
    if (position == m_mousePosition)
        return;
    m_mousePosition = position;
    resetHighlightedTile();
    updateHighlightTile(m_mousePosition);
}

Position MapView::getCameraPosition() const
{
    return isFollowingCreature() ? m_followingCreature->getPosition() : m_fixedCameraPosition;
}

// Following the same creature again changes nothing. Null ends the following and leaves the camera
// where the creature stands; if none was followed, the camera goes to the map's central position.
void MapView::followCreature(const CreaturePtr& creature)
{
    if (creature && creature == m_followingCreature)
        return;
    if (creature) {
        if (m_followingCreature)
            m_followingCreature->setCameraFollowing(false);
        m_followingCreature = creature;
        m_followingCreature->setCameraFollowing(true);
        // An invalid last position makes the next collection recompute the visible floors and
        // complete all fades, instead of fading from the previous camera's place.
        m_lastCameraPosition = Position();
        m_follow = true;
    } else {
        if (m_followingCreature) {
            // Read while the creature is still held; the pointer is reset below.
            m_fixedCameraPosition = m_followingCreature->getPosition();
            m_followingCreature->setCameraFollowing(false);
        } else {
            m_fixedCameraPosition = g_map.getCentralPosition();
        }
        m_follow = false;
        m_followingCreature.reset();
    }
    m_mustUpdateVisibleTiles = true;
}

void MapView::setCameraPosition(const Position& position)
{
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
    m_follow = false;
    m_fixedCameraPosition = position;
    m_followingCreature.reset();
    m_mustUpdateVisibleTiles = true;
}

// Takes a drag in unscaled sprite pixels and hands whole tiles to the fixed camera position. With
// 32-pixel sprites, an offset of 70 moves two tiles and keeps 6. Division truncates towards zero,
// so -40 moves one tile back and keeps -8, and no pixel is lost in either direction.
void MapView::move(const int dx, const int dy)
{
    m_moveOffset.x += dx;
    m_moveOffset.y += dy;
    const int spriteSize = g_gameConfig.getSpriteSize();
    bool carried = false;
    if (const int tiles = m_moveOffset.x / spriteSize; tiles != 0) {
        m_fixedCameraPosition.x += tiles;
        m_moveOffset.x %= spriteSize;
        carried = true;
    }
    if (const int tiles = m_moveOffset.y / spriteSize; tiles != 0) {
        m_fixedCameraPosition.y += tiles;
        m_moveOffset.y %= spriteSize;
        carried = true;
    }
    // New tiles are needed only once the camera crosses a tile border; a smaller shift just slides
    // the source rectangle.
    if (carried)
        m_mustUpdateVisibleTiles = true;
    m_mustUpdateRect = true;
    if (m_followingCreature)
        takeFollowedViewPort();
}

void MapView::lockFirstVisibleFloor(const int floor)
{
    m_lockedFirstVisibleFloor = static_cast<uint8_t>(floor);
    m_mustUpdateVisibleTiles = true;
}

void MapView::unlockFirstVisibleFloor()
{
    m_lockedFirstVisibleFloor = NoLockedFloor;
    m_mustUpdateVisibleTiles = true;
}

// The visible floors are recomputed only when the camera differs from the last one, so that
// position is cleared to make a new mode take effect while the camera stands still.
void MapView::setFloorViewMode(const Qrv::FloorViewMode mode)
{
    m_floorViewMode = mode;
    m_lastCameraPosition = Position();
    m_mustUpdateVisibleTiles = true;
}

// The topmost floor that could be seen if nothing stood in the way; smaller numbers are higher up.
// At or above the sea floor that is 0. Below it, with an aware range of 2 and an underground range
// of 8, a camera on 9 gets 8 and one on 12 gets 10.
uint8_t MapView::firstFloorBeforeNeighbours() const
{
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    const uint8_t seaFloor = g_gameConfig.getMapSeaFloor();
    if (m_lockedFirstVisibleFloor != NoLockedFloor)
        return std::min(m_lockedFirstVisibleFloor, maxZ);
    if (!m_camera.isValid())
        return std::min(seaFloor, maxZ);
    int z = 0;
    if (m_camera.z > seaFloor) {
        z = std::max<int>(
            m_camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(), g_gameConfig.getMapUndergroundFloorRange());
    }
    return static_cast<uint8_t>(std::min<int>(z, maxZ));
}

// Lowers the view from firstFloorBeforeNeighbours to just below the first thing that blocks it. A
// locked floor, an invalid camera or checkLimits being false takes the starting floor unchanged.
uint8_t MapView::computeFirstVisibleFloor(const bool checkLimits) const
{
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    int z = firstFloorBeforeNeighbours();
    if (m_lockedFirstVisibleFloor != NoLockedFloor || !m_camera.isValid() || !checkLimits)
        return static_cast<uint8_t>(z);

    // What stands above the camera and its four orthogonal neighbours hides the floors above it; a
    // neighbour counts only when one can look into it. Diagonal neighbours are never looked at.
    for (int dx = -1; dx <= 1 && z < m_camera.z; ++dx) {
        // z only grows here. Once it reaches the camera's own floor nothing more can be hidden,
        // and both loops end.
        for (int dy = -1; dy <= 1 && z < m_camera.z; ++dy) {
            const bool centre = dx == 0 && dy == 0;
            if (!centre && std::abs(dx) == std::abs(dy))
                continue;
            const Position position(m_camera.x + dx, m_camera.y + dy, m_camera.z);
            const bool lookPossible = g_map.isLookPossible(position);
            if (!centre && !lookPossible)
                continue;
            // Two paths climb together, one straight up and one along the diagonal on which floors
            // are drawn over each other. Either can hit a roof that hides what is above it.
            Position upper = position;
            Position covered = position;
            // Floors already hidden by an earlier neighbour are not looked at again. With the
            // camera on 7, a roof on 5 sets z to 6, and later neighbours then test floor 6 alone.
            while (covered.upDiagonal(1) && upper.up(1) && upper.z >= z) {
                if (const TilePtr& tile = g_map.getTile(upper); tile && tile->limitsFloorsView(!lookPossible)) {
                    z = upper.z + 1;
                    break;
                }
                if (const TilePtr& tile = g_map.getTile(covered); tile && tile->limitsFloorsView(lookPossible)) {
                    z = covered.z + 1;
                    break;
                }
            }
        }
    }
    return static_cast<uint8_t>(std::min<int>(z, maxZ));
}

// Down to the sea floor for a camera above ground, and a fixed number of floors below an
// underground one. The result is never above m_cachedFirstVisibleFloor, which must therefore be
// computed first; loops from last to first then cover at least one floor.
uint8_t MapView::computeLastVisibleFloor() const
{
    const uint8_t seaFloor = g_gameConfig.getMapSeaFloor();
    uint8_t z = seaFloor;
    if (m_camera.isValid() && m_camera.z > seaFloor)
        z = static_cast<uint8_t>(m_camera.z + g_gameConfig.getMapAwareUndergroundFloorRange());
    if (m_lockedFirstVisibleFloor != NoLockedFloor && m_lockedFirstVisibleFloor > z)
        z = m_lockedFirstVisibleFloor;
    z = std::min(z, g_gameConfig.getMapMaxZ());
    return std::max(z, m_cachedFirstVisibleFloor);
}

// Visible floors go from 0 to 1, those above the first visible one from 1 to 0. 125 ms into a 500
// ms fade gives 0.25 for a visible floor and 0.75 for one that is leaving. Without fading the
// answers are plainly 1 and 0.
float MapView::getFadeLevel(const uint8_t floor) const
{
    if (floor >= m_floors.size())
        return 1.0f;
    float level = 1.0f;
    if (m_floorFading > 0) {
        const auto elapsed = static_cast<float>(m_floors[floor].fadeTimer.ticksElapsed());
        level = std::clamp(elapsed / m_floorFading, 0.0f, 1.0f);
    }
    return floor < m_cachedFirstVisibleFloor ? 1.0f - level : level;
}

// Divides the width + height - 1 diagonals among the tasks, rounded up so that none is left over.
// An 18 x 14 grid has 31; four tasks get 8 each, and the last one finds 7.
int MapView::diagonalChunk(const Size& drawDimension, const size_t taskCount)
{
    const int tasks = static_cast<int>(std::max<size_t>(1, taskCount));
    return (drawDimension.width() + drawDimension.height() + tasks - 2) / tasks;
}

// Rebuilds the tile lists in a fixed order: clear the old lists, settle the lock and the floor
// range, restart fades, collect, then prepare the tiles for drawing. The steps hand their results
// on through members, so they cannot be swapped freely.
void MapView::updateVisibleTiles()
{
    // No camera, or one off the configured floors: nothing to show, and the request waits.
    if (!m_camera.isValid())
        return;

    const int lastRecord = static_cast<int>(m_floors.size()) - 1;
    // Only floors that received tiles last time need clearing, and the range is capped to the
    // records that exist.
    for (int floor = m_lowestCollectedFloor; floor <= std::min<int>(m_highestCollectedFloor, lastRecord); ++floor) {
        m_floors[floor].lightTiles.clear();
        m_floors[floor].visibleTiles.clear();
    }
    // Lowest above highest stands for an empty range; noteCollected brings the lowest floor back
    // down as tiles come in.
    m_lowestCollectedFloor = static_cast<uint8_t>(m_highestCollectedFloor + 1);

    // Set before the floors are computed, because firstFloorBeforeNeighbours and
    // computeLastVisibleFloor both read the lock.
    m_lockedFirstVisibleFloor = m_floorViewMode == Qrv::FloorViewLocked ? m_camera.z : NoLockedFloor;

    const uint8_t oldFirstVisibleFloor = m_cachedFirstVisibleFloor;
    if (m_camera != m_lastCameraPosition) {
        // The ambient light depends on whether the camera is underground, so a step on the same
        // floor does not need it worked out again.
        if (m_camera.z != m_lastCameraPosition.z)
            updateLight();
        m_cachedFirstVisibleFloor = computeFirstVisibleFloor(m_floorViewMode != Qrv::FloorViewAlwaysTransparent);
        m_cachedLastVisibleFloor = computeLastVisibleFloor();
        m_lowestCollectedFloor = m_highestCollectedFloor = m_camera.z;
    }

    // Floors above the first visible one are collected too where they may fade or show through.
    const bool fading = m_floorViewMode == Qrv::FloorViewFade && m_floorFading > 0;
    // With the camera above ground under a roof on floor 5, the first visible floor is 6, but
    // see-through and fading views still collect from floor 0.
    const uint8_t startFloor = m_floorViewMode == Qrv::FloorViewSeeThrough || fading ? firstFloorBeforeNeighbours()
                                                                                     : m_cachedFirstVisibleFloor;

    // Compares the camera with m_lastCameraPosition, so it must run before that is overwritten
    // below.
    restartFades(oldFirstVisibleFloor, startFloor);

    m_lastCameraPosition = m_camera;
    // The old tile is unselected before the lists change; the last statement of this method
    // selects again from the stored mouse position.
    resetHighlightedTile();

    // While a floor is still fading in, the tiles beneath it show through and must be collected
    // although they are covered.
    bool skipCovered = true;
    if (m_smallView)
        skipCovered = false;
    else if (fading)
        skipCovered = getFadeLevel(m_cachedFirstVisibleFloor) == 1.0f;

    // The serial branch gives the same tiles in the same order, so a stopped pool costs only time.
    if (m_parallelCollection && g_threadPool.isRunning()) {
        collectInParallel(startFloor, skipCovered);
    } else {
        CollectedRange range;
        collect(m_floors, 0, m_drawDimension.width() + m_drawDimension.height() - 1, startFloor, skipCovered, range);
        noteCollected(range);
    }
    // Once, over the lists in collection order (floors from the last visible one up, each list front
    // to back): it marks neighbouring tiles, so running it inside the tasks would make the result
    // depend on which task got there first.
    for (int floor = m_cachedLastVisibleFloor; floor >= startFloor; --floor)
        for (const TilePtr& tile : m_floors[floor].visibleTiles)
            tile->prepareDraw();

    m_mustUpdateVisibleTiles = false;
    // collect passes this flag to the tiles' cover tests, so it may be cleared only after all
    // collecting has ended.
    m_resetCoveredCache = false;
    updateHighlightTile(m_mousePosition);
}

// Decides what the fade timers do after the visible floors were recomputed. A new floor, a long
// jump or an invalid last position completes the fades; otherwise only the floors between the old
// and the new first visible one are turned round.
void MapView::restartFades(const uint8_t oldFirstVisibleFloor, const uint8_t startFloor)
{
    const uint8_t newFirstVisibleFloor = m_cachedFirstVisibleFloor;
    const int fading = m_floorFading;
    // A fade in progress turns round from the opacity it has reached.
    const auto reverse = [&](const int from, const int to) {
        for (int floor = from; floor < to; ++floor) {
            Timer& timer = m_floors[floor].fadeTimer;
            // Floors above the first visible one read their timer the other way round, so the
            // remaining time is swapped in. A floor 125 ms into a 500 ms fade-in has opacity 0.25;
            // if it now leaves, the timer restarts at 375, which reads as 1 - 0.75, again 0.25.
            timer.restart(static_cast<int>(std::max<int64_t>(fading - timer.ticksElapsed(), 0)));
        }
    };

    const Position& last = m_lastCameraPosition;
    const double distance
        = std::hypot(static_cast<double>(m_camera.x - last.x), static_cast<double>(m_camera.y - last.y));
    if (!last.isValid() || last.z != m_camera.z || distance >= FadeResetDistance) {
        // 0 means no change of floors is under way, 1 that upper floors are coming in and 2 that
        // they are leaving. drawLights uses 2 to stop leaving floors from shading.
        m_fadeDirection = 0;
        for (int floor = m_cachedLastVisibleFloor; floor >= startFloor; --floor)
            m_floors[floor].fadeTimer.restart(fading);
    } else if (oldFirstVisibleFloor < newFirstVisibleFloor) {
        m_fadeDirection = 2;
        reverse(oldFirstVisibleFloor, newFirstVisibleFloor);
    } else if (newFirstVisibleFloor < oldFirstVisibleFloor) {
        m_fadeDirection = 1;
        m_fadeFinished = false;
        reverse(newFirstVisibleFloor, oldFirstVisibleFloor);
    }
}

// Walks the diagonals from firstDiagonal up to but not including endDiagonal, on each floor from
// the last visible one upwards, and appends to the given records. It writes no member of the view
// itself, which lets several tasks run it at once with separate buffers.
void MapView::collect(std::vector<FloorRecord>& floors, const int firstDiagonal, const int endDiagonal,
    const uint8_t startFloor, const bool skipCovered, CollectedRange& range) const
{
    const int drawWidth = m_drawDimension.width();
    const int drawHeight = m_drawDimension.height();
    const Position camera = m_camera;
    const uint8_t firstVisibleFloor = m_cachedFirstVisibleFloor;
    const bool seeThrough = m_floorViewMode == Qrv::FloorViewSeeThrough;
    const bool lights = isDrawingLights();

    for (int floor = m_cachedLastVisibleFloor; floor >= startFloor; --floor) {
        FloorRecord& record = floors[floor];
        // Positive for floors above the camera and negative for those below. Shifting along the
        // diagonal finds the tile that this floor shows in the same grid cell.
        const auto dz = static_cast<int8_t>(camera.z - floor);
        for (int diagonal = firstDiagonal; diagonal < endDiagonal; ++diagonal) {
            // From the diagonal of the draw height on, the walk starts one row below the grid.
            const int advance = diagonal < drawHeight ? 0 : diagonal - drawHeight;
            // x + y stays equal to the diagonal. In an 18 x 14 grid, diagonal 20 starts at x 6, y
            // 14 and ends at x 17, y 3.
            for (int x = advance, y = diagonal - advance; x < drawWidth && y >= 0; ++x, --y) {
                Position position(
                    camera.x + x - m_virtualCenterOffset.x, camera.y + y - m_virtualCenterOffset.y, camera.z);
                if (!position.upDiagonal(dz))
                    continue;
                const TilePtr& tile = g_map.getTile(position);
                if (!tile || !hasContent(*tile))
                    continue;

                // A completely covered tile is left out only when skipCovered is set. See-through
                // mode still keeps it on the camera's floor and below, or where the first visible
                // floor does not cover it.
                bool collected = false;
                if (!skipCovered || !tile->isCompletelyCovered(firstVisibleFloor, m_resetCoveredCache)
                    || (seeThrough
                        && (floor >= camera.z || !tile->isCovered(static_cast<int8_t>(firstVisibleFloor))))) {
                    record.visibleTiles.push_back(tile);
                    collected = true;
                }
                // Tiles that block light are listed separately, whether or not they were kept for
                // drawing: a hidden ground still has to shade the lights of the floors below it.
                if (lights && (tile->isFullyOpaque() || tile->hasLargeGround(false) || tile->isFullGround())) {
                    record.lightTiles.push_back(tile);
                    collected = true;
                }
                if (collected)
                    range.add(static_cast<uint8_t>(floor));
            }
        }
    }
}

// Gives each task a run of neighbouring diagonals, waits for all of them and joins the results
// into m_floors. The view's members must stay unchanged until the wait is over, since the tasks
// read them.
void MapView::collectInParallel(const uint8_t startFloor, const bool skipCovered)
{
    const int diagonals = m_drawDimension.width() + m_drawDimension.height() - 1;
    const int chunk = diagonalChunk(m_drawDimension, m_perThreadFloors.size());

    // Each task fills only its own buffer and range; the tiles it touches lie on its own diagonals.
    m_collectionTasks.clear();
    for (size_t task = 0; task < m_perThreadFloors.size(); ++task) {
        // With more tasks than diagonals, the surplus ones get an empty run: of 40 tasks over 31
        // diagonals, those from number 31 on have first and end both 31.
        const int first = std::min(static_cast<int>(task) * chunk, diagonals);
        const int end = std::min(first + chunk, diagonals);
        m_collectionTasks.push_back(g_threadPool.submit_frame_task([this, task, first, end, startFloor, skipCovered] {
            std::vector<FloorRecord>& buffer = m_perThreadFloors[task];
            // Normally emptied by the last merge already, but the buffer of a failed task is
            // skipped there and may still hold tiles.
            for (FloorRecord& record : buffer) {
                record.lightTiles.clear();
                record.visibleTiles.clear();
            }
            m_perThreadRanges[task] = CollectedRange();
            collect(buffer, first, end, startFloor, skipCovered, m_perThreadRanges[task]);
        }));
    }
    // Every task has finished before any result is read or any failure is reported.
    for (std::future<void>& result : m_collectionTasks)
        result.wait();

    for (FloorRecord& record : m_floors) {
        record.lightTiles.clear();
        record.visibleTiles.clear();
    }
    // Merging in task order keeps each floor's list in rising diagonals, just as one serial walk
    // would give it. prepareDraw and the drawing depend on that order.
    for (size_t task = 0; task < m_collectionTasks.size(); ++task) {
        try {
            m_collectionTasks[task].get();
        } catch (const std::exception& error) {
            g_logger.error("MapView: a tile collection task failed: {}", error.what());
            // The other tasks' tiles are still used; only this task's diagonals are absent until
            // the next collection.
            continue;
        }
        // Moved, not copied: the buffers keep their room for the next collection and no tile
        // reference stays behind in them.
        std::vector<FloorRecord>& buffer = m_perThreadFloors[task];
        for (size_t floor = 0; floor < m_floors.size(); ++floor) {
            const auto append = [](std::vector<TilePtr>& to, std::vector<TilePtr>& from) {
                to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
                from.clear();
            };
            append(m_floors[floor].lightTiles, buffer[floor].lightTiles);
            append(m_floors[floor].visibleTiles, buffer[floor].visibleTiles);
        }
        noteCollected(m_perThreadRanges[task]);
    }
    m_collectionTasks.clear();
}

// A range whose lowest floor is above its highest found no tile and must not widen the floors to
// draw.
void MapView::noteCollected(const CollectedRange& range)
{
    if (range.lowest > range.highest)
        return;
    m_lowestCollectedFloor = std::min(m_lowestCollectedFloor, range.lowest);
    m_highestCollectedFloor = std::max(m_highestCollectedFloor, range.highest);
}

// The smooth retro mode doubles the scale, so the geometry is worked out again. updateGeometry is
// called directly because setVisibleDimension would return early for the same dimension.
void MapView::setAntiAliasingMode(const Qrv::AntialiasingMode mode)
{
    m_antiAliasingMode = mode;
    g_renderDispatcher.addEvent([smooth = mode != Qrv::AntialiasingDisabled] {
        if (DrawPool* pool = g_drawPool.get(MAP); pool && pool->getFrameBuffer())
            pool->getFrameBuffer()->setSmooth(smooth);
    });
    updateGeometry(m_visibleDimension);
}

void MapView::setDrawViewportEdge(const bool draw)
{
    // This keeps the caller's wish apart from m_drawViewportEdge, which a view larger than the
    // aware range turns on by itself.
    m_drawViewportEdgeSetting = draw;
    // The widget applies its dimension again, and it must not be taken as unchanged.
    m_visibleDimension = Size();
}

// Finds the part of the map buffer to show: the visible tiles, moved by the walk or drag offset,
// then cut to the shape of the destination so that the picture is not distorted.
Rect MapView::calcFramebufferSource(const Size& destSize) const
{
    const int tileSize = m_tileSize;
    // Skips the hidden margin at the left and top: (18 - 15 - 1) / 2 is one tile, which leaves two
    // at the far side.
    Point base(static_cast<int>((m_drawDimension.width() - m_visibleDimension.width() - 1) * 0.5) * tileSize,
        static_cast<int>((m_drawDimension.height() - m_visibleDimension.height() - 1) * 0.5) * tileSize);
    if (isFollowingCreature()) {
        // Walk and drag offsets are in sprite pixels, and the buffer may be scaled, so both are
        // multiplied by the scale factor.
        const Point& walkOffset = m_followingCreature->getWalkOffset();
        base.x += static_cast<int>(walkOffset.x * m_scaleFactor);
        base.y += static_cast<int>(walkOffset.y * m_scaleFactor);
    } else if (m_moveOffset.x != 0 || m_moveOffset.y != 0) {
        base.x += static_cast<int>(m_moveOffset.x * m_scaleFactor);
        base.y += static_cast<int>(m_moveOffset.y * m_scaleFactor);
    }

    const Size full(tileSize * m_visibleDimension.width(), tileSize * m_visibleDimension.height());
    Size size = full;
    if (destSize.width() != 0 && destSize.height() != 0) {
        // For a visible area of 480 x 352, a square destination keeps the full height and cuts the
        // width to 352. A 1600 x 900 one would need a width of 625, so it keeps 480 and cuts the
        // height to 270.
        const int width = full.height() * destSize.width() / destSize.height();
        if (width <= full.width())
            size = Size(width, full.height());
        else
            size = Size(full.width(), full.width() * destSize.height() / destSize.width());
    }
    // What was cut is split evenly between both sides, which keeps the camera in the middle: 480
    // cut to 352 starts 64 pixels further right.
    const Point topLeft(base.x + (full.width() - size.width()) / 2, base.y + (full.height() - size.height()) / 2);
    return Rect(topLeft, Point(topLeft.x + size.width() - 1, topLeft.y + size.height() - 1));
}

// Turns a point inside the destination into a position on the camera's floor, by way of the same
// source rectangle the map is drawn from. It asks for the camera afresh and does not depend on
// m_camera. No usable camera or size gives an invalid position.
Position MapView::getPositionFromPoint(const Point& point, const Size& destSize) const
{
    const Position camera = getCameraPosition();
    if (!camera.isValid() || m_tileSize == 0 || destSize.width() <= 0 || destSize.height() <= 0)
        return {};
    const Rect source = calcFramebufferSource(destSize);
    const float scaleX = static_cast<float>(source.width()) / static_cast<float>(destSize.width());
    const float scaleY = static_cast<float>(source.height()) / static_cast<float>(destSize.height());
    const Point bufferPoint(
        static_cast<int>(point.x * scaleX) + source.left(), static_cast<int>(point.y * scaleY) + source.top());
    const int cellX = bufferPoint.x / m_tileSize;
    const int cellY = bufferPoint.y / m_tileSize;
    // For an 18-wide grid this is camera.x + 8 - 18 + 2 + cellX, so cell 8 is the camera's own
    // column and cell 0 lies eight tiles to its left.
    const int x = camera.x + m_virtualCenterOffset.x - m_drawDimension.width() + 2 + cellX;
    const int y = camera.y + m_virtualCenterOffset.y - m_drawDimension.height() + 2 + cellY;
    if (x < 0 && y < 0)
        return {};
    return Position(x, y, camera.z);
}

// Expects window units and scales them to pixels before testing m_destRect, so the answer fits the
// rectangle given to the last updateRect.
Position MapView::getPosition(const Point& windowPoint) const
{
    const float density = g_window.getDisplayDensity();
    const Point point(static_cast<int>(windowPoint.x * density), static_cast<int>(windowPoint.y * density));
    if (!m_destRect.contains(point))
        return {};
    return getPositionFromPoint(point - m_destRect.topLeft(), m_destRect.size());
}

// Finds the tile a user would mean by this position. The search starts on the first visible floor
// and goes down the drawing diagonal until a tile is clickable or lies on the camera's floor; the
// position is taken by value because it moves along.
TilePtr MapView::getTopTile(Position position) const
{
    if (!position.isValid())
        return nullptr;
    const Position& last = m_lastCameraPosition;
    const int range = g_gameConfig.getTileTransparentFloorViewRange();
    // Close to the camera the see-through view opens the upper floors, so the tile on the camera's
    // floor is meant even where something stands above it.
    if (m_floorViewMode == Qrv::FloorViewSeeThrough && position.z == last.z && std::abs(position.x - last.x) <= range
        && std::abs(position.y - last.y) <= range) {
        return g_map.getTile(position);
    }
    if (!position.upDiagonal(static_cast<int8_t>(position.z - m_cachedFirstVisibleFloor)))
        return nullptr;
    for (int floor = m_cachedFirstVisibleFloor; floor <= m_highestCollectedFloor; ++floor) {
        const TilePtr& tile = g_map.getTile(position);
        // With the camera on 7 and the first visible floor 5, tiles on 5 and 6 count only if
        // clickable, while on 7 whatever tile is there is taken.
        if (tile && (tile->getPosition().z == last.z || tile->isClickable()))
            return tile;
        if (!position.downDiagonal(1))
            break;
    }
    return nullptr;
}

// Remembers the position even while highlighting is off. It does not unselect an earlier tile, so
// callers run resetHighlightedTile first.
void MapView::updateHighlightTile(const Position& position)
{
    m_highlightPosition = position;
    if (!m_drawHighlightTarget)
        return;
    m_highlightedTile = m_highlightTopTile ? getTopTile(position) : g_map.getTile(position);
    if (m_highlightedTile)
        m_highlightedTile->select(m_highlightTopTile ? SelectFull : SelectFiltered);
}

void MapView::resetHighlightedTile()
{
    if (m_highlightedTile) {
        m_highlightedTile->unselect();
        m_highlightedTile.reset();
    }
    m_highlightPosition = Position();
}

void MapView::onMouseMove(const Position& position)
{
    resetHighlightedTile();
    updateHighlightTile(position);
}

// Turning it on selects nothing yet; the next mouse move or collection does.
void MapView::setDrawHighlightTarget(const bool enable)
{
    if (enable == m_drawHighlightTarget)
        return;
    m_drawHighlightTarget = enable;
    resetHighlightedTile();
}

// The rules go from most to least specific: creature, usable thing, walkable ground, default. The
// returned views point to string literals, so they stay valid after the call.
std::string_view MapView::chooseCursor(const Position& position) const
{
    constexpr std::string_view fallback = "default";
    const TilePtr tile = getTopTile(position);
    if (!tile)
        return fallback;
    // A cursor the loaded set does not define leaves the choice to the next rule.
    const auto known = [](const std::string_view name) { return g_mouse.getCursorId(std::string(name)) != -1; };

    if (const CreaturePtr creature = tile->getTopCreature()) {
        if (creature->isMonster() && known("attack"))
            return "attack";
        if (creature->isNpc() && known("talk"))
            return "talk";
    }
    if (const ThingPtr thing = tile->getTopUseThing()) {
        if (thing->isContainer() || thing->isLyingCorpse()) {
            // Only a corpse with the quick loot feature on gets the loot cursor; other containers,
            // and corpses without the feature, get the container one.
            const bool quickLoot = thing->isLyingCorpse() && g_gameFeatures.getFeature(Qrv::GameQuickLoot);
            const std::string_view name = quickLoot ? "quicklootcursor" : "containercursor";
            if (known(name))
                return name;
        }
        if (thing->isUsable() && known("pointinghand"))
            return "pointinghand";
    }
    if (tile->isWalkable(false) && known("walk"))
        return "walk";
    return fallback;
}

// While g_mouse reports a changed cursor, the map leaves it alone.
void MapView::updateCursor(const Position& position)
{
    if (g_mouse.isCursorChanged())
        return;
    applyCursor(m_cursorAnimations ? chooseCursor(position) : "default");
}

// A name without a loaded cursor, which may include the default one, falls back to the window's
// own cursor.
void MapView::applyCursor(const std::string_view name) const
{
    const int id = g_mouse.getCursorId(std::string(name));
    if (id == -1)
        g_window.restoreMouseCursor();
    else
        g_window.setMouseCursor(id);
}

// Sets the ambient light from the world light and the minimum, then switches light drawing on or
// off. It asks for the camera afresh because setters can call it before updateRect has stored the
// new one.
void MapView::updateLight()
{
    const Position camera = getCameraPosition();
    const uint8_t seaFloor = g_gameConfig.getMapSeaFloor();
    const int minimum = static_cast<int>(m_minimumAmbientLight * 255);
    const Light& world = g_map.getLight();
    const bool underground = camera.isValid() && camera.z > seaFloor;
    // World light does not reach below the sea floor. With a minimum of 0.1, which truncates to
    // 25, and a world intensity of 40, the result is 40 above ground and 25 underground.
    const int intensity = underground ? minimum : std::max<int>(world.intensity, minimum);
    const uint8_t color = underground ? UndergroundLightColor : world.color;

    m_lightDark = intensity < DarkIntensity;
    // The palette has 6 x 6 x 6 = 216 entries, 0 to 215; 0 and numbers beyond the palette mean no
    // light at all.
    if (color == 0 || color > 215) {
        m_globalLightColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        // Each channel of the 6 x 6 x 6 palette, dimmed by the intensity and truncated.
        const auto channel = [intensity](const int step) {
            return static_cast<float>(static_cast<int>(step * 51 * intensity / 255.0f)) / 255.0f;
        };
        // The index is split into base-6 digits for red, green and blue. 215 gives 5, 5, 5, so at
        // intensity 25 each channel is 5 * 51 * 25 / 255 = 25, an even dim grey.
        m_globalLightColor = Color(channel(color / 36), channel((color / 6) % 6), channel(color % 6), 1.0f);
    }
    m_lightView->setDark(m_lightDark);
    m_lightView->setGlobalLight(m_globalLightColor);
    const bool enabled = m_lightDark && m_drawLights;
    // The switch is static and so shared by all light views; updateGeometry asks it before
    // resizing.
    LightView::setEnabled(enabled);
    // A view made in daylight has no light map yet: it gets one the moment it turns dark.
    if (enabled)
        resizeLightView();
}

// Covers the aware range, or the whole grid if that is larger on either axis. With ranges of 8 and
// 6 the map needs 17 x 13: an 18 x 14 grid is used itself, while a 16 x 12 one gets 17 x 13.
void MapView::resizeLightView()
{
    const AwareRange& range = g_map.getAwareRange();
    const int width = 2 * range.left + 1;
    const int height = 2 * range.top + 1;
    const Size size
        = m_drawDimension.width() > width || m_drawDimension.height() > height ? m_drawDimension : Size(width, height);
    m_lightView->resize(size, m_tileSize);
}

void MapView::setDrawLights(const bool enable)
{
    m_drawLights = enable;
    if (enable) {
        resizeLightView();
        // collect fills the light lists only while lights are drawn, so the present lists may lack
        // them.
        m_mustUpdateVisibleTiles = true;
    }
    updateLight();
}

void MapView::setMinimumAmbientLight(const float intensity)
{
    m_minimumAmbientLight = intensity;
    updateLight();
}

void MapView::setShadowFloorIntensity(const float intensity)
{
    m_shadowFloorIntensity = intensity;
    updateLight();
}

// Queues a change of the map shader with fade times in seconds. A request for the current shader
// is dropped without restarting a fade. The mutex is needed because this thread reads what the
// render thread changes.
void MapView::setShader(const std::string& name, const float fadeIn, const float fadeOut)
{
    PainterShaderProgramPtr shader = g_shaders.getShader(name);
    {
        const std::lock_guard lock(m_shaderMutex);
        if (shader == m_currentShader)
            return;
    }
    // The render thread owns the switch; a view gone by then is simply not switched.
    g_renderDispatcher.addEvent(
        [weak = weak_from_this(), shader = std::move(shader), fadeIn, fadeOut, camera = getCameraPosition()] {
            const auto self = std::static_pointer_cast<MapView>(weak.lock());
            if (!self)
                return;
            const std::lock_guard lock(self->m_shaderMutex);
            // With a fade-out the old shader stays current and the new one waits; updateShaderFade
            // swaps them later. With no fade-out, or nothing to fade from, the new shader takes
            // over at once.
            if (fadeOut > 0 && self->m_currentShader) {
                self->m_nextShader = shader;
                self->m_shaderSwitchDone = false;
            } else {
                self->m_currentShader = shader;
                self->m_nextShader = nullptr;
                self->m_shaderSwitchDone = true;
            }
            self->m_shaderTimer.restart();
            self->m_fadeInTime = fadeIn;
            self->m_fadeOutTime = fadeOut;
            // The camera's place at the time of the request becomes the origin from which
            // computeShaderUniforms measures the walk offset.
            if (shader)
                self->m_shaderStartPosition = camera;
        });
}

// Returns the opacity for this frame and also carries out a waiting switch. With a 2 s fade-out,
// 0.5 s gives 0.75. Once 2 s have passed the shaders swap, and with a 1 s fade-in the opacity is
// 0.25 a quarter of a second later.
float MapView::updateShaderFade()
{
    const std::lock_guard lock(m_shaderMutex);
    const float elapsed = static_cast<float>(m_shaderTimer.ticksElapsed()) / 1000.0f;
    if (!m_shaderSwitchDone && m_fadeOutTime > 0) {
        const float opacity = 1.0f - elapsed / m_fadeOutTime;
        if (opacity >= 0)
            return opacity;
        // The old shader has faded out: the next one takes over and fades in.
        m_currentShader = std::move(m_nextShader);
        m_nextShader = nullptr;
        m_shaderSwitchDone = true;
        m_shaderTimer.restart();
        // Starting at 0 keeps the new shader from flashing at full strength for one frame before
        // its fade-in.
        return m_fadeInTime > 0 ? 0.0f : 1.0f;
    }
    if (m_fadeInTime > 0)
        return std::min(1.0f, elapsed / m_fadeInTime);
    return 1.0f;
}

// Hands out its own reference, so the caller can go on using the shader after the lock is released
// and a switch has replaced it.
PainterShaderProgramPtr MapView::getShader() const
{
    const std::lock_guard lock(m_shaderMutex);
    return m_currentShader;
}

PainterShaderProgramPtr MapView::getNextShader() const
{
    const std::lock_guard lock(m_shaderMutex);
    return m_nextShader;
}

bool MapView::isSwitchingShader() const
{
    const std::lock_guard lock(m_shaderMutex);
    return !m_shaderSwitchDone;
}

Position MapView::getShaderStartPosition() const
{
    const std::lock_guard lock(m_shaderMutex);
    return m_shaderStartPosition;
}

void MapView::setCrosshairTexture(const std::string& path)
{
    m_crosshairTexture = path.empty() ? nullptr : g_textures.getTexture(path, false);
}

// Keeps each tile once, in the order added. Adding it twice or removing one that is absent does
// nothing, so callers need not keep count.
void MapView::addForegroundTile(const TilePtr& tile)
{
    if (std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile) == m_foregroundTiles.end())
        m_foregroundTiles.push_back(tile);
}

void MapView::removeForegroundTile(const TilePtr& tile)
{
    const auto it = std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile);
    if (it != m_foregroundTiles.end())
        m_foregroundTiles.erase(it);
}

// Gives a tile's top left corner in the map buffer. With a tile size of 32 and a centre offset of
// (8, 6), the camera's tile lies at (256, 192). A floor above has a shift of -1, so the same x and
// y there are drawn one cell further left and up.
Point MapView::transformPositionTo2D(const Position& position) const
{
    const int floorShift = static_cast<int>(position.z) - static_cast<int>(m_camera.z);
    return { (position.x + m_virtualCenterOffset.x - m_camera.x + floorShift) * m_tileSize,
        (position.y + m_virtualCenterOffset.y - m_camera.y + floorShift) * m_tileSize };
}

// Uses the offset and stretch stored by the last updateRect. With a draw offset of 32, a stretch
// of 2 and a left edge of 100, buffer x 132 lands at 300.
Point MapView::toScreenPoint(const Point& framePoint) const
{
    return { static_cast<int>(static_cast<float>(framePoint.x - m_drawOffset.x) * m_horizontalStretch)
            + m_destRect.left(),
        static_cast<int>(static_cast<float>(framePoint.y - m_drawOffset.y) * m_verticalStretch) + m_destRect.top() };
}

MapView::ShaderUniforms MapView::computeShaderUniforms(const Position& camera, const Rect& sourceRect) const
{
    ShaderUniforms uniforms;
    // At least 1, so that a view without a buffer yet does not divide by zero.
    const auto bufferWidth = static_cast<float>(std::max(1, m_frameBufferRect.width()));
    const auto bufferHeight = static_cast<float>(std::max(1, m_frameBufferRect.height()));
    const int tile = m_tileSize;
    // The centre of the source as a fraction of the buffer, with y turned over so that it grows
    // upwards.
    uniforms.centerCoord = PointF(static_cast<float>((sourceRect.left() + sourceRect.right()) / 2) / bufferWidth,
        1.0f - static_cast<float>((sourceRect.top() + sourceRect.bottom()) / 2) / bufferHeight);
    uniforms.globalCoord
        = PointF(static_cast<float>(static_cast<int>((camera.x - m_drawDimension.width() / 2) * tile)) / bufferHeight,
            static_cast<float>(static_cast<int>((m_drawDimension.height() / 2 - camera.y) * tile)) / bufferHeight);
    const DrawPool* pool = g_drawPool.get(MAP);
    uniforms.zoom = pool ? pool->getScaleFactor() : m_scaleFactor;
    const Position start = getShaderStartPosition();
    const int floorShift = static_cast<int>(camera.z) - static_cast<int>(start.z);
    // How far the camera has moved since the shader was set. At the start itself x is the centre
    // offset, 8 of 18 tiles or 0.44; each step east adds 1/18, while a step south lowers y.
    uniforms.walkOffset
        = PointF(static_cast<float>((camera.x + m_virtualCenterOffset.x + floorShift - start.x) * tile) / bufferWidth,
            static_cast<float>((start.y - m_virtualCenterOffset.y - floorShift - camera.y) * tile) / bufferHeight);
    return uniforms;
}

void MapView::registerEvents()
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    // The hooks run a frame later than this: they see the camera and source rect of the frame
    // they draw, and a view gone by then draws no shader.
    pool->addAction([weak = std::weak_ptr<LuaObject>(weak_from_this()), camera = m_camera, source = m_sourceRect] {
        DrawPool* map = g_drawPool.get(MAP);
        if (!map)
            return;
        map->setBeforeDraw([weak, camera, source] {
            if (const auto self = std::static_pointer_cast<MapView>(weak.lock()))
                self->beforeMapDraw(camera, source);
            else if (g_painter)
                g_painter->setOpacity(1.0f);
        });
        // Restores the painter, so that the map's shader and opacity do not reach what is drawn
        // after it.
        map->setAfterDraw([] {
            if (!g_painter)
                return;
            g_painter->setShaderProgram(nullptr);
            g_painter->setOpacity(1.0f);
        });
    });
}

// Runs just before the map image is drawn. The fade is advanced first, because that may swap the
// shaders and getShader must already see the new one.
void MapView::beforeMapDraw(const Position& camera, const Rect& sourceRect)
{
    if (!g_painter)
        return;
    float opacity = updateShaderFade();
    const PainterShaderProgramPtr shader = getShader();
    if (!shader) {
        // Nothing to fade: the map image is drawn as it is.
        g_painter->setOpacity(1.0f);
        return;
    }
    const ShaderUniforms uniforms = computeShaderUniforms(camera, sourceRect);
    // Bound before the uniforms are set, as they belong to the program in use.
    shader->bind();
    shader->setUniformValue(
        PainterShaderProgram::MapCenterCoordUniform, uniforms.centerCoord.x, uniforms.centerCoord.y);
    shader->setUniformValue(
        PainterShaderProgram::MapGlobalCoordUniform, uniforms.globalCoord.x, uniforms.globalCoord.y);
    shader->setUniformValue(PainterShaderProgram::MapZoomUniform, uniforms.zoom);
    shader->setUniformValue(PainterShaderProgram::MapWalkOffsetUniform, uniforms.walkOffset.x, uniforms.walkOffset.y);
    g_painter->setShaderProgram(shader);
    g_painter->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
}

// Goes from the lowest collected floor upwards. Each floor first wipes the light under its solid
// tiles and then adds its own, so a ground hides the lights below it but not those on it.
void MapView::drawLights()
{
    if (!m_lightView || m_floors.empty())
        return;
    // Things place their lights by the pool's scale, which every frame starts at 1.
    if (DrawPool* pool = g_drawPool.getCurrentPool())
        pool->setScaleFactor(m_lightView->getScale());
    LightView* light = m_lightView.get();
    const bool fading = m_floorViewMode == Qrv::FloorViewFade && m_floorFading > 0;
    const uint8_t range = g_gameConfig.getTileTransparentFloorViewRange();
    const int highest = std::min<int>(m_highestCollectedFloor, static_cast<int>(m_floors.size()) - 1);
    for (int floor = highest; floor >= m_lowestCollectedFloor; --floor) {
        const auto z = static_cast<uint8_t>(floor);
        bool fullyVisible = true;
        if (fading) {
            const float fade = getFadeLevel(z);
            // Floors above this one are drawn later and are leaving too, so the walk ends instead
            // of skipping one floor.
            if (fade <= 0.0f)
                return;
            fullyVisible = fade >= 1.0f;
        }

        Position seeThrough;
        bool seeThroughActive = false;
        // Around the camera the upper floors are left open. The camera is moved up the diagonal to
        // this floor, and tiles within the range of that point do not shade, so the light below
        // stays visible.
        if (m_floorViewMode == Qrv::FloorViewSeeThrough && z < m_cachedFirstVisibleFloor) {
            seeThrough = m_camera;
            seeThroughActive = seeThrough.upDiagonal(static_cast<int8_t>(m_camera.z - z));
        }

        const FloorRecord& record = m_floors[z];
        // A floor that is fading out stops shading as soon as the fade starts; one that is fading
        // in shades from the beginning.
        if (fullyVisible || m_fadeDirection != 2) {
            for (const TilePtr& tile : record.lightTiles) {
                const Position& position = tile->getPosition();
                if (seeThroughActive && position.z == seeThrough.z && std::abs(position.x - seeThrough.x) <= range
                    && std::abs(position.y - seeThrough.y) <= range)
                    continue;
                light->resetShade(transformPositionTo2D(position));
            }
        }
        for (const TilePtr& tile : record.visibleTiles)
            tile->drawLight(*this, transformPositionTo2D(tile->getPosition()), light);
        for (const ThingPtr& missile : g_map.getFloorMissiles(z))
            missile->draw(transformPositionTo2D(missile->getPosition()), false, light);
    }
}

// Places texts through the stored source rectangle and stretch. Static and animated texts have
// separate scales, so the pool is switched between the two lists.
void MapView::drawTexts(const Rect& destRect)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const ThingWorld::FrameLoad load = ThingWorld::getFrameLoad();

    const float staticScale = load.staticTextScale;
    if (pool)
        pool->setScaleFactor(staticScale);
    // A copy: a text's own draw may not change the list, but the map's events may between frames.
    const std::vector<StaticTextPtr> statics = g_map.getStaticTexts();
    for (const StaticTextPtr& text : statics) {
        if (text->getMessageMode() == Qrv::MessageNone)
            continue;
        Point point = toScreenPoint(transformPositionTo2D(text->getPosition()));
        if (staticScale != 1.0f) {
            // Amounts to dividing the point by the scale already given to the pool: at a scale of
            // 2 the shrink is 0.5, and x 300 becomes 150.
            const float shrink = 1.0f - 1.0f / staticScale;
            point = Point(static_cast<int>(point.x - point.x * shrink), static_cast<int>(point.y - point.y * shrink));
        }
        text->drawText(point, destRect);
    }

    if (pool)
        pool->setScaleFactor(load.animatedTextScale);
    for (const AnimatedTextPtr& text : g_map.getAnimatedTexts()) {
        // Animated texts show only on the camera's floor, unlike the static ones above, which are
        // drawn for whatever floor they are on.
        if (text->getPosition().z != m_camera.z)
            continue;
        text->drawText(toScreenPoint(transformPositionTo2D(text->getPosition())), destRect);
    }
    // Whatever is drawn into this pool next expects the plain scale.
    if (pool)
        pool->setScaleFactor(1.0f);
}
