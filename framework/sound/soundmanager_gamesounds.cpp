// The sounds the game itself asks for: the server's positional effects with their suppression,
// distance and side, the history of those plays, the reset at a game's end, and the debug snapshot
// of the whole sound system. Logic thread only, like the rest of the manager.
#include <algorithm>
#include <array>
#include <cmath>

#include <framework/core/clock.h>
#include <framework/core/logger.h>

#include "soundchannel.h"
#include "soundmanager.h"
#include "soundsource.h"

namespace {

// Both ids are also positions in ChannelNames below and cases in sourceKind, so changing one means
// changing the names and kinds with it.
constexpr int EffectChannel = 3;
constexpr int SecondaryChannel = 12;
// An effect repeated sooner than this after it last played is dropped, in milliseconds.
constexpr uint64_t RepeatInterval = 1000;
// How often, and from what age, the memory of played effects is swept, in milliseconds.
constexpr uint64_t EffectPurgeInterval = 10000;
// Effects farther than this, in tiles, are not heard; the gain falls linearly to it.
constexpr float HearingDistance = 8.0f;
// The inverse of HearingDistance: 8 tiles times 0.125 is 1, which takes the linear gain to zero
// exactly at the edge of hearing. The two have to change together. The same step scales the
// sideways offset in playPositionalSound.
constexpr float GainPerTile = 0.125f;
// A heard effect never goes quieter than this fraction of its base gain.
constexpr float LeastGain = 0.001f;
// The playback history: its length, and the age a record may reach, in milliseconds.
constexpr size_t HistoryLength = 32;
constexpr uint64_t HistoryAge = 2500;
// Volumes below this in the player's settings mute an effect.
constexpr int LeastVolume = 2;
constexpr int NumberedChannels = 12;

// Indexed by channel id, with slot 0 doubling as the answer for ids out of range. A missing name
// would leave a null pointer at the end, from which getChannelName could not build a string.
constexpr std::array<const char*, NumberedChannels + 1> ChannelNames { "Direct", "Music", "Ambient", "Effect", "Spells",
    "Item", "Event", "Own", "Others", "Creature", "UI", "Bot", "Secondary" };

// What the debug snapshot calls a source by the channel it plays on.
const char* sourceKind(const int channelId)
{
    // Ids 4 to 9 and 11 have no label of their own and fall to the default.
    switch (channelId) {
        case 0:
            return "direct";
        case 1:
            return "music";
        case 2:
            return "ambient";
        case EffectChannel:
            return "protocol-main";
        case 10:
            return "ui";
        case SecondaryChannel:
            return "protocol-secondary";
        default:
            return "channel";
    }
}

// The base gain attenuated over the distance, as the plays and their records compute it.
float attenuatedGain(const float baseGain, const float distance)
{
    // The floor applies after the multiplication, so it is an absolute gain. A base of 0.5 at 2
    // tiles gives 0.75 * 0.5 = 0.375; at 8 tiles the product is 0 and 0.001 is returned.
    return std::max((1.0f - GainPerTile * distance) * baseGain, LeastGain);
}

// A negative clock reading becomes 0 before the cast; as an unsigned number it would turn huge and
// upset every age computed from it.
uint64_t nowMillis()
{
    return static_cast<uint64_t>(std::max<int64_t>(g_clock.millis(), 0));
}

} // namespace

std::string SoundManager::getChannelName(const int channelId)
{
    // The range is tested on the signed id, before the cast, so a negative id also ends at slot 0
    // and never indexes the array.
    if (channelId < 1 || channelId > NumberedChannels)
        return ChannelNames[0];
    return ChannelNames[static_cast<size_t>(channelId)];
}

// With no position source set, a default position is returned; callers test its valid flag before
// they use the coordinates.
TilePosition SoundManager::playerPosition() const
{
    return m_playerPositionSource ? m_playerPositionSource() : TilePosition {};
}

void SoundManager::playEffectSound(const uint8_t source, const uint16_t effectId, const TilePosition& position)
{
    playProtocolEffect(source, effectId, position, EffectChannel, false);
}

// Differs from playEffectSound in channel and flag only. The memory of recent plays is keyed by
// effect id alone, so an effect just played on one of the two channels is also suppressed on the
// other.
void SoundManager::playSecondaryEffectSound(const uint8_t source, const uint16_t effectId, const TilePosition& position)
{
    playProtocolEffect(source, effectId, position, SecondaryChannel, true);
}

