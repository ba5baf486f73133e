/*
 * Holds a creature's state as it is changed from outside and raises Lua events for the changes,
 * mostly after checking that the value really differs. Removal from the map takes two parts:
 * onDisappear puts the real work off by one dispatcher pass, and onAppear cancels it, which lets a
 * removal and a placement next to it become a step. The outfit decides the thing type, and through
 * it the displacement and exact size; effects that transform the creature go through setOutfit
 * too. Work handed to the dispatcher holds a shared reference, so the creature outlives it.
 */
#include "creature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <framework/core/logger.h>
#include <framework/core/repeatedlog.h>
#include <framework/core/stats.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/stdext/exception.h>
#include <framework/ui/uiwidget.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtypemanager.h>

#include "attachedeffect.h"
#include "creaturemap.h"
#include "localplayer.h"
#include "objectluavaluecasts.h"
#include "paperdoll.h"
#include "statictext.h"
#include "thingworld.h"

namespace {

// One listener shared by all creatures and not owned here; it is null until setTargets is called.
CreatureTargets* g_targets = nullptr;

constexpr auto DefaultOutfitShader = "Outfit - Default";
// The look of invisible creatures: a magic effect without sprites.
constexpr uint16_t InvisibleEffect = 13;

// Health bar and name colours, from the lowest percent each starts at down.
struct HealthColor
{
    uint8_t from;
    Color color;
};
// The order must stay from high to low, because setHealthPercent takes the first entry that fits.
// The entry at 0 makes sure that one does.
constexpr HealthColor HealthColors[] = {
    { 93, Color::from8bit(0x00, 0xBC, 0x00) },
    { 61, Color::from8bit(0x50, 0xA1, 0x50) },
    { 31, Color::from8bit(0xA1, 0xA1, 0x00) },
    { 9, Color::from8bit(0xBF, 0x0A, 0x0A) },
    { 4, Color::from8bit(0x91, 0x0F, 0x0F) },
    { 0, Color::from8bit(0x85, 0x0C, 0x0C) },
};

// The icon getters return references, so a creature without icon storage needs a lasting empty
// list to refer to.
const std::vector<CreatureIcon> NoIcons;
const std::vector<CreatureIconImage> NoIconImages;

bool isFound(const ThingTypePtr& type)
{
    return type && !type->isNull();
}

// Stores the value; true when it differs from the one stored before.
template <typename T> bool update(T& stored, const T value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// A paperdoll faces one of the four sides: diagonals show the east or west column, as the outfit does.
uint8_t paperdollDirection(const Qrv::Direction direction)
{
    // Indexed by the direction's number: the four sides come first, then the two diagonals drawn
    // east and the two drawn west.
    constexpr uint8_t Drawn[]
        = { Qrv::North, Qrv::East, Qrv::South, Qrv::West, Qrv::East, Qrv::East, Qrv::West, Qrv::West };
    // A number past the table faces south instead of reading beyond its end.
    return direction < std::size(Drawn) ? Drawn[direction] : static_cast<uint8_t>(Qrv::South);
}

} // namespace

Creature::Creature()
{
    g_stats.addCreature();
}

Creature::~Creature()
{
    // Null never reaches the shared_from_this call in setWidgetInformation, which would throw here
    // because no shared reference is left.
    setWidgetInformation(nullptr);
    g_stats.removeCreature();
}

void Creature::setText(const std::string& text, const Color& color)
{
    // Made on first use, so a creature that never speaks carries no text object.
    if (!m_speechText)
        m_speechText = std::make_shared<StaticText>();
    m_speechText->setText(text);
    m_speechText->setColor(color);
}

std::string Creature::getText() const
{
    return m_speechText ? m_speechText->getText() : std::string();
}

void Creature::setWidgetInformation(const UIWidgetPtr& widget)
{
    if (widget == m_widgetInformation)
        return;
    // Taken out first: the map destroys the widget it lets go, whose events may come back here.
    const UIWidgetPtr old = std::exchange(m_widgetInformation, widget);
    if (old && !old->isDestroyed())
        ThingWorld::removeAttachedWidget(old);
    if (!widget)
        return;
    widget->setDraggable(false);
    ThingWorld::addAttachedWidget(widget, std::static_pointer_cast<Creature>(shared_from_this()));
}

void Creature::sendTyping() const
{
    ThingWorld::sendTyping(m_typing);
}

void Creature::setTargets(CreatureTargets* const targets)
{
    g_targets = targets;
}

CreatureTargets* Creature::getTargets()
{
    return g_targets;
}

CreaturePtr Creature::self()
{
    // Throws std::bad_weak_ptr for a creature no shared reference holds: it cannot defer work.
    return std::static_pointer_cast<Creature>(shared_from_this());
}

// Resolves the type from the outfit at every call, so there is no stored pointer to refresh after
// an outfit change. A creature look is found by the outfit's id, any other look by its aux id. A
// category or id outside the lists gives the empty pointer, which is static because a reference is
// returned.
const ThingTypePtr& Creature::getThingType() const
{
    static const ThingTypePtr none;
    const ThingCategory category = m_outfit.getCategory();
    if (category >= ThingLastCategory)
        return none;
    const uint16_t id = category == ThingCategoryCreature ? m_outfit.getId() : m_outfit.getAuxId();
    const ThingTypeList& types = g_things.getThingTypes(category);
    return id < types.size() ? types[id] : none;
}

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {};
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return { 8, 8 };
    return Thing::getDisplacement();
}

