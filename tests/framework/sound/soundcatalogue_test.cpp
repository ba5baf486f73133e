// The sound catalogue read by the sound manager from an index and banks written here with the bank
// schema's classes: what a later bank replaces and keeps, repeated ids, the forms of the index, and
// what a broken index or bank leaves behind.
#include <framework/sound/soundmanager.h>

#include "soundfixture.h"
#include "sounds.pb.h"

namespace proto = quarvel::protobuf::sounds;

namespace {

class SoundCatalogueTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The catalogue needs no device.
        m_audio->close();
        m_sounds.setVersionSources([this] { return m_protocolVersion; }, [this] { return m_clientVersion; });
        writeBank("/cat/first.dat", firstBank());
        writeBank("/cat/second.dat", secondBank());
    }

    void writeBank(const std::string& path, const proto::Sounds& bank) const
    {
        writeFile(path, bank.SerializeAsString());
    }

    void writeIndex(const std::string& folder, const std::string& json) const
    {
        writeFile(folder + "catalog-sound.json", json);
    }

    static void addSound(proto::Sounds& bank, const uint32_t id, const std::string& file)
    {
        auto* sound = bank.add_sound();
        sound->set_id(id);
        sound->set_filename(file);
        sound->set_is_stream(true);
    }

    static proto::NumericSoundEffect* addEffect(
        proto::Sounds& bank, const uint32_t id, const proto::ENumericSoundType type)
    {
        auto* effect = bank.add_numeric_sound_effect();
        effect->set_id(id);
        effect->set_numeric_sound_type(type);
        return effect;
    }

    static proto::AmbienceObjectStream* addObjectStream(
        proto::Sounds& bank, const uint32_t id, const uint32_t distance, const std::vector<uint32_t>& types)
    {
        auto* stream = bank.add_ambience_object_stream();
        stream->set_id(id);
        stream->set_max_sound_distance(distance);
        for (const uint32_t type : types)
            stream->add_counted_appearance_types(type);
        return stream;
    }

    // Files 1 and 2, a simple effect, an ambience stream, a template, and an object stream that
    // names no distance.
    static proto::Sounds firstBank()
    {
        proto::Sounds bank;
        addSound(bank, 1, "one.ogg");
        addSound(bank, 2, "two.ogg");
        addSound(bank, 4294967295u, "last.ogg");
        auto* effect = addEffect(bank, 10, proto::NUMERIC_SOUND_TYPE_SPELL_SUPPORT);
        effect->mutable_simple_sound_effect()->set_sound_id(1);
        effect->mutable_random_pitch()->set_min_value(0.9f);
        effect->mutable_random_pitch()->set_max_value(1.1f);
        auto* stream = bank.add_ambience_stream();
        stream->set_id(20);
        stream->set_looping_sound_id(2);
        auto* delayed = stream->add_delayed_effects();
        delayed->set_numeric_sound_effect_id(10);
        delayed->set_delay_seconds(5);
        auto* music = bank.add_music_template();
        music->set_id(30);
        music->set_sound_id(2);
        music->set_music_type(proto::MUSIC_TYPE_MUSIC_TITLE);
        auto* effects = addObjectStream(bank, 40, 0, { 100, 101 })->add_sound_effects();
        effects->set_count(3);
        effects->set_looping_sound_id(1);
        return bank;
    }

    // File 2 renamed and file 3 added; effects with random and with both kinds of choice, ids that
    // repeat, and object streams with distances.
    static proto::Sounds secondBank()
    {
        proto::Sounds bank;
        addSound(bank, 2, "two-again.ogg");
        addSound(bank, 3, "three.ogg");
        auto* both = addEffect(bank, 11, proto::NUMERIC_SOUND_TYPE_SPELL_HEALING);
        both->mutable_simple_sound_effect()->set_sound_id(1);
        both->mutable_random_sound_effect()->add_random_sound_id(2);
        both->mutable_random_sound_effect()->add_random_sound_id(3);
        addEffect(bank, 11, proto::NUMERIC_SOUND_TYPE_CREATURE_NOISE);
        addEffect(bank, 12, proto::NUMERIC_SOUND_TYPE_UI);
        addEffect(bank, 13, proto::NUMERIC_SOUND_TYPE_UI)->mutable_simple_sound_effect()->set_sound_id(3);
        addObjectStream(bank, 41, 20, { 100 });
        // The first record of 41 stays, and its types are listed once more.
        addObjectStream(bank, 41, 30, { 102 });
        addObjectStream(bank, 42, 5, { 100, 100 });
        bank.add_music_template()->set_id(31);
        return bank;
    }

    std::vector<uint32_t> streamsOfType(const uint32_t type) const
    {
        const auto* streams = m_sounds.getCatalogue().findObjectStreamsOfType(type);
        return streams ? *streams : std::vector<uint32_t> {};
    }

    SoundManager m_sounds;
    uint32_t m_protocolVersion { 0 };
    uint32_t m_clientVersion { 1340 };
};

