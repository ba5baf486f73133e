/*
 * Turns a zoom level and the widget's geometry into a map rect and a visible dimension, converts
 * between map positions and widget points, and paints the world floor by floor. applyZoom and
 * fitMapRect feed each other: with the aspect ratio kept the rect follows the dimension, otherwise
 * the dimension follows the rect. m_mapRect is in widget units and serves the frame and the hole;
 * m_scaledMapRect is that area times the display density and serves the view. draw picks the pass
 * for a pool, and drawMap refreshes the highlight under the mouse before it paints.
 */
#include "uimap.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/mouse.h>
#include <framework/graphics/painter.h>
#include <framework/platform/platformwindow.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uimanager.h>

#include <client/core/gameconfig.h>
#include <client/core/luavaluecasts.h>
#include <client/map/lightview.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>

namespace {

// Bits of the map pass's draw flags above the things themselves.
constexpr uint32_t DrawHealthBars = 4;
constexpr uint32_t DrawNames = 8;
constexpr uint32_t DrawManaBar = 16;
constexpr uint32_t DrawHarmony = 32;
// Below this a fading floor is drawn translucent.
constexpr float OpaqueFadeLevel = 0.99f;
// Tiles of a see-through floor: the ones around the camera nearly vanish, the rest are dimmed.
constexpr float SeeThroughNearOpacity = 0.16f;
constexpr float SeeThroughFarOpacity = 0.7f;
// The shadow over the floor below the camera is drawn above that floor's things.
constexpr uint8_t ShadowDrawOrder = 4;

} // namespace

// The zoom counts visible rows, so it starts as the height of the view's own dimension, with the
// ratio taken from the same one. The map rect stays empty until the first geometry change.
UIMap::UIMap()
    : m_mapView(std::make_shared<MapView>())
{
    setDraggable(true);
    const Size& dimension = m_mapView->getVisibleDimension();
    m_zoom = static_cast<uint16_t>(dimension.height());
    m_aspectRatio = static_cast<float>(dimension.width()) / static_cast<float>(dimension.height());
    g_map.addMapView(m_mapView);
}

UIMap::~UIMap()
{
    // Pairs with addMapView in the constructor; without it the map would keep a view whose widget
    // is gone.
    g_map.removeMapView(m_mapView);
}

// The map rect's own ratio counts when neither flag ties the map to a stored shape, so a wider
// widget shows more columns. While the rect is empty the stored ratio stands in, and no empty
// height is divided by.
float UIMap::visibleRatio() const
{
    if (!m_limitVisibleRange && !m_keepAspectRatio && !m_mapRect.isEmpty())
        return static_cast<float>(m_mapRect.width()) / static_cast<float>(m_mapRect.height());
    return m_aspectRatio;
}

// `| 1` lifts an even side by one: zoom 12 at ratio 1.5 gives 18 by 12, sent to the view as 19 by
// 13. m_zoom itself stays 12.
void UIMap::applyZoom()
{
    // Both sides odd: the camera tile sits in the middle.
    const int width = static_cast<int>(m_zoom * visibleRatio()) | 1;
    const int height = m_zoom | 1;
    m_mapView->setVisibleDimension(Size(width, height));
    // fitMapRect calls back here under the opposite condition, so the two cannot call each other
    // endlessly.
    if (m_keepAspectRatio)
        fitMapRect();
}

