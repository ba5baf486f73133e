// A numbered channel of the sound manager: a gain and an on/off switch over what it plays, one
// current source, and a play queue that works as an endlessly repeating, shuffled playlist.
// Several further sounds may play on it at once through the manager. Logic thread only.
#pragma once

#include <deque>
#include <string>

#include <framework/luaengine/luaobject.h>
#include <framework/sound/declarations.h>
#include <framework/util/point.h>

struct SoundQueueItem
{
    std::string path;
    float fadeTime { 0 };
    // Already 1.0 where the caller asked for the default.
    float gain { 1.0f };
    float pitch { 0 };
};

class SoundChannel : public LuaObject
{
public:
    SoundChannel(int id, SoundManager& manager);

    // Stops what the channel plays now and starts the file in its place; none when audio is off,
    // no device is open or the channel is disabled. The queue is left as it is.
    SoundSourcePtr play(const std::string& fileName, float fadeTime = 0, float gain = 0, float pitch = 0);
    // Empties the queue and stops the channel's sounds, the current one over fadeTime seconds.
    void stop(float fadeTime = 0);
    // Adds a file to the queue and shuffles the whole queue; the next poll starts an idle channel.
    void enqueue(const std::string& fileName, float fadeTime = 0, float gain = 0, float pitch = 0);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setEnabled(bool enable);
    bool isEnabled() const { return m_enabled; }
    // Sets the current source to this gain and keeps it for what the channel plays next.
    void setGain(float gain);
    float getGain() const { return m_gain; }
    int getId() const { return m_id; }

    // Run by every working poll: an idle channel starts its next queue entry, which then goes to
    // the back of the queue.
    void update();

    void setPitch(float pitch);
    float getPitch() const { return m_pitch; }
    void setPosition(const Point& position);
    const Point& getPosition() const { return m_position; }

    const std::deque<SoundQueueItem>& getQueue() const { return m_queue; }
    const SoundSourcePtr& getCurrentSource() const { return m_currentSource; }

private:
    void stopCurrentSource();

    SoundManager& m_manager;
    std::deque<SoundQueueItem> m_queue;
    SoundSourcePtr m_currentSource;
    bool m_enabled { true };
    int m_id;
    float m_gain { 1.0f };
    float m_pitch { 1.0f };
    Point m_position;
};