// Unlike getDisplacement, this takes the mount's displacement for a mounted creature. A mount
// whose id is past the list or whose type is not found falls back to the creature's own type, and
// a missing type gives a zero point.
Point Creature::getDrawnDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {};
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return { 8, 8 };
    if (m_outfit.hasMount()) {
        const ThingTypeList& mounts = g_things.getThingTypes(ThingCategoryCreature);
        if (m_outfit.getMount() < mounts.size() && isFound(mounts[m_outfit.getMount()]))
            return mounts[m_outfit.getMount()]->getDisplacement();
    }
    const ThingTypePtr& type = getThingType();
    return isFound(type) ? type->getDisplacement() : Point();
}

int Creature::getDisplacementX() const
{
    return getDrawnDisplacement().x;
}

int Creature::getDisplacementY() const
{
    return getDrawnDisplacement().y;
}

// Measures once and then answers from the cache, where 0 means not measured yet; setOutfit puts
// the 0 back. A creature look takes the largest of its type's layers, with z pattern 1 when
// mounted, while item and effect looks measure a single frame. Without a type the result is the
// sprite size.
int Creature::getExactSize(int, int, const int yPattern, int, int)
{
    if (m_exactSize != 0)
        return m_exactSize;
    int size = 0;
    if (hasType()) {
        if (m_outfit.getCategory() == ThingCategoryCreature) {
            const int zPattern = m_outfit.hasMount() ? 1 : 0;
            for (int layer = 0; layer < getThingType()->getLayers(); ++layer)
                size = std::max(size, Thing::getExactSize(layer, 0, yPattern, zPattern, 0));
        } else {
            size = Thing::getExactSize(0, 0, 0, 0, 0);
        }
    }
    // The cache is 8 bits wide; no sprite of a creature is larger.
    m_exactSize = static_cast<uint8_t>(std::clamp<int>(size, g_gameConfig.getSpriteSize(), 255));
    return m_exactSize;
}

Light Creature::getLight() const
{
    const Light typeLight = Thing::getLight();
    // The creature's own light wins a tie: at intensity 5 against the type's 5 it is used, at 4
    // the type's is. A colour of 0 means it has none of its own.
    if (m_light.color != 0 && m_light.intensity >= typeLight.intensity)
        return m_light;
    return typeLight;
}

