// Reverb effects: the preset names and the published values they load, as OpenAL reads them back,
// names that are not presets, a device without EFX, and the parameter setters.
#include <algorithm>
#include <cctype>
#include <set>

#include <AL/efx.h>

#include <framework/sound/soundeffect.h>

#include "soundfixture.h"

namespace {

// Compares what a SoundEffect loads into OpenAL with the values published in the EFX preset
// header. Each script name is turned into a published name by publishedFor, the effect loads it
// with setPreset, and readBack fetches the parameters from OpenAL for an exact comparison. The
// fixture looks up the EFX getter functions in SetUp, and readBack depends on them. OpenAL's error
// flag is shared by all calls, so tests that check it clear it first. Further tests cover unknown
// names, single setters and an effect made without a device.
struct PublishedPreset
{
    const char* name; // as published, after the common prefix
    EFXEAXREVERBPROPERTIES properties;
};

// The name is used twice, as text and as the end of the header's macro name: PUBLISHED(CAVE) gives
// a PublishedPreset holding "CAVE" and the values of EFX_REVERB_PRESET_CAVE. Text and values
// therefore cannot drift apart, and a misspelled name does not compile.
#define PUBLISHED(name)                                                                                                \
    PublishedPreset                                                                                                    \
    {                                                                                                                  \
#name, EFX_REVERB_PRESET_##name                                                                                \
    }
// Every preset the library's preset header publishes.
const PublishedPreset publishedPresets[] = { PUBLISHED(GENERIC), PUBLISHED(PADDEDCELL), PUBLISHED(ROOM),
    PUBLISHED(BATHROOM), PUBLISHED(LIVINGROOM), PUBLISHED(STONEROOM), PUBLISHED(AUDITORIUM), PUBLISHED(CONCERTHALL),
    PUBLISHED(CAVE), PUBLISHED(ARENA), PUBLISHED(HANGAR), PUBLISHED(CARPETEDHALLWAY), PUBLISHED(HALLWAY),
    PUBLISHED(STONECORRIDOR), PUBLISHED(ALLEY), PUBLISHED(FOREST), PUBLISHED(CITY), PUBLISHED(MOUNTAINS),
    PUBLISHED(QUARRY), PUBLISHED(PLAIN), PUBLISHED(PARKINGLOT), PUBLISHED(SEWERPIPE), PUBLISHED(UNDERWATER),
    PUBLISHED(DRUGGED), PUBLISHED(DIZZY), PUBLISHED(PSYCHOTIC), PUBLISHED(CASTLE_SMALLROOM),
    PUBLISHED(CASTLE_SHORTPASSAGE), PUBLISHED(CASTLE_MEDIUMROOM), PUBLISHED(CASTLE_LARGEROOM),
    PUBLISHED(CASTLE_LONGPASSAGE), PUBLISHED(CASTLE_HALL), PUBLISHED(CASTLE_CUPBOARD), PUBLISHED(CASTLE_COURTYARD),
    PUBLISHED(CASTLE_ALCOVE), PUBLISHED(FACTORY_SMALLROOM), PUBLISHED(FACTORY_SHORTPASSAGE),
    PUBLISHED(FACTORY_MEDIUMROOM), PUBLISHED(FACTORY_LARGEROOM), PUBLISHED(FACTORY_LONGPASSAGE),
    PUBLISHED(FACTORY_HALL), PUBLISHED(FACTORY_CUPBOARD), PUBLISHED(FACTORY_COURTYARD), PUBLISHED(FACTORY_ALCOVE),
    PUBLISHED(ICEPALACE_SMALLROOM), PUBLISHED(ICEPALACE_SHORTPASSAGE), PUBLISHED(ICEPALACE_MEDIUMROOM),
    PUBLISHED(ICEPALACE_LARGEROOM), PUBLISHED(ICEPALACE_LONGPASSAGE), PUBLISHED(ICEPALACE_HALL),
    PUBLISHED(ICEPALACE_CUPBOARD), PUBLISHED(ICEPALACE_COURTYARD), PUBLISHED(ICEPALACE_ALCOVE),
    PUBLISHED(SPACESTATION_SMALLROOM), PUBLISHED(SPACESTATION_SHORTPASSAGE), PUBLISHED(SPACESTATION_MEDIUMROOM),
    PUBLISHED(SPACESTATION_LARGEROOM), PUBLISHED(SPACESTATION_LONGPASSAGE), PUBLISHED(SPACESTATION_HALL),
    PUBLISHED(SPACESTATION_CUPBOARD), PUBLISHED(SPACESTATION_ALCOVE), PUBLISHED(WOODEN_SMALLROOM),
    PUBLISHED(WOODEN_SHORTPASSAGE), PUBLISHED(WOODEN_MEDIUMROOM), PUBLISHED(WOODEN_LARGEROOM),
    PUBLISHED(WOODEN_LONGPASSAGE), PUBLISHED(WOODEN_HALL), PUBLISHED(WOODEN_CUPBOARD), PUBLISHED(WOODEN_COURTYARD),
    PUBLISHED(WOODEN_ALCOVE), PUBLISHED(SPORT_EMPTYSTADIUM), PUBLISHED(SPORT_SQUASHCOURT),
    PUBLISHED(SPORT_SMALLSWIMMINGPOOL), PUBLISHED(SPORT_LARGESWIMMINGPOOL), PUBLISHED(SPORT_GYMNASIUM),
    PUBLISHED(SPORT_FULLSTADIUM), PUBLISHED(SPORT_STADIUMTANNOY), PUBLISHED(PREFAB_WORKSHOP),
    PUBLISHED(PREFAB_SCHOOLROOM), PUBLISHED(PREFAB_PRACTISEROOM), PUBLISHED(PREFAB_OUTHOUSE), PUBLISHED(PREFAB_CARAVAN),
    PUBLISHED(DOME_TOMB), PUBLISHED(PIPE_SMALL), PUBLISHED(DOME_SAINTPAULS), PUBLISHED(PIPE_LONGTHIN),
    PUBLISHED(PIPE_LARGE), PUBLISHED(PIPE_RESONANT), PUBLISHED(OUTDOORS_BACKYARD), PUBLISHED(OUTDOORS_ROLLINGPLAINS),
    PUBLISHED(OUTDOORS_DEEPCANYON), PUBLISHED(OUTDOORS_CREEK), PUBLISHED(OUTDOORS_VALLEY), PUBLISHED(MOOD_HEAVEN),
    PUBLISHED(MOOD_HELL), PUBLISHED(MOOD_MEMORY), PUBLISHED(DRIVING_COMMENTATOR), PUBLISHED(DRIVING_PITGARAGE),
    PUBLISHED(DRIVING_INCAR_RACER), PUBLISHED(DRIVING_INCAR_SPORTS), PUBLISHED(DRIVING_INCAR_LUXURY),
    PUBLISHED(DRIVING_FULLGRANDSTAND), PUBLISHED(DRIVING_EMPTYGRANDSTAND), PUBLISHED(DRIVING_TUNNEL),
    PUBLISHED(CITY_STREETS), PUBLISHED(CITY_SUBWAY), PUBLISHED(CITY_MUSEUM), PUBLISHED(CITY_LIBRARY),
    PUBLISHED(CITY_UNDERPASS), PUBLISHED(CITY_ABANDONED), PUBLISHED(DUSTYROOM), PUBLISHED(CHAPEL),
    PUBLISHED(SMALLWATERROOM) };
#undef PUBLISHED

// The names scripts use, in the order the table is built.
const char* const presetNames[] = { "generic", "paddedCell", "room", "bathroom", "livingRoom", "stoneRoom",
    "auditorium", "concertHall", "cave", "arena", "hangar", "carpetedHallway", "hallway", "stoneCorridor", "alley",
    "forest", "city", "mountains", "quarry", "plain", "parkingLot", "sewerPipe", "underWater", "drugged", "dizzy",
    "psychotic", "castleSmallRoom", "castleMediumRoom", "castleLargeRoom", "castleHall", "castleCupboard",
    "castleCourtyard", "castleAlcove", "factoryHall", "factoryShortPassage", "factoryLongPassage", "factorySmallRoom",
    "factoryMediumRoom", "factoryLargeRoom", "icePalaceAlcove", "icePalaceHall", "icePalaceLargeRoom",
    "icePalaceMediumRoom", "icePalaceSmallRoom", "spaceStationSmallRoom", "spaceStationMediumRoom",
    "spaceStationLargeRoom", "spaceStationHall", "spaceStationCupboard", "spaceStationAlcove", "woodenAlcove",
    "woodenHall", "woodenCupboard", "woodenSmallRoom", "woodenMediumRoom", "woodenLargeRoom", "sportsEmptyStadium",
    "sportsSquashCourt", "sportsSmallSwimmingPool", "sportsLargeSwimmingPool", "sportsGymnasium", "sportsFullStadium",
    "sportsStadiumTannoy", "prefabWorkshop", "prefabSchoolroom", "prefabOutHouse", "prefabCaravan",
    "prefabPractiseRoom", "domeTomb", "pipeSmall", "domedSaintPauls", "pipeLongThin", "pipeLarge", "pipeResonant",
    "outdoorsBackyard", "outdoorsRollingPlains", "outdoorsDeepCanyon", "outdoorsCreek", "outdoorsValley", "moodHeaven",
    "moodHell", "moodMemory", "drivingCommentator", "drivingPitGarage", "drivingFullGrandstand",
    "drivingEmptyGrandstand", "drivingTunnel", "cityStreets", "citySubway", "cityMuseum", "cityLibrary",
    "cityUnderpass", "dustyRoom", "chapel", "smallWaterRoom" };

// The published preset a name stands for: the same letters, case and underscores aside, where
// "sports" stands for the published "SPORT" and "domed" for "DOME".
const PublishedPreset* publishedFor(std::string name)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Erasing the character at index 5 turns "sportsGymnasium" into "sportGymnasium", which then
    // matches SPORT_GYMNASIUM.
    if (name.rfind("sports", 0) == 0)
        name.erase(5, 1);
    // Only "domedSaintPauls" is changed here, into "domeSaintPauls"; "domeTomb" does not begin
    // with "domed" and keeps all its letters.
    if (name.rfind("domed", 0) == 0)
        name.erase(4, 1);
    std::string key;
    for (const char c : name)
        key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    for (const auto& preset : publishedPresets) {
        std::string published(preset.name);
        // Works on a copy, so the table keeps its underscores. CASTLE_SMALLROOM becomes
        // CASTLESMALLROOM, the same as "castleSmallRoom" in capitals.
        published.erase(std::remove(published.begin(), published.end(), '_'), published.end());
        if (published == key)
            return &preset;
    }
    // Null means that no published preset matches, and callers must test for it. A found pointer
    // leads into the static table and stays valid for the whole run.
    return nullptr;
}