// The audio file is picked once and handed to the play, the record and the log, because a second
// random pick could name a different file. A refusal at any step leaves no trace in the history.
void SoundManager::playProtocolEffect(const uint8_t source, const uint16_t effectId, const TilePosition& position,
    const int channelId, const bool secondary)
{
    if (!isProtocolSoundAllowed(source, effectId) || wasEffectPlayedRecently(effectId))
        return;
    const NumericSoundEffectInfo* effect = m_catalogue.findNumericSoundEffect(effectId);
    if (!effect)
        return;
    const std::optional<uint32_t> audioFileId = pickEffectSoundId(effectId);
    if (!audioFileId)
        return;
    // The volume is a percentage: 50 becomes 0.5, and anything above 100 is held at 1.
    const float baseGain = std::clamp(getProtocolSoundVolume(source, effect->type) / 100.0f, 0.0f, 1.0f);
    if (!playPositionalSound(effectId, *audioFileId, position, channelId, baseGain))
        return;

    const TilePosition player = playerPosition();
    if (!player.valid || !position.valid)
        return;
    // playPositionalSound takes the base gain and attenuates it itself, so the heard gain is
    // computed again here, with the same function, for the record.
    const auto distance = static_cast<float>(tileDistance(player, position));
    const float gain = attenuatedGain(baseGain, distance);
    recordPlayback(
        source, effectId, *audioFileId, position, static_cast<uint32_t>(channelId), gain, distance, secondary);
    if (m_debugMode)
        logDebugPlayback(source, effectId, *audioFileId, position, static_cast<uint32_t>(channelId), gain);
}

// An effect missing from the catalogue is judged as type 0 here; playProtocolEffect looks it up
// again afterwards and drops it then.
bool SoundManager::isProtocolSoundAllowed(const uint8_t source, const uint16_t effectId) const
{
    if (!isAudioEnabled())
        return false;
    const NumericSoundEffectInfo* effect = m_catalogue.findNumericSoundEffect(effectId);
    const uint32_t kind = effect ? effect->type : 0;
    if (getProtocolSoundVolume(source, kind) < LeastVolume)
        return false;
    return isProtocolSoundEnabled(source, kind);
}

// Only asks, and does not mark the effect as played: playPositionalSound writes the time once a
// source exists, so a refused attempt does not block the next one. A repeat after 999 ms is
// dropped, one after 1000 ms may play.
bool SoundManager::wasEffectPlayedRecently(const uint16_t effectId)
{
    const uint64_t now = nowMillis();
    // The sweep removes only entries far older than RepeatInterval, so it keeps the map small
    // without changing the answer below.
    if (now - m_lastEffectPurge > EffectPurgeInterval) {
        absl::erase_if(m_recentEffects, [now](const auto& entry) { return now - entry.second > EffectPurgeInterval; });
        m_lastEffectPurge = now;
    }
    const auto it = m_recentEffects.find(effectId);
    return it != m_recentEffects.end() && now - it->second < RepeatInterval;
}

// A list of random sounds takes precedence over the single soundId, which counts only when the
// list is empty and where 0 means no sound.
std::optional<uint32_t> SoundManager::pickEffectSoundId(const uint16_t effectId)
{
    const NumericSoundEffectInfo* effect = m_catalogue.findNumericSoundEffect(effectId);
    if (!effect)
        return std::nullopt;
    const std::vector<uint32_t>& candidates = effect->randomSoundId;
    if (candidates.empty())
        return effect->soundId != 0 ? std::optional<uint32_t>(effect->soundId) : std::nullopt;
    if (candidates.size() == 1)
        return candidates.front();
    // Both bounds are inclusive, hence the minus one: three candidates give 0 to 2. The empty list
    // has to be ruled out before this, as its size minus one would wrap around.
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    return candidates[pick(m_random)];
}

// Returns true only when a source was obtained; every false return leaves m_recentEffects as it
// was.
bool SoundManager::playPositionalSound(const uint16_t effectId, const uint32_t audioFileId,
    const TilePosition& position, const int channelId, const float gain)
{
    const TilePosition player = playerPosition();
    if (!position.valid || !player.valid)
        return false;
    const std::string fileName = m_catalogue.getAudioFileNameById(audioFileId);
    if (fileName.empty())
        return false;
    const auto distance = static_cast<float>(tileDistance(player, position));
    // An effect at exactly 8 tiles still passes and plays at LeastGain.
    if (distance > HearingDistance)
        return false;
    const SoundSourcePtr source
        = playOnChannel(channelId, prefixSoundFolder(fileName), 0, attenuatedGain(gain, distance), 1.0f);
    if (!source)
        return false;
    // The side is a whole step toward zero, as the ambience's: only an effect at the edge of
    // hearing sounds from one side, every nearer one from the middle.
    const float side
        = std::clamp((static_cast<float>(position.x) - static_cast<float>(player.x)) * GainPerTile, -1.0f, 1.0f);
    // With the player at x 100, an effect at 108 gives 1 and one at 92 gives -1, while 107 gives
    // 0.875, which the cast cuts to 0.
    source->setPosition(Point(static_cast<int>(side), 0));
    m_recentEffects[effectId] = nowMillis();
    return true;
}