void UIMap::fitMapRect()
{
    // One pixel on each side is the frame drawn around the map.
    const Rect padding = getPaddingRect();
    // right() and bottom() are the last pixels inside, so the difference is already one short of
    // the width and the further 1 makes two: edges 0 and 101 span 102 pixels and leave 100 for the
    // map.
    const int availableWidth = padding.right() - padding.left() - 1;
    const int availableHeight = padding.bottom() - padding.top() - 1;
    int width = availableWidth;
    int height = availableHeight;
    const int visibleWidth = static_cast<int>(m_zoom * m_aspectRatio);
    // The full height is tried first; if the width derived from it is too large, the full width is
    // taken and the height derived instead. With 800 by 600 available, zoom 10 and ratio 1.5,
    // visibleWidth is 15 and 600 * 15 / 10 = 900 exceeds 800, so the map becomes 800 by 533. The
    // tests for 0 guard both divisions.
    if (m_keepAspectRatio && m_zoom != 0 && visibleWidth != 0) {
        width = availableHeight * visibleWidth / m_zoom;
        if (width > availableWidth) {
            height = m_zoom * availableWidth / visibleWidth;
            width = availableWidth;
        }
    }
    const int x1 = (padding.left() + padding.right()) / 2 - (width - 1) / 2;
    const int y1 = (padding.top() + padding.bottom()) / 2 - (height - 1) / 2;
    m_mapRect = Rect(Point(x1, y1), Point(x1 + width - 1, y1 + height - 1));

    const float density = g_window.getDisplayDensity();
    // Corner and size are scaled and cut separately, so the size in pixels does not vary with
    // where the rect lies.
    const int scaledX = static_cast<int>(x1 * density);
    const int scaledY = static_cast<int>(y1 * density);
    m_scaledMapRect = Rect(Point(scaledX, scaledY),
        Point(scaledX + static_cast<int>(width * density) - 1, scaledY + static_cast<int>(height * density) - 1));

    // m_mapRect must be stored by now, as visibleRatio reads it during this call.
    if (!m_keepAspectRatio)
        applyZoom();
}

bool UIMap::setZoom(const int zoom)
{
    // Compared as int before the narrowing to 16 bits, so with the default limits -5 becomes 3 and
    // 70000 becomes 513 instead of wrapping.
    m_zoom = static_cast<uint16_t>(zoom < m_maxZoomIn ? m_maxZoomIn : std::min<int>(zoom, m_maxZoomOut));
    applyZoom();
    return false;
}

// A step of 2 changes the picture where 1 might not, since applyZoom makes the rows odd: 11 and 10
// both show 11. Next to the limit the step falls to 1: with a limit of 3, zoom 4 goes to 3, and
// zoom 3 stays and answers false.
bool UIMap::zoomIn()
{
    const int step = m_zoom - 2 >= m_maxZoomIn ? 2 : 1;
    if (m_zoom - step < m_maxZoomIn)
        return false;
    const int oldZoom = m_zoom;
    m_zoom = static_cast<uint16_t>(m_zoom - step);
    applyZoom();
    // Fired after applyZoom, so a script that reads the map in its handler finds the new
    // dimension.
    onZoomChange(m_zoom, oldZoom);
    return true;
}

// Mirrors zoomIn at the upper limit: with 513, zoom 512 takes a step of 1, and zoom 513 answers
// false without an event.
bool UIMap::zoomOut()
{
    const int step = m_zoom + 2 <= m_maxZoomOut ? 2 : 1;
    if (m_zoom + step > m_maxZoomOut)
        return false;
    const int oldZoom = m_zoom;
    m_zoom = static_cast<uint16_t>(m_zoom + step);
    applyZoom();
    onZoomChange(m_zoom, oldZoom);
    return true;
}

void UIMap::onZoomChange(const int zoom, const int oldZoom)
{
    callLuaField("onZoomChange", zoom, oldZoom);
}

// m_zoom is not touched, so the view keeps this dimension until the next applyZoom builds one from
// the zoom. The height must not be 0, as the ratio divides by it.
void UIMap::setVisibleDimension(const Size& dimension)
{
    m_mapView->setVisibleDimension(dimension);
    m_aspectRatio = static_cast<float>(dimension.width()) / static_cast<float>(dimension.height());
    if (m_keepAspectRatio)
        fitMapRect();
}

void UIMap::setLimitVisibleDimension(const bool limit)
{
    // The view gets the flag first, so that the dimension sent by applyZoom arrives under the new
    // setting.
    m_mapView->setLimitVisibleDimension(limit);
    applyZoom();
}

// Turning it on freezes the shape now shown: 19 by 13 tiles give a ratio of about 1.46. Turning it
// off lets fitMapRect fill the available area and then reapply the zoom itself.
void UIMap::setKeepAspectRatio(const bool enable)
{
    m_keepAspectRatio = enable;
    if (enable) {
        const Size& dimension = m_mapView->getVisibleDimension();
        m_aspectRatio = static_cast<float>(dimension.width()) / static_cast<float>(dimension.height());
    }
    fitMapRect();
}

