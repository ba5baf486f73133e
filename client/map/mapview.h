// What one map widget shows of the map: how many tiles at which pixel size around which camera,
// from which floor to which floor, and the tiles of each floor worth drawing, collected along the
// diagonals of the draw grid (on the thread pool for large views). It also turns screen points into
// map positions, highlights the tile under the mouse, picks the cursor over the map, keeps the
// ambient light and switches the map shader with fades. Logic thread, except the collection tasks
// (while the logic thread waits) and the shader switch, which runs on the render thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/timer.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <client/core/position.h>
#include <client/objects/declarations.h>

#include "declarations.h"
#include "lightview.h"
#include "map.h"
#include "maplistener.h"

namespace Qrv {

enum FloorViewMode : uint8_t
{
    FloorViewNormal = 0,
    FloorViewFade = 1,
    FloorViewLocked = 2,
    FloorViewAlwaysTransparent = 3,
    FloorViewSeeThrough = 4,
};

enum AntialiasingMode : uint8_t
{
    AntialiasingDisabled = 0,
    AntialiasingEnabled = 1,
    AntialiasingSmoothRetro = 2,
};

} // namespace Qrv

class MapView : public LuaObject, public MapListener
{
public:
    // From this many tiles on the larger side the frame buffer is drawn at half scale.
    static constexpr int HalfScaleDimension = 101;
    // From this many tiles on the larger side the collection runs on the thread pool.
    static constexpr int ParallelDimension = 116;
    static constexpr uint8_t NoLockedFloor = 255;

    // The tiles of one floor that the drawing reads until the next collection.
    struct FloorRecord
    {
        std::vector<TilePtr> lightTiles;
        std::vector<TilePtr> visibleTiles;
        Timer fadeTimer;
    };

    MapView();
    ~MapView() override;

    // MapListener: what the map's notifications ask of the view.
    void onTileClean(const Position& position) override;
    void requestResetCoveredCache() override { m_resetCoveredCache = true; }
    void requestUpdateVisibleTiles() override { m_mustUpdateVisibleTiles = true; }
    void onCameraMove() override;
    void onLightChange() override { updateLight(); }
    void setShader(const std::string& name, float fadeIn, float fadeOut) override;

    // Per-frame step: collects when asked, and asks once more when a floor fade-in completes.
    void preLoad();
    void updateVisibleTiles();
    // Called every frame with the widget's rect in window pixels times the window density.
    void updateRect(const Rect& destRect);

    void setVisibleDimension(const Size& dimension);
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    uint16_t getTileSize() const { return m_tileSize; }
    float getScaleFactor() const { return m_scaleFactor; }
    const Rect& getFrameBufferRect() const { return m_frameBufferRect; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    const Point& getMoveOffset() const { return m_moveOffset; }
    const AwareRange& getViewAwareRange() const { return m_viewAwareRange; }
    const AwareRange& getViewPort() const { return m_viewPort; }
    const AwareRange& getViewPort(Qrv::Direction direction) const { return m_viewPorts[direction]; }
    bool isSmallView() const { return m_smallView; }
    bool isCollectingInParallel() const { return m_parallelCollection; }
    const Rect& getDestRect() const { return m_destRect; }
    const Rect& getSourceRect() const { return m_sourceRect; }
    const Point& getDrawOffset() const { return m_drawOffset; }
    float getHorizontalStretchFactor() const { return m_horizontalStretch; }
    float getVerticalStretchFactor() const { return m_verticalStretch; }

    // Camera: the followed creature while follow is on, else the fixed position.
    Position getCameraPosition() const;
    const Position& getCamera() const { return m_camera; }
    const Position& getLastCameraPosition() const { return m_lastCameraPosition; }
    void followCreature(const CreaturePtr& creature);
    void stopFollowing() override { followCreature(nullptr); }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_followingCreature && m_follow; }
    void setFollow(const bool follow) { m_follow = follow; }
    void setCameraPosition(const Position& position);
    // A manual pan in pixels: whole sprites move the fixed camera, the rest stays as an offset.
    void move(int dx, int dy);

    void lockFirstVisibleFloor(int floor);
    void unlockFirstVisibleFloor();
    uint8_t getLockedFirstVisibleFloor() const { return m_lockedFirstVisibleFloor; }
    void setFloorViewMode(Qrv::FloorViewMode mode);
    Qrv::FloorViewMode getFloorViewMode() const { return m_floorViewMode; }
    uint8_t getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    uint8_t getCachedLastVisibleFloor() const { return m_cachedLastVisibleFloor; }
    uint8_t getLowestCollectedFloor() const { return m_lowestCollectedFloor; }
    uint8_t getHighestCollectedFloor() const { return m_highestCollectedFloor; }
    uint8_t computeFirstVisibleFloor(bool checkLimits) const;
    uint8_t computeLastVisibleFloor() const;
    void setFloorFading(const uint16_t milliseconds) { m_floorFading = milliseconds; }
    uint16_t getFloorFading() const { return m_floorFading; }
    // How far floor f has faded in: 0 hidden, 1 fully shown.
    float getFadeLevel(uint8_t floor) const;
    int getFadeDirection() const { return m_fadeDirection; }
    bool isFadeFinished() const { return m_fadeFinished; }
    const std::vector<FloorRecord>& getFloors() const { return m_floors; }
    size_t getCollectionTaskCount() const { return m_perThreadFloors.size(); }
    // Diagonals each collection task walks when the draw grid is split between that many tasks.
    static int diagonalChunk(const Size& drawDimension, size_t taskCount);

