// A living game object: other players, monsters, NPCs and, through LocalPlayer, the user's own
// character. It keeps what the server says about it (health, speed, outfit, light, skull, shield,
// emblem, type, icons, master, vocation) and raises a Lua event on itself when a value changes, and
// it turns a removal from the map and a placement within one dispatcher pass into a step instead of
// a disappearance. Logic thread only; every deferred job holds a strong reference to the creature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <framework/core/timer.h>
#include <framework/events/declarations.h>
#include <framework/graphics/declarations.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <client/core/const.h>
#include <client/things/outfit.h>

#include "thing.h"

// One icon the server shows beside a creature: its code, its category and a count.
struct CreatureIcon
{
    uint8_t icon { 0 };
    uint8_t category { 0 };
    uint16_t count { 0 };

    bool operator==(const CreatureIcon&) const = default;
};

// An icon image: a clip of a texture with the count drawn over it.
struct CreatureIconImage
{
    TexturePtr texture;
    Rect clip;
    uint16_t count { 0 };
};

// Where the map view puts the map on the screen, for the information blocks over creatures: the
// view rectangle, the draw offset, the stretch of the frame buffer onto the rectangle, the map's
// scale, the camera and the view port around it.
struct CreatureInformationGeometry
{
    Rect rect;
    Point drawOffset;
    float horizontalStretch { 1.0f };
    float verticalStretch { 1.0f };
    float scaleFactor { 1.0f };
    Position camera;
    uint8_t awareLeft { 0 };
    uint8_t awareTop { 0 };
    uint8_t awareRight { 0 };
    uint8_t awareBottom { 0 };
};

// The game session's side of a creature leaving the map: a creature that goes for good stops being
// the session's attack or follow target. The session registers itself; without one nothing is asked.
class CreatureTargets
{
public:
    virtual ~CreatureTargets() = default;
    virtual void onCreatureGone(const CreaturePtr& creature) = 0;
};

class CachedText;

class Creature : public Thing
{
public:
    Creature();
    ~Creature() override;

    static void setTargets(CreatureTargets* targets);
    static CreatureTargets* getTargets();