// Makes a difference to the dimension while the aspect ratio is not kept: visibleRatio then
// switches between the stored ratio and the map rect's.
void UIMap::setLimitVisibleRange(const bool limit)
{
    m_limitVisibleRange = limit;
    applyZoom();
}

void UIMap::setDrawViewportEdge(const bool draw)
{
    // The view clears its dimension, so that the same dimension applied again is taken anew and the
    // edge flag derived from it.
    m_mapView->setDrawViewportEdge(draw);
    applyZoom();
}

// Trims the view port by one on the left and top and by two on the right and bottom: with left 8
// and right 9, columns from 7 left to 7 right of the camera pass. getSpectators hands the same
// bounds to the map, so change them together.
bool UIMap::isInRange(const Position& position) const
{
    const Position camera = m_mapView->getCameraPosition();
    const AwareRange& port = m_mapView->getViewPort();
    return position.z == camera.z && camera.x - (port.left - 1) <= position.x
        && position.x <= camera.x + (port.right - 2) && camera.y - (port.top - 1) <= position.y
        && position.y <= camera.y + (port.bottom - 2);
}

Point UIMap::getTilePoint(const Position& position) const
{
    const Position camera = m_mapView->getCameraPosition();
    if (!position.isValid() || position.z != camera.z || !isInRange(position))
        return {};
    const int tileSize = m_mapView->getTileSize();
    const Point& offset = m_mapView->getVirtualCenterOffset();
    const Point& drawOffset = m_mapView->getDrawOffset();
    const int floorShift = static_cast<int>(position.z) - static_cast<int>(camera.z);
    // Tiles from the camera, moved by the view's centre offset, become a point in frame buffer
    // pixels.
    const int px = (position.x + offset.x + floorShift - camera.x) * tileSize;
    const int py = (position.y + offset.y + floorShift - camera.y) * tileSize;
    const float density = g_window.getDisplayDensity();
    // The draw offset belongs to the frame buffer and comes off before the stretch; the rect's
    // corner is in scaled pixels and is added after it. With corner 200, a difference of 64,
    // stretch 1.5 and density 2, x is 200 + 96 = 296, returned as 148.
    const int x = m_scaledMapRect.left()
        + static_cast<int>(static_cast<float>(px - drawOffset.x) * m_mapView->getHorizontalStretchFactor());
    const int y = m_scaledMapRect.top()
        + static_cast<int>(static_cast<float>(py - drawOffset.y) * m_mapView->getVerticalStretchFactor());
    return { static_cast<int>(static_cast<float>(x) / density), static_cast<int>(static_cast<float>(y) / density) };
}

// Repeats the tests of getTilePoint because its (0, 0) cannot be told from a real point and would
// get a size here. A default rect is the answer for a position out of view.
Rect UIMap::getTileRect(const Position& position) const
{
    const Position camera = m_mapView->getCameraPosition();
    if (!position.isValid() || position.z != camera.z || !isInRange(position))
        return {};
    const float density = g_window.getDisplayDensity();
    const float tileSize = m_mapView->getTileSize();
    // Rounded and held at 1 or more, so a tile in view keeps an area at a far zoom: 32 pixels at
    // stretch 0.5 and density 1.5 are 10.67, so 11.
    const int width
        = std::max(1, static_cast<int>(std::round(tileSize * m_mapView->getHorizontalStretchFactor() / density)));
    const int height
        = std::max(1, static_cast<int>(std::round(tileSize * m_mapView->getVerticalStretchFactor() / density)));
    return { getTilePoint(position), Size(width, height) };
}

TilePtr UIMap::getTile(const Point& point) const
{
    return m_mapView->getTopTile(m_mapView->getPosition(point));
}

std::vector<CreaturePtr> UIMap::getSpectators(const bool multiFloor) const
{
    // The creatures the view shows: its view port around the camera.
    const AwareRange& port = m_mapView->getViewPort();
    return g_map.getSpectatorsInRangeEx(
        m_mapView->getCameraPosition(), multiFloor, port.left - 1, port.right - 2, port.top - 1, port.bottom - 2);
}

