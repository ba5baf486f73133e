// Forward declarations and shared-pointer aliases of the sound subsystem.
#pragma once

#include <memory>

// Lets headers name the sound classes and share pointers to them without including their
// definitions; code that creates one of these objects or calls into it still needs the full class
// header.
class CombinedSoundSource;
class OggSoundFile;
class SoundBuffer;
class SoundCatalogue;
class SoundChannel;
class SoundEffect;
class SoundFile;
class SoundManager;
class SoundSource;
class StreamSoundSource;

using CombinedSoundSourcePtr = std::shared_ptr<CombinedSoundSource>;
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;
using SoundChannelPtr = std::shared_ptr<SoundChannel>;
using SoundEffectPtr = std::shared_ptr<SoundEffect>;
using SoundFilePtr = std::shared_ptr<SoundFile>;
using SoundSourcePtr = std::shared_ptr<SoundSource>;
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;
