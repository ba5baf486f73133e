// One voice of the sound system: an OpenAL source with the properties the rest of the system
// gives it, a software fade in or out and an optional send to a reverb. Plays a whole-file buffer;
// streams and groups derive from it. Logic thread only, with the sound context current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>
#include <framework/sound/declarations.h>
#include <framework/util/point.h>

class SoundSource : public LuaObject
{
public:
    enum FadeState : uint8_t
    {
        NoFading = 0,
        FadingIn = 1,
        FadingOut = 2,
    };

    enum Kind : uint8_t
    {
        PlainKind = 0,
        StreamKind = 1,
        CombinedKind = 2,
    };

    // The fade clock in seconds. Tests step it by hand; the program uses the steady clock.
    using FadeClock = float (*)();

    SoundSource();
    ~SoundSource() override;

    virtual void play();
    // Stops the source and lets go of its buffer, so a plain source cannot be played again.
    virtual void stop();
    // Whether OpenAL has not stopped the source (a source not yet played counts as playing); a
    // source OpenAL could not make never counts.
    virtual bool isBuffering();
    virtual bool isPlaying() { return isBuffering(); }

    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& position);
    // Places a source relative to the listener by its side alone, -1 full left to 1 full right,
    // on a circle in front of the listener so that it pans smoothly; the position kept is the side
    // as a whole number toward zero.
    virtual void setVelocity(const Point& velocity);
    virtual void setRolloff(float rolloff);

    // Starts a fade over fadeTime seconds; a fade under way is replaced, its progress carried over.
    virtual void setFading(FadeState state, float fadeTime);
    virtual void setEffect(const SoundEffectPtr& effect);
    virtual void removeEffect();
    // One fade step; the sound manager runs it at every poll of a playing source.
    virtual void update();

    void setName(const std::string& name) { m_name = name; }
    void setBuffer(const SoundBufferPtr& buffer);
    float getReferenceDistance() const;

    uint32_t getSourceId() const { return m_sourceId; }
    float getGain() const { return m_gain; }
    float getPitch() const { return m_pitch; }
    bool isLooping() const { return m_looping; }
    bool isRelative() const { return m_relative; }
    const Point& getPosition() const { return m_position; }
    const Point& getVelocity() const { return m_velocity; }
    const std::string& getName() const { return m_name; }
    Kind getKind() const { return m_kind; }
    FadeState getFadeState() const { return m_fadeState; }
    uint32_t getEffectSlot() const { return m_effectSlot; }
    uint8_t getChannel() const { return m_channel; }
    void setChannel(const uint8_t channel) { m_channel = channel; }
    const SoundBufferPtr& getBuffer() const { return m_buffer; }

    static void setFadeClock(FadeClock clock);

protected:
    // For a group, which owns no OpenAL source.
    explicit SoundSource(Kind kind);

    // The fade step of update, for overrides that run it inside their own.
    void updateFade();
    static float fadeNow();
    void releaseBuffer();

    float m_fadeStartTime { 0 };
    float m_fadeTime { 0 };
    float m_fadeGain { 0 };
    float m_gain { 1.0f };
    float m_pitch { 1.0f };
    uint32_t m_effectSlot { 0 };
    FadeState m_fadeState { NoFading };
    uint32_t m_sourceId { 0 };
    uint8_t m_channel { 0 };
    bool m_looping { false };
    bool m_relative { false };
    Kind m_kind { PlainKind };
    Point m_position;
    Point m_velocity;
    std::string m_name;
    SoundBufferPtr m_buffer;

private:
    void stopSource();
};
