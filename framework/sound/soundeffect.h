// One reverb that sources can send to: an OpenAL EFX effect loaded into an auxiliary effect slot,
// set from a table of named reverb presets. Logic thread only, with the sound context current.
#pragma once

#include <cstdint>
#include <string>

#include <AL/alc.h>
#include <AL/efx-presets.h>

#include <framework/luaengine/luaobject.h>

class SoundEffect : public LuaObject
{
public:
    explicit SoundEffect(ALCdevice* device);
    ~SoundEffect() override;

    // Loads the preset of that name (compared exactly); an unknown name is logged and changes nothing.
    void setPreset(const std::string& presetName);
    void loadPreset(const EFXEAXREVERBPROPERTIES& properties);

    void setReverbDensity(float density);
    void setReverbDiffusion(float diffusion);
    void setReverbGain(float gain);
    void setReverbGainHF(float gainHF);
    void setReverbGainLF(float gainLF);
    void setReverbDecayTime(float decayTime);
    void setReverbDecayHfRatio(float decayHfRatio);
    void setReverbDecayLfRatio(float decayLfRatio);
    void setReverbReflectionsGain(float reflectionsGain);
    void setReverbReflectionsDelay(float reflectionsDelay);

    uint32_t getSlotId() const { return m_slotId; }
    uint32_t getEffectId() const { return m_effectId; }

private:
    // Sets one parameter with the EAX reverb when OpenAL offers it, else with the standard reverb
    // (0 where the standard reverb has no such parameter). Only parameters the standard reverb
    // has too load the effect into the slot again.
    void setReverbParameter(int eaxParameter, int standardParameter, float value);
    void loadEffectIntoSlot();

    ALCdevice* m_device;
    uint32_t m_slotId { 0 };
    uint32_t m_effectId { 0 };
};
