// How a creature puts itself on the screen: the outfit with its mount, addons, colour layers,
// paperdolls and attached effects, lifted by a jump or a bounce; the squares around it; the mark and
// highlight silhouettes; its light; the outfit in a widget; and the information block over it.
#include <algorithm>
#include <cmath>

#include <framework/core/clock.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texture.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/things/animator.h>
#include <client/things/thingtypemanager.h>

#include "creature.h"
#include "creaturemap.h"
#include "localplayer.h"
#include "paperdoll.h"
#include "statictext.h"
#include "thingworld.h"

namespace {

// The creature type whose dead bodies stay drawn in every version.
constexpr uint8_t AlwaysDrawnDeadType = 5;
// From this version on only that type is drawn dead.
constexpr uint16_t LastVersionDrawingTheDead = 1272;
// From this version on an NPC shows no health bar.
constexpr uint16_t NpcWithoutHealthBarVersion = 1100;
// Above this version the icons come as images with counts.
constexpr uint16_t IconImagesVersion = 1280;
// A creature carrying this type value gets no type image in drawInformation.
constexpr uint8_t NoType = 255;
// The map light below which, and the floors deeper than the sea floor on which, the local player
// keeps a light of its own.
constexpr uint8_t DarkIntensity = 64;
// Replaces an intensity of 0 only; a weak light of 1 stays 1.
constexpr uint8_t MinimumPlayerIntensity = 2;
// Serves both as the default for colour 0 and as the upper limit for larger values.
constexpr uint8_t MinimumPlayerColor = 215;

const Color CoveredColor("#606060");
const Color BlueNpcColor("#66CCFF");
const Color ManaShieldColor("#8B008B");
const Color ManaColor("#0000FF");
const Color HarmonyColor("#FF9854");
const Color SereneColor("#D437FF");
const Color UnsetMarkColor("#404040");

// Draw methods read the scale through here, so a scale set on the pool, as draw does for a grown
// creature, reaches them without a parameter. Without a pool they work at plain size.
float poolScale()
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    return pool ? pool->getScaleFactor() : 1.0f;
}

// Both tests are needed: the pointer may be empty, and a type that exists may still report itself
// as null.
bool isFound(const ThingTypePtr& type)
{
    return type && !type->isNull();
}

// Returns a reference, either into the type list or to the static empty pointer. An outfit without
// a mount and a mount id past the end of the list both give the empty one, so callers check with
// isFound.
const ThingTypePtr& mountType(const Outfit& outfit)
{
    // Static because a reference to it is returned; an ordinary local would be gone by the time
    // the caller looked.
    static const ThingTypePtr none;
    if (!outfit.hasMount())
        return none;
    const ThingTypeList& types = g_things.getThingTypes(ThingCategoryCreature);
    return outfit.getMount() < types.size() ? types[outfit.getMount()] : none;
}

// The cast cuts towards zero: at scale 1.5, 5 becomes 7 and -5 becomes -7.
int scaled(const float scale, const int value)
{
    return static_cast<int>(scale * static_cast<float>(value));
}

// The shader selected for the next draw only, with the object's own id as its uniform.
void selectShader(const PainterShaderProgramPtr& shader, const int uniform, const float id)
{
    // The lambda captures by value, so it holds its own copy of the shader and does not depend on
    // this function's parameters still existing when it runs. A location of -1 means the program
    // has no such active uniform, and then nothing is set.
    g_drawPool.setShaderProgram(shader, true, [shader, uniform, id] {
        if (shader->getUniformLocation(uniform) != -1)
            shader->setUniformValue(uniform, id);
    });
}

} // namespace

// The offset is subtracted from the drawing position, so positive values move the creature up and
// left. A jump takes precedence: while either of its axes is not zero, the bounce is ignored.
Point Creature::liftOffset(const float scale) const
{
    if (m_jumpOffset.x != 0 || m_jumpOffset.y != 0)
        return { static_cast<int>(std::roundf(m_jumpOffset.x * scale)),
            static_cast<int>(std::roundf(m_jumpOffset.y * scale)) };
    // Besides skipping an idle bounce, this keeps a zero speed out of the division below.
    if (m_bounceHeight == 0 || m_bounceSpeed == 0)
        return {};
    const float height = static_cast<float>(m_bounceHeight) * scale;
    // A small scale makes the period vanish; one pixel keeps the modulo defined.
    const int period = std::max(1, static_cast<int>(2 * height));
    // Speed is the ticks per step times 100. At scale 1 with height 16, speed 100 and no minimum
    // height, the period is 32: after 8 ticks the lift is 16 - |16 - 8| = 8, after 16 it peaks at
    // 16, after 24 it is back to 8. The minimum height raises the whole wave.
    const auto step = static_cast<int64_t>(
        static_cast<float>(m_bounceTimer.ticksElapsed()) / (static_cast<float>(m_bounceSpeed) / 100.0f));
    const auto lift = static_cast<int>(
        height - std::abs(height - static_cast<float>(step % period)) + static_cast<float>(m_bounceMinHeight) * scale);
    return { lift, lift };
}

