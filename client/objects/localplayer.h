// The player's own character, one per session: the game session makes it at login and holds it until
// the session ends, and the game protocol keeps its own reference for the parsers. Besides what every
// creature carries it keeps what the server tells only its owner (health, mana, capacity,
// experience, skills, inventory, balances, combat statistics); each setter raises its Lua event on
// the player when a value changes. Logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <framework/events/declarations.h>

#include "creature.h"

// The items of the session's open containers, as the local player counts them. The session
// registers itself; without one no container is open.
class OpenContainers
{
public:
    virtual ~OpenContainers() = default;
    virtual void forEachItem(const std::function<void(const ItemPtr&)>& visit) const = 0;

    static void set(const OpenContainers* containers);
    static const OpenContainers* get();
};

// What the player's own walking asks of the game session and the map, which sit above it: the
// session's walk limits and ping, its stop and path requests, the path search, and who stands where.
// The session registers itself; without one the player cannot auto-walk and walks with the defaults.
class WalkingSession
{
public:
    // What a path search answers: the search's status code, the steps, and the two ends searched.
    struct PathSearch
    {
        uint8_t status { 0 };
        std::vector<Qrv::Direction> path;
        Position start;
        Position destination;
    };
    using PathSearchDone = std::function<void(const PathSearch&)>;

    virtual ~WalkingSession() = default;
    virtual uint8_t getWalkMaxSteps() const = 0;
    virtual int64_t getPing() const = 0;
    // The session's stop request.
    virtual void stopWalking() = 0;
    // The session's auto-walk request for a path from its start.
    virtual void sendAutoWalk(const std::vector<Qrv::Direction>& path, const Position& start) = 0;
    // Searches off the logic thread; done runs on it later.
    virtual void findPath(const Position& start, const Position& goal, PathSearchDone done) = 0;
    // Whether a creature other than the player stands on the tile there and may not be walked through.
    virtual bool isStepBlocked(const Position& position, const Creature& player) const = 0;

    static void set(WalkingSession* session);
    static WalkingSession* get();
};

class LocalPlayer : public Player
{
public:
    // Hears every move of the local player besides its scripts (the sound manager's ambience); the
    // session installs it.
    using PositionListener = void (*)(const Position& newPos, const Position& oldPos);
    static void setPositionListener(PositionListener listener);
    static void notifyPositionListener(const Position& newPos, const Position& oldPos);
    // Hears each change of a resource balance, to announce it to scripts; the session installs it.
    using BalanceListener = void (*)(uint8_t type, uint64_t amount, uint64_t old);
    static void setBalanceListener(BalanceListener listener);
    // Longest path portion one auto-walk request carries; the rest is asked for on arrival.
    static constexpr size_t MaxAutoWalkSteps = 127;

    ~LocalPlayer() override;

    bool isLocalPlayer() const override { return true; }

    // Walking ahead of the server: each step shows at once and waits in a queue for the server's
    // confirmation; one it does not confirm in time is dropped.
    void lockWalk(uint16_t millis);
    void unlockWalk() { m_walkLockExpiration = 0; }
    bool isWalkLocked() const;
    bool canWalk(bool ignoreLock = false);
    void preWalk(Qrv::Direction direction);
    bool isPreWalking() const { return !m_preWalks.empty(); }
    // The server placed the player itself: the steps walked ahead of it are no longer where it is.
    void dropPreWalks();
    bool isServerWalking() const { return m_serverWalking; }
    // The newest position walked to ahead of the server, else the real one.
    Position getPosition() const override;
    // A move of the player the server reports.
    void walk(const Position& oldPos, const Position& newPos) override;
    void terminateWalk() override;
    void onWalking() override;
    // The server refused a step in this direction (InvalidDirection for none).
    void cancelWalk(Qrv::Direction direction = Qrv::InvalidDirection);
    // Searches a path to the destination and sends it in portions; false without a session.
    bool autoWalk(const Position& destination, bool retry = false);
    void stopAutoWalk();
    bool isAutoWalking() const { return m_autoWalkDestination.isValid(); }
    const Position& getAutoWalkDestination() const { return m_autoWalkDestination; }
    // The end of the path portion last sent, set by the session's auto-walk.
    void setLastAutoWalkPosition(const Position& position) { m_lastAutoWalkPosition = position; }
    uint8_t getAutoWalkRetries() const { return m_autoWalkRetries; }