bool Creature::hasLight() const
{
    return Thing::hasLight() || getLight().intensity != 0;
}

// Sorts a placement into a return after a finished removal, no move at all, a step, or a jump, in
// that order. The removed case has to come first: finishDisappearance has cleared the old position
// by then, so comparing against it would say nothing about a step.
void Creature::onAppear()
{
    // If it stayed pending, the removal would run in the next pass and take away the creature just
    // placed.
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }

    // Sent before the branches below, so the walk offset is the one from before the walk is
    // stopped or a new step begins.
    if (m_cameraFollowing && m_position != m_oldPosition) {
        if (CreatureMap* const map = CreatureMap::get())
            map->notifyCameraMove(m_walkOffset);
    }

    if (m_removed) {
        stopWalk();
        m_removed = false;
        callLuaField("onAppear");
        return;
    }
    // Taken off and put back on the same square: the walk goes on and no event is raised.
    if (m_position == m_oldPosition)
        return;

    // A removal and a placement one square away within one dispatcher pass is a step.
    const bool adjacent = m_position.z == m_oldPosition.z && std::abs(m_position.x - m_oldPosition.x) <= 1
        && std::abs(m_position.y - m_oldPosition.y) <= 1;
    // From 100, 100 to 101, 101 on one floor is a step; to 102, 100 is not. The permission is used
    // up by one step, and without it even a neighbouring square is handled as a jump.
    if (adjacent && m_allowAppearWalk) {
        m_allowAppearWalk = false;
        walk(m_oldPosition, m_position);
        callLuaField("onWalk", m_oldPosition, m_position);
        return;
    }
    // The cancelled removal never raised its onDisappear, so it is raised here to keep the two
    // events paired.
    stopWalk();
    callLuaField("onDisappear");
    callLuaField("onAppear");
}

void Creature::onDisappear()
{
    // A second removal in the same pass replaces the first, so the work is done once.
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    // onAppear compares the new square with this one to recognise a step.
    m_oldPosition = m_position;
    // Waits for the next pass, so that a placement in this one can still turn it into a step.
    m_disappearEvent = g_dispatcher.addEvent([creature = self()] { creature->finishDisappearance(); });
}

void Creature::finishDisappearance()
{
    m_removed = true;
    stopWalk();
    // Raised while the position still holds the square left, so a handler can read it; it is
    // cleared only afterwards.
    callLuaField("onDisappear");
    // The local player keeps its position across a floor change or a teleport.
    if (!isLocalPlayer())
        setPosition(Position());
    m_oldPosition = Position();
    m_disappearEvent = nullptr;
    // Told last, when the position and the pending event are already settled.
    if (g_targets)
        g_targets->onCreatureGone(self());
}

void Creature::onPositionChange(const Position& newPos, const Position& oldPos)
{
    // The sounds around the player follow where it is drawn, a step walked ahead of the server too.
    if (isLocalPlayer())
        LocalPlayer::notifyPositionListener(newPos, oldPos);
    callLuaField("onPositionChange", newPos, oldPos);
}

void Creature::setName(const std::string& name)
{
    if (name == m_name)
        return;
    // Moving is possible because a reference to m_name itself would have compared equal and
    // returned above.
    const std::string old = std::move(m_name);
    m_name = name;
    callLuaField("onChangeName", m_name, old);
}

// An unchanged percent returns early, so a repeated 0 does not raise onDeath again. On a drop to 0
// the percent event comes before onDeath, and the new colour is in place for both.
void Creature::setHealthPercent(const uint8_t percent)
{
    if (percent == m_healthPercent)
        return;
    // A percent of 60 fails the entries at 93 and 61 and takes the one at 31.
    for (const HealthColor& entry : HealthColors) {
        if (percent >= entry.from) {
            m_informationColor = entry.color;
            break;
        }
    }
    const uint8_t old = m_healthPercent;
    m_healthPercent = percent;
    callLuaField("onHealthPercentChange", percent, old);
    if (percent == 0)
        callLuaField("onDeath");
}

