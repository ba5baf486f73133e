// Starting corpus: index texts of the forms the catalogue reads, and banks written with the
// schema's classes that use every kind of record.
#include <fuzz/fuzzsupport.h>

#include "sounds.pb.h"

namespace proto = quarvel::protobuf::sounds;

// Writes three small index texts, then one bank whose records refer to each other by id: the
// effects, streams and music name sounds 1 to 3, and the ambience stream also names effect 10.
// Mutations therefore start from references that resolve.
int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("index-array.json",
            R"([{"type": "sounds", "file": "sounds-1.dat"}, {"type": "appearances", "file": "a.dat"},)"
            R"( {"type": "sounds", "file": "sounds-2.dat"}])");
        // Here the entries are members of an object, and one has a number as its type and no file.
        write("index-object.json", R"({"b": {"type": "sounds", "file": "x.dat"}, "a": {"type": 5}})");
        write("index-null.json", "null");

        // Sound 1, effect 10 and stream 40 are also ids in the base bank the fuzz target loads
        // first, so this seed brings ids the catalogue already holds.
        proto::Sounds bank;
        for (uint32_t id = 1; id <= 3; ++id) {
            auto* sound = bank.add_sound();
            sound->set_id(id);
            sound->set_filename("file-" + std::to_string(id) + ".ogg");
            sound->set_is_stream(id == 3);
        }
        auto* simple = bank.add_numeric_sound_effect();
        simple->set_id(10);
        simple->set_numeric_sound_type(proto::NUMERIC_SOUND_TYPE_SPELL_ATTACK);
        simple->mutable_simple_sound_effect()->set_sound_id(1);
        simple->mutable_random_pitch()->set_min_value(0.9f);
        simple->mutable_random_pitch()->set_max_value(1.1f);
        auto* random = bank.add_numeric_sound_effect();
        random->set_id(11);
        random->set_numeric_sound_type(proto::NUMERIC_SOUND_TYPE_UI);
        random->mutable_random_sound_effect()->add_random_sound_id(2);
        random->mutable_random_sound_effect()->add_random_sound_id(3);
        auto* ambience = bank.add_ambience_stream();
        ambience->set_id(20);
        ambience->set_looping_sound_id(3);
        auto* delayed = ambience->add_delayed_effects();
        delayed->set_numeric_sound_effect_id(10);
        delayed->set_delay_seconds(4);
        // Both rounds use id 40, so the bank repeats an id within itself. Distance 0 lists type
        // 100 twice; distance 12 lists 100 and 112. The fuzz target accepts no stream whose loaded
        // distance is 0.
        for (const uint32_t distance : { 0u, 12u }) {
            auto* stream = bank.add_ambience_object_stream();
            stream->set_id(40);
            stream->set_max_sound_distance(distance);
            stream->add_counted_appearance_types(100);
            stream->add_counted_appearance_types(100 + distance);
            auto* effect = stream->add_sound_effects();
            effect->set_count(3);
            effect->set_looping_sound_id(2);
        }
        auto* music = bank.add_music_template();
        music->set_id(30);
        music->set_sound_id(3);
        music->set_music_type(proto::MUSIC_TYPE_MUSIC_TITLE);
        write("bank.dat", bank.SerializeAsString());
    });
}
