/*
 * Turns protobuf sound banks into plain tables and answers lookups on them. walkIndex finds the
 * bank files named in a JSON index and passes each name to a callback; the bytes of a bank come in
 * separately through loadBank. That method parses the whole bank before it touches a table, then
 * refills the tables through the three converters in the unnamed namespace. The find methods
 * return pointers into the tables, so a result must not be kept across the next loadBank or, for
 * object streams, clearObjectStreams.
 */
#include "soundcatalogue.h"

#include <nlohmann/json.hpp>

#include <framework/stdext/exception.h>

#include "sounds.pb.h"

namespace proto = quarvel::protobuf::sounds;

namespace {

// Item types are 16-bit on the map.
constexpr uint32_t CountedTypeBits = 65536;

// An effect with neither a simple nor a random part keeps soundId 0 and an empty list, which
// getRandomSoundIds answers with no files. If both are set, the list wins there.
NumericSoundEffectInfo numericEffectInfo(const proto::NumericSoundEffect& effect)
{
    NumericSoundEffectInfo info;
    info.clientId = effect.id();
    info.type = static_cast<ClientSoundType>(effect.numeric_sound_type());
    info.randomPitch = { effect.random_pitch().min_value(), effect.random_pitch().max_value() };
    info.randomVolume = { effect.random_volume().min_value(), effect.random_volume().max_value() };
    if (effect.has_simple_sound_effect())
        info.soundId = effect.simple_sound_effect().sound_id();
    if (effect.has_random_sound_effect()) {
        const auto& ids = effect.random_sound_effect().random_sound_id();
        info.randomSoundId.assign(ids.begin(), ids.end());
    }
    return info;
}

AmbienceStreamInfo ambienceStreamInfo(const proto::AmbienceStream& stream)
{
    // Filled by position, so the order must follow the fields of AmbienceStreamInfo; the effects
    // start empty and are added below.
    AmbienceStreamInfo info { stream.id(), stream.looping_sound_id(), {} };
    info.delayedEffects.reserve(static_cast<size_t>(stream.delayed_effects_size()));
    for (const auto& delayed : stream.delayed_effects())
        info.delayedEffects.push_back({ delayed.numeric_sound_effect_id(), delayed.delay_seconds() });
    return info;
}

AmbienceObjectStreamInfo objectStreamInfo(const proto::AmbienceObjectStream& stream)
{
    AmbienceObjectStreamInfo info;
    info.id = stream.id();
    info.countedAppearanceTypes.assign(
        stream.counted_appearance_types().begin(), stream.counted_appearance_types().end());
    // A stream that names no distance is heard as far as one that names the usual one.
    info.maxSoundDistance = stream.max_sound_distance() == 0 ? 8 : stream.max_sound_distance();
    info.soundEffects.reserve(static_cast<size_t>(stream.sound_effects_size()));
    for (const auto& effect : stream.sound_effects())
        info.soundEffects.push_back({ effect.looping_sound_id(), effect.count() });
    return info;
}

} // namespace

void SoundCatalogue::walkIndex(const std::string_view text, const std::function<void(const std::string&)>& onBank)
{
    // Strict JSON: a comment is an error like any other.
    const nlohmann::json index = nlohmann::json::parse(text);
    // An array is walked in order, an object over its values by key, null as nothing, and any
    // other value as the one element it is.
    for (const auto& element : index) {
        // Without this check, find on a value that is no object would just report no key, and the
        // entry would be skipped in silence.
        if (!element.is_object())
            throw stdext::exception("an entry of the index is no object");
        const auto type = element.find("type");
        // An entry without a type, or with one that is no string, such as the number 3, compares
        // unequal and is passed over without an error.
        if (type == element.end() || *type != "sounds")
            continue;
        onBank(element.at("file").get<std::string>());
    }
}