void Creature::setSpeed(const uint16_t speed)
{
    if (speed == m_speed)
        return;
    const uint16_t old = m_speed;
    m_speed = speed;

    const auto& [a, b, c] = g_gameFeatures.getSpeedFormula();
    // Without the feature, or with a parameter at 0, this block leaves m_formulaSpeed at its
    // earlier value.
    if (g_gameFeatures.getFeature(Qrv::GameNewSpeedLaw) && a != 0 && b != 0 && c != 0) {
        // The speed is doubled in 16 bits first, as servers have always computed it.
        const int x = (2 * speed % 65536) / 2;
        // Up to 32767 x is the speed itself; above that the 16 bits wrap, so 40000 doubles to
        // 80000, leaves 14464 and halves to 7232. The result stays 1 when x + b is not above 0,
        // where the logarithm has no value.
        int formula = 1;
        if (x > -b) {
            // The parameters come from the server: a result past the 16 bits (or not a number) is
            // bounded before it becomes an integer.
            const double value = std::floor(a * std::log(x + b) + c + 0.5);
            // Anything that is not a number fails both comparisons and gives 1, as do results
            // below 1. The 0.5 added before the floor rounds to the nearest whole number, so 219.6
            // becomes 220.
            formula = value >= 65535.0 ? 65535 : value >= 1.0 ? static_cast<int>(value) : 1;
        }
        m_formulaSpeed = static_cast<uint16_t>(std::min(formula, 65535));
    }
    onSpeedChanged();
    // The step in progress is timed again at once with the new speed.
    if (m_walking)
        nextWalkUpdate();
    callLuaField("onSpeedChange", speed, old);
}

void Creature::setBaseSpeed(const uint16_t speed)
{
    // Read before update overwrites it, because the event passes both values.
    const uint16_t old = m_baseSpeed;
    if (update(m_baseSpeed, speed))
        callLuaField("onBaseSpeedChange", speed, old);
}

void Creature::setType(const uint8_t type)
{
    if (update(m_type, type))
        callLuaField("onTypeChange", type);
}

void Creature::setIcon(const uint8_t icon)
{
    if (update(m_icon, icon))
        callLuaField("onIconChange", icon);
}

void Creature::setSkull(const uint8_t skull)
{
    if (update(m_skull, skull))
        callLuaField("onSkullChange", skull);
}

void Creature::setShield(const uint8_t shield)
{
    if (update(m_shield, shield))
        callLuaField("onShieldChange", shield);
}

void Creature::setEmblem(const uint8_t emblem)
{
    if (update(m_emblem, emblem))
        callLuaField("onEmblemChange", emblem);
}

void Creature::setIcons(const std::vector<CreatureIcon>& icons)
{
    if (!m_icons)
        m_icons = std::make_unique<Icons>();
    // The whole list is replaced before the first event, so a handler that asks for the icons sees
    // all of them. An empty list clears the entries and raises no event.
    m_icons->entries = icons;
    for (const CreatureIcon& icon : icons)
        callLuaField("onIconsChange", icon.icon, icon.category, icon.count);
}

const std::vector<CreatureIcon>& Creature::getIcons() const
{
    return m_icons ? m_icons->entries : NoIcons;
}

const std::vector<CreatureIconImage>& Creature::getIconImages() const
{
    return m_icons ? m_icons->images : NoIconImages;
}