// Draws the squares first so that they lie beneath the body, then the body in white, then at most
// one silhouette pass over it, where a mark wins over a highlight.
void Creature::draw(const Point& dest, const bool drawThings, LightSink* /*lightView*/)
{
    if (!canBeSeen() || !canDraw(Color::white))
        return;
    if (!drawThings)
        return;
    if (isDead() && m_type != AlwaysDrawnDeadType && g_gameFeatures.getClientVersion() > LastVersionDrawingTheDead)
        return;

    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = poolScale();
    const Point displacement = getDisplacement();
    // This square sits 2 pixels inside the static one. At scale 2 its corner moves 4 pixels in,
    // its side is 56 and its line is 4 thick; the line never gets thinner than 1.
    if (m_showTimedSquare) {
        const Point corner = dest
            + Point(
                scaled(scale, m_walkOffset.x - displacement.x + 2), scaled(scale, m_walkOffset.y - displacement.y + 2));
        const int side = static_cast<int>(28 * scale);
        g_drawPool.addBoundingRect(Rect(corner, Size(side, side)), m_timedSquareColor,
            static_cast<uint16_t>(std::max(1, static_cast<int>(2 * scale))));
    }
    if (m_showStaticSquare) {
        const Point corner = dest
            + Point(scaled(scale, m_walkOffset.x - displacement.x), scaled(scale, m_walkOffset.y - displacement.y));
        const int side = static_cast<int>(static_cast<float>(g_gameConfig.getSpriteSize()) * scale);
        g_drawPool.addBoundingRect(Rect(corner, Size(side, side)), m_staticSquareColor,
            static_cast<uint16_t>(std::max(1, static_cast<int>(2 * scale))));
    }

    Point point = dest + Point(scaled(scale, m_walkOffset.x), scaled(scale, m_walkOffset.y));
    // The creature's own factor is added, not multiplied: pool scale 2 and creature factor 1.5
    // give 2.5, while a factor of 1 leaves the scale as it was.
    const float grown = scale - 1.0f + getScaleFactor();
    if (pool && grown != scale) {
        // The creature grows about its centre.
        const float change = grown - scale;
        const int sprite = g_gameConfig.getSpriteSize();
        // With a change of 0.5, a displacement of 8 and sprites of 32, the half extent is 20 and
        // the point moves back by 10 pixels.
        point.x -= static_cast<int>(change * static_cast<float>(static_cast<int>((displacement.x + sprite) * 0.5)));
        point.y -= static_cast<int>(change * static_cast<float>(static_cast<int>((displacement.y + sprite) * 0.5)));
        pool->setScaleFactor(grown);
    }

    // White is the signal for the normal pass, so a mark or highlight colour has to differ from
    // white to be drawn as a silhouette.
    internalDraw(point, Color::white);
    if (isMarked())
        internalDraw(point, getMarkedColor());
    else if (isHighlighted())
        internalDraw(point, getHighlightColor());

    // The pool is shared with whatever is drawn next, so the scale from before the growth has to
    // be put back.
    if (pool)
        pool->setScaleFactor(scale);
}