std::vector<CreaturePtr> UIMap::getSightSpectators(const bool multiFloor) const
{
    // The creatures in sight: the view's whole aware area around the camera.
    const AwareRange& range = m_mapView->getViewAwareRange();
    return g_map.getSpectatorsInRangeEx(
        m_mapView->getCameraPosition(), multiFloor, range.left - 1, range.right - 2, range.top - 1, range.bottom - 2);
}

void UIMap::updateMapRect()
{
    m_mapView->updateRect(m_scaledMapRect);
    // The map can move under a still mouse without a mouse event, so the cursor is refreshed here
    // for the last stored position.
    if (isHovered() && m_mapView->getMousePosition().isValid())
        m_mapView->updateCursor(m_mapView->getMousePosition());
}

void UIMap::restoreCursor() const
{
    if (!m_mapView->isCursorAnimations() || g_mouse.isCursorChanged())
        return;
    // An id of -1 means that no "default" cursor is registered, and the window's own serves
    // instead.
    const int id = g_mouse.getCursorId("default");
    if (id == -1)
        g_window.restoreMouseCursor();
    else
        g_window.setMouseCursor(id);
}

void UIMap::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "draw-lights")
            m_mapView->setDrawLights(node->value<bool>());
    }
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    // Without a kept ratio this also sends the view a new dimension, so a resize can change the
    // columns in view.
    fitMapRect();
}

void UIMap::onHoverChange(const bool hovered)
{
    UIWidget::onHoverChange(hovered);
    if (!hovered) {
        restoreCursor();
        return;
    }
    // Read from the window, as a hover change brings no mouse point of its own.
    const Position position = m_mapView->getPosition(g_window.getMousePosition());
    if (!position.isValid())
        return;
    // The view is told before the stored position changes, so the previous one can still be read
    // during the call.
    m_mapView->onMouseMove(position);
    m_mapView->setMousePosition(position);
    m_mapView->updateCursor(position);
}

// Off the map it answers false and UIWidget's handler does not run. While hovered, the view hears
// of a move when the map position changes, but the cursor is refreshed even within the same tile.
bool UIMap::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    const Position position = m_mapView->getPosition(mousePos);
    if (!position.isValid()) {
        if (isHovered())
            restoreCursor();
        return false;
    }
    if (isHovered()) {
        if (position != m_mapView->getMousePosition()) {
            m_mapView->onMouseMove(position);
            m_mapView->setMousePosition(position);
        }
        m_mapView->updateCursor(position);
    }
    return UIWidget::onMouseMove(mousePos, mouseMoved);
}

// Pool types without a case draw nothing. The MAP case also opens the creature information pool,
// with an empty function, after the map pass.
void UIMap::draw(const DrawPoolType type)
{
    const Rect none;
    switch (type) {
        case MAP: {
            const Color background
                = m_mapView->getCameraPosition().z == g_gameConfig.getMapSeaFloor() ? SeaFloorBackground : Color::black;
            g_drawPool.preDraw(
                MAP,
                [this, background] {
                    // The frame buffer starts as the background: what no tile covers shows it.
                    g_drawPool.addAction([background] {
                        // Runs when the recorded actions are carried out, not while the pass is
                        // built; hence the copied colour and the painter test.
                        if (g_painter)
                            g_painter->clear(background);
                    });
                    // The map pool keeps actions in a later draw order: merged now, the clear
                    // comes before the first floor's things.
                    if (DrawPool* pool = g_drawPool.getCurrentPool())
                        pool->mergeDrawOrders();
                    drawMap();
                },
                [this] { m_mapView->registerEvents(); }, m_mapView->getDestRect(), m_mapView->getSourceRect());
            g_drawPool.preDraw(
                CREATURE_INFORMATION, [] {}, none, none, Color::alpha);
            break;
        }
        case LIGHT:
            g_drawPool.preDraw(
                LIGHT,
                [this] {
                    const LightViewPtr& light = m_mapView->getLightView();
                    // A new pass: no sources, and the tiles lit by all of the coming ones.
                    light->clearSources();
                    m_mapView->drawLights();
                    light->draw(m_mapView->getDestRect(), m_mapView->getSourceRect());
                },
                none, none, Color::alpha);
            break;
        case FOREGROUND_MAP:
            g_drawPool.preDraw(
                FOREGROUND_MAP, [this] { m_mapView->drawTexts(m_scaledMapRect); }, none, none, Color::alpha);
            break;
        default:
            break;
    }
}