    struct SkillEntry
    {
        uint16_t level { 0 };
        uint16_t baseLevel { 0 };
        uint16_t levelPercent { 0 };
    };
    // Six defence values in the server's order.
    struct DefenseInfo
    {
        uint16_t a { 0 };
        uint16_t b { 0 };
        uint16_t c { 0 };
        double d { 0 };
        double e { 0 };
        uint16_t f { 0 };
        bool operator==(const DefenseInfo&) const = default;
    };
    using InventoryCountKey = std::pair<uint16_t, uint8_t>;

    void setStates(uint64_t states);
    void setSkill(uint8_t skill, uint16_t level, uint16_t levelPercent);
    void setBaseSkill(uint8_t skill, uint16_t baseLevel);
    void setHealth(uint32_t health, uint32_t maxHealth);
    void setFreeCapacity(uint32_t value);
    void setTotalCapacity(uint32_t value);
    void setBaseCapacity(uint32_t value);
    void setExperience(uint64_t value);
    void setLevel(uint16_t level, uint16_t levelPercent);
    void setMana(uint32_t mana, uint32_t maxMana);
    void setManaShield(uint32_t value, uint32_t max);
    void setMagicLevel(uint16_t level, uint16_t levelPercent);
    void setBaseMagicLevel(uint16_t value);
    void setSoul(uint8_t value);
    void setStamina(uint16_t value);
    void setRegenerationTime(uint16_t value);
    void setOfflineTrainingTime(uint16_t value);
    void setStoreExpBoostTime(const uint16_t value) { m_storeExpBoostTime = value; }
    void setPremium(bool premium);
    void setBlessings(uint16_t blessings, uint8_t status);
    void setSpells(const std::vector<uint16_t>& spells);
    // Raise on every call: the server resends them as a pulse the interface shows.
    void setHarmony(uint8_t value);
    void setSerene(bool serene);
    void setFlatDamageHealing(uint16_t value);
    void setAttackInfo(uint16_t value, uint8_t element);
    void setConvertedDamage(double value, uint8_t element);
    void setImbuements(double a, double b, double c, double d, double e);
    void setDefenseInfo(const DefenseInfo& info);
    void setCombatAbsorbValues(const std::map<uint8_t, double>& values);
    void setForgeBonuses(double a, double b, double c);
    void setExperienceRate(uint8_t type, uint16_t value);
    void setInventoryItem(uint8_t slot, const ItemPtr& item);
    void setVocation(uint8_t vocation);
    // Tells the balance listener of a change; a type never set counts as 0.
    void setResourceBalance(uint8_t type, uint64_t amount);
    void setInventoryCounts(std::map<InventoryCountKey, uint32_t> counts) { m_inventoryCounts = std::move(counts); }
    void setKnown(const bool known) { m_known = known; }
    void setSupplyStashAvailable(const bool available) { m_supplyStashAvailable = available; }
    void takeScreenshot(uint8_t type);
    void onMultiOfflineTrainingDialog();

