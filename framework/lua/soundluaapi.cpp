// Sound as scripts see it: the sound manager g_sounds, and the source, effect and channel classes.
// Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luabinder.h>
#include <framework/sound/combinedsoundsource.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundeffect.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/sound/streamsoundsource.h>

// Publishes native sound calls to Lua in two forms. The g_sounds entries carry their manager
// inside the closure, so a script calls them with a dot; the class entries act on an object that
// the script holds and passes first, normally with a colon. The base source class is registered
// before the two classes that name it. Nothing is played or configured here: the binds store
// callables, which run when a script calls them later.
void registerSound()
{
    using M = SoundManager;
    // Each closure below keeps a copy of this raw pointer beside its member pointer and owns
    // nothing, so the manager must stay at this address for as long as scripts can call it.
    SoundManager* const sounds = &g_sounds;
    g_lua.registerSingletonTable("g_sounds");
    g_lua.bindSingletonMethod("g_sounds", "preload", &M::preload, sounds);
    // Arguments are read from stack slot 1 on, because the instance does not come from the script.
    // With g_sounds.play(a) the first parameter gets a; with g_sounds:play(a) it would get the
    // table, and a would move to the second.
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
    // The binder sees only the type of the member pointer, which carries no default arguments: one
    // that a script leaves out is converted from nil instead.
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
    // A constructor has no address to bind, so a lambda makes the object. The shared pointer it
    // returns becomes the script's hold on the new source.
    g_lua.bindClassStaticFunction<SoundSource>("create", [] { return std::make_shared<SoundSource>(); });
    g_lua.bindClassMethod<SoundSource, &SoundSource::setName>("setName");
    g_lua.bindClassMethod<SoundSource, &SoundSource::play>("play");
    g_lua.bindClassMethod<SoundSource, &SoundSource::stop>("stop");
    g_lua.bindClassMethod<SoundSource, &SoundSource::isPlaying>("isPlaying");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setGain>("setGain");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setPosition>("setPosition");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setVelocity>("setVelocity");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setFading>("setFading");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setLooping>("setLooping");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setRelative>("setRelative");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setReferenceDistance>("setReferenceDistance");
    g_lua.bindClassMethod<SoundSource, &SoundSource::setEffect>("setEffect");
    g_lua.bindClassMethod<SoundSource, &SoundSource::removeEffect>("removeEffect");

    // Registered so that sources of these classes reach scripts with their own class.
    g_lua.registerClass<CombinedSoundSource, SoundSource>();
    // Neither derived class adds functions of its own here; what scripts can call on them comes
    // from the base entries above.
    g_lua.registerClass<StreamSoundSource, SoundSource>();

    // No create is bound for this class or for the channel below, so scripts act on instances that
    // native code hands them.
    g_lua.registerClass<SoundEffect>();
    g_lua.bindClassMethod<SoundEffect, &SoundEffect::setPreset>("setPreset");

    g_lua.registerClass<SoundChannel>();
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::play>("play");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::stop>("stop");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::enqueue>("enqueue");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::enable>("enable");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::disable>("disable");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::setGain>("setGain");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::getGain>("getGain");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::setEnabled>("setEnabled");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::isEnabled>("isEnabled");
    g_lua.bindClassMethod<SoundChannel, &SoundChannel::getId>("getId");
}
