// Several sources behind one object: every operation goes to each member in order. It owns no
// OpenAL source of its own. Logic thread only.
#pragma once

#include <vector>

#include <framework/sound/soundsource.h>

class CombinedSoundSource : public SoundSource
{
public:
    CombinedSoundSource();
    ~CombinedSoundSource() override;

    // Appends the source; one already in the group is appended again.
    void addSound(const SoundSourcePtr& source) { m_sources.push_back(source); }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }

    void play() override;
    void stop() override;
    bool isBuffering() override;
    bool isPlaying() override;
    void setLooping(bool looping) override;
    void setRelative(bool relative) override;
    void setReferenceDistance(float distance) override;
    void setGain(float gain) override;
    void setPitch(float pitch) override;
    void setPosition(const Point& position) override;
    void setVelocity(const Point& velocity) override;
    void setFading(FadeState state, float fadeTime) override;
    void setEffect(const SoundEffectPtr& effect) override;
    void removeEffect() override;
    void update() override;

private:
    std::vector<SoundSourcePtr> m_sources;
};
