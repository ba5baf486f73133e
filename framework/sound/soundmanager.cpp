#include "soundmanager.h"

#include <chrono>

#include <AL/al.h>
#include <AL/alext.h>
#include <fmt/format.h>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/stats.h>

#include "soundbuffer.h"
#include "soundchannel.h"
#include "soundeffect.h"
#include "soundfile.h"
#include "soundsource.h"
#include "streamsoundsource.h"

SoundManager g_sounds;

namespace {

// The poll does its work at most this often, in milliseconds of the program clock.
constexpr int64_t PollInterval = 100;
// Dropped sources that make the poll force a Lua garbage collection: scripts hold sources they
// were handed, and their OpenAL sources go back only when Lua lets go of them.
constexpr uint32_t DropsPerCollection = 26;
// Bytes of decoded samples up to which a preloaded file gets a whole buffer.
constexpr int PreloadLimit = 100000;
// The statistics table of the logic pass's phases besides the frame's.
constexpr int PollStats = 1;

std::string deviceErrorText(ALCdevice* device)
{
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text ? std::string(text) : std::string();
}

} // namespace

void SoundManager::init()
{
    // The first working poll builds the ambience.
    if (openOutput("Unable to open audio device"))
        m_ambienceRebuildPending = true;
}

bool SoundManager::openOutput(const std::string_view noDeviceMessage)
{
    if (!openDevice()) {
        g_logger.error("{}", noDeviceMessage);
        return false;
    }
    if (!createContext())
        return false;
    refreshProtocolSoundSettings();
    return true;
}

bool SoundManager::openDevice()
{
    m_device = alcOpenDevice(m_audioDeviceName.empty() ? nullptr : m_audioDeviceName.c_str());
    if (!m_device && !m_audioDeviceName.empty()) {
        g_logger.warning("Unable to open audio device '{}', falling back to default", m_audioDeviceName);
        m_audioDeviceName.clear();
        m_device = alcOpenDevice(nullptr);
    }
    return m_device != nullptr;
}

bool SoundManager::createContext()
{
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        // A device without a context is no use to anything: it is closed again at once.
        g_logger.error("unable to create audio context: {}", deviceErrorText(m_device));
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    if (alcMakeContextCurrent(m_context) != ALC_TRUE)
        g_logger.error("unable to make context current: {}", deviceErrorText(m_device));
    return true;
}