    bool isCreature() const override { return true; }
    void setId(const uint32_t id) override { m_creatureId = id; }
    uint32_t getId() const override { return m_creatureId; }
    // The type of the outfit: its look type for a creature look, else its aux id in the outfit's
    // category; the null type when there is none.
    const ThingTypePtr& getThingType() const override;
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    // Both displacements the drawing uses: the mount's when the creature rides one, else its own.
    Point getDrawnDisplacement() const;
    // The largest trimmed size over the outfit's layers, at least the sprite size, cached until the
    // outfit changes.
    int getExactSize(
        int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    // The creature's own light when it has a colour and is at least as strong as its type's.
    Light getLight() const override;
    bool hasLight() const override;

    // Drawing (creaturedraw.cpp), into the calling thread's draw pool. dest is the point of the
    // creature's tile; drawThings false draws nothing of the outfit.
    void draw(const Point& dest, bool drawThings = true, LightSink* lightView = nullptr) override;
    // The outfit with everything attached to it, in the normal colour (white) or as a silhouette.
    void internalDraw(Point dest, const Color& color);
    // The outfit into a widget's rectangle, or a size x size square at its corner when size is set.
    void drawOutfit(const Rect& rect, int size, bool center);
    void drawLight(const Point& dest, LightSink* lightView) override;
    // Information flags: health bar, name and speech, the local player's mana and its harmony.
    static constexpr uint32_t InformationHealthBar = 4;
    static constexpr uint32_t InformationName = 8;
    static constexpr uint32_t InformationManaBar = 16;
    static constexpr uint32_t InformationHarmony = 32;
    // The name, bars and images over the creature, into the creature information pool.
    void drawInformation(const CreatureInformationGeometry& geometry, const Point& dest, uint32_t flags);
    // The frame of the outfit, or of the mount.
    int getCurrentAnimationPhase(bool mount = false) const;
    // Pixels the ground under the creature lifts it by, eased between two squares while walking.
    int getDrawElevation() const;
    // A speech text shown under the name, or null.
    void setSpeechText(const StaticTextPtr& text) { m_speechText = text; }
    const StaticTextPtr& getSpeechText() const { return m_speechText; }
    // The speech text, made on first use.
    void setText(const std::string& text, const Color& color);
    // Empty without a speech text.
    std::string getText() const;
    void clearText() { setText("", Color::white); }
    // A widget that draws the information block in place of the map view, pinned over the creature
    // in the map's table of attached widgets; the one it replaces leaves that table (and is destroyed).
    void setWidgetInformation(const UIWidgetPtr& widget);
    const UIWidgetPtr& getWidgetInformation() const { return m_widgetInformation; }
    const CachedText& getNameText();

    // Placement on and removal from the map; see creature.cpp for how the two pair into a step.
    void onAppear() override;
    void onDisappear() override;

    // Setters of what the server sends: each raises its event only when the value changes.
    void setName(const std::string& name);
    void setHealthPercent(uint8_t percent);
    void setManaPercent(const uint8_t percent) { m_manaPercent = percent; }
    void setSpeed(uint16_t speed);
    void setBaseSpeed(uint16_t speed);
    void setType(uint8_t type);
    void setIcon(uint8_t icon);
    void setSkull(uint8_t skull);
    void setShield(uint8_t shield);
    void setEmblem(uint8_t emblem);
    // Replaces the list and raises onIconsChange once per entry, whatever it held before.
    void setIcons(const std::vector<CreatureIcon>& icons);
    // An outfit equal to the current one changes nothing; an unknown look keeps the current one.
    void setOutfit(const Outfit& outfit, bool raiseEvent = true);
    void setLight(const Light& light) { m_light = light; }
    void setMasterId(const uint32_t id) { m_masterId = id; }
    void setVocation(const uint8_t vocation) { m_vocation = vocation; }
    void setDirection(Qrv::Direction direction);
    // Set by the map view while it builds a frame, so its event waits for the next dispatcher pass.
    void setCovered(bool covered);

    // Images of the information block, loaded unsmoothed.
    void setSkullTexture(const std::string& path);
    // A blinking shield toggles every shield-blink interval while the creature has a shield.
    void setShieldTexture(const std::string& path, bool blink);
    void setEmblemTexture(const std::string& path);
    void setTypeTexture(const std::string& path);
    void setIconTexture(const std::string& path);
    void setTypingIconTexture(const std::string& path);
    void setIconsTexture(const std::string& path, const Rect& clip, uint16_t count);
    void updateShield();

    // A square in the colour of an 8-bit light colour index, shown for the volatile-square time.
    void addTimedSquare(uint8_t colorIndex);
    void showStaticSquare(const Color& color);
    void hideStaticSquare() { m_showStaticSquare = false; }
    void hideTimedSquare() { m_showTimedSquare = false; }

    void setTyping(const bool typing) { m_typing = typing; }
    // Tells the server the creature's typing state, through the game session.
    void sendTyping() const;
    void setMountShader(const std::string& name);
    void setNameShader(const std::string& name) { m_nameShader = name; }
    void setDrawOutfitColor(const bool draw) { m_drawOutfitColor = draw; }
    // Each true is one more reason not to animate walking; each false takes one away.
    void setDisableWalkAnimation(bool disable);
    void setBounce(uint8_t minHeight, uint8_t height, uint16_t speed);
    // The next placement one square away from the last position plays as a step.
    void walkOnNextAppear() { m_allowAppearWalk = true; }
    void setPassable(const bool passable) { m_passable = passable; }
    void setCameraFollowing(const bool following) { m_cameraFollowing = following; }

    // Raises onCreate on the creature.
    void onCreate();

    // Paperdolls in priority order, equal priorities in arrival order. An attached one takes the
    // creature's drawn direction and hears onAttach in the next dispatcher pass; a detached one hears
    // onDetach before it goes. A null paperdoll is ignored.
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    // Every paperdoll of that priority.
    bool detachPaperdollBySlot(uint8_t slot);
    void clearPaperdolls();
    PaperdollPtr getPaperdollById(uint16_t id) const;
    bool hasPaperdollById(const uint16_t id) const { return getPaperdollById(id) != nullptr; }
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }
    // Every paperdoll with a type faces the creature's drawn direction of this direction.
    void setPaperdollsDirection(Qrv::Direction direction) const;

    // The direction an outfit is drawn facing: diagonals show the east or west column.
    static Qrv::Direction drawnDirection(Qrv::Direction direction);
    // A step of one square, timed like the server's own step: the creature slides from the old
    // square onto the new one while its outfit cycles through the walking frames.
    virtual void walk(const Position& oldPos, const Position& newPos);
    // Ends a step in progress at once.
    virtual void stopWalk();
    virtual void terminateWalk();
    // Called after every walk update.
    virtual void onWalking() { }
    // The step time in ms over the ground of the last step's square, or of the square one step in
    // dir; a diagonal last step takes the diagonal time unless it is ignored.
    uint16_t getStepDuration(bool ignoreDiagonal = false, Qrv::Direction dir = Qrv::InvalidDirection);
    // Turns now, or when the step in progress ends.
    void turn(Qrv::Direction direction);
    // Walking frames without moving for as long as the duration is not 0.
    void setStaticWalking(uint16_t duration);
    // A lift along a parabola that peaks at height pixels halfway through duration ms.
    void jump(int height, int duration);