void SoundCatalogue::loadBank(const std::string_view bytes)
{
    proto::Sounds bank;
    // ParseFromArray takes an int, so a larger size is refused before the cast could spoil it. The
    // target is a local message, so bytes that fail here leave the tables alone.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)
        || !bank.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw stdext::exception("not a valid sound bank");
    m_numericEffects.clear();
    m_ambienceStreams.clear();
    m_musicTemplates.clear();
    // Files of earlier banks stay known; a file id that comes again takes the later name.
    for (const auto& sound : bank.sound())
        m_soundFiles[sound.id()] = sound.filename();
    // Of ids that repeat within the bank, the first record stays.
    for (const auto& effect : bank.numeric_sound_effect())
        m_numericEffects.try_emplace(effect.id(), numericEffectInfo(effect));
    for (const auto& stream : bank.ambience_stream())
        m_ambienceStreams.try_emplace(stream.id(), ambienceStreamInfo(stream));

    m_objectStreams.clear();
    m_streamsByType.clear();
    m_countedTypeBits.assign(CountedTypeBits, false);
    m_maxSoundDistance = 0;
    for (const auto& stream : bank.ambience_object_stream()) {
        // A repeated id keeps its first record, whose item types are listed once more.
        const auto& info = m_objectStreams.try_emplace(stream.id(), objectStreamInfo(stream)).first->second;
        // Uses the stored distance, not the bank's: streams given as 0 and 5 count as 8 and 5, and
        // the maximum is 8.
        m_maxSoundDistance = std::max(m_maxSoundDistance, info.maxSoundDistance);
        for (const uint32_t type : info.countedAppearanceTypes) {
            m_streamsByType[type].push_back(info.id);
            if (type < CountedTypeBits)
                m_countedTypeBits[type] = true;
        }
    }

    for (const auto& music : bank.music_template())
        m_musicTemplates.try_emplace(
            music.id(), MusicTemplateInfo { music.id(), music.sound_id(), static_cast<uint32_t>(music.music_type()) });
}

void SoundCatalogue::clearObjectStreams()
{
    m_objectStreams.clear();
    m_streamsByType.clear();
    // With no bits left, findObjectStreamsOfType goes on to the map for any type, and that is
    // empty too.
    m_countedTypeBits.clear();
}

std::string SoundCatalogue::getAudioFileNameById(const uint32_t id) const
{
    const auto it = m_soundFiles.find(id);
    return it != m_soundFiles.end() ? it->second : std::string();
}

std::vector<uint32_t> SoundCatalogue::getRandomSoundIds(const uint32_t id) const
{
    const NumericSoundEffectInfo* effect = findNumericSoundEffect(id);
    if (!effect)
        return {};
    if (!effect->randomSoundId.empty())
        return effect->randomSoundId;
    if (effect->soundId != 0)
        return { effect->soundId };
    return {};
}

// The unknown type stands both for an id the bank lacks and for an effect stored with type 0;
// findNumericSoundEffect tells the two apart.
ClientSoundType SoundCatalogue::getSoundEffectType(const uint32_t id) const
{
    const NumericSoundEffectInfo* effect = findNumericSoundEffect(id);
    return effect ? effect->type : NUMERIC_SOUND_TYPE_UNKNOWN;
}

const NumericSoundEffectInfo* SoundCatalogue::findNumericSoundEffect(const uint32_t id) const
{
    const auto it = m_numericEffects.find(id);
    return it != m_numericEffects.end() ? &it->second : nullptr;
}

const std::vector<uint32_t>* SoundCatalogue::findObjectStreamsOfType(const uint32_t appearanceType) const
{
    // A clear bit settles the question without a hash lookup. Type 100 with its bit clear ends
    // here, while type 70000 lies past the 65536 bits and has to be looked up in the map.
    if (appearanceType < m_countedTypeBits.size() && !m_countedTypeBits[appearanceType])
        return nullptr;
    const auto it = m_streamsByType.find(appearanceType);
    return it != m_streamsByType.end() ? &it->second : nullptr;
}

const AmbienceObjectStreamInfo* SoundCatalogue::findObjectStream(const uint32_t id) const
{
    const auto it = m_objectStreams.find(id);
    return it != m_objectStreams.end() ? &it->second : nullptr;
}