// Runs one pass from back to front: effects behind, paperdolls behind, mount, outfit, paperdolls
// in front, effects in front. A colour other than white makes it a silhouette pass, which leaves
// out the effects, the creature's and mount's own shaders and the colour layers.
void Creature::internalDraw(Point dest, const Color& color)
{
    const bool normalPass = color == Color::white;
    const float scale = poolScale();
    // Keeps the position before the lift, since the attached effects are given both it and the
    // lifted one.
    const Point ownerDest = dest;
    dest -= liftOffset(scale);

    if (normalPass)
        drawAttachedEffect(ownerDest, dest, nullptr, false);
    else if (g_painter)
        g_drawPool.setShaderProgram(g_painter->getTextureShapedProgram());

    // Each way out after this point has to call finish, or a silhouette pass would leave its
    // shader program set. It captures dest by reference, so the effects in front get the position
    // as the mount branch has shifted it.
    const auto finish = [&] {
        if (!normalPass) {
            g_drawPool.resetShaderProgram();
            return;
        }
        drawAttachedEffect(ownerDest, dest, nullptr, true);
        drawAttachedParticlesEffect(ownerDest);
    };
    // A hidden owner loses its body, mount and paperdolls, yet its attached effects are still
    // drawn.
    if (isOwnerHidden()) {
        finish();
        return;
    }

    const int phase = getCurrentAnimationPhase(false);
    const bool mounted = m_outfit.hasMount();
    // Paperdolls are drawn twice, here with the flag false before the body and at the end with
    // true. An outfit shown as an item or effect returns before the second round.
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->draw(dest, phase, mounted, false, true, color, nullptr);

    const ThingCategory category = m_outfit.getCategory();
    const ThingTypePtr& type = getThingType();
    // A silhouette pass takes no shader of the creature's own, because that would replace the
    // program selected above.
    const PainterShaderProgramPtr shader = normalPass ? getShader() : nullptr;
    if (category == ThingCategoryItem || category == ThingCategoryEffect) {
        if (!isFound(type)) {
            finish();
            return;
        }
        const int phases = type->getAnimationPhases();
        // Effects leave out their first and last phases. With 8 phases there are 6 frames, 0 to 5,
        // which the step below turns into phases 1 to 6.
        const int frames = category == ThingCategoryEffect ? std::max(phases, 3) - 2 : phases;
        const int ticks = std::max<int>(1,
            category == ThingCategoryEffect ? g_gameConfig.getInvisibleTicksPerFrame()
                                            : g_gameConfig.getItemTicksPerFrame());
        int frame = 0;
        // Only an item with an animator follows it; effects run by the clock even if they have
        // one. With 4 frames of 100 ticks, a clock of 250 gives frame 2. A single frame needs no
        // clock and stays 0.
        if (!type->getAnimator() || category != ThingCategoryItem) {
            if (frames > 1)
                frame = static_cast<int>(g_clock.millis() % (static_cast<int64_t>(frames) * ticks) / ticks);
        } else {
            frame = type->getAnimator()->getPhase();
        }
        if (category == ThingCategoryEffect)
            frame = std::min(frame + 1, frames);
        if (shader)
            selectShader(shader, PainterShaderProgram::ItemIdUniform, static_cast<float>(m_outfit.getAuxId()));
        const Point displacement = getDisplacement();
        type->draw(
            dest - Point(scaled(scale, displacement.x), scaled(scale, displacement.y)), 0, 0, 0, 0, frame, color);
        finish();
        return;
    }

    // The mount goes first so that the rider covers it, and it moves the rider. At scale 1 with a
    // mount displacement of 16 and an own displacement of 8, the mount is drawn at dest - 16 and
    // the rider at dest - 8.
    if (const ThingTypePtr& mount = mountType(m_outfit); isFound(mount)) {
        const Point mountDisplacement = mount->getDisplacement();
        dest -= Point(scaled(scale, mountDisplacement.x), scaled(scale, mountDisplacement.y));
        if (normalPass && m_mountShaderId != 0) {
            if (const PainterShaderProgramPtr mountShader = g_shaders.getShaderById(m_mountShaderId))
                selectShader(
                    mountShader, PainterShaderProgram::MountIdUniform, static_cast<float>(m_outfit.getMount()));
        }
        mount->draw(dest, 0, m_patternX, 0, 0, getCurrentAnimationPhase(true), color);
        // The qualified call takes the base class's displacement and bypasses any override in
        // Creature.
        const Point own = Thing::getDisplacement();
        dest += Point(scaled(scale, own.x), scaled(scale, own.y));
    }

    if (isFound(type)) {
        // A shader that uses a framebuffer works on the finished outfit: the addons are first
        // drawn together into the buffer, which is then put on the screen as one image.
        const bool throughBuffer = shader && shader->isUsingFramebuffer();
        if (throughBuffer) {
            const int sprite = g_gameConfig.getSpriteSize();
            // At scale 1 with sprites of 32, a type of 1 by 1 gets a side of 64 and one of 2 by 2
            // a side of 128. The floor of 2 leaves a small type room around it for the shader.
            const int side = static_cast<int>(
                static_cast<float>(std::max(2, type->getWidth() * type->getHeight()) * sprite) * scale);
            const int offset = static_cast<int>((side - type->getExactSize()) * 0.5);
            selectShader(shader, PainterShaderProgram::OutfitIdUniform, static_cast<float>(m_outfit.getId()));
            g_drawPool.bindFrameBuffer(Size(side, side));
            drawColoredLayers(type, Point(offset, offset), phase, m_patternZ, normalPass, true, shader, color);
            // The same offset is added inside the buffer and taken off here, so the outfit lands
            // on dest. With side 64 and exact size 32 it is 16.
            g_drawPool.releaseFrameBuffer(Rect(dest - Point(offset, offset), Size(side, side)));
            g_drawPool.resetShaderProgram();
        } else {
            drawColoredLayers(type, dest, phase, m_patternZ, normalPass, false, shader, color);
        }
    }

    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->draw(dest, phase, mounted, true, true, color, nullptr);
    finish();
}

