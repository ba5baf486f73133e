// Feeds arbitrary bytes to the sound catalogue's two readers: as the JSON index, whose walk names
// banks or ends with an exception, and as a bank, read over a catalogue that already holds one.
// A refused bank must leave every table as it was; an accepted one must keep the tables consistent
// with each other.
#include <cstdint>
#include <string>
#include <vector>

#include <framework/sound/soundcatalogue.h>

#include <fuzz/fuzzsupport.h>

#include "sounds.pb.h"

namespace {

// A small bank with a file, an effect and an object stream, so a refusal has tables to keep.
std::string baseBank()
{
    quarvel::protobuf::sounds::Sounds bank;
    auto* sound = bank.add_sound();
    sound->set_id(1);
    sound->set_filename("one.ogg");
    auto* effect = bank.add_numeric_sound_effect();
    effect->set_id(10);
    effect->mutable_simple_sound_effect()->set_sound_id(1);
    auto* stream = bank.add_ambience_object_stream();
    stream->set_id(40);
    stream->add_counted_appearance_types(100);
    return bank.SerializeAsString();
}

void checkConsistent(const SoundCatalogue& catalogue)
{
    uint32_t largest = 0;
    for (const auto& [id, stream] : catalogue.getObjectStreams()) {
        fuzz::check(stream.id == id && stream.maxSoundDistance != 0);
        largest = std::max(largest, stream.maxSoundDistance);
        for (const uint32_t type : stream.countedAppearanceTypes) {
            const std::vector<uint32_t>* streams = catalogue.findObjectStreamsOfType(type);
            fuzz::check(streams && !streams->empty());
            for (const uint32_t listed : *streams)
                fuzz::check(catalogue.getObjectStreams().contains(listed));
        }
    }
    fuzz::check(catalogue.getMaxSoundDistance() == largest);
    for (const auto& [id, effect] : catalogue.getNumericSoundEffects()) {
        fuzz::check(effect.clientId == id && effect.type <= NUMERIC_SOUND_TYPE_SPELL_GENERIC);
        const std::vector<uint32_t> ids = catalogue.getRandomSoundIds(id);
        fuzz::check(
            effect.randomSoundId.empty() ? ids.size() == (effect.soundId != 0 ? 1u : 0u) : ids == effect.randomSoundId);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    const std::string_view bytes = fuzz::asText(data, size);

    size_t banks = 0;
    try {
        SoundCatalogue::walkIndex(bytes, [&](const std::string&) { ++banks; });
    } catch (const std::exception&) { }

    static const std::string base = baseBank();
    SoundCatalogue catalogue;
    catalogue.loadBank(base);
    try {
        catalogue.loadBank(bytes);
    } catch (const std::exception&) {
        // Refused: the base bank's tables are all still there.
        fuzz::check(catalogue.getAudioFileNameById(1) == "one.ogg");
        fuzz::check(catalogue.getRandomSoundIds(10) == std::vector<uint32_t> { 1 });
        fuzz::check(catalogue.getMaxSoundDistance() == 8 && catalogue.findObjectStreamsOfType(100));
        return 0;
    }
    // Files only ever add up.
    fuzz::check(catalogue.getSoundFiles().contains(1));
    checkConsistent(catalogue);
    return 0;
}