    void setAntiAliasingMode(Qrv::AntialiasingMode mode);
    Qrv::AntialiasingMode getAntiAliasingMode() const { return m_antiAliasingMode; }
    void setLimitVisibleDimension(const bool limit) { m_limitVisibleDimension = limit; }
    bool isLimitedVisibleDimension() const { return m_limitVisibleDimension; }
    void setDrawViewportEdge(bool draw);
    bool isDrawingViewportEdge() const { return m_drawViewportEdge; }

    // Point and position: a point relative to the dest rect, or one in window coordinates.
    Position getPositionFromPoint(const Point& point, const Size& destSize) const;
    Position getPosition(const Point& windowPoint) const;
    Rect calcFramebufferSource(const Size& destSize) const;
    TilePtr getTopTile(Position position) const;

    void updateHighlightTile(const Position& position);
    void resetHighlightedTile();
    void onMouseMove(const Position& position);
    const TilePtr& getHighlightedTile() const { return m_highlightedTile; }
    const Position& getHighlightPosition() const { return m_highlightPosition; }
    void setDrawHighlightTarget(bool enable);
    void setHighlightTopTile(const bool enable) { m_highlightTopTile = enable; }
    const Position& getMousePosition() const { return m_mousePosition; }
    void setMousePosition(const Position& position) { m_mousePosition = position; }
    void updateCursor(const Position& position);
    void setCursorAnimations(const bool enable) { m_cursorAnimations = enable; }
    bool isCursorAnimations() const { return m_cursorAnimations; }
    // The cursor over a position, or "default" when no rule applies.
    std::string_view chooseCursor(const Position& position) const;

    // Ambient light: the world light, the minimum the user allows and darkness below the sea.
    void updateLight();
    void setDrawLights(bool enable);
    bool isDrawingLights() const { return m_drawLights && m_lightDark; }
    void setMinimumAmbientLight(float intensity);
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    void setShadowFloorIntensity(float intensity);
    float getShadowFloorIntensity() const { return m_shadowFloorIntensity; }
    bool isLightDark() const { return m_lightDark; }
    const Color& getGlobalLightColor() const { return m_globalLightColor; }

    // Shader state is written on the render thread and read from both.
    PainterShaderProgramPtr getShader() const;
    PainterShaderProgramPtr getNextShader() const;
    bool isSwitchingShader() const;
    Position getShaderStartPosition() const;
    // Render thread, before the map pool is drawn: advances the fades of a switch and gives the
    // shader's opacity for this frame.
    float updateShaderFade();

    // The map shader's uniforms for a frame, from the camera and source rect it was built with.
    struct ShaderUniforms
    {
        PointF centerCoord;
        PointF globalCoord;
        float zoom { 1.0f };
        PointF walkOffset;
    };
    ShaderUniforms computeShaderUniforms(const Position& camera, const Rect& sourceRect) const;

    // Drawing passes. The frame-buffer pixel a map position is drawn at: a floor above the camera
    // is one tile up and left per floor.
    Point transformPositionTo2D(const Position& position) const;
    // A frame-buffer point in the dest rect's pixels.
    Point toScreenPoint(const Point& framePoint) const;
    // Map pool builder: has the render thread install the hooks that draw the map image through
    // the map shader.
    void registerEvents();
    // Light pool builder: every collected floor's shades and lights into the light view.
    void drawLights();
    // Foreground-map pool builder: the static and animated texts over the map.
    void drawTexts(const Rect& destRect);
    const LightViewPtr& getLightView() const { return m_lightView; }

    void setCrosshairTexture(const std::string& path);
    const TexturePtr& getCrosshairTexture() const { return m_crosshairTexture; }

    void addForegroundTile(const TilePtr& tile);
    void removeForegroundTile(const TilePtr& tile);
    void clearForegroundTiles() { m_foregroundTiles.clear(); }
    const std::vector<TilePtr>& getForegroundTiles() const { return m_foregroundTiles; }