// Draws the base outfit and each worn addon, with the four colour layers over each one. dest is
// local to the buffer when shaderThroughBuffer is set; the caller has then already selected the
// shader.
void Creature::drawColoredLayers(const ThingTypePtr& type, const Point& dest, const int phase, const int zPattern,
    const bool normalPass, const bool shaderThroughBuffer, const PainterShaderProgramPtr& shader, const Color& color)
{
    const int addons = std::max(1, type->getNumPatternY());
    // Colour layers need a type with at least 2 layers. A silhouette skips them because its one
    // colour would be tinted again.
    const bool colored = m_drawOutfitColor && normalPass && !shaderThroughBuffer && type->getLayers() >= 2;
    for (int i = 0; i < addons; ++i) {
        // Pattern 0 is the outfit itself and has no bit. Addon i uses bit i - 1, so a value of 2
        // draws patterns 0 and 2 but not 1.
        if (i > 0 && (m_outfit.getAddons() & (1 << (i - 1))) == 0)
            continue;
        // Selected anew for each pattern, because a selection lasts for a single draw.
        if (normalPass && shader && !shaderThroughBuffer)
            selectShader(shader, PainterShaderProgram::OutfitIdUniform, static_cast<float>(m_outfit.getId()));
        type->draw(dest, 0, m_patternX, i, zPattern, phase, color);
        if (!colored)
            continue;
        // The template's channels multiply their colour into the outfit.
        g_drawPool.setCompositionMode(1);
        // The layer numbers do not follow the order of the calls: the head colour belongs to layer
        // 4, while body, legs and feet use 1 to 3.
        type->draw(dest, 4, m_patternX, i, zPattern, phase, m_outfit.getHeadColor());
        type->draw(dest, 1, m_patternX, i, zPattern, phase, m_outfit.getBodyColor());
        type->draw(dest, 2, m_patternX, i, zPattern, phase, m_outfit.getLegsColor());
        type->draw(dest, 3, m_patternX, i, zPattern, phase, m_outfit.getFeetColor());
        // Has to happen inside the loop, or the next addon's base picture would be multiplied too.
        g_drawPool.resetCompositionMode();
    }
}

// Picks the phase for the outfit or its mount in order of precedence: idle animator, constant
// animation, then the plain walk phase. Item and effect outfits get 0 here, as internalDraw works
// out their frames itself.
int Creature::getCurrentAnimationPhase(const bool mount) const
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return 0;
    const ThingTypePtr& type = mount ? mountType(m_outfit) : getThingType();
    if (!isFound(type))
        return 0;
    if (const AnimatorPtr& idle = type->getIdleAnimator()) {
        // Walk phases are stored behind the idle ones. With 8 idle phases, 0 to 7, walk phase 1
        // becomes 8, the first one after them.
        if (m_walkAnimationPhase != 0)
            return m_walkAnimationPhase + type->getIdleAnimationPhases() - 1;
        return idle->getPhase();
    }
    if (type->isAnimateAlways()) {
        if (const AnimatorPtr& animator = type->getAnimator())
            return type->getIdleAnimationPhases() + animator->getPhase();
        const int phases = type->getAnimationPhases();
        if (phases > 0) {
            // One round takes about a second whatever the number of phases: 8 phases last 125
            // ticks each, so a clock of 2500 gives 2500 % 1000 / 125 = 4.
            const int ticks = std::max(1, static_cast<int>(std::round(1000.0 / phases)));
            return type->getIdleAnimationPhases()
                + static_cast<int>(g_clock.millis() % (static_cast<int64_t>(phases) * ticks) / ticks);
        }
    }
    // Disabling the walk animation affects only this last case; the animated types above have
    // returned already.
    return m_disableWalkAnimation == 0 ? m_walkAnimationPhase : 0;
}

