// The ambience of the sound manager: the counts of the object streams' items around the player,
// kept up to date by rebuilds, queued tile recounts and the player's steps, and the looping sources
// that play them on the ambient channel.
#include <algorithm>
#include <vector>

#include "soundchannel.h"
#include "soundmanager.h"
#include "soundsource.h"

namespace {

// The channel the ambience plays on.
constexpr int AmbientChannel = 2;
// The reach never falls below this many tiles, nor a stream's distance of 0.
constexpr uint32_t DefaultDistance = 8;
// The longest step that is applied at once: one of the eight neighbouring tiles.
constexpr double StepDistance = 1.5;

// Never returns 0, so updateAmbienceSources can divide by the result.
uint32_t streamDistance(const AmbienceObjectStreamInfo& stream)
{
    return stream.maxSoundDistance == 0 ? DefaultDistance : stream.maxSoundDistance;
}

// A tile of the floor of a valid position; valid when x and y lie on the map.
TilePosition tileOnFloor(const int32_t x, const int32_t y, const uint8_t z)
{
    const bool valid = x >= 0 && x <= HighestTileCoordinate && y >= 0 && y <= HighestTileCoordinate;
    return { .x = x, .y = y, .z = z, .valid = valid };
}

// Ignores the valid flag, so a caller that depends on validity has to test it separately.
bool samePlace(const TilePosition& a, const TilePosition& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// One stream with a large distance widens the scan for all of them: a maximum of 20 makes a
// rebuild look at up to 41 by 41 tiles, while a maximum of 5 still gives 8.
uint32_t SoundManager::getAmbienceRadius() const
{
    return std::max(m_catalogue.getMaxSoundDistance(), DefaultDistance);
}

// Measured from m_listener, so during a step the answer depends on whether the listener has
// already been moved. Tiles on other floors are out of reach at any distance.
bool SoundManager::isInAmbienceRadius(const TilePosition& position) const
{
    return position.valid && position.z == m_listener.z
        && tileDistance(m_listener, position) <= static_cast<double>(getAmbienceRadius());
}

uint32_t SoundManager::chooseLoopingSound(const AmbienceObjectStreamInfo& stream, const uint32_t count)
{
    uint32_t loop = 0;
    uint32_t threshold = 0;
    bool found = false;
    for (const AppearanceTypesCountSoundEffect& effect : stream.soundEffects) {
        // With thresholds 1, 5 and 5, a count of 3 picks the first loop and a count of 7 the last
        // one: an equal threshold is not skipped, so the later entry replaces the earlier.
        if (effect.count > count || (found && effect.count < threshold))
            continue;
        found = true;
        threshold = effect.count;
        loop = effect.loopingSoundId;
    }
    return loop;
}

// Compares the distances before and after a step with the smallest and largest reach among the
// tile's streams. With reaches 3 and 8, a step from 2 to 3 or from 9 to 10 changes nothing, while
// 3 to 4 or 9 to 8 needs a recount. A step from 5 to 6 is recounted too, although the counts may
// come out equal.
bool SoundManager::tileNeedsRecount(const TileSoundCounts& record, const double before, const double after)
{
    // A minimum still at the largest value means that no stream of the tile's types was found in
    // the catalogue, so there is no reach to cross.
    if (!record.counted || record.minDistance == std::numeric_limits<uint32_t>::max())
        return false;
    const auto nearest = static_cast<double>(record.minDistance);
    // Every stream of the tile reached it before the step and after it.
    if (before <= nearest && after <= nearest)
        return false;
    const auto farthest = static_cast<double>(record.maxDistance);
    return before <= farthest || after <= farthest;
}

void SoundManager::rebuildAmbience()
{
    // Cleared before the checks, so a rebuild that gives up leaves the listener unknown: tile
    // changes are then ignored, and the next valid player move asks for a rebuild. The loops
    // themselves are not touched here.
    resetAmbienceState();
    if (!isAudioEnabled() || m_catalogue.getObjectStreams().empty() || !m_catalogue.hasCountedTypes()
        || !m_ambienceWorld || !m_ambienceWorld->hasLocalPlayer()) {
        stopAmbienceSources();
        return;
    }
    const TilePosition player = playerPosition();
    if (!player.valid) {
        stopAmbienceSources();
        return;
    }
    // The listener has to be set before any tile is counted, because countTileSounds returns empty
    // counts while it is unknown.
    m_listener = player;
    m_listenerKnown = true;
    countTilesEnteringReach(TilePosition {});
    updateAmbienceSources();
}

void SoundManager::countTilesEnteringReach(const TilePosition& from)
{
    // A catalogue may name any distance: the square of the reach is cut to the valid positions and
    // to what the world keeps on the floor, in 64 bits, since no tile outside them has an item.
    TileBox box;
    if (!m_ambienceWorld || !m_ambienceWorld->getTileBox(m_listener.z, box))
        return;
    const auto radius = static_cast<int64_t>(getAmbienceRadius());
    const auto reach = static_cast<double>(radius);
    // With the listener at x 5 and a radius of 8 the columns start at 0 instead of -3. When the
    // box and the square do not overlap, left exceeds right and the loop does not run.
    const int64_t left = std::max({ int64_t { m_listener.x } - radius, int64_t { box.left }, int64_t { 0 } });
    const int64_t right
        = std::min({ int64_t { m_listener.x } + radius, int64_t { box.right }, int64_t { HighestTileCoordinate } });
    const int64_t top = std::max({ int64_t { m_listener.y } - radius, int64_t { box.top }, int64_t { 0 } });
    const int64_t bottom
        = std::min({ int64_t { m_listener.y } + radius, int64_t { box.bottom }, int64_t { HighestTileCoordinate } });
    const bool fromOnFloor = from.valid && from.z == m_listener.z;
    for (int64_t x = left; x <= right; ++x) {
        for (int64_t y = top; y <= bottom; ++y) {
            const TilePosition tile = tileOnFloor(static_cast<int32_t>(x), static_cast<int32_t>(y), m_listener.z);
            if (!tile.valid || tileDistance(m_listener, tile) > reach)
                continue;
            // Tiles already in reach of the previous position are skipped: those with counted
            // items have a record, which onPlayerPositionChange goes through itself.
            if (fromOnFloor && tileDistance(from, tile) <= reach)
                continue;
            applyTileSounds(tile, countTileSounds(tile));
        }
    }
}

// Each item adds one to every stream of its type that reaches the listener, so two such items on a
// tile give that stream a count of 2. The stream totals are left alone; applyTileSounds carries
// the result into them.
TileSoundCounts SoundManager::countTileSounds(const TilePosition& position)
{
    TileSoundCounts result;
    if (!m_listenerKnown || !m_listener.valid || !position.valid || position.z != m_listener.z || !m_ambienceWorld)
        return result;
    const double distance = tileDistance(m_listener, position);
    if (distance > static_cast<double>(getAmbienceRadius()))
        return result;
    m_ambienceWorld->getItemIds(position, m_tileItemIds);
    for (const uint32_t id : m_tileItemIds) {
        const std::vector<uint32_t>* streams = m_catalogue.findObjectStreamsOfType(id);
        if (!streams)
            continue;
        // Set even when no stream turns out to be in reach. The tile then keeps a record with its
        // reaches, and a later step towards it can trigger the recount that makes it heard.
        result.counted = true;
        // A stream listed twice for the type counts the item twice.
        for (const uint32_t streamId : *streams) {
            const AmbienceObjectStreamInfo* stream = m_catalogue.findObjectStream(streamId);
            if (!stream)
                continue;
            const uint32_t reach = streamDistance(*stream);
            // Both limits take in the streams that are out of reach as well, since
            // tileNeedsRecount has to know when the player comes close enough for them.
            result.minDistance = std::min(result.minDistance, reach);
            result.maxDistance = std::max(result.maxDistance, reach);
            if (distance <= static_cast<double>(reach))
                result.add(streamId);
        }
    }
    return result;
}

// Works in two passes so that each stream is adjusted once. With old counts of 2 for stream 1 and
// 1 for stream 2, and new counts of 3 for stream 2 and 1 for stream 5, the first pass applies 2 to
// 0 and 1 to 3, and the second only 0 to 1 for stream 5.
void SoundManager::applyTileSounds(const TilePosition& position, const TileSoundCounts& counts)
{
    const auto old = m_tileSounds.find(position);
    if (old != m_tileSounds.end()) {
        for (const auto& [stream, count] : old->second.counts)
            applyStreamCount(stream, position, count, counts.countOf(stream));
    }
    for (const auto& [stream, count] : counts.counts) {
        if (old == m_tileSounds.end() || old->second.countOf(stream) == 0)
            applyStreamCount(stream, position, 0, count);
    }
    // Decided by the counted flag and not by the counts: a tile whose streams are all out of reach
    // keeps its record, and one without counted types loses it.
    if (counts.counted) {
        if (old != m_tileSounds.end())
            old->second = counts;
        else
            m_tileSounds.emplace(position, counts);
    } else if (old != m_tileSounds.end()) {
        m_tileSounds.erase(old);
    }
}

// Keeps three things in step for one stream: the emitter entry of the tile, the total over all its
// tiles, and the nearest emitter. A stream whose total falls to 0 has no state.
void SoundManager::applyStreamCount(
    const uint32_t stream, const TilePosition& position, const uint32_t oldCount, const uint32_t newCount)
{
    if (oldCount == newCount)
        return;
    auto state = m_streamStates.find(stream);
    if (state == m_streamStates.end() && newCount != 0)
        state = m_streamStates.emplace(stream, AmbienceStreamState {}).first;

    if (oldCount != 0 && newCount == 0) {
        if (const auto emitters = m_streamEmitters.find(stream); emitters != m_streamEmitters.end()) {
            emitters->second.erase(position);
            if (emitters->second.empty())
                m_streamEmitters.erase(emitters);
        }
    } else if (newCount != 0) {
        m_streamEmitters[stream][position] = newCount;
    }

    if (state == m_streamStates.end())
        return;
    AmbienceStreamState& current = state->second;
    // The total already contains oldCount. Adding before subtracting keeps the intermediate value
    // from falling below zero: a total of 3 going from 3 to 1 on this tile is 3 + 1 - 3 = 1.
    current.count = current.count + newCount - oldCount;
    if (current.count == 0) {
        m_streamStates.erase(state);
        return;
    }
    if (newCount != 0) {
        const double distance = tileDistance(m_listener, position);
        // A tile that already is the nearest has its distance written again, since the listener
        // may have moved since it was stored.
        if (current.distance == AmbienceStreamState::NoDistance || distance < current.distance
            || current.nearest == position) {
            current.distance = distance;
            current.nearest = position;
        }
    } else if (current.nearest == position) {
        // Only the loss of the nearest tile calls for a search through the others; removing a
        // farther one cannot change the result.
        refreshNearestEmitter(stream);
    }
}

void SoundManager::refreshNearestEmitter(const uint32_t stream)
{
    const auto state = m_streamStates.find(stream);
    if (state == m_streamStates.end())
        return;
    AmbienceStreamState& current = state->second;
    current.distance = AmbienceStreamState::NoDistance;
    current.nearest = TilePosition {};
    const auto emitters = m_streamEmitters.find(stream);
    if (emitters == m_streamEmitters.end())
        return;
    for (const auto& [position, count] : emitters->second) {
        if (count == 0)
            continue;
        const double distance = tileDistance(m_listener, position);
        // Of several emitters at the same distance the first one met wins, and the order of a hash
        // map is not fixed, so the chosen side may differ between equals.
        if (distance < current.distance) {
            current.distance = distance;
            current.nearest = position;
        }
    }
}

void SoundManager::refreshAllNearestEmitters()
{
    for (auto& [stream, state] : m_streamStates) {
        state.distance = AmbienceStreamState::NoDistance;
        state.nearest = TilePosition {};
    }
    for (const auto& [stream, emitters] : m_streamEmitters) {
        if (m_streamStates.contains(stream))
            refreshNearestEmitter(stream);
    }
}

// Brings the loops in line with the states in three steps: mark every stream inactive, start or
// adjust the loop of each stream that has a sound, then stop the slots left without an active
// stream.
void SoundManager::updateAmbienceSources()
{
    if (!isAudioEnabled() || !m_listenerKnown || !m_ambienceWorld || !m_ambienceWorld->hasLocalPlayer()
        || !m_listener.valid) {
        stopAmbienceSources();
        return;
    }
    const SoundChannelPtr channel = getChannel(AmbientChannel);
    if (!channel->isEnabled()) {
        stopAmbienceSources();
        return;
    }
    const float channelGain = channel->getGain();

    for (auto& [stream, state] : m_streamStates)
        state.active = false;
    for (auto& [streamId, state] : m_streamStates) {
        const AmbienceObjectStreamInfo* stream = state.count == 0 ? nullptr : m_catalogue.findObjectStream(streamId);
        const uint32_t loop = stream ? chooseLoopingSound(*stream, state.count) : 0;
        const std::string fileName = loop != 0 ? m_catalogue.getAudioFileNameById(loop) : std::string();
        if (fileName.empty()) {
            stopAmbienceSource(streamId);
            continue;
        }
        const auto reach = static_cast<float>(streamDistance(*stream));
        const auto share = static_cast<float>(state.distance / static_cast<double>(reach));
        // Falls off linearly with distance but not below a tenth: with a reach of 8, a distance of
        // 2 gives 0.75 and a distance of 8 gives 0.1 instead of silence. The channel's gain is
        // multiplied in afterwards.
        const float factor = std::max(1.0f - share, 0.1f);
        const float side = std::clamp(static_cast<float>(state.nearest.x - m_listener.x) / reach, -1.0f, 1.0f);
        const Point position(static_cast<int>(side), 0);
        // The product goes through as it is: a channel at gain 0 keeps its loops silent.
        const float gain = factor * channelGain;

        AmbienceSourceSlot& slot = m_ambienceSources[streamId];
        // A loop that still plays the right sound is only adjusted, so it does not start again
        // from its beginning on every update. One that has stopped, or whose sound changed with
        // the count, is replaced.
        if (slot.source && slot.source->isPlaying() && slot.soundId == loop) {
            slot.source->setChannel(AmbientChannel);
            slot.source->setGain(gain);
            slot.source->setPosition(position);
        } else {
            if (slot.source)
                slot.source->stop();
            const SoundSourcePtr source = playAtGain(prefixSoundFolder(fileName), 0, gain, 1.0f);
            if (!source) {
                // The lookup above has just made the slot if it was new, so it is removed again.
                // The reference to it is dead from here on, and the stream is tried again at the
                // next update.
                m_ambienceSources.erase(streamId);
                continue;
            }
            source->setLooping(true);
            source->setRelative(true);
            source->setChannel(AmbientChannel);
            source->setPosition(position);
            slot.soundId = loop;
            slot.source = source;
        }
        state.active = true;
    }

    // Also catches the slots of streams whose state applyStreamCount has erased, which the loop
    // over the states cannot see.
    for (auto it = m_ambienceSources.begin(); it != m_ambienceSources.end();) {
        const auto state = m_streamStates.find(it->first);
        if (state != m_streamStates.end() && state->second.active) {
            ++it;
            continue;
        }
        if (it->second.source)
            it->second.source->stop();
        // The iterator moves on before the erase, which invalidates the erased position and
        // returns no successor in this map type.
        m_ambienceSources.erase(it++);
    }
}

void SoundManager::stopAmbienceSource(const uint32_t stream)
{
    const auto slot = m_ambienceSources.find(stream);
    if (slot == m_ambienceSources.end())
        return;
    if (slot->second.source)
        slot->second.source->stop();
    m_ambienceSources.erase(slot);
}

// Unlike stopAmbienceSource, makes the context current itself before stopping the sources, and
// returns before doing so when there is no loop.
void SoundManager::stopAmbienceSources()
{
    if (m_ambienceSources.empty())
        return;
    ensureContext();
    for (const auto& [stream, slot] : m_ambienceSources) {
        if (slot.source)
            slot.source->stop();
    }
    m_ambienceSources.clear();
}

// Leaves m_ambienceSources alone, so a rebuild that ends with the same loop for a stream lets it
// play on without a break.
void SoundManager::resetAmbienceState()
{
    m_tileSounds.clear();
    m_streamEmitters.clear();
    m_streamStates.clear();
    m_listener = TilePosition {};
    m_listenerKnown = false;
}

// Changes are dropped while a rebuild is pending, since that counts every tile in reach anyway.
// The set folds repeated changes of one tile into a single recount, and a tile out of reach simply
// counts nothing then.
void SoundManager::invalidateTileSounds(const TilePosition& position)
{
    if (m_ambienceRebuildPending || !m_listenerKnown || !isAudioEnabled() || !position.valid)
        return;
    m_invalidatedTiles.insert(position);
    m_tileSoundsDirty = true;
}

void SoundManager::refreshTileSounds(const TilePosition& position)
{
    applyTileSounds(position, countTileSounds(position));
}

// The loops are updated once after all the tiles, so a total that passes a threshold only in
// between does not switch sounds.
void SoundManager::recountInvalidatedTiles()
{
    for (const TilePosition& position : m_invalidatedTiles)
        refreshTileSounds(position);
    m_invalidatedTiles.clear();
    m_tileSoundsDirty = false;
    updateAmbienceSources();
}

void SoundManager::onPlayerPositionChange(const TilePosition& newPosition, const TilePosition& oldPosition)
{
    if (m_ambienceRebuildPending || !isAudioEnabled() || m_catalogue.getObjectStreams().empty()
        || !m_catalogue.hasCountedTypes())
        return;
    if (!newPosition.valid) {
        stopAllSources();
        return;
    }
    // The records are valid only for the stored listener. If the move does not start there, its
    // difference cannot be applied to them and a full rebuild is requested.
    const bool fromListener = m_listenerKnown && m_listener.valid && samePlace(oldPosition, m_listener);
    if (fromListener && samePlace(newPosition, oldPosition))
        return;
    if (!fromListener || newPosition.z != oldPosition.z || tileDistance(oldPosition, newPosition) > StepDistance) {
        m_ambienceRebuildPending = true;
        return;
    }

    const TilePosition previous = m_listener;
    // Moved before the recounts, which measure from m_listener; the previous position is kept to
    // tell which reaches were crossed.
    m_listener = newPosition;
    // Collected first: recounting changes the records.
    std::vector<TilePosition> recorded;
    recorded.reserve(m_tileSounds.size());
    for (const auto& [position, record] : m_tileSounds)
        recorded.push_back(position);
    for (const TilePosition& position : recorded) {
        if (!isInAmbienceRadius(position)) {
            // Empty counts take the tile out of the totals of its streams and erase its record.
            applyTileSounds(position, TileSoundCounts {});
            continue;
        }
        const auto record = m_tileSounds.find(position);
        if (record == m_tileSounds.end())
            continue;
        if (tileNeedsRecount(record->second, tileDistance(previous, position), tileDistance(newPosition, position)))
            refreshTileSounds(position);
    }
    countTilesEnteringReach(previous);
    // Even tiles that needed no recount are now at another distance, so the stored nearest
    // emitters are out of date for every stream. This has to come before the loops take their gain
    // from them.
    refreshAllNearestEmitters();
    updateAmbienceSources();
}