void SoundManager::closeDevice()
{
    if (m_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

void SoundManager::terminate()
{
    ensureContext();
    stopAllSources();
    finishStreamLoads();
    // Their OpenAL objects go while the context is still current.
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_catalogue.clearObjectStreams();
    clearGameSoundState();
    m_soundFolder.clear();
    m_folderProtocolVersion = UINT32_MAX;
    m_audioEnabled = false;
    closeDevice();
}

void SoundManager::finishStreamLoads()
{
    // A load cannot hang: the pool runs every task it took before it stops, and a task it refused
    // leaves its future ready with the refusal.
    for (auto& [stream, load] : m_streamFiles)
        load.wait();
    m_streamFiles.clear();
}

void SoundManager::setAudioEnabled(const bool enabled)
{
    if (m_audioEnabled == enabled)
        return;
    m_audioEnabled = enabled;
    if (enabled) {
        // The channels pick up their queues at the next working poll, which also builds the
        // ambience again.
        m_ambienceRebuildPending = true;
        return;
    }
    ensureContext();
    for (const auto& source : m_sources)
        source->stop();
    stopAllSources();
    clearGameSoundState();
}

bool SoundManager::isAudioEnabled() const
{
    return m_device && m_context && m_audioEnabled;
}

std::vector<std::string> SoundManager::getAudioDevices() const
{
    const ALCchar* list = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    std::vector<std::string> devices;
    // Names one after the other, each ended by a zero, the list by an empty name.
    for (const ALCchar* name = list; name && *name; name += devices.back().size() + 1)
        devices.emplace_back(name);
    return devices;
}

bool SoundManager::setAudioDevice(const std::string& name)
{
    const std::string wanted = name == "auto" || name == "(auto-select)" ? std::string() : name;
    if (wanted == m_audioDeviceName && m_device)
        return true;
    if (!m_device) {
        m_audioDeviceName = wanted;
        init();
        return isOpen();
    }
    reopenDevice(wanted);
    return isOpen();
}

void SoundManager::reopenDevice(const std::string& name)
{
    m_audioDeviceName = name;
    stopAll();
    stopAllSources();
    finishStreamLoads();
    // Sources and buffers belong to the old device; the channels stay, with empty queues.
    m_sources.clear();
    m_buffers.clear();
    closeDevice();
    openOutput("Unable to open fallback audio device");
}

void SoundManager::setPosition(const Point& position)
{
    alListener3f(AL_POSITION, static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
}

SoundEffectPtr SoundManager::createSoundEffect()
{
    return std::make_shared<SoundEffect>(m_device);
}

bool SoundManager::isEaxEnabled() const
{
    return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

void SoundManager::ensureContext() const
{
    if (m_context)
        alcMakeContextCurrent(m_context);
}

void SoundManager::poll()
{
    const AutoStat stat(PollStats, "PollSounds");

    const int64_t now = g_clock.millis();
    if (now - m_lastWorkTime < PollInterval)
        return;
    m_lastWorkTime = now;

    ensureContext();

    // A rebuild of the ambience swallows a pending refresh of single tiles.
    if (m_ambienceRebuildPending) {
        rebuildAmbience();
        m_ambienceRebuildPending = false;
        m_tileSoundsDirty = false;
        m_invalidatedTiles.clear();
    } else if (m_tileSoundsDirty) {
        recountInvalidatedTiles();
    }

    takeStreamFiles();
    updateSources();
    for (const auto& [id, channel] : m_channels)
        channel->update();

    if (m_context)
        alcProcessContext(m_context);

    if (m_droppedSources >= DropsPerCollection) {
        m_droppedSources = 0;
        if (m_garbageCollector)
            m_garbageCollector();
    }
}

void SoundManager::takeStreamFiles()
{
    for (auto it = m_streamFiles.begin(); it != m_streamFiles.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        const StreamSoundSourcePtr stream = it->first;
        // A failed load was logged where it failed; whatever else the future holds is logged here.
        const SoundFilePtr file = SoundFile::takeLoadedFile(it->second, stream->getName());
        m_streamFiles.erase(it++);
        if (file)
            stream->setSoundFile(file);
        else
            stream->stop();
    }
}

void SoundManager::updateSources()
{
    // The ended ones are dropped in place, the order of the others kept.
    size_t kept = 0;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        SoundSourcePtr& source = m_sources[i];
        source->update();
        if (!source->isPlaying()) {
            source.reset();
            ++m_droppedSources;
            continue;
        }
        if (kept != i)
            m_sources[kept] = std::move(source);
        ++kept;
    }
    m_sources.resize(kept);
}

void SoundManager::stopAll()
{
    ensureContext();
    stopAllSources();
    // They stay in the list until the next working poll finds them ended.
    for (const auto& source : m_sources)
        source->stop();
    for (const auto& [id, channel] : m_channels)
        channel->stop(0);
    clearGameSoundState();
}

void SoundManager::stopAllSources()
{
    stopAmbienceSources();
    resetAmbienceState();
    m_ambienceRebuildPending = false;
    m_tileSoundsDirty = false;
    m_invalidatedTiles.clear();
}

SoundSourcePtr SoundManager::play(
    const std::string& fileName, const float fadeTime, const float gain, const float pitch)
{
    return playAtGain(fileName, fadeTime, gain == 0 ? 1.0f : gain, pitch);
}

SoundSourcePtr SoundManager::playAtGain(
    const std::string& fileName, const float fadeTime, const float gain, const float pitch)
{
    if (!m_audioEnabled)
        return nullptr;
    ensureContext();
    const std::string path = resolveSoundPath(fileName);
    const SoundSourcePtr source = createSoundSource(path);
    if (!source) {
        g_logger.error("Unable to play '{}'", path);
        return nullptr;
    }
    source->setName(path);
    source->setRelative(true);
    source->setGain(gain);
    source->setPitch(pitch == 0 ? 1.0f : pitch);
    if (fadeTime > 0)
        source->setFading(SoundSource::FadingIn, fadeTime);
    source->play();
    m_sources.push_back(source);
    return source;
}

SoundSourcePtr SoundManager::createSoundSource(const std::string& path)
{
    const std::string resolved = g_resources.resolvePath(path);
    if (const auto it = m_buffers.find(resolved); it != m_buffers.end()) {
        auto source = std::make_shared<SoundSource>();
        source->setBuffer(it->second);
        return source;
    }
    // Opening and reading the file's headers happen on the thread pool; a play asked for in the
    // meantime starts when the poll hands the file over.
    auto stream = std::make_shared<StreamSoundSource>();
    m_streamFiles.emplace(stream, SoundFile::loadSoundFileAsync(resolved));
    return stream;
}

std::string SoundManager::resolveSoundPath(const std::string& fileName) const
{
    return g_resources.resolvePath(ResourceManager::guessFilePath(fileName, "ogg"));
}

void SoundManager::preload(const std::string& fileName)
{
    const std::string path = resolveSoundPath(fileName);
    if (m_buffers.contains(path))
        return;
    ensureContext();
    const SoundFilePtr file = SoundFile::loadSoundFile(path);
    // Without a context a buffer would belong to no device, or to another's.
    if (!file || !m_context)
        return;
    // A file that does not tell its size, or a longer one, is streamed when it plays.
    const int size = file->getSize();
    if (size <= 0 || size > PreloadLimit)
        return;
    auto buffer = std::make_shared<SoundBuffer>();
    if (buffer->fillBuffer(file))
        m_buffers.emplace(path, std::move(buffer));
}

SoundChannelPtr SoundManager::getChannel(const int channelId)
{
    ensureContext();
    SoundChannelPtr& channel = m_channels[channelId];
    if (!channel)
        channel = std::make_shared<SoundChannel>(channelId, *this);
    return channel;
}

SoundSourcePtr SoundManager::playOnChannel(
    const int channelId, const std::string& fileName, const float fadeTime, const float gain, const float pitch)
{
    const SoundChannelPtr channel = getChannel(channelId);
    if (!channel->isEnabled())
        return nullptr;
    // Products of gains pass as they are: a channel at gain 0 starts its sounds silent.
    const float finalGain = (gain == 0 ? 1.0f : gain) * channel->getGain();
    const float finalPitch = (pitch == 0 ? 1.0f : pitch) * channel->getPitch();
    const SoundSourcePtr source = playAtGain(fileName, fadeTime, finalGain, finalPitch);
    if (!source)
        return nullptr;
    // Only channel ids 0 to 255 can be told apart by their sources.
    source->setChannel(static_cast<uint8_t>(channelId));
    source->setPosition(channel->getPosition());
    return source;
}

void SoundManager::stopChannelSources(const int channelId, const SoundSourcePtr& spared)
{
    ensureContext();
    for (const auto& source : m_sources) {
        if (source->getChannel() == channelId && source != spared)
            source->stop();
    }
}

void SoundManager::updateSoundFolder()
{
    const uint32_t version = m_protocolVersionSource ? m_protocolVersionSource() : 0;
    if (version == m_folderProtocolVersion)
        return;
    m_folderProtocolVersion = version;
    m_soundFolder = version == 0 ? std::string() : fmt::format("/sounds/{}/", version);
}

void SoundManager::playClientSoundEffect(const int32_t soundId)
{
    // The channel of the interface's sounds.
    constexpr int UiChannel = 10;
    if (soundId <= 0)
        return;
    std::string fileName = m_catalogue.getAudioFileNameById(static_cast<uint32_t>(soundId));
    if (fileName.empty()) {
        const NumericSoundEffectInfo* effect = m_catalogue.findNumericSoundEffect(static_cast<uint32_t>(soundId));
        if (!effect)
            return;
        const uint32_t candidate = !effect->randomSoundId.empty() ? effect->randomSoundId.front() : effect->soundId;
        if (candidate == 0)
            return;
        fileName = m_catalogue.getAudioFileNameById(candidate);
    }
    if (fileName.empty())
        return;
    playOnChannel(UiChannel, prefixSoundFolder(fileName), 0, 1.0f, 1.0f);
}

std::string SoundManager::prefixSoundFolder(const std::string& fileName)
{
    updateSoundFolder();
    return m_soundFolder + fileName;
}

void SoundManager::refreshProtocolSoundSettings()
{
    m_protocolSounds.refresh(m_settingsSource);
}

std::string SoundManager::readSetting(const std::string& key) const
{
    return m_settingsSource ? m_settingsSource(key) : std::string();
}

int SoundManager::readIntSetting(const std::string& key, const int defaultValue) const
{
    return ProtocolSoundSettings::readInt(readSetting(key), defaultValue);
}

bool SoundManager::readBoolSetting(const std::string& key, const bool defaultValue) const
{
    return ProtocolSoundSettings::readBool(readSetting(key), defaultValue);
}

bool SoundManager::loadClientFiles(const std::string& folder)
{
    try {
        const std::string path
            = g_resources.resolvePath(ResourceManager::guessFilePath(folder + "catalog-sound", "json"));
        SoundCatalogue::walkIndex(g_resources.readFileContents(path),
            [this, &folder](const std::string& file) { loadSoundBank(folder, file); });
        return true;
    } catch (const std::exception& e) {
        // Older game versions come without a sound catalogue: its absence is no news there.
        const uint32_t clientVersion = m_clientVersionSource ? m_clientVersionSource() : 0;
        if (clientVersion >= 1300)
            g_logger.warning("Failed to load '{}' (Sounds): {}", folder, e.what());
        return false;
    }
}

bool SoundManager::loadSoundBank(const std::string& folder, const std::string& file)
{
    try {
        const std::string path = g_resources.resolvePath(folder + file);
        m_catalogue.loadBank(g_resources.readFileContents(path));
    } catch (const std::exception& e) {
        g_logger.error("Failed to load soundbank '{}': {}", file, e.what());
        return false;
    }
    // The ambient sounds of the old tables stop, and the next working poll builds them anew.
    stopAllSources();
    m_ambienceRebuildPending = true;
    return true;
}
