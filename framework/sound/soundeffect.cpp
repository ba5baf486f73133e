/*
 * Wraps one OpenAL EFX reverb: an effect object that holds the settings and an auxiliary slot that
 * applies them to the sources sent to it. The constructor fills a shared table of entry points and
 * creates both objects; the destructor deletes them. setPreset looks up a name and has loadPreset
 * write its values, while the setReverb methods change single values through setReverbParameter. A
 * preset has to be loaded before the single setters can work, since a fresh effect has no reverb
 * type yet.
 */
#include "soundeffect.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <absl/container/flat_hash_map.h>

#include <framework/core/logger.h>

#include "alerrortext.h"

namespace {

// The EFX entry points, shared by every effect; fetched again by each new effect.
struct EfxFunctions
{
    LPALGENEFFECTS genEffects { nullptr };
    LPALDELETEEFFECTS deleteEffects { nullptr };
    LPALISEFFECT isEffect { nullptr };
    LPALEFFECTI effecti { nullptr };
    LPALEFFECTIV effectiv { nullptr };
    LPALEFFECTF effectf { nullptr };
    LPALEFFECTFV effectfv { nullptr };
    LPALGETEFFECTI getEffecti { nullptr };
    LPALGETEFFECTIV getEffectiv { nullptr };
    LPALGETEFFECTF getEffectf { nullptr };
    LPALGETEFFECTFV getEffectfv { nullptr };
    LPALGENAUXILIARYEFFECTSLOTS genAuxiliaryEffectSlots { nullptr };
    LPALDELETEAUXILIARYEFFECTSLOTS deleteAuxiliaryEffectSlots { nullptr };
    LPALISAUXILIARYEFFECTSLOT isAuxiliaryEffectSlot { nullptr };
    LPALAUXILIARYEFFECTSLOTI auxiliaryEffectSloti { nullptr };
    LPALAUXILIARYEFFECTSLOTIV auxiliaryEffectSlotiv { nullptr };
    LPALAUXILIARYEFFECTSLOTF auxiliaryEffectSlotf { nullptr };
    LPALAUXILIARYEFFECTSLOTFV auxiliaryEffectSlotfv { nullptr };
    LPALGETAUXILIARYEFFECTSLOTI getAuxiliaryEffectSloti { nullptr };
    LPALGETAUXILIARYEFFECTSLOTIV getAuxiliaryEffectSlotiv { nullptr };
    LPALGETAUXILIARYEFFECTSLOTF getAuxiliaryEffectSlotf { nullptr };
    LPALGETAUXILIARYEFFECTSLOTFV getAuxiliaryEffectSlotfv { nullptr };
};

// Null until the first SoundEffect is made. A pointer can still be null after that, when the
// library lacks the function, so each call through this table needs a null check of its pointer
// first.
EfxFunctions efx;

// F is taken from the member passed in, so the untyped address gets that member's signature. A
// name the library does not know stores null, even over an address from an earlier fetch.
template <typename F> void fetch(F& function, const char* name)
{
    function = reinterpret_cast<F>(alGetProcAddress(name));
    if (!function)
        g_logger.error("Failed to Load Proc Address during SoundEffect ctor for preset : {}", name);
}

// Name and member must belong together: the cast in fetch accepts any pairing, so "alEffecti" put
// into effectf would compile and then be called with a float where the library expects an integer.
// A new member needs its line here, or it stays null.
void fetchEfxFunctions()
{
    fetch(efx.genEffects, "alGenEffects");
    fetch(efx.deleteEffects, "alDeleteEffects");
    fetch(efx.isEffect, "alIsEffect");
    fetch(efx.effecti, "alEffecti");
    fetch(efx.effectiv, "alEffectiv");
    fetch(efx.effectf, "alEffectf");
    fetch(efx.effectfv, "alEffectfv");
    fetch(efx.getEffecti, "alGetEffecti");
    fetch(efx.getEffectiv, "alGetEffectiv");
    fetch(efx.getEffectf, "alGetEffectf");
    fetch(efx.getEffectfv, "alGetEffectfv");
    fetch(efx.genAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots");
    fetch(efx.deleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots");
    fetch(efx.isAuxiliaryEffectSlot, "alIsAuxiliaryEffectSlot");
    fetch(efx.auxiliaryEffectSloti, "alAuxiliaryEffectSloti");
    fetch(efx.auxiliaryEffectSlotiv, "alAuxiliaryEffectSlotiv");
    fetch(efx.auxiliaryEffectSlotf, "alAuxiliaryEffectSlotf");
    fetch(efx.auxiliaryEffectSlotfv, "alAuxiliaryEffectSlotfv");
    fetch(efx.getAuxiliaryEffectSloti, "alGetAuxiliaryEffectSloti");
    fetch(efx.getAuxiliaryEffectSlotiv, "alGetAuxiliaryEffectSlotiv");
    fetch(efx.getAuxiliaryEffectSlotf, "alGetAuxiliaryEffectSlotf");
    fetch(efx.getAuxiliaryEffectSlotfv, "alGetAuxiliaryEffectSlotfv");
}

// alGetEnumValue gives 0 for a name the library does not know. loadPreset and setReverbParameter
// must both go by this answer, because the two reverbs number their parameters differently: 5 is
// the low-frequency gain in the EAX reverb but the decay time in the standard one, so a constant
// of the wrong family would change another setting.
bool isEaxReverbOffered()
{
    return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

// The published EFX reverb presets under the names scripts use.
const absl::flat_hash_map<std::string, EFXEAXREVERBPROPERTIES>& reverbPresets()
{
    // Built at the first call and kept from then on. Keys are matched exactly, case included, so
    // "cave" is found and "Cave" is not. Each macro is a brace list that fills the property struct
    // in the order of its fields.
    static const absl::flat_hash_map<std::string, EFXEAXREVERBPROPERTIES> presets {
        { "generic", EFX_REVERB_PRESET_GENERIC },
        { "paddedCell", EFX_REVERB_PRESET_PADDEDCELL },
        { "room", EFX_REVERB_PRESET_ROOM },
        { "bathroom", EFX_REVERB_PRESET_BATHROOM },
        { "livingRoom", EFX_REVERB_PRESET_LIVINGROOM },
        { "stoneRoom", EFX_REVERB_PRESET_STONEROOM },
        { "auditorium", EFX_REVERB_PRESET_AUDITORIUM },
        { "concertHall", EFX_REVERB_PRESET_CONCERTHALL },
        { "cave", EFX_REVERB_PRESET_CAVE },
        { "arena", EFX_REVERB_PRESET_ARENA },
        { "hangar", EFX_REVERB_PRESET_HANGAR },
        { "carpetedHallway", EFX_REVERB_PRESET_CARPETEDHALLWAY },
        { "hallway", EFX_REVERB_PRESET_HALLWAY },
        { "stoneCorridor", EFX_REVERB_PRESET_STONECORRIDOR },
        { "alley", EFX_REVERB_PRESET_ALLEY },
        { "forest", EFX_REVERB_PRESET_FOREST },
        { "city", EFX_REVERB_PRESET_CITY },
        { "mountains", EFX_REVERB_PRESET_MOUNTAINS },
        { "quarry", EFX_REVERB_PRESET_QUARRY },
        { "plain", EFX_REVERB_PRESET_PLAIN },
        { "parkingLot", EFX_REVERB_PRESET_PARKINGLOT },
        { "sewerPipe", EFX_REVERB_PRESET_SEWERPIPE },
        { "underWater", EFX_REVERB_PRESET_UNDERWATER },
        { "drugged", EFX_REVERB_PRESET_DRUGGED },
        { "dizzy", EFX_REVERB_PRESET_DIZZY },
        { "psychotic", EFX_REVERB_PRESET_PSYCHOTIC },
        { "castleSmallRoom", EFX_REVERB_PRESET_CASTLE_SMALLROOM },
        { "castleMediumRoom", EFX_REVERB_PRESET_CASTLE_MEDIUMROOM },
        { "castleLargeRoom", EFX_REVERB_PRESET_CASTLE_LARGEROOM },
        { "castleHall", EFX_REVERB_PRESET_CASTLE_HALL },
        { "castleCupboard", EFX_REVERB_PRESET_CASTLE_CUPBOARD },
        { "castleCourtyard", EFX_REVERB_PRESET_CASTLE_COURTYARD },
        { "castleAlcove", EFX_REVERB_PRESET_CASTLE_ALCOVE },
        { "factoryHall", EFX_REVERB_PRESET_FACTORY_HALL },
        { "factoryShortPassage", EFX_REVERB_PRESET_FACTORY_SHORTPASSAGE },
        { "factoryLongPassage", EFX_REVERB_PRESET_FACTORY_LONGPASSAGE },
        { "factorySmallRoom", EFX_REVERB_PRESET_FACTORY_SMALLROOM },
        { "factoryMediumRoom", EFX_REVERB_PRESET_FACTORY_MEDIUMROOM },
        { "factoryLargeRoom", EFX_REVERB_PRESET_FACTORY_LARGEROOM },
        { "icePalaceAlcove", EFX_REVERB_PRESET_ICEPALACE_ALCOVE },
        { "icePalaceHall", EFX_REVERB_PRESET_ICEPALACE_HALL },
        { "icePalaceLargeRoom", EFX_REVERB_PRESET_ICEPALACE_LARGEROOM },
        { "icePalaceMediumRoom", EFX_REVERB_PRESET_ICEPALACE_MEDIUMROOM },
        { "icePalaceSmallRoom", EFX_REVERB_PRESET_ICEPALACE_SMALLROOM },
        { "spaceStationSmallRoom", EFX_REVERB_PRESET_SPACESTATION_SMALLROOM },
        { "spaceStationMediumRoom", EFX_REVERB_PRESET_SPACESTATION_MEDIUMROOM },
        { "spaceStationLargeRoom", EFX_REVERB_PRESET_SPACESTATION_LARGEROOM },
        { "spaceStationHall", EFX_REVERB_PRESET_SPACESTATION_HALL },
        { "spaceStationCupboard", EFX_REVERB_PRESET_SPACESTATION_CUPBOARD },
        { "spaceStationAlcove", EFX_REVERB_PRESET_SPACESTATION_ALCOVE },
        { "woodenAlcove", EFX_REVERB_PRESET_WOODEN_ALCOVE },
        { "woodenHall", EFX_REVERB_PRESET_WOODEN_HALL },
        { "woodenCupboard", EFX_REVERB_PRESET_WOODEN_CUPBOARD },
        { "woodenSmallRoom", EFX_REVERB_PRESET_WOODEN_SMALLROOM },
        { "woodenMediumRoom", EFX_REVERB_PRESET_WOODEN_MEDIUMROOM },
        { "woodenLargeRoom", EFX_REVERB_PRESET_WOODEN_LARGEROOM },
        { "sportsEmptyStadium", EFX_REVERB_PRESET_SPORT_EMPTYSTADIUM },
        { "sportsSquashCourt", EFX_REVERB_PRESET_SPORT_SQUASHCOURT },
        { "sportsSmallSwimmingPool", EFX_REVERB_PRESET_SPORT_SMALLSWIMMINGPOOL },
        { "sportsLargeSwimmingPool", EFX_REVERB_PRESET_SPORT_LARGESWIMMINGPOOL },
        { "sportsGymnasium", EFX_REVERB_PRESET_SPORT_GYMNASIUM },
        { "sportsFullStadium", EFX_REVERB_PRESET_SPORT_FULLSTADIUM },
        { "sportsStadiumTannoy", EFX_REVERB_PRESET_SPORT_STADIUMTANNOY },
        { "prefabWorkshop", EFX_REVERB_PRESET_PREFAB_WORKSHOP },
        { "prefabSchoolroom", EFX_REVERB_PRESET_PREFAB_SCHOOLROOM },
        { "prefabOutHouse", EFX_REVERB_PRESET_PREFAB_OUTHOUSE },
        { "prefabCaravan", EFX_REVERB_PRESET_PREFAB_CARAVAN },
        { "prefabPractiseRoom", EFX_REVERB_PRESET_PREFAB_PRACTISEROOM },
        { "domeTomb", EFX_REVERB_PRESET_DOME_TOMB },
        { "pipeSmall", EFX_REVERB_PRESET_PIPE_SMALL },
        { "domedSaintPauls", EFX_REVERB_PRESET_DOME_SAINTPAULS },
        { "pipeLongThin", EFX_REVERB_PRESET_PIPE_LONGTHIN },
        { "pipeLarge", EFX_REVERB_PRESET_PIPE_LARGE },
        { "pipeResonant", EFX_REVERB_PRESET_PIPE_RESONANT },
        { "outdoorsBackyard", EFX_REVERB_PRESET_OUTDOORS_BACKYARD },
        { "outdoorsRollingPlains", EFX_REVERB_PRESET_OUTDOORS_ROLLINGPLAINS },
        { "outdoorsDeepCanyon", EFX_REVERB_PRESET_OUTDOORS_DEEPCANYON },
        { "outdoorsCreek", EFX_REVERB_PRESET_OUTDOORS_CREEK },
        { "outdoorsValley", EFX_REVERB_PRESET_OUTDOORS_VALLEY },
        { "moodHeaven", EFX_REVERB_PRESET_MOOD_HEAVEN },
        { "moodHell", EFX_REVERB_PRESET_MOOD_HELL },
        { "moodMemory", EFX_REVERB_PRESET_MOOD_MEMORY },
        { "drivingCommentator", EFX_REVERB_PRESET_DRIVING_COMMENTATOR },
        { "drivingPitGarage", EFX_REVERB_PRESET_DRIVING_PITGARAGE },
        { "drivingFullGrandstand", EFX_REVERB_PRESET_DRIVING_FULLGRANDSTAND },
        { "drivingEmptyGrandstand", EFX_REVERB_PRESET_DRIVING_EMPTYGRANDSTAND },
        { "drivingTunnel", EFX_REVERB_PRESET_DRIVING_TUNNEL },
        { "cityStreets", EFX_REVERB_PRESET_CITY_STREETS },
        { "citySubway", EFX_REVERB_PRESET_CITY_SUBWAY },
        { "cityMuseum", EFX_REVERB_PRESET_CITY_MUSEUM },
        { "cityLibrary", EFX_REVERB_PRESET_CITY_LIBRARY },
        { "cityUnderpass", EFX_REVERB_PRESET_CITY_UNDERPASS },
        { "dustyRoom", EFX_REVERB_PRESET_DUSTYROOM },
        { "chapel", EFX_REVERB_PRESET_CHAPEL },
        { "smallWaterRoom", EFX_REVERB_PRESET_SMALLWATERROOM },
    };
    return presets;
}

} // namespace

// A failure is logged rather than thrown. Each early return comes before the ids are stored, and
// the destructor takes an id of 0 as nothing to delete.
SoundEffect::SoundEffect(ALCdevice* device)
    : m_device(device)
{
    fetchEfxFunctions();

    if (!alcIsExtensionPresent(m_device, "ALC_EXT_EFX")) {
        g_logger.error("Unable to locate OpenAl EFX extension");
        return;
    }
    if (!efx.genEffects || !efx.genAuxiliaryEffectSlots) {
        g_logger.error("Unable to load OpenAl EFX extension");
        return;
    }

    // Starting from 0 tells the cleanup below which of the two was made: with effect 7 created but
    // no slot to be had, slot is still 0 and only effect 7 is deleted.
    ALuint effect = 0;
    ALuint slot = 0;
    // OpenAL holds an error until it is read, and the calls in loadPreset and setReverbParameter
    // do not read theirs. Clearing it here keeps an old error from being taken for a failure of
    // the two generators; the single check after them covers both.
    alGetError();
    efx.genEffects(1, &effect);
    efx.genAuxiliaryEffectSlots(1, &slot);
    if (alGetError() != AL_NO_ERROR) {
        g_logger.error("Failed to generate effects or slots");
        // Whatever was made is not kept, so it goes now.
        if (effect != 0 && efx.deleteEffects)
            efx.deleteEffects(1, &effect);
        if (slot != 0 && efx.deleteAuxiliaryEffectSlots)
            efx.deleteAuxiliaryEffectSlots(1, &slot);
        return;
    }
    m_effectId = effect;
    m_slotId = slot;
}

// A destructor is noexcept by default, so an exception leaving it, for example from writing a log
// message, would end the program; hence the catch around the whole body.
SoundEffect::~SoundEffect()
{
    try {
        if (m_effectId != 0 && efx.deleteEffects) {
            const ALuint effect = m_effectId;
            alGetError();
            efx.deleteEffects(1, &effect);
            if (const ALenum error = alGetError(); error != AL_NO_ERROR)
                g_logger.error("Error while deleting sound effect: {}", alErrorText(error));
        }
        // OpenAL refuses to delete a slot that a source still sends to, and the refusal shows up
        // in the log here, so sources have to be detached before this object goes away.
        if (m_slotId != 0 && efx.deleteAuxiliaryEffectSlots) {
            const ALuint slot = m_slotId;
            alGetError();
            efx.deleteAuxiliaryEffectSlots(1, &slot);
            if (const ALenum error = alGetError(); error != AL_NO_ERROR)
                g_logger.error("Error while deleting sound aux effect slot: {}", alErrorText(error));
        }
    } catch (...) {
        // A message that cannot be written is lost; the objects are gone either way.
    }
}

// An unknown name is logged and leaves the current reverb as it was. A known one also replaces
// values set one by one before, so single changes belong after the preset.
void SoundEffect::setPreset(const std::string& presetName)
{
    const auto& presets = reverbPresets();
    const auto it = presets.find(presetName);
    if (it == presets.end()) {
        g_logger.error("Failed to find preset: {}", presetName);
        return;
    }
    loadPreset(it->second);
}

// The settings go to the effect first and reach the slot in one step at the end, so the sources do
// not hear a half-loaded preset.
void SoundEffect::loadPreset(const EFXEAXREVERBPROPERTIES& p)
{
    // Entry points the library did not give are never called; their absence was logged when
    // the effect was made.
    if (!efx.effecti || !efx.effectf || !efx.effectfv || !efx.auxiliaryEffectSloti)
        return;

    if (isEaxReverbOffered()) {
        g_logger.debug("Using EAX Reverb");
        // The type has to come first: it decides which parameters the effect accepts, and setting
        // it puts them at their defaults, so values written earlier would be lost.
        efx.effecti(m_effectId, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        efx.effectf(m_effectId, AL_EAXREVERB_DENSITY, p.flDensity);
        efx.effectf(m_effectId, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        efx.effectf(m_effectId, AL_EAXREVERB_GAIN, p.flGain);
        efx.effectf(m_effectId, AL_EAXREVERB_GAINHF, p.flGainHF);
        efx.effectf(m_effectId, AL_EAXREVERB_GAINLF, p.flGainLF);
        efx.effectf(m_effectId, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
        efx.effectf(m_effectId, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        efx.effectf(m_effectId, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
        efx.effectf(m_effectId, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        efx.effectf(m_effectId, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        // A pan is a vector of three floats and needs effectfv; the late reverb pan below is the
        // same.
        efx.effectfv(m_effectId, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        efx.effectf(m_effectId, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        efx.effectf(m_effectId, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        efx.effectfv(m_effectId, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        efx.effectf(m_effectId, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
        efx.effectf(m_effectId, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
        efx.effectf(m_effectId, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
        efx.effectf(m_effectId, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
        efx.effectf(m_effectId, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        efx.effectf(m_effectId, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
        efx.effectf(m_effectId, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
        efx.effectf(m_effectId, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        efx.effecti(m_effectId, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    } else {
        g_logger.debug("Using Standard Reverb");
        // The standard reverb takes 13 of the 23 values the EAX branch writes. The low-frequency
        // gain and decay ratio, the two pans, echo, modulation and the two reference frequencies
        // have no counterpart, so presets that differ only in those sound alike here.
        efx.effecti(m_effectId, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        efx.effectf(m_effectId, AL_REVERB_DENSITY, p.flDensity);
        efx.effectf(m_effectId, AL_REVERB_DIFFUSION, p.flDiffusion);
        efx.effectf(m_effectId, AL_REVERB_GAIN, p.flGain);
        efx.effectf(m_effectId, AL_REVERB_GAINHF, p.flGainHF);
        efx.effectf(m_effectId, AL_REVERB_DECAY_TIME, p.flDecayTime);
        efx.effectf(m_effectId, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        efx.effectf(m_effectId, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        efx.effectf(m_effectId, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        efx.effectf(m_effectId, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        efx.effectf(m_effectId, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        efx.effectf(m_effectId, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        efx.effectf(m_effectId, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        efx.effecti(m_effectId, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
    loadEffectIntoSlot();
}

// The slot takes a copy of the effect's settings at this call and does not follow the effect
// afterwards, so a changed value is heard only once the effect is loaded again. The cast is there
// because ids are unsigned while the slot call takes a signed integer.
void SoundEffect::loadEffectIntoSlot()
{
    if (efx.auxiliaryEffectSloti)
        efx.auxiliaryEffectSloti(m_slotId, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effectId));
}

// Takes the parameter's constant in both families and writes the one that fits the reverb in use.
// A standardParameter of 0 means that the standard reverb has no such setting; no parameter of it
// is numbered 0, so the value cannot clash with a real one. OpenAL rejects a value outside the
// parameter's range and keeps the old one, and nothing is logged here.
void SoundEffect::setReverbParameter(const int eaxParameter, const int standardParameter, const float value)
{
    if (!efx.effectf)
        return;
    if (isEaxReverbOffered())
        efx.effectf(m_effectId, eaxParameter, value);
    else if (standardParameter != 0)
        efx.effectf(m_effectId, standardParameter, value);
    if (standardParameter != 0)
        loadEffectIntoSlot();
}

void SoundEffect::setReverbDensity(const float density)
{
    setReverbParameter(AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY, density);
}

void SoundEffect::setReverbDiffusion(const float diffusion)
{
    setReverbParameter(AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION, diffusion);
}

void SoundEffect::setReverbGain(const float gain)
{
    setReverbParameter(AL_EAXREVERB_GAIN, AL_REVERB_GAIN, gain);
}

void SoundEffect::setReverbGainHF(const float gainHF)
{
    setReverbParameter(AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF, gainHF);
}

// The 0 marks a setting that only the EAX reverb has, so with the standard reverb this writes
// nothing.
void SoundEffect::setReverbGainLF(const float gainLF)
{
    setReverbParameter(AL_EAXREVERB_GAINLF, 0, gainLF);
}

// In seconds, from 0.1 to 20. The decay ratios multiply this time, so a change here also moves the
// decay of the high and low frequencies.
void SoundEffect::setReverbDecayTime(const float decayTime)
{
    setReverbParameter(AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME, decayTime);
}

// A decay time of 2 seconds with a ratio of 0.5 lets the high frequencies die away in 1 second;
// above 1 they outlast the middle ones.
void SoundEffect::setReverbDecayHfRatio(const float decayHfRatio)
{
    setReverbParameter(AL_EAXREVERB_DECAY_HFRATIO, AL_REVERB_DECAY_HFRATIO, decayHfRatio);
}

void SoundEffect::setReverbDecayLfRatio(const float decayLfRatio)
{
    setReverbParameter(AL_EAXREVERB_DECAY_LFRATIO, 0, decayLfRatio);
}

// Relative to the overall gain and allowed above 1, up to 3.16: with a gain of 0.4, a value of 2
// puts the first reflections at 0.8.
void SoundEffect::setReverbReflectionsGain(const float reflectionsGain)
{
    setReverbParameter(AL_EAXREVERB_REFLECTIONS_GAIN, AL_REVERB_REFLECTIONS_GAIN, reflectionsGain);
}

// In seconds, from the direct sound to the first reflection, 0.3 at most: 20 milliseconds are
// passed as 0.02, and a 20 would be rejected. The late reverb delay counts on from that
// reflection, so raising this value moves the late reverb back as well.
void SoundEffect::setReverbReflectionsDelay(const float reflectionsDelay)
{
    setReverbParameter(AL_EAXREVERB_REFLECTIONS_DELAY, AL_REVERB_REFLECTIONS_DELAY, reflectionsDelay);
}