// Gives the height in pixels that drawInformation subtracts on both axes. A standing creature uses
// the tile at its map position, or 0 without a map or tile; a walking one uses its walking tile
// unless the smooth feature blends two.
int Creature::getDrawElevation() const
{
    CreatureMap* map = CreatureMap::get();
    if (!m_walkingTile) {
        const WalkingTilePtr tile = map ? map->getTile(getMapPosition()) : nullptr;
        return tile ? tile->getDrawElevation() : 0;
    }
    if (!g_gameFeatures.getFeature(Qrv::GameSmoothWalkElevation) || !map)
        return m_walkingTile->getDrawElevation();
    // The range test relies on the diagonal directions lying next to each other in the
    // enumeration, from NorthEast to NorthWest.
    const bool diagonal = m_lastStepDirection >= Qrv::NorthEast && m_lastStepDirection <= Qrv::NorthWest;
    const uint16_t duration = diagonal ? m_stepCache.diagonalDuration : m_stepCache.duration;
    // A duration of 0 counts as a finished step, which also avoids the division. The clamp holds
    // the blend at the target when the timer runs past the step.
    const float progress = duration == 0
        ? 1.0f
        : std::clamp(static_cast<float>(m_walkTimer.ticksElapsed()) / static_cast<float>(duration), 0.0f, 1.0f);
    const WalkingTilePtr from = map->getTile(m_lastStepFromPosition);
    const WalkingTilePtr to = map->getTile(m_lastStepToPosition);
    if (from && to && from->getDrawElevation() != to->getDrawElevation()) {
        const float a = from->getDrawElevation();
        const float b = to->getDrawElevation();
        // Going from elevation 8 to 24, half the step gives 16.
        return static_cast<int>((b - a) * progress + a);
    }
    return m_walkingTile->getDrawElevation();
}

// Draws the creature into a square buffer two sprites wide and then scales that into the widget,
// so the passes are the same as on the map.
void Creature::drawOutfit(const Rect& rect, const int size, const bool center)
{
    if (!canDraw(Color::white))
        return;
    const int sprite = g_gameConfig.getSpriteSize();
    const int exact = g_gameConfig.isUseCropSizeForUIDraw()
        ? getExactSize()
        : std::max(getExactSize(), isFound(getThingType()) ? getThingType()->getRealSize() : 0);
    const int frame = 2 * sprite;
    g_drawPool.bindFrameBuffer(Size(frame, frame));
    // With sprites of 32 the frame is 64. Centred, an exact size of 32 gives 32 + 16 - 32 = 16 and
    // one of 64 gives 32; without centring it is 32 for both.
    const int offset = center ? exact + (frame - exact) / 2 - sprite : sprite;
    const Point point = getDisplacement() + Point(offset, offset);
    internalDraw(point, Color::white);
    if (isMarked())
        internalDraw(point, getMarkedColor());
    else if (isHighlighted())
        internalDraw(point, getHighlightColor());
    // A size of 0 stretches the picture over the whole rectangle; any other gives a square at its
    // top left corner.
    g_drawPool.releaseFrameBuffer(size != 0 ? Rect(rect.topLeft(), Size(size, size)) : rect);
}

void Creature::drawLight(const Point& dest, LightSink* lightView)
{
    if (!lightView)
        return;
    // This is a copy, so the minimum values below apply to this drawing and do not alter the
    // creature's own light.
    Light light = getLight();
    if (isLocalPlayer()) {
        const CreatureMap* map = CreatureMap::get();
        // Without a map the world counts as fully lit, and then only the depth can bring in the
        // minimum light.
        const uint8_t intensity = map ? map->getLightIntensity() : 255;
        if (intensity < DarkIntensity || getPosition().z > g_gameConfig.getMapSeaFloor()) {
            // The player never stands in complete darkness.
            if (light.intensity == 0)
                light.intensity = MinimumPlayerIntensity;
            if (light.color == 0 || light.color > MinimumPlayerColor)
                light.color = MinimumPlayerColor;
        }
    }
    const float scale = poolScale();
    const Point walked = dest + Point(scaled(scale, m_walkOffset.x), scaled(scale, m_walkOffset.y));
    if (light.intensity != 0) {
        // Half a sprite puts the source in the middle of the square: at scale 2 with sprites of 32
        // and a walk offset of 4, it lies 40 pixels from dest.
        const int half = g_gameConfig.getSpriteSize() / 2;
        lightView->addLightSource(
            dest + Point(scaled(scale, m_walkOffset.x + half), scaled(scale, m_walkOffset.y + half)), light, 1.0f);
    }
    drawAttachedLightEffect(walked, lightView);
    const bool mounted = m_outfit.hasMount();
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->drawLight(dest, mounted, lightView);
}