template <typename Map> std::vector<uint32_t> keys(const Map& map)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, value] : map)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST_F(SoundCatalogueTest, ALaterBankReplacesTheEffectsAndKeepsTheFiles)
{
    writeIndex("/cat/",
        R"([{"type": "sounds", "file": "first.dat"}, {"type": "appearances", "file": "no.dat"}, {"file": "no.dat"}])");
    ASSERT_TRUE(m_sounds.loadClientFiles("/cat/"));
    const SoundCatalogue& catalogue = m_sounds.getCatalogue();

    EXPECT_EQ(m_sounds.getAudioFileNameById(1), "one.ogg");
    // Ids are unsigned, also where scripts pass them as signed numbers.
    EXPECT_EQ(m_sounds.getAudioFileNameById(-1), "last.ogg");
    EXPECT_EQ(m_sounds.getSoundEffectType(10), NUMERIC_SOUND_TYPE_SPELL_SUPPORT);
    EXPECT_EQ(m_sounds.getRandomSoundIds(10), std::vector<uint32_t> { 1 });
    const NumericSoundEffectInfo* effect = m_sounds.findNumericSoundEffect(10);
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->randomPitch.max, 1.1f);
    EXPECT_FLOAT_EQ(effect->randomVolume.max, 0.0f);
    ASSERT_EQ(catalogue.getAmbienceStreams().size(), 1u);
    EXPECT_EQ(catalogue.getAmbienceStreams().at(20).delayedEffects.at(0).delaySeconds, 5u);
    EXPECT_EQ(catalogue.getMusicTemplates().at(30).musicType, 3u);
    // A stream that names no distance is heard over 8 tiles.
    EXPECT_EQ(catalogue.getObjectStreams().at(40).maxSoundDistance, 8u);
    EXPECT_EQ(catalogue.getObjectStreams().at(40).soundEffects.at(0).count, 3u);
    EXPECT_EQ(catalogue.getMaxSoundDistance(), 8u);
    EXPECT_EQ(streamsOfType(101), std::vector<uint32_t> { 40 });
    EXPECT_TRUE(m_sounds.isAmbienceRebuildPending());

    writeIndex("/cat/", R"([{"type": "sounds", "file": "first.dat"}, {"type": "sounds", "file": "second.dat"}])");
    ASSERT_TRUE(m_sounds.loadClientFiles("/cat/"));

    // Files of both banks, a repeated id naming the later file.
    EXPECT_EQ(keys(catalogue.getSoundFiles()), (std::vector<uint32_t> { 1, 2, 3, 4294967295u }));
    EXPECT_EQ(m_sounds.getAudioFileNameById(2), "two-again.ogg");
    // Effects, streams and templates are the second bank's alone; of a repeated id the first stays.
    EXPECT_EQ(keys(catalogue.getNumericSoundEffects()), (std::vector<uint32_t> { 11, 12, 13 }));
    EXPECT_EQ(m_sounds.getSoundEffectType(11), NUMERIC_SOUND_TYPE_SPELL_HEALING);
    EXPECT_EQ(m_sounds.getRandomSoundIds(11), (std::vector<uint32_t> { 2, 3 }));
    EXPECT_EQ(m_sounds.getRandomSoundIds(12), std::vector<uint32_t> {});
    EXPECT_EQ(m_sounds.getRandomSoundIds(13), std::vector<uint32_t> { 3 });
    EXPECT_TRUE(catalogue.getAmbienceStreams().empty());
    EXPECT_EQ(keys(catalogue.getMusicTemplates()), std::vector<uint32_t> { 31 });
    EXPECT_EQ(keys(catalogue.getObjectStreams()), (std::vector<uint32_t> { 41, 42 }));
    EXPECT_EQ(catalogue.getObjectStreams().at(41).maxSoundDistance, 20u);
    EXPECT_EQ(catalogue.getMaxSoundDistance(), 20u);
    EXPECT_EQ(streamsOfType(100), (std::vector<uint32_t> { 41, 41, 42, 42 }));
    EXPECT_EQ(streamsOfType(101), std::vector<uint32_t> {});
    EXPECT_EQ(streamsOfType(102), std::vector<uint32_t> {});

    // An id the tables do not hold.
    EXPECT_EQ(m_sounds.getRandomSoundIds(10), std::vector<uint32_t> {});
    EXPECT_EQ(m_sounds.getSoundEffectType(10), NUMERIC_SOUND_TYPE_UNKNOWN);
    EXPECT_EQ(m_sounds.findNumericSoundEffect(10), nullptr);
    EXPECT_EQ(m_sounds.getAudioFileNameById(9), "");

    // A bank without object streams leaves no distance; the end of a session drops the streams.
    writeBank("/cat/plain.dat", proto::Sounds());
    ASSERT_TRUE(m_sounds.loadSoundBank("/cat/", "plain.dat"));
    EXPECT_EQ(catalogue.getMaxSoundDistance(), 0u);
    EXPECT_TRUE(catalogue.getNumericSoundEffects().empty());
    EXPECT_EQ(catalogue.getSoundFiles().size(), 4u);
    ASSERT_TRUE(m_sounds.loadSoundBank("/cat/", "second.dat"));
    m_sounds.terminate();
    EXPECT_TRUE(catalogue.getObjectStreams().empty());
    EXPECT_EQ(streamsOfType(100), std::vector<uint32_t> {});
    EXPECT_EQ(keys(catalogue.getNumericSoundEffects()), (std::vector<uint32_t> { 11, 12, 13 }));
}