// Records go in at the back, so the front is the oldest; prunePlaybackRecords and the newest-first
// listing of the snapshot rely on that order.
void SoundManager::recordPlayback(const uint8_t source, const uint16_t effectId, const uint32_t audioFileId,
    const TilePosition& position, const uint32_t channelId, const float gain, const float distance,
    const bool secondary)
{
    if (!position.valid)
        return;
    const uint64_t now = nowMillis();
    prunePlaybackRecords(now);
    // The stored age stays 0; getDebugSnapshot works out the real one on its own copy.
    m_playbackHistory.push_back({ .soundEffectId = effectId,
        .audioFileId = audioFileId,
        .soundSource = source,
        .channelId = channelId,
        .gain = std::max(gain, 0.0f),
        .distance = distance,
        .timestamp = now,
        .ageMs = 0,
        .secondary = secondary,
        .position = position,
        .fileName = m_catalogue.getAudioFileNameById(audioFileId) });
    // Pruning may leave a full 32 records, so the new one can make 33 and the oldest then goes.
    while (m_playbackHistory.size() > HistoryLength)
        m_playbackHistory.pop_front();
}

// Drops from the front and stops at the first record that may stay. With now at 10000, a stamp of
// 7500 is kept and one of 7499 goes.
void SoundManager::prunePlaybackRecords(const uint64_t now)
{
    while (!m_playbackHistory.empty()) {
        const uint64_t stamp = m_playbackHistory.front().timestamp;
        // A record from a later clock reading than now is young, not ancient.
        const bool young = stamp >= now || now - stamp <= HistoryAge;
        if (m_playbackHistory.size() <= HistoryLength && young)
            return;
        m_playbackHistory.pop_front();
    }
}

void SoundManager::logDebugPlayback(const uint8_t source, const uint16_t effectId, const uint32_t audioFileId,
    const TilePosition& position, const uint32_t channelId, const float gain) const
{
    const TilePosition player = playerPosition();
    if (!m_debugMode || !player.valid)
        return;
    g_logger.warning("============================");
    g_logger.warning("=== Debug Sound Playback ===");
    g_logger.warning("============================");
    g_logger.warning("soundSource={}, soundEffectId={}, audioFileId={}, channelId={}", static_cast<int>(source),
        effectId, audioFileId, channelId);
    g_logger.warning("soundPos=({}, {}, {}), playerPos=({}, {}, {})", position.x, position.y,
        static_cast<int>(position.z), player.x, player.y, static_cast<int>(player.z));
    g_logger.warning("distance={}, gain={}", tileDistance(player, position), gain);
}

// Afterwards an effect played a moment ago may play again at once. The time of the last sweep is
// kept, which affects only when the next sweep runs.
void SoundManager::clearGameSoundState()
{
    m_recentEffects.clear();
    m_playbackHistory.clear();
}

void SoundManager::resetGameSounds(const int keptChannelId)
{
    // Comes first because the sources below make OpenAL calls, which need a current context.
    ensureContext();
    stopAllSources();
    clearGameSoundState();
    for (const auto& [id, channel] : m_channels) {
        if (id != keptChannelId)
            channel->stop(0);
    }
    // Goes by the channel number each source carries, so it also reaches sources whose channel has
    // no entry in m_channels.
    for (const auto& source : m_sources) {
        if (source->getChannel() != keptChannelId)
            source->stop();
    }
}