    bool isWalking() const { return m_walking; }
    float getStepProgress() const;
    int64_t getWalkTicksElapsed() const { return m_walkTimer.ticksElapsed(); }
    float getStepTicksLeft() const;
    uint8_t getWalkedPixels() const { return m_walkedPixels; }
    const Point& getWalkOffset() const { return m_walkOffset; }
    uint8_t getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    Qrv::Direction getLastStepDirection() const { return m_lastStepDirection; }
    const Position& getLastStepFromPosition() const { return m_lastStepFromPosition; }
    const Position& getLastStepToPosition() const { return m_lastStepToPosition; }
    const WalkingTilePtr& getWalkingTile() const { return m_walkingTile; }
    uint16_t getStaticWalkDuration() const { return m_staticWalkDuration; }
    const PointF& getJumpOffset() const { return m_jumpOffset; }
    uint16_t getWalkUpdateInterval() const { return m_stepCache.walkUpdateInterval; }

    const std::string& getName() const { return m_name; }
    const std::string& getNameShader() const { return m_nameShader; }
    uint8_t getHealthPercent() const { return m_healthPercent; }
    uint8_t getManaPercent() const { return m_manaPercent; }
    uint16_t getSpeed() const { return m_speed; }
    uint16_t getBaseSpeed() const { return m_baseSpeed; }
    // The speed after the speed formula, for step timing.
    uint16_t getFormulaSpeed() const { return m_formulaSpeed; }
    uint8_t getType() const { return m_type; }
    uint8_t getIcon() const { return m_icon; }
    uint8_t getSkull() const { return m_skull; }
    uint8_t getShield() const { return m_shield; }
    uint8_t getEmblem() const { return m_emblem; }
    const std::vector<CreatureIcon>& getIcons() const;
    const std::vector<CreatureIconImage>& getIconImages() const;
    const Outfit& getOutfit() const { return m_outfit; }
    Qrv::Direction getDirection() const { return m_direction; }
    uint32_t getMasterId() const { return m_masterId; }
    uint8_t getVocation() const { return m_vocation; }
    const Color& getInformationColor() const { return m_informationColor; }
    const Position& getOldPosition() const { return m_oldPosition; }

    const TexturePtr& getSkullTexture() const { return m_skullTexture; }
    const TexturePtr& getShieldTexture() const { return m_shieldTexture; }
    const TexturePtr& getEmblemTexture() const { return m_emblemTexture; }
    const TexturePtr& getTypeTexture() const { return m_typeTexture; }
    const TexturePtr& getIconTexture() const { return m_iconTexture; }
    // The configured typing icon unless a script set another.
    const TexturePtr& getTypingTexture();
    bool isShowingShieldTexture() const { return m_showShieldTexture; }

    bool isTimedSquareVisible() const { return m_showTimedSquare; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }
    bool isStaticSquareVisible() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }

    bool getTyping() const { return m_typing; }
    uint8_t getMountShaderId() const { return m_mountShaderId; }
    bool isDrawingOutfitColor() const { return m_drawOutfitColor; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation != 0; }
    bool isAllowingAppearWalk() const { return m_allowAppearWalk; }
    bool isPassable() const { return m_passable; }
    bool isCameraFollowing() const { return m_cameraFollowing; }

    bool isRemoved() const { return m_removed; }
    bool isCovered() const { return m_covered; }
    bool isDead() const { return m_healthPercent == 0; }
    bool isFullHealth() const { return m_healthPercent == 100; }
    // An outfit of the invisible effect look.
    bool isInvisible() const;
    // Everyone but an invisible creature that is not a player.
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }

    // The colour of an 8-bit light colour index as squares show it: 216 and more are transparent,
    // 0 reads as 1.
    static Color colorFromIndex(uint8_t index);

protected:
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    // The internal steps of a walk.
    void nextWalkUpdate();
    void updateWalk();
    void updateWalkOffset(uint8_t walkedPixels);
    void updateWalkAnimation();
    void updateWalkingTile();
    // Steps the player took ahead of the server that it has not confirmed yet; the followed local
    // player's step time grows with them.
    virtual size_t getUnconfirmedSteps() const { return 0; }
    // The speed changed: the local player times its wait for the server's confirmation again.
    virtual void onSpeedChanged() { }
    void onAttachEffect(const AttachedEffectPtr& effect) override;
    void onAttachEffectDispatched(const AttachedEffectPtr& effect) override;
    void onDetachEffect(const AttachedEffectPtr& effect) override;

