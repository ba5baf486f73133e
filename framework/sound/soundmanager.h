// The one owner of audio output (g_sounds): the OpenAL device and its context, the sources that
// play, the buffers of preloaded files, the numbered channels, the stream files still loading on
// the thread pool, the protocol sound settings, the sound catalogue and the ambience. Without a device it stays
// closed and every operation is harmless. Logic thread only, no lock: the only work elsewhere is
// the loading of stream files, handed back through futures the poll tests without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <AL/alc.h>
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <framework/sound/ambience.h>
#include <framework/sound/declarations.h>
#include <framework/sound/protocolsoundsettings.h>
#include <framework/sound/soundcatalogue.h>
#include <framework/sound/sounddebuginfo.h>
#include <framework/util/point.h>

class SoundManager
{
public:
    // What the manager asks of the layers above it, which install these at start-up: the settings
    // of the protocol sounds, a full Lua garbage collection, and the game session's versions.
    using SettingsSource = ProtocolSoundSettings::SettingsSource;
    using GarbageCollector = std::function<void()>;
    using VersionSource = std::function<uint32_t()>;
    // The local player's position; an invalid one while there is no player.
    using PlayerPositionSource = std::function<TilePosition()>;

    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the device of the audio device name (the default one when empty, or when the named one
    // does not open); the manager stays closed when none opens.
    void init();
    // Stops and releases everything and closes the device.
    void terminate();
    // One logic pass's share: works at most once per 100 ms of the program clock.
    void poll();

    // The master switch; turning it off stops what plays, turning it on restarts nothing at once.
    void setAudioEnabled(bool enabled);
    void enableAudio() { setAudioEnabled(true); }
    void disableAudio() { setAudioEnabled(false); }
    // A device and a context exist and the switch is on.
    bool isAudioEnabled() const;
    bool isAudioSwitchOn() const { return m_audioEnabled; }
    bool isOpen() const { return m_device && m_context; }

    std::vector<std::string> getAudioDevices() const;
    // The device asked for; empty for the system's default.
    std::string getAudioDevice() const { return m_audioDeviceName; }
    // Switches the output device: "auto" and "(auto-select)" mean the default. A switch closes the
    // device and opens the new one (OpenAL Soft 1.19 cannot reopen in place): sources and
    // buffers are dropped, the channels stay with empty queues. Whether a device is open after.
    bool setAudioDevice(const std::string& name);
    void reopenDevice(const std::string& name);

    // The listener's position.
    void setPosition(const Point& position);
    SoundEffectPtr createSoundEffect();
    bool isEaxEnabled() const;
    void toggleDebugMode() { m_debugMode = !m_debugMode; }
    bool isDebugMode() const { return m_debugMode; }
    // Makes the manager's context current, OpenAL's current context being process-wide.
    void ensureContext() const;

    // Stops every source, ambient or not, and every channel; the stopped sources leave the list at
    // the next working poll.
    void stopAll();
    // Stops and drops the ambient sources and drops the ambience's state; what play started and
    // the channels go on.
    void stopAllSources();

    // Starts a file: streamed, unless it was preloaded. A gain or pitch of 0 means 1.0. None while
    // the master switch is off.
    SoundSourcePtr play(const std::string& fileName, float fadeTime = 0, float gain = 0, float pitch = 0);
    // As play, but the gain is taken as it is, so that 0 is silence; for the channels, which pass
    // products of gains.
    SoundSourcePtr playAtGain(const std::string& fileName, float fadeTime, float gain, float pitch);
    // Decodes a short file (100000 bytes of samples or fewer) once into a shared buffer, so later
    // plays of it start at once. Loader errors go to the caller.
    void preload(const std::string& fileName);
    // The channel of that id, made on first use; channels live until terminate.
    SoundChannelPtr getChannel(int channelId);
    // Plays the file on the channel beside whatever it plays now, at the channel's gain, pitch and
    // position; none when the channel is disabled.
    SoundSourcePtr playOnChannel(
        int channelId, const std::string& fileName, float fadeTime = 0, float gain = 0, float pitch = 0);
    // A source for a resolved path: on the preloaded buffer, or a stream whose file is opened on the
    // thread pool.
    SoundSourcePtr createSoundSource(const std::string& path);
    // The path of a file name as the sound code opens it: the extension "ogg" added when missing,
    // resolved in the virtual file system.
    std::string resolveSoundPath(const std::string& fileName) const;
    // Stops the playing sources started on the channel, but the spared one.
    void stopChannelSources(int channelId, const SoundSourcePtr& spared);
    // Plays a sound of the interface on the "UI" channel at full gain: the id names an audio file of
    // the catalogue, or else a numeric effect whose first file is played. Unknown ids play nothing.
    void playClientSoundEffect(int32_t soundId);

    // The server's positional sound effects: the main one on the "Effect" channel, the secondary
    // one on the "Secondary" channel. Dropped silently when the player's settings switch them off
    // or mute them, when the same effect started less than a second ago, when the catalogue has
    // nothing to play or when the effect is more than eight tiles away.
    void playEffectSound(uint8_t source, uint16_t effectId, const TilePosition& position);
    void playSecondaryEffectSound(uint8_t source, uint16_t effectId, const TilePosition& position);
    // At the end of a game: everything stops but the channel kept and what plays on it, and the
    // memory of recent effects goes.
    void resetGameSounds(int keptChannelId);
    bool isProtocolSoundAllowed(uint8_t source, uint16_t effectId) const;
    bool wasEffectPlayedRecently(uint16_t effectId);
    // The audio file an effect plays: its one file, or one of its random files.
    std::optional<uint32_t> pickEffectSoundId(uint16_t effectId);
    // Starts the file at the effect's distance and side from the player; whether a source started.
    bool playPositionalSound(
        uint16_t effectId, uint32_t audioFileId, const TilePosition& position, int channelId, float gain);
    void recordPlayback(uint8_t source, uint16_t effectId, uint32_t audioFileId, const TilePosition& position,
        uint32_t channelId, float gain, float distance, bool secondary);
    // Keeps at most 32 records, none older than 2500 ms.
    void prunePlaybackRecords(uint64_t now);
    void logDebugPlayback(uint8_t source, uint16_t effectId, uint32_t audioFileId, const TilePosition& position,
        uint32_t channelId, float gain) const;
    const std::deque<SoundEventDebugInfo>& getPlaybackHistory() const { return m_playbackHistory; }

    // One picture of the live sound system for scripts; it prunes the playback history.
    SoundDebugSnapshot getDebugSnapshot();
    static std::string getChannelName(int channelId);
    // The snapshot's record of an object stream with items near the player.
    SoundItemDebugInfo makeItemDebugInfo(uint32_t streamId, const AmbienceStreamState& state);
    // Rebuilds the folder of the catalogue's files when the game's protocol version changed.
    void updateSoundFolder();

    void refreshProtocolSoundSettings();
    std::string readSetting(const std::string& key) const;
    int readIntSetting(const std::string& key, int defaultValue) const;
    bool readBoolSetting(const std::string& key, bool defaultValue) const;
    int getProtocolSoundVolume(const uint8_t sourceType, const uint32_t kind) const
    {
        return m_protocolSounds.getVolume(sourceType, kind);
    }
    bool isProtocolSoundEnabled(const uint8_t sourceType, const uint32_t kind) const
    {
        return m_protocolSounds.isEnabled(sourceType, kind);
    }
    const ProtocolSoundSettings& getProtocolSoundSettings() const { return m_protocolSounds; }

    // Reads the index folder + "catalog-sound.json" and each bank it names (file names relative to
    // the same folder, which ends with a separator). False when the index could not be read to its
    // end; the banks read until then stay.
    bool loadClientFiles(const std::string& folder);
    // False, with the tables as they were, when the bank cannot be read.
    bool loadSoundBank(const std::string& folder, const std::string& file);
    // The id is taken as unsigned.
    std::string getAudioFileNameById(const int id) const
    {
        return m_catalogue.getAudioFileNameById(static_cast<uint32_t>(id));
    }
    std::vector<uint32_t> getRandomSoundIds(const uint32_t id) const { return m_catalogue.getRandomSoundIds(id); }
    ClientSoundType getSoundEffectType(const uint32_t id) const { return m_catalogue.getSoundEffectType(id); }
    const NumericSoundEffectInfo* findNumericSoundEffect(const uint32_t id) const
    {
        return m_catalogue.findNumericSoundEffect(id);
    }
    // The folder of the game's protocol version in front of a catalogue file name.
    std::string prefixSoundFolder(const std::string& fileName);
    const SoundCatalogue& getCatalogue() const { return m_catalogue; }
    const std::string& getSoundFolder() const { return m_soundFolder; }

    // Asks the next working poll to build the ambience afresh.
    void requestAmbienceRebuild() { m_ambienceRebuildPending = true; }
    bool isAmbienceRebuildPending() const { return m_ambienceRebuildPending; }
    bool areTileSoundsDirty() const { return m_tileSoundsDirty; }

    // The ambience: one looping source on the ambient channel for every object stream with items
    // within reach of the player. A rebuild counts every tile in reach; afterwards a changed tile
    // is queued and recounted by the next working poll, and a step of the player recounts only the
    // tiles whose counts it can change.
    void setAmbienceWorld(const AmbienceWorld* world) { m_ambienceWorld = world; }
    void rebuildAmbience();
    // Starts, adjusts and stops the loops to match the stream states.
    void updateAmbienceSources();
    // What the tile's items count for each stream, seen from the listener; nothing out of reach.
    TileSoundCounts countTileSounds(const TilePosition& position);
    // Replaces the tile's record by its new counts, carrying the difference into the streams.
    void applyTileSounds(const TilePosition& position, const TileSoundCounts& counts);
    void refreshTileSounds(const TilePosition& position);
    // A tile changed: it is recounted by the next working poll.
    void invalidateTileSounds(const TilePosition& position);
    // The local player moved: a step to a neighbouring tile is applied at once, anything else asks
    // for a rebuild.
    void onPlayerPositionChange(const TilePosition& newPosition, const TilePosition& oldPosition);
    // The largest distance of the catalogue's streams, and never less than 8.
    uint32_t getAmbienceRadius() const;
    bool isInAmbienceRadius(const TilePosition& position) const;
    // The loop of the largest threshold the count reaches (the later of equal ones), else 0.
    static uint32_t chooseLoopingSound(const AmbienceObjectStreamInfo& stream, uint32_t count);
    // Whether a step that moves the tile from distance before to distance after can change its counts.
    static bool tileNeedsRecount(const TileSoundCounts& record, double before, double after);

    bool isListenerPositionKnown() const { return m_listenerKnown; }
    const TilePosition& getListenerPosition() const { return m_listener; }
    const absl::flat_hash_map<TilePosition, TileSoundCounts>& getTileSoundRecords() const { return m_tileSounds; }
    const absl::flat_hash_map<uint32_t, absl::flat_hash_map<TilePosition, uint32_t>>& getStreamEmitters() const
    {
        return m_streamEmitters;
    }
    const absl::flat_hash_map<uint32_t, AmbienceStreamState>& getStreamStates() const { return m_streamStates; }
    const absl::flat_hash_map<uint32_t, AmbienceSourceSlot>& getAmbienceSources() const { return m_ambienceSources; }
    const absl::flat_hash_set<TilePosition>& getInvalidatedTiles() const { return m_invalidatedTiles; }

    const std::vector<SoundSourcePtr>& getPlayingSources() const { return m_sources; }
    const absl::flat_hash_map<int, SoundChannelPtr>& getChannels() const { return m_channels; }
    size_t getPendingStreamLoads() const { return m_streamFiles.size(); }
    bool isPreloaded(const std::string& path) const { return m_buffers.contains(path); }

    void setSettingsSource(SettingsSource source) { m_settingsSource = std::move(source); }
    void setPlayerPositionSource(PlayerPositionSource source) { m_playerPositionSource = std::move(source); }
    void setGarbageCollector(GarbageCollector collector) { m_garbageCollector = std::move(collector); }
    void setVersionSources(VersionSource protocolVersion, VersionSource clientVersion)
    {
        m_protocolVersionSource = std::move(protocolVersion);
        m_clientVersionSource = std::move(clientVersion);
    }

private:
    // The device, its context and the protocol sound settings; false, with the message logged
    // when no device opens, or closed again when no context is made.
    bool openOutput(std::string_view noDeviceMessage);
    // Opens the named device, or the default one after a warning when that fails; false when none
    // opens.
    bool openDevice();
    // A context on the open device, made current; false (device closed again) when none is made.
    bool createContext();
    void closeDevice();
    // Waits for every stream file still loading and forgets them.
    void finishStreamLoads();
    // Hands the loaded stream files to their sources.
    void takeStreamFiles();
    // Advances every playing source and drops, in place, the ones that have ended.
    void updateSources();
    // Both protocol plays: on channel channelId, recorded as secondary or not.
    void playProtocolEffect(
        uint8_t source, uint16_t effectId, const TilePosition& position, int channelId, bool secondary);
    TilePosition playerPosition() const;
    void applyStreamCount(uint32_t stream, const TilePosition& position, uint32_t oldCount, uint32_t newCount);
    void refreshNearestEmitter(uint32_t stream);
    void refreshAllNearestEmitters();
    void stopAmbienceSource(uint32_t stream);
    void stopAmbienceSources();
    void resetAmbienceState();
    // The queued tiles counted again, then the loops updated.
    void recountInvalidatedTiles();
    // Counts the tiles within reach of the listener that lie out of reach of from (everything in
    // reach when from is invalid).
    void countTilesEnteringReach(const TilePosition& from);
    // Forgets the recent effects and the playback history.
    void clearGameSoundState();

    ALCdevice* m_device { nullptr };
    ALCcontext* m_context { nullptr };
    std::string m_audioDeviceName;
    absl::flat_hash_map<StreamSoundSourcePtr, std::future<SoundFilePtr>> m_streamFiles;
    absl::flat_hash_map<std::string, SoundBufferPtr> m_buffers;
    absl::flat_hash_map<int, SoundChannelPtr> m_channels;
    SoundCatalogue m_catalogue;
    std::vector<SoundSourcePtr> m_sources;
    bool m_audioEnabled { true };
    bool m_ambienceRebuildPending { false };
    bool m_tileSoundsDirty { false };
    bool m_debugMode { false };
    bool m_listenerKnown { false };
    TilePosition m_listener;
    const AmbienceWorld* m_ambienceWorld { nullptr };
    absl::flat_hash_map<TilePosition, TileSoundCounts> m_tileSounds;
    absl::flat_hash_map<uint32_t, absl::flat_hash_map<TilePosition, uint32_t>> m_streamEmitters;
    absl::flat_hash_map<uint32_t, AmbienceStreamState> m_streamStates;
    absl::flat_hash_map<uint32_t, AmbienceSourceSlot> m_ambienceSources;
    absl::flat_hash_set<TilePosition> m_invalidatedTiles;
    // The item ids of the tile being counted, kept so that counting allocates nothing.
    std::vector<uint32_t> m_tileItemIds;
    ProtocolSoundSettings m_protocolSounds;
    std::string m_soundFolder;
    uint32_t m_folderProtocolVersion { UINT32_MAX };

    int64_t m_lastWorkTime { 0 };
    // Finished sources dropped since the last forced Lua garbage collection; wide enough that no
    // number of drops in one pass wraps it.
    uint32_t m_droppedSources { 0 };

    // When each protocol effect last started a source, in milliseconds of the program clock, and
    // when the old entries were last swept out.
    absl::flat_hash_map<uint16_t, uint64_t> m_recentEffects;
    uint64_t m_lastEffectPurge { 0 };
    // The recent positional plays, oldest first.
    std::deque<SoundEventDebugInfo> m_playbackHistory;
    std::mt19937 m_random { std::random_device {}() };

    SettingsSource m_settingsSource;
    PlayerPositionSource m_playerPositionSource;
    GarbageCollector m_garbageCollector;
    VersionSource m_protocolVersionSource;
    VersionSource m_clientVersionSource;
};

extern SoundManager g_sounds;