// Not const: it prunes the history, and makeItemDebugInfo fills a member buffer.
SoundDebugSnapshot SoundManager::getDebugSnapshot()
{
    SoundDebugSnapshot snapshot;
    snapshot.audioEnabled = isAudioEnabled();
    snapshot.debugMode = m_debugMode;
    snapshot.masterVolume = std::clamp(readIntSetting("soundMaster", 100), 0, 100);

    // One reading serves both the pruning and the event ages, so the two agree.
    const uint64_t now = nowMillis();
    prunePlaybackRecords(now);

    snapshot.channels.reserve(NumberedChannels);
    // Ids are added in order without gaps, so channel id sits at index id - 1; the activity count
    // below depends on this.
    for (int id = 1; id <= NumberedChannels; ++id) {
        SoundChannelDebugInfo& info = snapshot.channels.emplace_back();
        info.id = id;
        info.name = getChannelName(id);
        // A lookup with find creates no channel; one that does not exist keeps the default gain
        // and enabled flag.
        if (const auto it = m_channels.find(id); it != m_channels.end()) {
            info.gain = it->second->getGain();
            info.enabled = it->second->isEnabled();
        }
    }

    // Borrowed pointers, used only to recognise ambience sources in the loop below, whatever
    // channel they play on.
    std::vector<const SoundSource*> ambient;
    for (const auto& [stream, slot] : m_ambienceSources) {
        if (slot.source && slot.source->isPlaying())
            ambient.push_back(slot.source.get());
    }
    float activity = 0;
    for (const SoundSourcePtr& source : m_sources) {
        // A plain source counts as playing until OpenAL has stopped it, so one not yet started is
        // listed too.
        if (!source || !source->isPlaying())
            continue;
        const int channelId = source->getChannel();
        const bool isAmbient = std::find(ambient.begin(), ambient.end(), source.get()) != ambient.end();
        const SoundSource::Kind kind = source->getKind();
        snapshot.sources.push_back({ .name = source->getName(),
            .channelName = getChannelName(channelId),
            .kind = isAmbient ? "item-ambient" : sourceKind(channelId),
            .channelId = channelId,
            .gain = std::max(source->getGain(), 0.0f),
            .position = source->getPosition(),
            .relative = source->isRelative(),
            .looping = source->isLooping(),
            .streaming = kind == SoundSource::StreamKind,
            .combined = kind == SoundSource::CombinedKind });
        const float share = std::clamp(source->getGain(), 0.0f, 1.0f);
        // A source on channel 0 has no entry to add to, but still counts in the master activity.
        // Three sources of gain 0.5 on one channel take its activity to 0.5, 1.0 and again 1.0.
        if (channelId >= 1 && channelId <= NumberedChannels) {
            SoundChannelDebugInfo& channel = snapshot.channels[static_cast<size_t>(channelId - 1)];
            ++channel.activeSources;
            channel.activity = std::min(channel.activity + share, 1.0f);
        }
        activity += share;
    }
    // Loudest first; channel and then name settle ties, as std::sort alone promises no order among
    // equals.
    std::sort(snapshot.sources.begin(), snapshot.sources.end(),
        [](const SoundSourceDebugInfo& a, const SoundSourceDebugInfo& b) {
            if (a.gain != b.gain)
                return a.gain > b.gain;
            if (a.channelId != b.channelId)
                return a.channelId < b.channelId;
            return a.name < b.name;
        });
    snapshot.totalSources = static_cast<uint32_t>(snapshot.sources.size());
    snapshot.masterActivity = std::min(activity, 1.0f);

    for (const auto& [stream, state] : m_streamStates) {
        if (state.count != 0 && state.nearest.valid)
            snapshot.items.push_back(makeItemDebugInfo(stream, state));
    }
    // Nearest first, and the larger group first at equal distance. A stream without a distance is
    // shown as 0 and so sorts to the front.
    std::sort(
        snapshot.items.begin(), snapshot.items.end(), [](const SoundItemDebugInfo& a, const SoundItemDebugInfo& b) {
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.itemCount > b.itemCount;
        });

    snapshot.events.reserve(m_playbackHistory.size());
    // Walks backwards so that the newest play comes first.
    for (auto it = m_playbackHistory.rbegin(); it != m_playbackHistory.rend(); ++it) {
        SoundEventDebugInfo& event = snapshot.events.emplace_back(*it);
        // A stamp later than now gives age 0, where the unsigned subtraction would wrap.
        event.ageMs = now > it->timestamp ? static_cast<uint32_t>(now - it->timestamp) : 0;
    }
    return snapshot;
}

// Fills the entry in stages and returns what it has so far when the catalogue does not know the
// stream or no world is set.
SoundItemDebugInfo SoundManager::makeItemDebugInfo(const uint32_t streamId, const AmbienceStreamState& state)
{
    SoundItemDebugInfo info;
    info.effectId = streamId;
    info.itemCount = state.count;
    info.distance = state.distance == AmbienceStreamState::NoDistance ? 0 : static_cast<float>(state.distance);
    info.position = state.nearest;
    const AmbienceObjectStreamInfo* stream = m_catalogue.findObjectStream(streamId);
    if (!stream)
        return info;
    // The sound depends on how many items feed the stream; 0 means none was chosen, and the file
    // name then stays empty.
    info.audioFileId = chooseLoopingSound(*stream, state.count);
    if (info.audioFileId != 0)
        info.fileName = m_catalogue.getAudioFileNameById(info.audioFileId);
    if (!m_ambienceWorld)
        return info;
    m_ambienceWorld->getItemIds(state.nearest, m_tileItemIds);
    // The stream state does not say which item it came from, so the items on the nearest tile are
    // searched for one whose type feeds this stream. The first match wins; without one, itemId
    // keeps its default.
    for (const uint32_t id : m_tileItemIds) {
        const std::vector<uint32_t>* streams = m_catalogue.findObjectStreamsOfType(id);
        if (streams && std::find(streams->begin(), streams->end(), streamId) != streams->end()) {
            info.itemId = static_cast<uint16_t>(id);
            break;
        }
    }
    return info;
}
