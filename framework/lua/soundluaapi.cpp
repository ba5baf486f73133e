// Sound as scripts see it: the sound manager g_sounds, and the source, effect and channel classes.
// Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luainterface.h>
#include <framework/sound/combinedsoundsource.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundeffect.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/sound/streamsoundsource.h>

void registerSound()
{
    using M = SoundManager;
    SoundManager* const sounds = &g_sounds;
    g_lua.registerSingletonTable("g_sounds");
    g_lua.bindSingletonMethod("g_sounds", "preload", &M::preload, sounds);
    g_lua.bindSingletonMethod("g_sounds", "play", &M::play, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getChannel", &M::getChannel, sounds);
    g_lua.bindSingletonMethod("g_sounds", "stopAll", &M::stopAll, sounds);
    g_lua.bindSingletonMethod("g_sounds", "enableAudio", &M::enableAudio, sounds);
    g_lua.bindSingletonMethod("g_sounds", "disableAudio", &M::disableAudio, sounds);
    g_lua.bindSingletonMethod("g_sounds", "setAudioEnabled", &M::setAudioEnabled, sounds);
    g_lua.bindSingletonMethod("g_sounds", "isAudioEnabled", &M::isAudioEnabled, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getAudioDevices", &M::getAudioDevices, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getAudioDevice", &M::getAudioDevice, sounds);
    g_lua.bindSingletonMethod("g_sounds", "setAudioDevice", &M::setAudioDevice, sounds);
    g_lua.bindSingletonMethod("g_sounds", "setPosition", &M::setPosition, sounds);
    g_lua.bindSingletonMethod("g_sounds", "createSoundEffect", &M::createSoundEffect, sounds);
    g_lua.bindSingletonMethod("g_sounds", "isEaxEnabled", &M::isEaxEnabled, sounds);
    g_lua.bindSingletonMethod("g_sounds", "loadClientFiles", &M::loadClientFiles, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getAudioFileNameById", &M::getAudioFileNameById, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getRandomSoundIds", &M::getRandomSoundIds, sounds);
    g_lua.bindSingletonMethod("g_sounds", "getSoundEffectType", &M::getSoundEffectType, sounds);
    g_lua.bindSingletonMethod("g_sounds", "refreshProtocolSoundSettings", &M::refreshProtocolSoundSettings, sounds);
    g_lua.bindSingletonMethod("g_sounds", "toggleDebugMode", &M::toggleDebugMode, sounds);
    g_lua.bindSingletonMethod("g_sounds", "isDebugMode", &M::isDebugMode, sounds);

    // Members bound through the base run the override of the source's own class.
    g_lua.registerClass<SoundSource>();
    g_lua.bindClassStaticFunction<SoundSource>("create", [] { return std::make_shared<SoundSource>(); });
    g_lua.bindClassMethod<SoundSource>("setName", &SoundSource::setName);
    g_lua.bindClassMethod<SoundSource>("play", &SoundSource::play);
    g_lua.bindClassMethod<SoundSource>("stop", &SoundSource::stop);
    g_lua.bindClassMethod<SoundSource>("isPlaying", &SoundSource::isPlaying);
    g_lua.bindClassMethod<SoundSource>("setGain", &SoundSource::setGain);
    g_lua.bindClassMethod<SoundSource>("setPosition", &SoundSource::setPosition);
    g_lua.bindClassMethod<SoundSource>("setVelocity", &SoundSource::setVelocity);
    g_lua.bindClassMethod<SoundSource>("setFading", &SoundSource::setFading);
    g_lua.bindClassMethod<SoundSource>("setLooping", &SoundSource::setLooping);
    g_lua.bindClassMethod<SoundSource>("setRelative", &SoundSource::setRelative);
    g_lua.bindClassMethod<SoundSource>("setReferenceDistance", &SoundSource::setReferenceDistance);
    g_lua.bindClassMethod<SoundSource>("setEffect", &SoundSource::setEffect);
    g_lua.bindClassMethod<SoundSource>("removeEffect", &SoundSource::removeEffect);

    // Registered so that sources of these classes reach scripts with their own class.
    g_lua.registerClass<CombinedSoundSource, SoundSource>();
    g_lua.registerClass<StreamSoundSource, SoundSource>();

    g_lua.registerClass<SoundEffect>();
    g_lua.bindClassMethod<SoundEffect>("setPreset", &SoundEffect::setPreset);

    g_lua.registerClass<SoundChannel>();
    g_lua.bindClassMethod<SoundChannel>("play", &SoundChannel::play);
    g_lua.bindClassMethod<SoundChannel>("stop", &SoundChannel::stop);
    g_lua.bindClassMethod<SoundChannel>("enqueue", &SoundChannel::enqueue);
    g_lua.bindClassMethod<SoundChannel>("enable", &SoundChannel::enable);
    g_lua.bindClassMethod<SoundChannel>("disable", &SoundChannel::disable);
    g_lua.bindClassMethod<SoundChannel>("setGain", &SoundChannel::setGain);
    g_lua.bindClassMethod<SoundChannel>("getGain", &SoundChannel::getGain);
    g_lua.bindClassMethod<SoundChannel>("setEnabled", &SoundChannel::setEnabled);
    g_lua.bindClassMethod<SoundChannel>("isEnabled", &SoundChannel::isEnabled);
    g_lua.bindClassMethod<SoundChannel>("getId", &SoundChannel::getId);
}