private:
    // The owner of deferred jobs: every event holds the creature until it has run.
    CreaturePtr self();
    void setTexture(TexturePtr& texture, const std::string& path);
    void finishDisappearance();
    void cancelWalkUpdate();
    // nextWalkUpdate with the reference the next update holds, taken from the one running.
    void scheduleWalkUpdate(CreaturePtr holder);
    void updateJump();

    // The last step time computed, kept until the speed or the ground changes.
    struct StepCache
    {
        uint16_t speed { 0 };
        uint16_t groundSpeed { 0 };
        uint16_t duration { 0 };
        uint16_t walkUpdateInterval { 0 };
        uint16_t diagonalDuration { 0 };
    };

    struct Icons
    {
        std::vector<CreatureIcon> entries;
        std::vector<CreatureIconImage> images;
    };

    // The jump or bounce lift, in pixels up and left, at the pool's scale.
    Point liftOffset(float scale) const;
    void drawColoredLayers(const ThingTypePtr& type, const Point& dest, int phase, int zPattern, bool normalPass,
        bool shaderThroughBuffer, const PainterShaderProgramPtr& shader, const Color& color);

    std::unique_ptr<Icons> m_icons;
    std::unique_ptr<CachedText> m_nameText;
    std::unique_ptr<CachedText> m_iconCountText;
    std::string m_nameTextOf;
    StaticTextPtr m_speechText;
    UIWidgetPtr m_widgetInformation;
    std::vector<PaperdollPtr> m_paperdolls;
    TexturePtr m_skullTexture;
    TexturePtr m_shieldTexture;
    TexturePtr m_emblemTexture;
    TexturePtr m_typeTexture;
    TexturePtr m_iconTexture;
    TexturePtr m_typingTexture;
    EventPtr m_disappearEvent;
    // The dispatcher owns these events, whose callbacks hold the creature; the creature only watches
    // them, or each would keep the other alive once the dispatcher let go.
    std::weak_ptr<Event> m_walkUpdateEvent;
    std::weak_ptr<Event> m_walkFinishEvent;
    WalkingTilePtr m_walkingTile;
    Timer m_walkTimer;
    Timer m_walkAnimationTimer;
    Timer m_jumpTimer;
    StepCache m_stepCache;
    Position m_lastStepFromPosition;
    Position m_lastStepToPosition;
    Point m_walkOffset;
    PointF m_jumpOffset;
    float m_jumpHeight { 0 };
    float m_jumpDuration { 0 };
    uint16_t m_staticWalkDuration { 0 };
    // The ground speed of the step in progress's square, 0 until measured.
    uint16_t m_stepGroundSpeed { 0 };
    uint8_t m_walkedPixels { 0 };
    uint8_t m_walkAnimationPhase { 0 };
    Qrv::Direction m_walkTurnDirection { Qrv::InvalidDirection };
    Qrv::Direction m_lastStepDirection { Qrv::InvalidDirection };
    bool m_walking { false };
    std::string m_name;
    std::string m_nameShader;
    Position m_oldPosition;
    Outfit m_outfit;
    Light m_light;
    Color m_timedSquareColor { Color::white };
    Color m_staticSquareColor { Color::white };
    Color m_informationColor { Color::white };
    Timer m_bounceTimer;
    uint8_t m_bounceMinHeight { 0 };
    uint8_t m_bounceHeight { 0 };
    uint16_t m_bounceSpeed { 0 };
    uint32_t m_creatureId { 0 };
    uint32_t m_masterId { 0 };
    uint16_t m_formulaSpeed { 0 };
    uint16_t m_speed { 0 };
    uint16_t m_baseSpeed { 0 };
    uint8_t m_type { 255 };
    uint8_t m_healthPercent { 101 };
    uint8_t m_manaPercent { 101 };
    uint8_t m_skull { 0 };
    uint8_t m_icon { 0 };
    uint8_t m_shield { 0 };
    uint8_t m_emblem { 0 };
    uint8_t m_exactSize { 0 };
    uint8_t m_disableWalkAnimation { 0 };
    uint8_t m_mountShaderId { 0 };
    uint8_t m_vocation { 0 };
    Qrv::Direction m_direction { Qrv::South };
    bool m_shieldBlink { false };
    bool m_allowAppearWalk { false };
    bool m_showTimedSquare { false };
    bool m_showStaticSquare { false };
    bool m_cameraFollowing { false };
    bool m_removed { true };
    bool m_drawOutfitColor { true };
    bool m_showShieldTexture { true };
    bool m_typing { false };
    bool m_typingTextureLoaded { false };
    bool m_covered { false };
    bool m_passable { false };
};

// The three kinds the protocol tells apart; they differ only in the identity test.
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }
};

class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};

class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};