    uint64_t getStates() const { return m_states; }
    uint16_t getSkillLevel(uint8_t skill) const;
    uint16_t getSkillBaseLevel(uint8_t skill) const;
    uint16_t getSkillLevelPercent(uint8_t skill) const;
    uint32_t getHealth() const { return m_health; }
    uint32_t getMaxHealth() const { return m_maxHealth; }
    uint32_t getFreeCapacity() const { return m_freeCapacity; }
    uint32_t getTotalCapacity() const { return m_totalCapacity; }
    uint32_t getBaseCapacity() const { return m_baseCapacity; }
    uint64_t getExperience() const { return m_experience; }
    uint16_t getLevel() const { return m_level; }
    // With hundredths from the server, whole percents.
    uint16_t getLevelPercent() const;
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    uint16_t getMagicLevel() const { return m_magicLevel; }
    uint16_t getMagicLevelPercent() const { return m_magicLevelPercent; }
    uint16_t getBaseMagicLevel() const { return m_baseMagicLevel; }
    uint8_t getSoul() const { return m_soul; }
    uint16_t getStamina() const { return m_stamina; }
    uint16_t getRegenerationTime() const { return m_regenerationTime; }
    uint16_t getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    uint16_t getStoreExpBoostTime() const { return m_storeExpBoostTime; }
    uint16_t getBlessings() const { return m_blessings; }
    uint8_t getBlessingStatus() const { return m_blessingStatus; }
    bool isPremium() const { return m_premium; }
    bool isKnown() const { return m_known; }
    bool isSupplyStashAvailable() const { return m_supplyStashAvailable; }
    bool isSerene() const { return m_serene; }
    uint8_t getHarmony() const { return m_harmony; }
    const std::vector<uint16_t>& getSpells() const { return m_spells; }
    const std::map<uint8_t, double>& getCombatAbsorbValues() const { return m_combatAbsorbValues; }
    const std::map<uint8_t, uint16_t>& getExperienceRates() const { return m_experienceRates; }
    // The player's own vocation, not the one every creature carries.
    uint8_t getVocation() const { return m_ownVocation; }
    uint64_t getResourceBalance(uint8_t type) const;
    // Money in the bank and in the inventory: resource types 0 and 1.
    uint64_t getTotalMoney() const;
    ItemPtr getInventoryItem(uint8_t slot) const;
    bool hasEquippedItemId(uint16_t itemId, uint8_t tier) const;
    // The server's count when it sent one, else the matching items in the slots and open containers.
    uint32_t getInventoryCount(uint16_t itemId, uint8_t tier) const;
    // Whether the position is on the player's floor and within the map's aware range.
    bool hasSight(const Position& position) const;
    bool hasSecondaryResourceBar() const;
    bool usesHarmony() const;

protected:
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    size_t getUnconfirmedSteps() const override { return m_preWalks.size(); }
    void onSpeedChanged() override;

private:
    std::weak_ptr<LocalPlayer> weakSelf();
    bool retryAutoWalk();
    void registerAdjustInvalidPosEvent();
    void adjustInvalidPos();
    void onPathSearched(const WalkingSession::PathSearch& result);
    void scheduleAutoWalkRetry(int delay, const Position& destination);
    void cancelAutoWalkEvent();

    std::deque<Position> m_preWalks;
    ScheduledEventPtr m_adjustEvent;
    ScheduledEventPtr m_autoWalkEvent;
    int64_t m_walkLockExpiration { 0 };
    Position m_autoWalkDestination;
    Position m_lastAutoWalkPosition;
    uint8_t m_autoWalkRetries { 0 };
    bool m_serverWalking { false };

    std::array<SkillEntry, Qrv::LastSkill> m_skills {};
    std::array<ItemPtr, Qrv::LastInventorySlot> m_inventory {};
    std::map<InventoryCountKey, uint32_t> m_inventoryCounts;
    std::unordered_map<uint8_t, uint64_t> m_resourceBalances;
    std::map<uint8_t, double> m_combatAbsorbValues;
    std::map<uint8_t, uint16_t> m_experienceRates;
    std::vector<uint16_t> m_spells;
    std::array<double, 5> m_imbuements {};
    std::array<double, 3> m_forgeBonuses {};
    DefenseInfo m_defenseInfo;
    uint64_t m_states { 0 };
    uint64_t m_experience { 0 };
    double m_convertedDamage { 0 };
    uint32_t m_health { 0 };
    uint32_t m_maxHealth { 0 };
    uint32_t m_freeCapacity { 0 };
    uint32_t m_totalCapacity { 0 };
    uint32_t m_baseCapacity { 0 };
    uint32_t m_mana { 0 };
    uint32_t m_maxMana { 0 };
    uint32_t m_manaShield { 0 };
    uint32_t m_maxManaShield { 0 };
    uint16_t m_level { 0 };
    uint16_t m_levelPercent { 0 };
    uint16_t m_magicLevel { 0 };
    uint16_t m_magicLevelPercent { 0 };
    uint16_t m_baseMagicLevel { 0 };
    uint16_t m_stamina { 0 };
    uint16_t m_regenerationTime { 0 };
    uint16_t m_offlineTrainingTime { 0 };
    uint16_t m_storeExpBoostTime { 0 };
    uint16_t m_blessings { 0 };
    uint16_t m_flatDamageHealing { 0 };
    uint16_t m_attackValue { 0 };
    uint8_t m_attackElement { 0 };
    uint8_t m_convertedElement { 0 };
    uint8_t m_blessingStatus { 0 };
    uint8_t m_soul { 0 };
    uint8_t m_harmony { 0 };
    uint8_t m_ownVocation { 0 };
    bool m_premium { false };
    bool m_known { false };
    bool m_supplyStashAvailable { false };
    bool m_serene { false };
};
