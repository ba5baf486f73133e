// The game features and the two version numbers of the session: how messages are laid out, which
// requests exist and how game data is read. The session (g_game) sets them and scripts reach them
// through it; the game data, objects and map only read them here, below the session. The global
// g_gameFeatures lives for the whole run; logic thread, and read by the loaders it starts.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace Qrv {

// One bit each of the session's 138 game features. Scripts refer to features by number; the names
// say what the program does differently while a bit is on. Bits without a name are kept and
// reported but change nothing.
enum GameFeature : uint8_t
{
    GameProtocolChecksum = 1,
    GameAccountNames = 2,
    GameChallengeOnLogin = 3,
    GamePenaltyOnDeath = 4,
    GameNameOnNpcTrade = 5,
    GameDoubleFreeCapacity = 6,
    GameDoubleExperience = 7,
    GameTotalCapacity = 8,
    GameSkillsBase = 9,
    GamePlayerRegenerationTime = 10,
    GameChannelPlayerList = 11,
    GamePlayerMounts = 12,
    GameEnvironmentEffect = 13,
    GameCreatureEmblems = 14,
    GameItemAnimationPhase = 15,
    GameMagicEffectU16 = 16,
    GameSpritesU32 = 18,
    GameOfflineTrainingTime = 20,
    GameFormatCreatureName = 22,
    GameClientPing = 24,
    GameExtendedClientPing = 25,
    GameDoubleHealth = 28,
    GameDoubleSkills = 29,
    GameChangeMapAwareRange = 30,
    GameMapMovePosition = 31,
    GameAttackSequence = 32,
    GameBlueNpcHealthBar = 33,
    GameDiagonalAnimatedText = 34,
    GameLoginPending = 35,
    GameNewSpeedLaw = 36,
    GameMinimapRemove = 38,
    GameDoubleShopAmount = 39,
    GameContainerPagination = 40,
    GameThingMarks = 41,
    GameLooktypeU16 = 42,
    GamePlayerStamina = 43,
    GamePlayerAddons = 44,
    GameMessageStatements = 45,
    GameMessageLevel = 46,
    GameNewFluids = 47,
    GamePlayerStateU16 = 48,
    GameNewOutfitProtocol = 49,
    GamePVPMode = 50,
    GameWritableDate = 51,
    GameAdditionalVipInfo = 52,
    GameBaseSkillU16 = 53,
    GameCreatureIcons = 54,
    GameSpritesAlphaChannel = 56,
    GamePremiumExpiration = 57,
    GameBrowseField = 58,
    GameEnhancedAnimations = 59,
    GameMessageSizeCheck = 61,
    GameLoginLeadingZero = 62,
    GameLoginEncryption = 63,
    GameClientVersion = 64,
    GameContentRevision = 65,
    GameExperienceBonus = 66,
    GameAuthenticator = 67,
    GameUnjustifiedPoints = 68,
    GameSessionKey = 69,
    GameDeathType = 70,
    GameIdleAnimations = 71,
    GameKeepUnawareTiles = 72,
    GameIngameStore = 73,
    GameIngameStoreStates = 74,
    GameIngameStoreServiceType = 75,
    GameAdditionalSkills = 76,
    GameDistanceEffectU16 = 77,
    GameDoubleLevel = 78,
    GamePlayerSoul = 79,
    GameSignedEffectPattern = 80,
    GameUnflaggedLyingCorpses = 81,
    GameBasicDataExtraByte = 82,
    GameQuickLoot = 83,
    GameItemExtraField = 84,
    GameItemPodium = 85,
    GameItemTier = 86,
    GameItemWearOut = 87,
    GameItemDuration = 88,
    GamePodiumItemLook = 89,
    GameSequencedPackets = 90,
    GameDoubleSpellId = 91,
    GameExtraResources = 92,
    GameForgeData = 93,
    GameSkillsExtraByte = 94,
    GameShortMissileRecord = 95,
    GameVipGroups = 96,
    GamePreyFreeRerollU32 = 97,
    GameNpcTradeMoneyU64 = 98,
    GameLoadSprInsteadProtobuf = 100,
    GameEditTextItem = 101,
    GameCreatureShader = 102,
    GameCreatureAttachedEffects = 103,
    GameCountU16 = 104,
    GameEffectU16 = 105,
    GameItemExtraKinds = 106,
    GamePlayerStateExtraByte = 108,
    GameTenthAndTwelfthSkills = 109,
    GameMarketDetailFields = 110,
    GameNoBugReportFlag = 111,
    GameItemExtraTypeFlag = 112,
    GameContainerExtras = 113,
    GameSmoothWalkElevation = 115,
    GameNegativeOffset = 116,
    GameItemText = 117,
    GameWingsAurasEffectsShader = 118,
    GameForgeConvergence = 119,
    GameFamiliars = 123,
    GameThingStackPosition = 124,
    GameWideAwareRange = 125,
    GameExtraSkills = 126,
    GameCombatStatistics = 127,
    GameCreaturePaperdolls = 128,
    GameHarmony = 130,
    GameLevelPercentHundredths = 131,
    GameEffectExtraByte = 132,
    GameSoulseals = 134,
    GameProficiencies = 135,
    GameFightModesWithoutFight = 136,
    LastGameFeature = 138,
};

} // namespace Qrv

class GameFeatures
{
public:
    // A feature of 138 or more throws std::out_of_range ("bitset test argument out of range" and
    // "bitset set argument out of range"): it lies outside the set, and scripts get a Lua error.
    bool getFeature(const Qrv::GameFeature feature) const
    {
        if (feature >= Qrv::LastGameFeature) [[unlikely]]
            throwOutOfRange("bitset test argument out of range");
        return m_features[feature];
    }
    void setFeature(Qrv::GameFeature feature, bool enabled);
    void enableFeature(const Qrv::GameFeature feature) { setFeature(feature, true); }
    void disableFeature(const Qrv::GameFeature feature) { setFeature(feature, false); }

    uint16_t getClientVersion() const { return m_clientVersion; }
    // A new client version starts with every feature clear; the same version keeps them.
    void setClientVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(const uint16_t version) { m_protocolVersion = version; }

    // The creature speed formula's parameters A, B and C, as the login gives them; creatures read
    // them below the session.
    void setSpeedFormula(const double a, const double b, const double c) { m_speedFormula = { a, b, c }; }
    const std::array<double, 3>& getSpeedFormula() const { return m_speedFormula; }
    // The server's step granularity in ms, as the login gives it; step times are rounded up to it.
    void setServerBeat(const uint16_t beat) { m_serverBeat = beat; }
    uint16_t getServerBeat() const { return m_serverBeat; }

private:
    [[noreturn]] static void throwOutOfRange(const char* message);

    std::bitset<Qrv::LastGameFeature> m_features;
    uint16_t m_clientVersion { 0 };
    uint16_t m_protocolVersion { 0 };
    std::array<double, 3> m_speedFormula { 0, 0, 0 };
    uint16_t m_serverBeat { 50 };
};

extern GameFeatures g_gameFeatures;