void UIMap::updateHighlight(bool& mayDrawCrosshair)
{
    const float density = g_window.getDisplayDensity();
    const Point windowMouse = g_window.getMousePosition();
    // The destination rect is in scaled pixels, so the window's mouse point is multiplied by the
    // density before the two are compared.
    const Point mouse(static_cast<int>(windowMouse.x * density), static_cast<int>(windowMouse.y * density));
    const Rect& rect = m_mapView->getDestRect();
    if (!rect.contains(mouse)) {
        // The invalid position marks the mouse as off the map; updateMapRect and drawMap test for
        // it.
        m_mapView->setMousePosition(Position());
        m_mapView->resetHighlightedTile();
        m_wasHighlighting = false;
        mayDrawCrosshair = false;
        return;
    }
    const Position position = m_mapView->getPositionFromPoint(mouse - rect.topLeft(), rect.size());
    // With a crosshair the position is renewed on each map pass, so the crosshair stays under a
    // still mouse while the camera moves.
    if (m_mapView->getCrosshairTexture())
        m_mapView->setMousePosition(position);
    // A mouse receiver other than the root widget also counts, so the highlight can go on while
    // the map is not hovered.
    const bool active = isHovered() || g_ui.getMouseReceiver() != g_ui.getRootWidget();
    if (!active)
        m_mapView->resetHighlightedTile();
    else if (!m_wasHighlighting || m_mapView->getHighlightPosition() != position) {
        // The old tile is released before the new one is marked. Testing m_wasHighlighting marks
        // the tile again after a pause, even if the position has not changed.
        m_mapView->resetHighlightedTile();
        m_mapView->updateHighlightTile(position);
    }
    m_wasHighlighting = active;
    mayDrawCrosshair = true;
}

void UIMap::drawTile(const TilePtr& tile, const uint32_t drawFlags, const bool seeThrough) const
{
    const Position& position = tile->getPosition();
    if (seeThrough) {
        const Position camera = m_mapView->getCameraPosition();
        // The centre is the camera shifted diagonally to the tile's floor. Near is a square around
        // it: with a range of 2, a tile 2 away on both axes counts and one 3 away on either does
        // not. The z test keeps a centre that did not reach the floor from counting.
        Position centre = camera;
        if (centre.z != position.z)
            centre.upDiagonal(static_cast<int8_t>(camera.z - position.z));
        const int range = g_gameConfig.getTileTransparentFloorViewRange();
        const bool near = std::abs(position.x - centre.x) <= range && std::abs(position.y - centre.y) <= range
            && position.z == centre.z;
        g_drawPool.setOpacity(near ? SeeThroughNearOpacity : SeeThroughFarOpacity);
    }
    tile->draw(*m_mapView, m_mapView->transformPositionTo2D(position), drawFlags, nullptr);
    // This cannot wipe out a fade level, since fading and see-through belong to different floor
    // view modes.
    if (seeThrough)
        g_drawPool.setOpacity(1.0f);
}