TEST_F(SoundCatalogueTest, FormsOfTheIndex)
{
    struct Case
    {
        const char* json;
        bool loaded;
        // The numeric effects afterwards: 10 from the first bank, 11 to 13 from the second.
        std::vector<uint32_t> effects;
    };
    const std::vector<Case> cases = {
        { "null", true, {} },
        { "[]", true, {} },
        // An object is walked over its values in the order of its keys.
        { R"({"b": {"type": "sounds", "file": "first.dat"}, "a": {"type": "sounds", "file": "second.dat"}})", true,
            { 10 } },
        { R"([{"type": "sounds", "file": "first.dat"}, {"type": 5}, {"kind": "sounds"}])", true, { 10 } },
        // A single value stands for one element, and it is no object.
        { "5", false, {} },
        { R"("sounds")", false, {} },
        // The banks before the broken element stay loaded.
        { R"([{"type": "sounds", "file": "first.dat"}, 5, {"type": "sounds", "file": "second.dat"}])", false, { 10 } },
        { R"([{"type": "sounds", "file": "second.dat"}, {"type": "sounds"}])", false, { 11, 12, 13 } },
        { R"([{"type": "sounds", "file": 7}])", false, {} },
        { "// a comment\n[]", false, {} },
        { R"([{"type": "sounds", "file": "first.dat"})", false, {} },
        { "", false, {} },
    };
    for (const auto& [json, loaded, effects] : cases) {
        SoundManager sounds;
        writeIndex("/cat/", json);
        EXPECT_EQ(sounds.loadClientFiles("/cat/"), loaded) << json;
        EXPECT_EQ(keys(sounds.getCatalogue().getNumericSoundEffects()), effects) << json;
    }
}