// Creates the text on first use and returns a reference that stays owned by the creature.
// drawInformation relies on this call having filled m_nameText before it draws the name.
const CachedText& Creature::getNameText()
{
    if (!m_nameText)
        m_nameText = std::make_unique<CachedText>();
    // Measured once per name or font change.
    if (m_nameText->getFont() != g_gameConfig.getCreatureNameFont())
        m_nameText->setFont(g_gameConfig.getCreatureNameFont());
    if (m_nameText->getText() != m_name)
        m_nameText->setText(m_name);
    return *m_nameText;
}

// Places the name and bars around one anchor point, keeps them in view, then draws downwards: each
// bar shown moves the base that the images hang from.
void Creature::drawInformation(const CreatureInformationGeometry& geometry, const Point& dest, const uint32_t flags)
{
    constexpr uint32_t Bits = InformationHealthBar | InformationName | InformationManaBar | InformationHarmony;
    if (m_type == AlwaysDrawnDeadType || isDead() || (flags & Bits) == 0 || !canBeSeen())
        return;

    const Position position = getPosition();
    const Position& camera = geometry.camera;
    // The bounds are inclusive and lie inside the aware range. With the camera at x 100, 8 to the
    // left and 9 to the right, x from 93 to 107 passes.
    if (position.z != camera.z || position.x < camera.x - (geometry.awareLeft - 1)
        || position.x > camera.x + (geometry.awareRight - 2) || position.y < camera.y - (geometry.awareTop - 1)
        || position.y > camera.y + (geometry.awareBottom - 2))
        return;

    // Drawn by a widget of its own, which the interface lays out.
    if (g_gameConfig.isDrawingInformationByWidget())
        return;

    const bool negativeOffset = g_gameFeatures.getFeature(Qrv::GameNegativeOffset);
    const Point displacement = getDisplacement();
    const int ox = negativeOffset ? 16 : 16 - displacement.x;
    const int oy = negativeOffset ? -2 : -2 - displacement.y;
    const int elevation = getDrawElevation();
    const int jumpX = static_cast<int>(std::roundf(m_jumpOffset.x));
    const int jumpY = static_cast<int>(std::roundf(m_jumpOffset.y));
    const float mapScale = geometry.scaleFactor;
    // Offsets are scaled first, then shifted into the view, then stretched. With map scale 2, an
    // offset of 24, dest 200, draw offset 100 and stretch 0.5 the result is (48 + 100) * 0.5 = 74
    // from the left edge.
    int x = geometry.rect.left()
        + static_cast<int>(
            static_cast<float>(static_cast<int>(mapScale * static_cast<float>(ox + m_walkOffset.x - elevation - jumpX))
                + (dest.x - geometry.drawOffset.x))
            * geometry.horizontalStretch);
    int y = geometry.rect.top()
        + static_cast<int>(
            static_cast<float>(static_cast<int>(mapScale * static_cast<float>(oy + m_walkOffset.y - elevation - jumpY))
                + (dest.y - geometry.drawOffset.y))
            * geometry.verticalStretch);
    const float informationScale = ThingWorld::getFrameLoad().creatureInformationScale;
    if (informationScale != 1.0f) {
        // This amounts to dividing by the information scale, to make up for the pool scale set
        // below: at scale 2, 400 becomes 200.
        x = static_cast<int>(static_cast<float>(x) - (1.0f - 1.0f / informationScale) * static_cast<float>(x));
        y = static_cast<int>(static_cast<float>(y) - (1.0f - 1.0f / informationScale) * static_cast<float>(y));
    }

    const CachedText& name = getNameText();
    const Size nameSize(std::max(0, name.getTextSize().width()), std::max(0, name.getTextSize().height()));
    int nameOffset = 12;
    int barShift = 0;
    if (g_gameConfig.isAdjustCreatureInformationBasedCropSize()) {
        nameOffset = getExactSize();
        // Starts the bar one name height below the top of the name; the check below then adds the
        // gap.
        barShift = nameSize.height() - nameOffset;
    }
    Rect nameRect(static_cast<int>(x - nameSize.width() * 0.5), y - nameOffset, nameSize.width(), nameSize.height());
    // The 31 by 4 bar is a border of 1 around a fill of at most 29 by 2, and 15.5 is half its
    // width.
    Rect barRect(static_cast<int>(x - 15.5), y + barShift, 31, 4);
    if (barRect.top() < nameRect.bottom() + 2)
        barRect.moveTo(barRect.left(), nameRect.bottom() + 2);

    // At other scales x and y have been divided while the view has not, so the two could not be
    // compared.
    if (informationScale == 1.0f) {
        const Rect& view = geometry.rect;
        // Right and bottom are corrected after left and top, so a rectangle larger than the view
        // ends up aligned to its right or bottom edge.
        const auto inside = [&view](Rect& rect) {
            if (rect.left() < view.left())
                rect.translate(view.left() - rect.left(), 0);
            if (rect.top() < view.top())
                rect.translate(0, view.top() - rect.top());
            if (rect.right() > view.right())
                rect.translate(view.right() - rect.right(), 0);
            if (rect.bottom() > view.bottom())
                rect.translate(0, view.bottom() - rect.bottom());
        };
        inside(nameRect);
        inside(barRect);
        auto gap = static_cast<uint8_t>(static_cast<int>(mapScale * 12));
        if (isLocalPlayer())
            gap = static_cast<uint8_t>(static_cast<int>(gap * 2 * mapScale));
        // Name and bar are clamped separately and could overlap at an edge. At the top the bar is
        // set below the name, at the bottom the name above the bar; at map scale 1 the gap is 12,
        // or 24 for the local player.
        if (nameRect.top() == view.top())
            barRect.moveTo(barRect.left(), nameRect.top() + gap);
        if (barRect.bottom() == view.bottom())
            nameRect.moveTo(nameRect.left(), barRect.top() - gap);
    }

    // The same colour fills the health bar and writes the name. Being covered wins over the blue
    // of an NPC at full health.
    Color fill = m_informationColor;
    if (m_covered)
        fill = CoveredColor;
    else if (g_gameFeatures.getFeature(Qrv::GameBlueNpcHealthBar) && isNpc() && isFullHealth())
        fill = BlueNpcColor;

    const DrawPoolSelection selection(CREATURE_INFORMATION);
    // Fetched after the selection, so that the scale is set on the pool this block draws into.
    // From here on the method must not return early, or the reset at its end would be skipped.
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (pool && informationScale != 1.0f)
        pool->setScaleFactor(informationScale);

    const auto filledBar = [](const Rect& bar, const int fillWidth, const Color& color) {
        g_drawPool.addFilledRect(bar, Color::black);
        if (fillWidth > 0)
            g_drawPool.addFilledRect(Rect(bar.left() + 1, bar.top() + 1, fillWidth, bar.height() - 2), color);
    };

    // Tracks the lowest bar placed so far. If none is drawn it stays at the health bar's place,
    // which the images then use.
    Rect last = barRect;
    // The cast is valid only because isLocalPlayer has been asked first.
    const LocalPlayer* player = isLocalPlayer() ? static_cast<const LocalPlayer*>(this) : nullptr;
    // The fraction is cut off: 50 percent fills 14 of 29 pixels and 3 percent fills none. The mana
    // bars are nested here, so they appear only together with a health bar.
    if ((flags & InformationHealthBar)
        && (g_gameFeatures.getClientVersion() < NpcWithoutHealthBarVersion || !isNpc())) {
        // The fill runs to left + health / 100 × 29 inclusive.
        filledBar(barRect, static_cast<int>(m_healthPercent / 100.0f * 29), fill);
        if ((flags & InformationManaBar) && player) {
            if (player->hasSecondaryResourceBar() && player->getMaxManaShield() != 0) {
                last.translate(0, last.height());
                filledBar(last,
                    static_cast<int>(static_cast<float>(player->getManaShield()) / player->getMaxManaShield() * 29),
                    ManaShieldColor);
            }
            last.translate(0, last.height());
            // A maximum of 0 shows a full bar and avoids dividing by zero.
            const int manaFill = player->getMaxMana() == 0
                ? 29
                : static_cast<int>(static_cast<float>(player->getMana()) / player->getMaxMana() * 29);
            filledBar(last, manaFill, ManaColor);
        }
    }

    if ((flags & InformationHarmony) && player && g_gameFeatures.getFeature(Qrv::GameHarmony)
        && player->usesHarmony()) {
        last.translate(0, last.height());
        g_drawPool.addFilledRect(last, Color::black);
        // Five cells of 5 with 1 between them take up the 29 inner pixels. A harmony of 3 lights
        // the cells 0, 1 and 2.
        for (int i = 0; i < 5; ++i)
            g_drawPool.addFilledRect(Rect(last.left() + 1 + 6 * i, last.top() + 1, 5, last.height() - 2),
                player->getHarmony() > i ? HarmonyColor : UnsetMarkColor);
        last.translate(0, last.height());
        const Rect box(last.left() + (last.width() - 13) / 2, last.top(), 13, last.height());
        g_drawPool.addFilledRect(box, Color::black);
        g_drawPool.addFilledRect(Rect(box.left() + 1, box.top() + 1, 11, box.height() - 2),
            player->isSerene() ? SereneColor : UnsetMarkColor);
    }

    if (flags & InformationName) {
        if (!m_nameShader.empty())
            if (const PainterShaderProgramPtr shader = g_shaders.getShader(m_nameShader))
                g_drawPool.setShaderProgram(shader);
        m_nameText->draw(nameRect, fill);
        g_drawPool.resetShaderProgram();
        if (m_speechText) {
            const Size& size = m_speechText->getCachedText().getTextSize();
            const Rect speech(static_cast<int>(x - size.width() * 0.5), y + 15, size.width(), size.height());
            m_speechText->drawInRect(speech);
        }
    }

    const int anchor = static_cast<int>(last.left() + 15.5);
    // A set value whose texture is missing simply draws nothing.
    const auto image = [](const TexturePtr& texture, const Point& point) {
        if (texture)
            g_drawPool.addTexturedRect(Rect(point, texture->getSize()), texture);
    };
    if (m_skull != 0)
        image(m_skullTexture, Point(anchor + 12, last.top() + 5));
    if (m_shield != 0 && m_showShieldTexture)
        image(m_shieldTexture, Point(anchor, last.top() + 5));
    if (m_emblem != 0)
        image(m_emblemTexture, Point(anchor + 12, last.top() + 16));
    if (m_type != NoType)
        image(m_typeTexture, Point(anchor + 24, last.top() + 16));
    // Shares its place with the skull and is drawn later, so it covers the skull when both are
    // set.
    if (m_icon != 0)
        image(m_iconTexture, Point(anchor + 12, last.top() + 5));
    if (g_gameConfig.isDrawingTyping() && m_typing)
        image(getTypingTexture(), Point(static_cast<int>(nameSize.width() * 0.5 + x + 2), nameRect.top() - 4));

    if (g_gameFeatures.getClientVersion() > IconImagesVersion && m_icons) {
        int drawn = 0;
        for (const CreatureIconImage& icon : m_icons->images) {
            if (!icon.texture)
                continue;
            const Rect place(Point(anchor + 12, last.top() + 5 + 14 * drawn), icon.clip.size());
            g_drawPool.addTexturedRect(place, icon.texture, icon.clip);
            // Counts drawn icons only, so one without a texture leaves no hole: with the second of
            // three missing, the others sit at 5 and 19 below the bar's top.
            ++drawn;
            if (icon.count == 0)
                continue;
            // One text object serves all the icons, so each count is set, measured and drawn
            // before the next replaces it.
            if (!m_iconCountText) {
                m_iconCountText = std::make_unique<CachedText>();
                m_iconCountText->setFont(g_gameConfig.getCreatureNameFont());
            }
            m_iconCountText->setText(std::to_string(icon.count));
            const Size& count = m_iconCountText->getTextSize();
            m_iconCountText->draw(Rect(place.right() + 3, place.top() + (place.height() - count.height()) / 2,
                                      count.width(), count.height()),
                Color::white);
        }
    }
    // Puts the pool back to plain size, matching the condition under which the scale was set.
    if (pool && informationScale != 1.0f)
        pool->setScaleFactor(1.0f);
}
