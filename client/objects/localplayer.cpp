/*
 * Stores what is known about the player's own character and tells scripts when it changes. A
 * typical setter copies the old value, compares, stores the new one and only then calls the
 * player's Lua field, so a handler that reads a getter back already sees the new state. Balances
 * take another road: they go to a plain function installed from outside. The getters answer from
 * the same fields, and the item count and sight queries also ask OpenContainers and CreatureMap,
 * either of which may have nothing registered. The registered pointers are shared by the whole
 * program, not held per player, and start as null.
 */
#include "localplayer.h"

#include <cstdlib>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>

#include "creaturemap.h"
#include "item.h"

namespace {

// Borrowed, not owned: nothing here deletes it, so whoever registers an object has to set null, or
// another one, before that object dies.
const OpenContainers* g_openContainers = nullptr;
LocalPlayer::PositionListener g_positionListener = nullptr;
LocalPlayer::BalanceListener g_balanceListener = nullptr;

// The state bit the server sets while the player is slowed or hasted mid-step.
constexpr uint64_t SpeedChangeState = 0x20;

// Stores the value and returns true only when it differs. The old value is gone afterwards, so a
// caller whose event reports it must copy it before the call. T needs == and assignment.
template <typename T> bool changed(T& stored, const T& value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

} // namespace

void OpenContainers::set(const OpenContainers* const containers)
{
    g_openContainers = containers;
}

const OpenContainers* OpenContainers::get()
{
    return g_openContainers;
}

// There is one slot, so a second listener replaces the first, and null turns the announcements
// off.
void LocalPlayer::setBalanceListener(const BalanceListener listener)
{
    g_balanceListener = listener;
}

void LocalPlayer::setPositionListener(const PositionListener listener)
{
    g_positionListener = listener;
}

// Does nothing while no listener is installed, so callers need not check.
void LocalPlayer::notifyPositionListener(const Position& newPos, const Position& oldPos)
{
    if (g_positionListener)
        g_positionListener(newPos, oldPos);
}

// The walk is updated before the Lua event, so handlers run with the step already adjusted. The
// test looks at the new mask, not at which bits differ: going from 0x20 to 0x21 during a walk
// updates it too, while an identical mask returns early and does neither.
void LocalPlayer::setStates(const uint64_t states)
{
    const uint64_t old = m_states;
    if (!changed(m_states, states))
        return;
    // Every step of the player is the server's own until it walks ahead of it; a new speed
    // takes effect within the step.
    if ((states & SpeedChangeState) != 0 && isWalking())
        updateWalk();
    callLuaField("onStatesChange", states, old);
}

void LocalPlayer::setSkill(const uint8_t skill, const uint16_t level, const uint16_t levelPercent)
{
    // The skill indexes a fixed array of LastSkill entries, so LastSkill itself is already out of
    // range. A bad index is logged and changes nothing.
    if (skill >= Qrv::LastSkill) {
        g_logger.error("invalid skill");
        return;
    }
    SkillEntry& entry = m_skills[skill];
    const uint16_t oldLevel = entry.level;
    const uint16_t oldPercent = entry.levelPercent;
    // Level and percent are judged as a pair, so a change of either raises a single event that
    // carries both new and both old values.
    if (oldLevel == level && oldPercent == levelPercent)
        return;
    entry.level = level;
    entry.levelPercent = levelPercent;
    callLuaField("onSkillChange", skill, level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseSkill(const uint8_t skill, const uint16_t baseLevel)
{
    if (skill >= Qrv::LastSkill) {
        g_logger.error("invalid skill");
        return;
    }
    const uint16_t old = m_skills[skill].baseLevel;
    if (changed(m_skills[skill].baseLevel, baseLevel))
        callLuaField("onBaseSkillChange", skill, baseLevel, old);
}

void LocalPlayer::setHealth(const uint32_t health, const uint32_t maxHealth)
{
    const uint32_t oldHealth = m_health;
    const uint32_t oldMax = m_maxHealth;
    if (oldHealth == health && oldMax == maxHealth)
        return;
    // Both fields are written before the event, so a handler never sees new health beside an old
    // maximum. Neither is clamped to the other.
    m_health = health;
    m_maxHealth = maxHealth;
    callLuaField("onHealthChange", health, maxHealth, oldHealth, oldMax);
}

void LocalPlayer::setFreeCapacity(const uint32_t value)
{
    const uint32_t old = m_freeCapacity;
    if (changed(m_freeCapacity, value))
        callLuaField("onFreeCapacityChange", value, old);
}

void LocalPlayer::setTotalCapacity(const uint32_t value)
{
    const uint32_t old = m_totalCapacity;
    if (changed(m_totalCapacity, value))
        callLuaField("onTotalCapacityChange", value, old);
}

void LocalPlayer::setBaseCapacity(const uint32_t value)
{
    if (changed(m_baseCapacity, value))
        callLuaField("onBaseCapacityChange", value);
}

void LocalPlayer::setExperience(const uint64_t value)
{
    const uint64_t old = m_experience;
    if (changed(m_experience, value))
        callLuaField("onExperienceChange", value, old);
}

void LocalPlayer::setLevel(const uint16_t level, const uint16_t levelPercent)
{
    const uint16_t oldLevel = m_level;
    const uint16_t oldPercent = m_levelPercent;
    if (oldLevel == level && oldPercent == levelPercent)
        return;
    m_level = level;
    m_levelPercent = levelPercent;
    callLuaField("onLevelChange", level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setMana(const uint32_t mana, const uint32_t maxMana)
{
    const uint32_t oldMana = m_mana;
    const uint32_t oldMax = m_maxMana;
    if (oldMana == mana && oldMax == maxMana)
        return;
    m_mana = mana;
    m_maxMana = maxMana;
    callLuaField("onManaChange", mana, maxMana, oldMana, oldMax);
}

void LocalPlayer::setManaShield(const uint32_t value, const uint32_t max)
{
    const uint32_t oldValue = m_manaShield;
    const uint32_t oldMax = m_maxManaShield;
    if (oldValue == value && oldMax == max)
        return;
    m_manaShield = value;
    m_maxManaShield = max;
    callLuaField("onManaShieldChange", value, max, oldValue, oldMax);
}

void LocalPlayer::setMagicLevel(const uint16_t level, const uint16_t levelPercent)
{
    const uint16_t oldLevel = m_magicLevel;
    const uint16_t oldPercent = m_magicLevelPercent;
    if (oldLevel == level && oldPercent == levelPercent)
        return;
    m_magicLevel = level;
    m_magicLevelPercent = levelPercent;
    callLuaField("onMagicLevelChange", level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseMagicLevel(const uint16_t value)
{
    const uint16_t old = m_baseMagicLevel;
    if (changed(m_baseMagicLevel, value))
        callLuaField("onBaseMagicLevelChange", value, old);
}

void LocalPlayer::setSoul(const uint8_t value)
{
    const uint8_t old = m_soul;
    if (changed(m_soul, value))
        callLuaField("onSoulChange", value, old);
}

void LocalPlayer::setStamina(const uint16_t value)
{
    const uint16_t old = m_stamina;
    if (changed(m_stamina, value))
        callLuaField("onStaminaChange", value, old);
}

void LocalPlayer::setRegenerationTime(const uint16_t value)
{
    const uint16_t old = m_regenerationTime;
    if (changed(m_regenerationTime, value))
        callLuaField("onRegenerationChange", value, old);
}

void LocalPlayer::setOfflineTrainingTime(const uint16_t value)
{
    const uint16_t old = m_offlineTrainingTime;
    if (changed(m_offlineTrainingTime, value))
        callLuaField("onOfflineTrainingChange", value, old);
}

void LocalPlayer::setPremium(const bool premium)
{
    if (changed(m_premium, premium))
        callLuaField("onPremiumChange", premium);
}

void LocalPlayer::setBlessings(const uint16_t blessings, const uint8_t status)
{
    const uint16_t old = m_blessings;
    if (old == blessings && m_blessingStatus == status)
        return;
    m_blessings = blessings;
    m_blessingStatus = status;
    callLuaField("onBlessingsChange", blessings, old, status);
}

void LocalPlayer::setSpells(const std::vector<uint16_t>& spells)
{
    // The comparison includes order: the same spells in another sequence count as a change.
    if (spells == m_spells)
        return;
    // Moving hands the old list to the event without a copy. It leaves m_spells unspecified, so
    // the assignment must follow before anything reads it.
    const std::vector<uint16_t> old = std::move(m_spells);
    m_spells = spells;
    callLuaField("onSpellsChange", m_spells, old);
}

void LocalPlayer::setHarmony(const uint8_t value)
{
    const uint8_t old = m_harmony;
    // Stored without going through changed(), which would swallow a repeated value and its event.
    m_harmony = value;
    callLuaField("onHarmonyChange", value, old);
}

void LocalPlayer::setSerene(const bool serene)
{
    const bool old = m_serene;
    m_serene = serene;
    callLuaField("onSereneChange", serene, old);
}

void LocalPlayer::setFlatDamageHealing(const uint16_t value)
{
    if (changed(m_flatDamageHealing, value))
        callLuaField("onFlatDamageHealingChange", value);
}

void LocalPlayer::setAttackInfo(const uint16_t value, const uint8_t element)
{
    if (m_attackValue == value && m_attackElement == element)
        return;
    m_attackValue = value;
    m_attackElement = element;
    callLuaField("onAttackInfoChange", value, element);
}

void LocalPlayer::setConvertedDamage(const double value, const uint8_t element)
{
    // The doubles are compared exactly, so even the smallest difference raises the event.
    if (m_convertedDamage == value && m_convertedElement == element)
        return;
    m_convertedDamage = value;
    m_convertedElement = element;
    callLuaField("onConvertedDamageChange", value, element);
}

void LocalPlayer::setImbuements(const double a, const double b, const double c, const double d, const double e)
{
    // The braced list becomes a std::array because T is deduced from the first argument alone. One
    // differing element is enough to raise the event with all five.
    if (changed(m_imbuements, { a, b, c, d, e }))
        callLuaField("onImbuementsChange", a, b, c, d, e);
}

void LocalPlayer::setDefenseInfo(const DefenseInfo& info)
{
    // Relies on the defaulted == of DefenseInfo, which covers each field. The event lists the
    // fields by hand, so a field added to the struct reaches scripts only if it is added here too.
    if (changed(m_defenseInfo, info))
        callLuaField("onDefenseInfoChange", info.a, info.b, info.c, info.d, info.e, info.f);
}

void LocalPlayer::setCombatAbsorbValues(const std::map<uint8_t, double>& values)
{
    if (changed(m_combatAbsorbValues, values))
        callLuaField("onCombatAbsorbValuesChange", m_combatAbsorbValues);
}

void LocalPlayer::setForgeBonuses(const double a, const double b, const double c)
{
    if (changed(m_forgeBonuses, { a, b, c }))
        callLuaField("onForgeBonusesChange", a, b, c);
}

void LocalPlayer::setExperienceRate(const uint8_t type, const uint16_t value)
{
    // Indexing creates a missing entry as 0. A first value of 0 for a type therefore raises no
    // event, yet the type appears in getExperienceRates from then on.
    if (changed(m_experienceRates[type], value))
        callLuaField("onExperienceRateChange", type, value);
}

void LocalPlayer::setInventoryItem(const uint8_t slot, const ItemPtr& item)
{
    if (slot >= Qrv::LastInventorySlot) {
        g_logger.error("invalid slot");
        return;
    }
    // Compares the references, not the contents: the same object put back is no change, while
    // another object with equal id and count is. A null item empties the slot.
    if (m_inventory[slot] == item)
        return;
    // Holding the old reference keeps that item alive until the event has been delivered.
    const ItemPtr old = std::move(m_inventory[slot]);
    m_inventory[slot] = item;

    // An item that wears out while worn runs its clock only in the slot its type is made for.
    if (item && g_gameFeatures.getFeature(Qrv::GameItemDuration) && item->getDurationTime() != 0
        && item->getClothSlot() == slot) {
        // The duration must be set on the item before it is put in the slot, as a remaining time
        // of 0 skips this step. A type with neither kind of expiry gets false, which holds its
        // clock.
        item->setDurationRunning(item->hasExpire() || item->hasClockExpire());
    }
    callLuaField("onInventoryChange", slot, item, old);
}

void LocalPlayer::setVocation(const uint8_t vocation)
{
    const uint8_t old = m_ownVocation;
    if (changed(m_ownVocation, vocation))
        callLuaField("onVocationChange", vocation, old);
}

void LocalPlayer::setResourceBalance(const uint8_t type, const uint64_t amount)
{
    // Indexing adds an unseen type with 0, so a first amount of 0 is stored silently.
    uint64_t& balance = m_resourceBalances[type];
    const uint64_t old = balance;
    if (old == amount)
        return;
    // Written before the listener runs, so getResourceBalance called from it returns the new
    // amount.
    balance = amount;
    if (g_balanceListener)
        g_balanceListener(type, amount, old);
}

void LocalPlayer::takeScreenshot(const uint8_t type)
{
    callLuaField("onTakeScreenshot", type);
}

void LocalPlayer::onMultiOfflineTrainingDialog()
{
    callLuaField("onMultiOfflineTrainingDialog");
}

uint16_t LocalPlayer::getSkillLevel(const uint8_t skill) const
{
    // An index out of range gives 0, the same answer as a skill not set yet.
    return skill < Qrv::LastSkill ? m_skills[skill].level : 0;
}

uint16_t LocalPlayer::getSkillBaseLevel(const uint8_t skill) const
{
    return skill < Qrv::LastSkill ? m_skills[skill].baseLevel : 0;
}

uint16_t LocalPlayer::getSkillLevelPercent(const uint8_t skill) const
{
    return skill < Qrv::LastSkill ? m_skills[skill].levelPercent : 0;
}

uint16_t LocalPlayer::getLevelPercent() const
{
    // The division drops the remainder: a stored 4567 is returned as 45. The onLevelChange event
    // carries the stored value, not this one.
    return g_gameFeatures.getFeature(Qrv::GameLevelPercentHundredths) ? m_levelPercent / 100 : m_levelPercent;
}

uint64_t LocalPlayer::getResourceBalance(const uint8_t type) const
{
    // Looks up with find, so asking about an unknown type does not add an entry.
    const auto it = m_resourceBalances.find(type);
    return it == m_resourceBalances.end() ? 0 : it->second;
}

uint64_t LocalPlayer::getTotalMoney() const
{
    return getResourceBalance(0) + getResourceBalance(1);
}

ItemPtr LocalPlayer::getInventoryItem(const uint8_t slot) const
{
    // Null stands both for an empty slot and for a slot out of range.
    return slot < Qrv::LastInventorySlot ? m_inventory[slot] : nullptr;
}

// Id and tier must both match, so the same item at another tier does not count. Id 0 is refused at
// once, since an item without a type carries it.
bool LocalPlayer::hasEquippedItemId(const uint16_t itemId, const uint8_t tier) const
{
    if (itemId == 0)
        return false;
    for (const ItemPtr& item : m_inventory) {
        if (item && item->getId() == itemId && item->getTier() == tier)
            return true;
    }
    return false;
}

uint32_t LocalPlayer::getInventoryCount(const uint16_t itemId, const uint8_t tier) const
{
    if (itemId == 0)
        return 0;
    // An entry from setInventoryCounts wins even when its count is 0; items are counted by hand
    // only when the key is absent.
    if (const auto it = m_inventoryCounts.find({ itemId, tier }); it != m_inventoryCounts.end())
        return it->second;

    uint32_t count = 0;
    const auto add = [&count, itemId, tier](const ItemPtr& item) {
        // A stackable item adds its count and any other adds 1: stacks of 100 in a slot and 37 in
        // an open container give 137, two matching swords give 2.
        if (item && item->getId() == itemId && item->getTier() == tier)
            count += item->isStackable() ? static_cast<uint32_t>(item->getCount()) : 1;
    };
    for (const ItemPtr& item : m_inventory)
        add(item);
    // With nothing registered the sum covers the slots alone.
    if (const OpenContainers* const containers = OpenContainers::get())
        containers->forEachItem(add);
    return count;
}

bool LocalPlayer::hasSight(const Position& position) const
{
    const CreatureMap* const map = CreatureMap::get();
    if (!map || position.z != m_position.z)
        return false;
    // Measured from m_position, not getPosition(), so steps walked ahead of the server do not
    // shift it. The left and top ranges serve both directions, less one tile: a left range of 8
    // accepts up to 7 tiles to either side.
    return std::abs(position.x - m_position.x) <= map->getAwareRangeLeft() - 1
        && std::abs(position.y - m_position.y) <= map->getAwareRangeTop() - 1;
}

bool LocalPlayer::hasSecondaryResourceBar() const
{
    // Tests the vocation given by setVocation. Before that call it is 0, which matches none of
    // these.
    return m_ownVocation == 3 || m_ownVocation == 4 || m_ownVocation == 13 || m_ownVocation == 14;
}

bool LocalPlayer::usesHarmony() const
{
    return m_ownVocation == 5 || m_ownVocation == 15;
}