TEST_F(SoundCatalogueTest, ABrokenBankIsRefusedAndTheCatalogueKept)
{
    ASSERT_TRUE(m_sounds.loadSoundBank("/cat/", "first.dat"));

    // Cut inside a sound's body, a length past the end, and field number 0.
    const std::string whole = firstBank().SerializeAsString();
    const std::vector<std::string> broken
        = { whole.substr(0, 5), std::string("\x0A\x7F\x08\x01", 4), std::string("\x00\x01", 2) };
    for (const std::string& bytes : broken) {
        writeFile("/cat/bad.dat", bytes);
        markLog();
        EXPECT_FALSE(m_sounds.loadSoundBank("/cat/", "bad.dat"));
        EXPECT_TRUE(loggedHere("Failed to load soundbank 'bad.dat': not a valid sound bank"));
        EXPECT_EQ(m_sounds.getRandomSoundIds(10), std::vector<uint32_t> { 1 });
        EXPECT_EQ(m_sounds.getCatalogue().getMaxSoundDistance(), 8u);
        EXPECT_EQ(m_sounds.getCatalogue().getSoundFiles().size(), 3u);
    }

    // An object stream may be heard from any distance; the bank keeps the farthest.
    for (const uint32_t distance : { 255u, 300u, 4'000'000'000u }) {
        proto::Sounds far = firstBank();
        far.add_ambience_object_stream()->set_max_sound_distance(distance);
        writeFile("/cat/far.dat", far.SerializeAsString());
        EXPECT_TRUE(m_sounds.loadSoundBank("/cat/", "far.dat"));
        EXPECT_EQ(m_sounds.getCatalogue().getMaxSoundDistance(), distance);
    }
    ASSERT_TRUE(m_sounds.loadSoundBank("/cat/", "first.dat"));

    markLog();
    EXPECT_FALSE(m_sounds.loadSoundBank("/cat/", "absent.dat"));
    EXPECT_TRUE(loggedHere("Failed to load soundbank 'absent.dat': "));
    EXPECT_EQ(m_sounds.getRandomSoundIds(10), std::vector<uint32_t> { 1 });

    // A bank that fails does not end the walk: the index is read to its end.
    writeIndex("/cat/", R"([{"type": "sounds", "file": "bad.dat"}, {"type": "sounds", "file": "second.dat"}])");
    EXPECT_TRUE(m_sounds.loadClientFiles("/cat/"));
    EXPECT_EQ(m_sounds.getSoundEffectType(11), NUMERIC_SOUND_TYPE_SPELL_HEALING);
}

TEST_F(SoundCatalogueTest, AMissingIndexIsReportedFromVersion1300)
{
    for (const uint32_t version : { 1299u, 1300u }) {
        m_clientVersion = version;
        markLog();
        EXPECT_FALSE(m_sounds.loadClientFiles("/nothing/"));
        EXPECT_EQ(loggedHere("Failed to load '/nothing/' (Sounds): "), version >= 1300) << version;
    }
    // The folder is a plain prefix of the index's name.
    writeFile("/catcatalog-sound.json", R"([{"type": "sounds", "file": "/first.dat"}])");
    EXPECT_TRUE(m_sounds.loadClientFiles("/cat"));
    EXPECT_EQ(m_sounds.getSoundEffectType(10), NUMERIC_SOUND_TYPE_SPELL_SUPPORT);
}

TEST_F(SoundCatalogueTest, FileNamesTakeTheFolderOfTheProtocolVersion)
{
    EXPECT_EQ(m_sounds.prefixSoundFolder("a.ogg"), "a.ogg");
    m_protocolVersion = 1340;
    EXPECT_EQ(m_sounds.prefixSoundFolder("a.ogg"), "/sounds/1340/a.ogg");
    EXPECT_EQ(m_sounds.getSoundFolder(), "/sounds/1340/");
    m_protocolVersion = 0;
    EXPECT_EQ(m_sounds.prefixSoundFolder("a.ogg"), "a.ogg");
}