// Adds access to the effect's parameters as OpenAL stores them. EFX is an extension, so its
// functions are fetched by name at run time.
class SoundEffectTest : public SoundTest
{
protected:
    void SetUp() override
    {
        // The base setup goes first, because the functions OpenAL hands out may depend on the
        // context that is current.
        SoundTest::SetUp();
        getEffectf = reinterpret_cast<LPALGETEFFECTF>(alGetProcAddress("alGetEffectf"));
        getEffectfv = reinterpret_cast<LPALGETEFFECTFV>(alGetProcAddress("alGetEffectfv"));
        getEffecti = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
        // A fatal failure in SetUp keeps the test body from running, so readBack never calls
        // through a null pointer.
        ASSERT_TRUE(getEffectf && getEffectfv && getEffecti);
    }

    // The EAX reverb settings of the effect as OpenAL holds them.
    EFXEAXREVERBPROPERTIES readBack(const SoundEffect& effect) const
    {
        // Starting from zeros gives a defined value to any field whose getter fails, so the
        // comparison shows a mismatch instead of reading leftover memory.
        EFXEAXREVERBPROPERTIES p {};
        const ALuint id = effect.getEffectId();
        getEffectf(id, AL_EAXREVERB_DENSITY, &p.flDensity);
        getEffectf(id, AL_EAXREVERB_DIFFUSION, &p.flDiffusion);
        getEffectf(id, AL_EAXREVERB_GAIN, &p.flGain);
        getEffectf(id, AL_EAXREVERB_GAINHF, &p.flGainHF);
        getEffectf(id, AL_EAXREVERB_GAINLF, &p.flGainLF);
        getEffectf(id, AL_EAXREVERB_DECAY_TIME, &p.flDecayTime);
        getEffectf(id, AL_EAXREVERB_DECAY_HFRATIO, &p.flDecayHFRatio);
        getEffectf(id, AL_EAXREVERB_DECAY_LFRATIO, &p.flDecayLFRatio);
        getEffectf(id, AL_EAXREVERB_REFLECTIONS_GAIN, &p.flReflectionsGain);
        getEffectf(id, AL_EAXREVERB_REFLECTIONS_DELAY, &p.flReflectionsDelay);
        // The pan is a vector of three floats, so it needs the array getter; the late reverb pan
        // below is read the same way.
        getEffectfv(id, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        getEffectf(id, AL_EAXREVERB_LATE_REVERB_GAIN, &p.flLateReverbGain);
        getEffectf(id, AL_EAXREVERB_LATE_REVERB_DELAY, &p.flLateReverbDelay);
        getEffectfv(id, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        getEffectf(id, AL_EAXREVERB_ECHO_TIME, &p.flEchoTime);
        getEffectf(id, AL_EAXREVERB_ECHO_DEPTH, &p.flEchoDepth);
        getEffectf(id, AL_EAXREVERB_MODULATION_TIME, &p.flModulationTime);
        getEffectf(id, AL_EAXREVERB_MODULATION_DEPTH, &p.flModulationDepth);
        getEffectf(id, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, &p.flAirAbsorptionGainHF);
        getEffectf(id, AL_EAXREVERB_HFREFERENCE, &p.flHFReference);
        getEffectf(id, AL_EAXREVERB_LFREFERENCE, &p.flLFReference);
        getEffectf(id, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, &p.flRoomRolloffFactor);
        // The only integer among the properties, hence the third getter.
        getEffecti(id, AL_EAXREVERB_DECAY_HFLIMIT, &p.iDecayHFLimit);
        return p;
    }

    static bool same(const EFXEAXREVERBPROPERTIES& a, const EFXEAXREVERBPROPERTIES& b)
    {
        // Compares bit by bit with no tolerance. This works because the struct holds only
        // four-byte floats and one four-byte integer, with no padding that could differ between
        // equal values.
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }

    LPALGETEFFECTF getEffectf { nullptr };
    LPALGETEFFECTFV getEffectfv { nullptr };
    LPALGETEFFECTI getEffecti { nullptr };
};

} // namespace

TEST_F(SoundEffectTest, EveryNameLoadsItsPublishedPreset)
{
    ASSERT_EQ(std::size(presetNames), 95u);
    // One effect takes all the presets in turn, so a parameter that setPreset failed to write
    // would keep the previous preset's value and show up wherever the two differ.
    SoundEffect effect(m_audio->device());
    // Zero is the id of the null effect, so a nonzero id shows that an object was really created.
    ASSERT_NE(effect.getEffectId(), 0u);
    ASSERT_NE(effect.getSlotId(), 0u);

    std::set<std::string> used;
    for (const char* name : presetNames) {
        SCOPED_TRACE(name);
        const PublishedPreset* published = publishedFor(name);
        // Must be fatal, since the pointer is dereferenced on the next line.
        ASSERT_NE(published, nullptr);
        used.insert(published->name);
        // OpenAL keeps the first error until it is asked for. Reading it here discards anything
        // older, so the check after setPreset covers that call alone.
        alGetError();
        effect.setPreset(name);
        // Every value was taken, and so was the slot's load of the effect.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        ALint type = 0;
        getEffecti(effect.getEffectId(), AL_EFFECT_TYPE, &type);
        // The type matters because the parameters read back below exist only for an EAX reverb; a
        // standard reverb would reject the queries.
        EXPECT_EQ(type, AL_EFFECT_EAXREVERB);
        EXPECT_TRUE(same(readBack(effect), published->properties));
    }
    EXPECT_FALSE(loggedHere("Failed to find preset"));

    // The published presets that have no name.
    std::set<std::string> unnamed;
    for (const auto& preset : publishedPresets) {
        // The set holds each published name once, however many script names lead to it. With 113
        // published presets and 95 script names, the 18 left over show that no two script names
        // share a preset.
        if (!used.count(preset.name))
            unnamed.insert(preset.name);
    }
    // The exact set is pinned, so giving one of these presets a script name means changing this
    // list as well as presetNames and its count.
    EXPECT_EQ(unnamed,
        (std::set<std::string> { "CASTLE_SHORTPASSAGE", "CASTLE_LONGPASSAGE", "FACTORY_CUPBOARD", "FACTORY_COURTYARD",
            "FACTORY_ALCOVE", "ICEPALACE_SHORTPASSAGE", "ICEPALACE_LONGPASSAGE", "ICEPALACE_CUPBOARD",
            "ICEPALACE_COURTYARD", "SPACESTATION_SHORTPASSAGE", "SPACESTATION_LONGPASSAGE", "WOODEN_SHORTPASSAGE",
            "WOODEN_LONGPASSAGE", "WOODEN_COURTYARD", "DRIVING_INCAR_RACER", "DRIVING_INCAR_SPORTS",
            "DRIVING_INCAR_LUXURY", "CITY_ABANDONED" }));
}

TEST_F(SoundEffectTest, ANameThatIsNoPresetChangesNothing)
{
    SoundEffect effect(m_audio->device());
    // A known preset is loaded first, so that there is something a failed call could overwrite.
    effect.setPreset("dustyRoom");
    // The names differ from a valid one by a capital or by an underscore, follow the naming
    // pattern of a published preset that has no script name, or are empty. The lookup is thus
    // exact, unlike the loose matching in publishedFor.
    for (const std::string name : { "DustyRoom", "castleShortPassage", "dusty_room", "" }) {
        // Marked anew for each name, so that the message of an earlier round is not taken for this
        // one.
        markLog();
        effect.setPreset(name);
        EXPECT_TRUE(loggedHere("Failed to find preset: " + name)) << name;
        // The preset macro expands to a braced list of values, so the type name before it makes a
        // temporary struct to compare with.
        EXPECT_TRUE(same(readBack(effect), EFXEAXREVERBPROPERTIES EFX_REVERB_PRESET_DUSTYROOM)) << name;
    }
}

TEST_F(SoundEffectTest, SettersChangeOneParameterEach)
{
    SoundEffect effect(m_audio->device());
    effect.setPreset("generic");
    // Drops any error left by loading the preset, so the check at the end speaks for the setters
    // and the reads after them.
    alGetError();
    // The four values lie within the ranges EFX accepts and differ from the generic preset's, so a
    // setter without effect would be noticed.
    effect.setReverbDensity(0.25f);
    effect.setReverbDecayTime(3.5f);
    effect.setReverbGainLF(0.5f);
    effect.setReverbDecayLfRatio(1.5f);
    const EFXEAXREVERBPROPERTIES p = readBack(effect);
    EXPECT_FLOAT_EQ(p.flDensity, 0.25f);
    EXPECT_FLOAT_EQ(p.flDecayTime, 3.5f);
    EXPECT_FLOAT_EQ(p.flGainLF, 0.5f);
    EXPECT_FLOAT_EQ(p.flDecayLFRatio, 1.5f);
    const EFXEAXREVERBPROPERTIES generic EFX_REVERB_PRESET_GENERIC;
    // Diffusion and gain were not set, so they must still hold the generic values; a setter
    // writing to the wrong one of these parameters would fail here.
    EXPECT_FLOAT_EQ(p.flDiffusion, generic.flDiffusion);
    EXPECT_FLOAT_EQ(p.flGain, generic.flGain);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEffectTest, WithoutEfxTheEffectHasNoObjects)
{
    // No device: no EFX extension to find.
    auto effect = std::make_unique<SoundEffect>(nullptr);
    EXPECT_TRUE(loggedHere("Unable to locate OpenAl EFX extension"));
    EXPECT_EQ(effect->getEffectId(), 0u);
    EXPECT_EQ(effect->getSlotId(), 0u);
    // Has no expectation of its own: with both ids 0 the call only has to return without crashing.
    effect->setPreset("generic");
    // Marks the log just before destruction, so the last check looks at what the destructor
    // reports and not at the messages logged earlier.
    markLog();
    effect.reset();
    EXPECT_FALSE(loggedHere("Error while deleting"));
}