void UIMap::drawMap()
{
    bool mayDrawCrosshair = false;
    // Comes first because it can change the highlighted tile and the mouse position that the rest
    // of the pass uses.
    updateHighlight(mayDrawCrosshair);

    const MapView& view = *m_mapView;
    uint32_t drawFlags = Tile::DrawThings;
    if (view.isDrawingHealthBars())
        drawFlags |= DrawHealthBars;
    if (view.isDrawingNames())
        drawFlags |= DrawNames;
    if (view.isDrawingManaBar())
        drawFlags |= DrawManaBar;
    if (view.isDrawingHarmony())
        drawFlags |= DrawHarmony;

    const Position camera = view.getCameraPosition();
    const AwareRange& viewPort = view.getViewPort();
    const bool fading = view.getFloorViewMode() == Qrv::FloorViewFade && view.getFloorFading() != 0;
    const auto& floors = view.getFloors();
    // Cut to the last index of floors. The size becomes an int before the subtraction, so an empty
    // list gives -1 and not a huge number.
    const int highest
        = std::min<int>(static_cast<int8_t>(view.getHighestCollectedFloor()), static_cast<int>(floors.size()) - 1);
    const int lowest = static_cast<int8_t>(view.getLowestCollectedFloor());

    std::vector<std::pair<TilePtr, uint32_t>>& pending = m_pendingTiles;
    pending.clear();
    // Draws the held tiles last pushed first. If (5, 5) waits for a walker on (6, 4) and that tile
    // comes next with no walker on (7, 3), (6, 4) is drawn and then (5, 5) over it.
    const auto drawPending = [&](const bool seeThrough) {
        for (auto it = pending.rbegin(); it != pending.rend(); ++it)
            drawTile(it->first, it->second, seeThrough);
        pending.clear();
    };

    // Floor numbers grow downwards, so counting down paints the deepest floor first and the upper
    // ones over it. A signed z lets the loop end after floor 0.
    for (int z = highest; z >= lowest; --z) {
        const auto floor = static_cast<uint8_t>(z);
        if (fading) {
            const float level = view.getFadeLevel(floor);
            // Ends the whole loop, so the floors above are left out too. No opacity has been set
            // for this floor yet, so nothing needs restoring.
            if (level == 0.0f)
                break;
            if (level < OpaqueFadeLevel)
                g_drawPool.setOpacity(level);
        }

        bool seeThrough = false;
        if (view.getFloorViewMode() == Qrv::FloorViewSeeThrough && floor < view.getCachedFirstVisibleFloor()) {
            Position centre = camera;
            // If the camera cannot be shifted to this floor there is no centre to measure from,
            // and the floor is drawn opaque.
            seeThrough = centre.upDiagonal(static_cast<int8_t>(camera.z - floor));
        }

        for (const TilePtr& tile : floors[floor].visibleTiles) {
            uint32_t flags = drawFlags;
            if (!view.isDrawingViewportEdge() && !tile->canRender(flags, camera, viewPort))
                continue;
            pending.emplace_back(tile, flags);
            const Position& position = tile->getPosition();
            const Position neighbour(position.x + 1, position.y - 1, position.z);
            const TilePtr* next = neighbour.isValid() ? &g_map.getTile(neighbour) : nullptr;
            if (next && *next && !(*next)->getWalkingCreatures().empty())
                continue;
            drawPending(seeThrough);
        }
        // Tiles may still be held when the neighbour was skipped by canRender or is not in this
        // list; without this call they would be drawn with the next floor.
        drawPending(seeThrough);

        for (const ThingPtr& missile : g_map.getFloorMissiles(floor))
            missile->draw(view.transformPositionTo2D(missile->getPosition()), true, nullptr);

        // camera.z + 1 is the floor just below, so the camera's own floor comes next and is drawn
        // over the shadow.
        if (view.getShadowFloorIntensity() > 0 && z == camera.z + 1) {
            g_drawPool.setOpacity(view.getShadowFloorIntensity(), true);
            g_drawPool.setDrawOrder(ShadowDrawOrder);
            g_drawPool.addFilledRect(view.getFrameBufferRect(), Color::black);
            g_drawPool.setDrawOrder(0);
        }

        if (fading)
            g_drawPool.setOpacity(1.0f);
        // Folds this floor's later draw orders in before the next floor starts; otherwise the
        // shadow would land on the floors above it.
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->mergeDrawOrders();
    }

    const TexturePtr& crosshair = view.getCrosshairTexture();
    if (mayDrawCrosshair && crosshair && view.getMousePosition().isValid()) {
        const int tileSize = view.getTileSize();
        g_drawPool.addTexturedRect(
            Rect(view.transformPositionTo2D(view.getMousePosition()), Size(tileSize, tileSize)), crosshair);
    }
}

void UIMap::drawSelf(const DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != FOREGROUND)
        return;
    // The frame takes the one pixel that fitMapRect left free on each side.
    g_drawPool.addBoundingRect(m_mapRect.expanded(1), Color::black);
    // With blending off the transparent rect clears the interface's frame buffer over the map, so
    // the map pool drawn beneath shows through.
    g_drawPool.addAction([] { glDisable(GL_BLEND); });
    g_drawPool.addFilledRect(m_mapRect, Color::alpha);
    // Blending is GL state that outlasts this widget; left off, the interface drawn afterwards
    // would lose its transparency.
    g_drawPool.addAction([] { glEnable(GL_BLEND); });
}