void Creature::setOutfit(const Outfit& outfit, const bool raiseEvent)
{
    if (outfit == m_outfit)
        return;
    Outfit look = outfit;
    // Scripts and old messages leave the category out: an item id makes an item look.
    if (!look.isValid())
        look.setCategory(look.getAuxId() == 0 ? ThingCategoryCreature : ThingCategoryItem);

    const Outfit old = m_outfit;
    // Stored before the check because getThingType reads m_outfit. A look whose type is not found
    // is logged and the old outfit goes back in, without an event.
    m_outfit = look;
    m_patternZ = 0;
    // Makes getExactSize measure again for the new look.
    m_exactSize = 0;

    const ThingTypePtr& type = getThingType();
    if (!isFound(type)) {
        g_logger.error("Creature::setOutfit - Invalid thing type for creature {}.", m_creatureId);
        m_outfit = old;
        return;
    }
    m_id = type->getId();
    // The tile under a creature keeps what its type adds to the tile's summaries.
    if (m_stackPos >= 0)
        ThingWorld::typeChanged(*this);
    // The mounted frames are the second z pattern; a type without them shows the creature unmounted.
    if (m_outfit.hasMount())
        m_patternZ = type->getNumPatternZ() >= 2 ? 1 : 0;
    if (g_gameFeatures.getFeature(Qrv::GameWingsAurasEffectsShader)) {
        m_outfit.setWing(0);
        m_outfit.setAura(0);
        m_outfit.setEffect(0);
        m_outfit.setShader(DefaultOutfitShader);
    }
    // Passes the outfit as stored, which can differ from the argument, for instance in a category
    // filled in above.
    if (raiseEvent)
        callLuaField("onOutfitChange", m_outfit, old);
}

// A number past north-west is stored but leaves the drawn column as it was; paperdolls turn south
// for it.
void Creature::setDirection(const Qrv::Direction direction)
{
    m_direction = direction;
    // A creature that turns, or is placed facing a way, is drawn facing it, not only one that steps.
    if (direction <= Qrv::NorthWest)
        m_patternX = drawnDirection(direction);
    setAttachedEffectDirection(direction);
    setPaperdollsDirection(direction);
}

void Creature::setCovered(const bool covered)
{
    if (covered == m_covered)
        return;
    const bool old = m_covered;
    m_covered = covered;
    // Both values are captured, so the event reports this change even if the flag flips again
    // before it runs.
    g_dispatcher.addEvent([creature = self(), covered, old] { creature->callLuaField("onCovered", covered, old); });
}

void Creature::setTexture(TexturePtr& texture, const std::string& path)
{
    // A missing or broken image leaves the creature without it; scripts name these files.
    // Every creature the server marks asks for the file again: each missing file is reported once.
    static RepeatedLog missingImages(Fw::LogError);
    try {
        texture = g_textures.getTexture(path, false);
    } catch (const stdext::exception& e) {
        missingImages.log(path, "Creature: unable to load image '{}': {}", path, e.what());
        // Drops an earlier image too, so a failed load does not leave the old mark showing.
        texture = nullptr;
    }
}

void Creature::setSkullTexture(const std::string& path)
{
    setTexture(m_skullTexture, path);
}