    void setDrawNames(const bool enable) { m_drawNames = enable; }
    bool isDrawingNames() const { return m_drawNames; }
    void setDrawHealthBars(const bool enable) { m_drawHealthBars = enable; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    void setDrawManaBar(const bool enable) { m_drawManaBar = enable; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    void setDrawHarmony(const bool enable) { m_drawHarmony = enable; }
    bool isDrawingHarmony() const { return m_drawHarmony; }
    void setMouseOverMap(const bool over) { m_mouseOverMap = over; }
    bool isMouseOverMap() const { return m_mouseOverMap; }

    bool isUpdateVisibleTilesRequested() const { return m_mustUpdateVisibleTiles; }
    bool isUpdateRectRequested() const { return m_mustUpdateRect; }
    bool isResetCoveredCacheRequested() const { return m_resetCoveredCache; }

private:
    // The floors a collection task filled, lowest and highest floor number.
    struct CollectedRange
    {
        uint8_t lowest { 255 };
        uint8_t highest { 0 };
        void add(const uint8_t floor)
        {
            lowest = std::min(lowest, floor);
            highest = std::max(highest, floor);
        }
    };

    // False, with the error logged, when the frame buffer would be too large or its tiles empty.
    bool updateGeometry(const Size& dimension);
    // The first floor before any neighbour is looked at: the lock, or the aware floors' top.
    uint8_t firstFloorBeforeNeighbours() const;
    void restartFades(uint8_t oldFirstVisibleFloor, uint8_t startFloor);
    // Fills the records with the tiles of diagonals [first, end) on every collected floor.
    void collect(std::vector<FloorRecord>& floors, int firstDiagonal, int endDiagonal, uint8_t startFloor,
        bool skipCovered, CollectedRange& range) const;
    void collectInParallel(uint8_t startFloor, bool skipCovered);
    void noteCollected(const CollectedRange& range);
    void applyCursor(std::string_view name) const;
    // The view port for the followed creature's walking direction (InvalidDirection standing).
    void takeFollowedViewPort();
    // The light map follows the aware area, or the draw grid when that is larger.
    void resizeLightView();
    // Render thread: shader fades, binding and uniforms before the map image reaches the screen.
    void beforeMapDraw(const Position& camera, const Rect& sourceRect);

    uint8_t m_lockedFirstVisibleFloor { NoLockedFloor };
    uint8_t m_cachedFirstVisibleFloor { 0 };
    uint8_t m_cachedLastVisibleFloor { 0 };
    uint8_t m_lowestCollectedFloor { 0 };
    uint8_t m_highestCollectedFloor { 0 };
    uint16_t m_tileSize { 0 };
    uint16_t m_floorFading { 0 };
    float m_minimumAmbientLight { 0 };
    float m_shadowFloorIntensity { 0 };
    Rect m_frameBufferRect;
    Size m_drawDimension;
    Size m_visibleDimension;
    Point m_virtualCenterOffset;
    Point m_moveOffset;
    Position m_fixedCameraPosition;
    Position m_lastCameraPosition;
    Position m_mousePosition;
    Position m_highlightPosition;
    bool m_limitVisibleDimension { true };
    bool m_mustUpdateVisibleTiles { true };
    bool m_mustUpdateRect { true };
    bool m_resetCoveredCache { true };
    bool m_drawHealthBars { true };
    bool m_drawManaBar { true };
    bool m_drawNames { true };
    bool m_follow { true };
    bool m_drawLights { true };
    bool m_drawHarmony { true };
    bool m_mouseOverMap { false };
    bool m_fadeFinished { false };
    bool m_drawViewportEdge { false };
    bool m_drawViewportEdgeSetting { false };
    bool m_drawHighlightTarget { false };
    bool m_highlightTopTile { false };
    bool m_parallelCollection { false };
    bool m_smallView { false };
    bool m_cursorAnimations { true };
    bool m_lightDark { false };
    int m_fadeDirection { 0 };
    Qrv::AntialiasingMode m_antiAliasingMode { Qrv::AntialiasingDisabled };
    Qrv::FloorViewMode m_floorViewMode { Qrv::FloorViewNormal };
    std::vector<FloorRecord> m_floors;
    std::vector<std::vector<FloorRecord>> m_perThreadFloors;
    std::vector<CollectedRange> m_perThreadRanges;
    std::vector<std::future<void>> m_collectionTasks;
    std::vector<TilePtr> m_foregroundTiles;
    CreaturePtr m_followingCreature;
    Rect m_destRect;
    Rect m_sourceRect;
    Point m_drawOffset;
    float m_horizontalStretch { 1 };
    float m_verticalStretch { 1 };
    float m_scaleFactor { 1 };
    Position m_camera;
    AwareRange m_viewAwareRange;
    std::array<AwareRange, 9> m_viewPorts {};
    AwareRange m_viewPort;
    TilePtr m_highlightedTile;
    TexturePtr m_crosshairTexture;
    Color m_globalLightColor { Color::alpha };
    LightViewPtr m_lightView;

    // Written by the render thread's switch task, read by the map pool's hooks and the getters.
    mutable std::mutex m_shaderMutex;
    PainterShaderProgramPtr m_currentShader;
    PainterShaderProgramPtr m_nextShader;
    Timer m_shaderTimer;
    float m_fadeInTime { 0 };
    float m_fadeOutTime { 0 };
    Position m_shaderStartPosition;
    bool m_shaderSwitchDone { true };
};
