// The sound catalogue: which audio files exist under which id, what each numeric sound effect of
// the game plays, which item types make ambient loops near the player, and the ambience streams
// and music templates, read from a JSON index that names protobuf sound banks. Its tables stay as
// they were when an index or bank cannot be read. Logic thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

// The kind of a numeric sound effect, as the banks number it.
enum ClientSoundType : uint8_t
{
    NUMERIC_SOUND_TYPE_UNKNOWN = 0,
    NUMERIC_SOUND_TYPE_SPELL_ATTACK = 1,
    NUMERIC_SOUND_TYPE_SPELL_HEALING = 2,
    NUMERIC_SOUND_TYPE_SPELL_SUPPORT = 3,
    NUMERIC_SOUND_TYPE_WEAPON_ATTACK = 4,
    NUMERIC_SOUND_TYPE_CREATURE_NOISE = 5,
    NUMERIC_SOUND_TYPE_CREATURE_DEATH = 6,
    NUMERIC_SOUND_TYPE_CREATURE_ATTACK = 7,
    NUMERIC_SOUND_TYPE_AMBIENCE_STREAM = 8,
    NUMERIC_SOUND_TYPE_FOOD_AND_DRINK = 9,
    NUMERIC_SOUND_TYPE_ITEM_MOVEMENT = 10,
    NUMERIC_SOUND_TYPE_EVENT = 11,
    NUMERIC_SOUND_TYPE_UI = 12,
    NUMERIC_SOUND_TYPE_WHISPER_WITHOUT_OPEN_CHAT = 13,
    NUMERIC_SOUND_TYPE_CHAT_MESSAGE = 14,
    NUMERIC_SOUND_TYPE_PARTY = 15,
    NUMERIC_SOUND_TYPE_VIP_LIST = 16,
    NUMERIC_SOUND_TYPE_RAID_ANNOUNCEMENT = 17,
    NUMERIC_SOUND_TYPE_SERVER_MESSAGE = 18,
    NUMERIC_SOUND_TYPE_SPELL_GENERIC = 19,
};

struct MinMaxFloat
{
    float min { 0 };
    float max { 0 };
};

struct NumericSoundEffectInfo
{
    uint32_t clientId { 0 };
    ClientSoundType type { NUMERIC_SOUND_TYPE_UNKNOWN };
    MinMaxFloat randomPitch;
    MinMaxFloat randomVolume;
    // The one file of a simple effect, else 0.
    uint32_t soundId { 0 };
    // The files a random effect picks from, else empty.
    std::vector<uint32_t> randomSoundId;
};

struct DelayedSoundEffect
{
    uint32_t numericSoundEffectId { 0 };
    uint32_t delaySeconds { 0 };
};

struct AmbienceStreamInfo
{
    uint32_t id { 0 };
    uint32_t loopingSoundId { 0 };
    std::vector<DelayedSoundEffect> delayedEffects;
};

struct AppearanceTypesCountSoundEffect
{
    uint32_t loopingSoundId { 0 };
    uint32_t count { 0 };
};

struct AmbienceObjectStreamInfo
{
    uint32_t id { 0 };
    std::vector<uint32_t> countedAppearanceTypes;
    // In tiles; a bank's 0 is stored as 8.
    uint32_t maxSoundDistance { 0 };
    std::vector<AppearanceTypesCountSoundEffect> soundEffects;
};

struct MusicTemplateInfo
{
    uint32_t id { 0 };
    uint32_t soundId { 0 };
    uint32_t musicType { 0 };
};

class SoundCatalogue
{
public:
    // Walks an index text, calling onBank with the file of each entry of type "sounds", in order.
    // Throws std::exception at the first thing that is no index: a text that is not strict JSON, an
    // element of the top level that is no object, a bank entry whose "file" is missing or no
    // string. The banks named before that point have been handed to onBank already.
    static void walkIndex(std::string_view text, const std::function<void(const std::string& file)>& onBank);

    // Reads one bank from its bytes: the numeric effects, ambience streams, object streams and music
    // templates become the bank's, its audio files are added to the ones known. Throws
    // stdext::exception, leaving every table as it was, when the bytes are no bank or an object
    // stream is heard farther than 255 tiles.
    void loadBank(std::string_view bytes);

    // Drops the object streams and the index of item types, as at the end of a session.
    void clearObjectStreams();

    // The file name of an audio file id, or empty.
    std::string getAudioFileNameById(uint32_t id) const;
    // The files an effect may play: its random list, else its one file, else none.
    std::vector<uint32_t> getRandomSoundIds(uint32_t id) const;
    ClientSoundType getSoundEffectType(uint32_t id) const;
    const NumericSoundEffectInfo* findNumericSoundEffect(uint32_t id) const;

    const std::map<uint32_t, std::string>& getSoundFiles() const { return m_soundFiles; }
    const std::map<uint32_t, NumericSoundEffectInfo>& getNumericSoundEffects() const { return m_numericEffects; }
    const std::map<uint32_t, AmbienceStreamInfo>& getAmbienceStreams() const { return m_ambienceStreams; }
    const std::map<uint32_t, AmbienceObjectStreamInfo>& getObjectStreams() const { return m_objectStreams; }
    const std::map<uint32_t, MusicTemplateInfo>& getMusicTemplates() const { return m_musicTemplates; }
    // The object streams that count an item type, once per listing.
    const std::vector<uint32_t>* findObjectStreamsOfType(uint32_t appearanceType) const;
    const AmbienceObjectStreamInfo* findObjectStream(uint32_t id) const;
    bool hasCountedTypes() const { return !m_streamsByType.empty(); }
    // The largest distance of the object streams, in tiles; 0 without any.
    uint32_t getMaxSoundDistance() const { return m_maxSoundDistance; }

private:
    std::map<uint32_t, std::string> m_soundFiles;
    std::map<uint32_t, NumericSoundEffectInfo> m_numericEffects;
    std::map<uint32_t, AmbienceStreamInfo> m_ambienceStreams;
    std::map<uint32_t, AmbienceObjectStreamInfo> m_objectStreams;
    std::map<uint32_t, MusicTemplateInfo> m_musicTemplates;
    absl::flat_hash_map<uint32_t, std::vector<uint32_t>> m_streamsByType;
    // One bit per 16-bit item type, set for the types of m_streamsByType: the ambience asks about
    // every item near the player, and nearly all of them are counted by no stream.
    std::vector<bool> m_countedTypeBits;
    uint32_t m_maxSoundDistance { 0 };
};