void Creature::setShieldTexture(const std::string& path, const bool blink)
{
    setTexture(m_shieldTexture, path);
    m_showShieldTexture = true;
    // Starts the chain of updateShield calls only when blinking was off. A running chain renews
    // itself, and a second one would toggle the mark twice in each period.
    if (blink && !m_shieldBlink) {
        g_dispatcher.scheduleEvent(
            [creature = self()] { creature->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    }
    m_shieldBlink = blink;
}

void Creature::setEmblemTexture(const std::string& path)
{
    setTexture(m_emblemTexture, path);
}

void Creature::setTypeTexture(const std::string& path)
{
    setTexture(m_typeTexture, path);
}

void Creature::setIconTexture(const std::string& path)
{
    setTexture(m_iconTexture, path);
}

void Creature::setTypingIconTexture(const std::string& path)
{
    setTexture(m_typingTexture, path);
    // Set even when the load failed, so that getTypingTexture does not put the configured icon in
    // place of the script's choice.
    m_typingTextureLoaded = true;
}

const TexturePtr& Creature::getTypingTexture()
{
    // The configured icon is loaded when it is first drawn, not with every creature made.
    if (!m_typingTextureLoaded) {
        // Set before loading, so a missing file is tried once and not at every draw.
        m_typingTextureLoaded = true;
        if (!g_gameConfig.getTypingIcon().empty())
            setTexture(m_typingTexture, g_gameConfig.getTypingIcon());
    }
    return m_typingTexture;
}

void Creature::setIconsTexture(const std::string& path, const Rect& clip, const uint16_t count)
{
    CreatureIconImage image;
    setTexture(image.texture, path);
    image.clip = clip;
    image.count = count;
    if (!m_icons)
        m_icons = std::make_unique<Icons>();
    m_icons->images.push_back(std::move(image));
}

// Each call flips the mark and schedules the next one while there is a shield and blinking is on.
// Once blinking has been turned off, the chain ends with the mark shown, whichever half it was in.
void Creature::updateShield()
{
    m_showShieldTexture = !m_showShieldTexture;
    if (m_shield != 0 && m_shieldBlink) {
        g_dispatcher.scheduleEvent(
            [creature = self()] { creature->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    } else if (!m_shieldBlink) {
        m_showShieldTexture = true;
    }
}

// The index is a number of three base-6 digits for red, green and blue, each step worth 51. Index
// 180 gives 5, 0, 0 and so full red; 215 gives 5, 5, 5, white. Index 0 is treated as 1, a dark
// blue, and 216 and above are transparent.
Color Creature::colorFromIndex(const uint8_t index)
{
    if (index >= 216)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    const int n = std::max<int>(index, 1);
    return Color::from8bit(
        static_cast<uint8_t>(n / 36 * 51), static_cast<uint8_t>(n / 6 % 6 * 51), static_cast<uint8_t>(n % 6 * 51));
}

void Creature::addTimedSquare(const uint8_t colorIndex)
{
    m_showTimedSquare = true;
    m_timedSquareColor = colorFromIndex(colorIndex);
    g_dispatcher.scheduleEvent(
        [creature = self()] { creature->m_showTimedSquare = false; }, g_gameConfig.getVolatileSquareDuration());
}

void Creature::showStaticSquare(const Color& color)
{
    m_showStaticSquare = true;
    m_staticSquareColor = color;
}

void Creature::setMountShader(const std::string& name)
{
    // Cleared first, so an empty or unknown name leaves the mount without a shader.
    m_mountShaderId = 0;
    if (name.empty())
        return;
    if (const PainterShaderProgramPtr shader = g_shaders.getShader(name))
        m_mountShaderId = shader->getId();
}

// Counts requests instead of keeping a flag: with two effects disabling the animation, detaching
// one takes the count from 2 to 1 and it stays disabled. The limits at 0 and 255 keep the 8-bit
// count from wrapping.
void Creature::setDisableWalkAnimation(const bool disable)
{
    if (disable) {
        if (m_disableWalkAnimation < 255)
            ++m_disableWalkAnimation;
    } else if (m_disableWalkAnimation > 0) {
        --m_disableWalkAnimation;
    }
}

void Creature::setBounce(const uint8_t minHeight, const uint8_t height, const uint16_t speed)
{
    m_bounceMinHeight = minHeight;
    m_bounceHeight = height;
    m_bounceSpeed = speed;
    // The new wave starts from its beginning, not from the time the old one had reached.
    m_bounceTimer.restart();
}

void Creature::onCreate()
{
    callLuaField("onCreate");
}

void Creature::attachPaperdoll(const PaperdollPtr& paperdoll)
{
    if (!paperdoll)
        return;
    paperdoll->setDirection(paperdollDirection(m_direction));
    // Finds the first paperdoll of higher priority, which keeps the list ascending and equal ones
    // in order of attachment: a new 2 joining 1, 2, 3 goes right before the 3.
    const auto at = std::find_if(m_paperdolls.begin(), m_paperdolls.end(),
        [&](const PaperdollPtr& attached) { return attached->getPriority() > paperdoll->getPriority(); });
    m_paperdolls.insert(at, paperdoll);
    // Raised from the dispatcher, after the caller has finished; the captured references keep both
    // objects alive until then.
    g_dispatcher.addEvent([creature = self(), paperdoll] { paperdoll->callLuaField("onAttach", creature); });
}

bool Creature::detachPaperdollById(const uint16_t id)
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(),
        [id](const PaperdollPtr& paperdoll) { return paperdoll->getId() == id; });
    if (it == m_paperdolls.end())
        return false;
    // A copy of the pointer, because the handler may take the list's own away and leave the
    // iterator invalid.
    const PaperdollPtr paperdoll = *it;
    paperdoll->callLuaField("onDetach", self());
    // The handler may have changed the list.
    std::erase(m_paperdolls, paperdoll);
    return true;
}

bool Creature::detachPaperdollBySlot(const uint8_t slot)
{
    // The slot is matched against the priority, and several paperdolls can share one. They are
    // collected first because a handler may change m_paperdolls, which must not happen while it is
    // being walked.
    std::vector<PaperdollPtr> detached;
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        if (paperdoll->getPriority() == slot)
            detached.push_back(paperdoll);
    for (const PaperdollPtr& paperdoll : detached) {
        paperdoll->callLuaField("onDetach", self());
        std::erase(m_paperdolls, paperdoll);
    }
    return !detached.empty();
}

void Creature::clearPaperdolls()
{
    // The list is emptied before the events, so handlers see a creature without paperdolls, and
    // one they attach meanwhile is kept.
    const std::vector<PaperdollPtr> detached = std::move(m_paperdolls);
    m_paperdolls.clear();
    for (const PaperdollPtr& paperdoll : detached)
        paperdoll->callLuaField("onDetach", self());
}

PaperdollPtr Creature::getPaperdollById(const uint16_t id) const
{
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        if (paperdoll->getId() == id)
            return paperdoll;
    return nullptr;
}

void Creature::setPaperdollsDirection(const Qrv::Direction direction) const
{
    const uint8_t drawn = paperdollDirection(direction);
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        if (paperdoll->getThingType())
            paperdoll->setDirection(drawn);
}

bool Creature::isInvisible() const
{
    // The category counts as well: the same aux id on an item look is an ordinary item.
    return m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == InvisibleEffect;
}

void Creature::onAttachEffect(const AttachedEffectPtr& effect)
{
    // onDetachEffect gives this request back by reading the same flag, so changing the flag on an
    // attached effect would unbalance the count.
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(true);
    const ThingTypePtr& type = effect->getThingType();
    // Only creature and missile types take the owner's facing here; an image effect has no type
    // and is left as it is.
    if (type && (type->getCategory() == ThingCategoryCreature || type->getCategory() == ThingCategoryMissile))
        effect->setDirection(m_direction);
}

void Creature::onAttachEffectDispatched(const AttachedEffectPtr& effect)
{
    // A look that is already temporary is not transformed again. Otherwise this effect would save
    // another effect's look as the outfit to return to, and the creature could be left in it.
    if (!effect->isTransform() || !isFound(effect->getThingType()) || m_outfit.isTemporary())
        return;
    effect->setSavedOutfit(m_outfit);
    // Starting from a copy keeps the rest of the outfit; only the category and the id that goes
    // with it change, in the field where getThingType looks.
    Outfit look = m_outfit;
    look.setTemporary(true);
    look.setCategory(effect->getCategory());
    if (effect->getCategory() == ThingCategoryCreature)
        look.setId(effect->getThingId());
    else
        look.setAuxId(effect->getThingId());
    setOutfit(look);
}

void Creature::onDetachEffect(const AttachedEffectPtr& effect)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(false);
    // Nothing is put back unless a valid outfit was saved. A saved outfit was not temporary, so
    // once it is back another effect can transform the creature.
    if (effect->isTransform() && effect->getSavedOutfit().isValid())
        setOutfit(effect->getSavedOutfit());
}
