// Plain and combined sources: their OpenAL state, fades stepped on a hand-driven clock, sources
// OpenAL could not make, and the reverb send.
#include <cmath>

#include <framework/sound/combinedsoundsource.h>
#include <framework/sound/soundbuffer.h>
#include <framework/sound/soundeffect.h>
#include <framework/sound/soundfile.h>
#include <framework/sound/soundsource.h>

#include "soundfixture.h"

namespace {

// Expected values are read back two ways, through the source's getters and straight from OpenAL,
// so a setter that only updated one side would show up.
class SoundSourceTest : public SoundTest
{
protected:
    // Goes the whole way from a written mono file through the decoder into a fresh buffer.
    // EXPECT_TRUE does not end the helper, so after a failed fill the test still gets the buffer,
    // already marked as failed.
    SoundBufferPtr toneBuffer()
    {
        writeTone("/tone.ogg", 44100, 1);
        auto buffer = std::make_shared<SoundBuffer>();
        EXPECT_TRUE(buffer->fillBuffer(SoundFile::loadSoundFile("/tone.ogg")));
        return buffer;
    }

    static float alGain(const SoundSource& source)
    {
        // No valid gain is negative, so if the query fails and leaves the variable alone, no
        // expected gain matches, not even the 0 at the start of a fade-in.
        ALfloat gain = -1;
        alGetSourcef(source.getSourceId(), AL_GAIN, &gain);
        return gain;
    }
};

} // namespace

TEST_F(SoundSourceTest, APlainSourceCountsAsPlayingUntilStoppedAndCannotBeRestarted)
{
    SoundSource source;
    ASSERT_NE(source.getSourceId(), 0u);
    // OpenAL's own default is 1; 128 is the starting value of this class.
    EXPECT_FLOAT_EQ(source.getReferenceDistance(), 128.0f);
    // Not played yet is not stopped.
    EXPECT_TRUE(source.isPlaying());

    source.setBuffer(toneBuffer());
    source.play();
    EXPECT_EQ(sourceInt(source.getSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(source.isPlaying());

    // Stopping also lets go of the buffer, on the wrapper's side and in OpenAL, so the data is not
    // held by a finished source.
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.getBuffer(), nullptr);
    EXPECT_EQ(sourceInt(source.getSourceId(), AL_BUFFER), 0);
    // A plain source is used once: after stop() another play() changes nothing, and whoever wants
    // the sound again needs a new source.
    source.play();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SoundSourceTest, PropertiesReachOpenAL)
{
    SoundSource source;
    source.setPosition({ 3, -2 });
    source.setVelocity({ -7, 5 });
    source.setGain(0.25f);
    source.setPitch(1.5f);
    source.setLooping(true);
    source.setRelative(true);
    // Starting from ones proves that the zero in z was written by OpenAL, since the setters take
    // only a two-dimensional point.
    ALfloat position[3] = { 1, 1, 1 };
    ALfloat velocity[3] = { 1, 1, 1 };
    alGetSourcefv(source.getSourceId(), AL_POSITION, position);
    alGetSourcefv(source.getSourceId(), AL_VELOCITY, velocity);
    EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float> { 3, -2, 0 }));
    EXPECT_EQ(std::vector<float>(velocity, velocity + 3), (std::vector<float> { -7, 5, 0 }));
    EXPECT_FLOAT_EQ(alGain(source), 0.25f);
    EXPECT_EQ(sourceInt(source.getSourceId(), AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceInt(source.getSourceId(), AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(source.getPosition(), Point(3, -2));
    EXPECT_FLOAT_EQ(source.getPitch(), 1.5f);
}

TEST_F(SoundSourceTest, ASourceOpenALCouldNotMakeNeverPlays)
{
    // Past the library's limit of sources a new one cannot be made.
    auto sources = exhaustSources();
    // The rest of the test needs a source with id 0, so it ends here if the last one got a real
    // id.
    ASSERT_EQ(sources.back()->getSourceId(), 0u) << "no source limit reached";
    EXPECT_FALSE(sources.back()->isPlaying());
    EXPECT_TRUE(loggedHere("Unable to create audio source: "));
    // Setters and play() must accept a source with id 0; it simply stays not playing, unlike a
    // fresh valid source, which counts as playing.
    sources.back()->setBuffer(toneBuffer());
    sources.back()->play();
    EXPECT_FALSE(sources.back()->isPlaying());

    // Without any audio device every source is one of these, silently.
    sources.clear();
    // The sources went first, so they are destroyed while the device they were made on is still
    // open.
    m_audio.reset();
    // The creation failure logged above also contains "audio source", so the log check at the end
    // has to start counting from here.
    markLog();
    SoundSource silent;
    EXPECT_EQ(silent.getSourceId(), 0u);
    EXPECT_FALSE(silent.isPlaying());
    silent.setGain(0.5f);
    silent.play();
    EXPECT_FALSE(loggedHere("audio source"));
}

TEST_F(SoundSourceTest, AFadeInRisesToItsTargetAndEndsThere)
{
    SoundSource source;
    source.setGain(0.8f);
    // Starting the fade takes the current gain, 0.8, as the target and drops the gain to 0 at
    // once, before any update().
    source.setFading(SoundSource::FadingIn, 2.0f);
    EXPECT_FLOAT_EQ(source.getGain(), 0.0f);
    EXPECT_FLOAT_EQ(alGain(source), 0.0f);

    // The rise is linear, target * elapsed / length: 0.5 s into the 2 s fade gives 0.8 * 0.5 / 2 =
    // 0.2.
    const std::pair<float, float> steps[] = { { 0.5f, 0.2f }, { 1.0f, 0.4f }, { 1.9f, 0.76f } };
    for (const auto& [at, gain] : steps) {
        fadeSeconds() = 100.0f + at;
        source.update();
        EXPECT_NEAR(source.getGain(), gain, 1e-4f) << at;
    }
    // The step that finds the time over lands exactly on the gain from before the fade.
    fadeSeconds() = 102.03f;
    // At 2.03 s the plain formula would give 0.812, so an exact 0.8 shows that the end is clamped
    // to the target.
    source.update();
    EXPECT_EQ(source.getFadeState(), SoundSource::NoFading);
    EXPECT_FLOAT_EQ(source.getGain(), 0.8f);
    EXPECT_FLOAT_EQ(alGain(source), 0.8f);
}

TEST_F(SoundSourceTest, AFadeOfNoLengthCompletesAtOnce)
{
    // NaN fails every ordered comparison, so a check for "not above zero" written as length <= 0
    // would miss it, and an infinite fade would never reach its end.
    const float lengths[] = { 0.0f, -1.0f, NAN, INFINITY };
    for (const float length : lengths) {
        SCOPED_TRACE(length);
        SoundSource fadingIn;
        fadingIn.setGain(0.6f);
        fadingIn.setFading(SoundSource::FadingIn, length);
        EXPECT_EQ(fadingIn.getFadeState(), SoundSource::NoFading);
        EXPECT_FLOAT_EQ(fadingIn.getGain(), 0.6f);
        // With the fade already over, a later step must leave the gain alone.
        fadingIn.update();
        EXPECT_FLOAT_EQ(alGain(fadingIn), 0.6f);

        SoundSource fadingOut;
        fadingOut.setBuffer(toneBuffer());
        fadingOut.play();
        fadingOut.setGain(0.6f);
        fadingOut.setFading(SoundSource::FadingOut, length);
        // A completed fade-out means a stopped source, even when no update() ran, and the gain is
        // back at its value from before the fade.
        EXPECT_FALSE(fadingOut.isPlaying());
        EXPECT_FLOAT_EQ(fadingOut.getGain(), 0.6f);
    }
}

TEST_F(SoundSourceTest, AFadeOutFallsThenStopsWithTheGainRestored)
{
    SoundSource source;
    source.setBuffer(toneBuffer());
    // Looping keeps the tone from running out by itself, so only the fade can end it.
    source.setLooping(true);
    source.play();
    source.setGain(0.5f);
    source.setFading(SoundSource::FadingOut, 1.0f);
    // The gain holds until the first step.
    EXPECT_FLOAT_EQ(source.getGain(), 0.5f);
    // A quarter of the one-second fade has passed: 0.5 * (1 - 0.25) = 0.375.
    fadeSeconds() = 100.25f;
    source.update();
    EXPECT_NEAR(source.getGain(), 0.375f, 1e-4f);
    EXPECT_TRUE(source.isPlaying());
    // Exactly the full length already counts as over; no later step is needed to stop the source.
    fadeSeconds() = 101.0f;
    source.update();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.getFadeState(), SoundSource::NoFading);
    EXPECT_FLOAT_EQ(source.getGain(), 0.5f);
}

TEST_F(SoundSourceTest, ReversingAFadeCarriesItsProgressOverButNeverPastItsEnd)
{
    struct Case
    {
        const char* what;
        // Both times are readings of the clock, not offsets from the start of the fade.
        float reverseAt;
        float stepAt;
        float gain;
    };
    // Each source is half-way through a two-second fade-in at 101 s, its gain at 0.5.
    const Case cases[] = {
        // The fade-out over 4 s starts half-way too, over the gain reached so far.
        { "half-way", 101.0f, 101.0f, 0.25f },
        // No step ran since (a stalled poll): the fade-in counts as over, never as more than
        // over, so the fade-out begins at its start and never above the gain it fades.
        { "long after its end", 150.0f, 150.5f, 0.4375f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the clock at its own last step, so each one has to start again from
        // 100 s.
        fadeSeconds() = 100.0f;
        SoundSource source;
        source.setGain(1.0f);
        source.setFading(SoundSource::FadingIn, 2.0f);
        fadeSeconds() = 101.0f;
        source.update();
        ASSERT_NEAR(source.getGain(), 0.5f, 1e-4f);

        fadeSeconds() = c.reverseAt;
        // Half-way, the fade-out starts at progress 0.5 from gain 0.5, giving 0.5 * (1 - 0.5) =
        // 0.25. In the late case it starts at progress 0, and half a second of four gives 0.5 * (1
        // - 0.125) = 0.4375.
        source.setFading(SoundSource::FadingOut, 4.0f);
        fadeSeconds() = c.stepAt;
        source.update();
        EXPECT_NEAR(source.getGain(), c.gain, 1e-4f);
    }
}

TEST_F(SoundSourceTest, ACombinedSourceForwardsToItsMembers)
{
    CombinedSoundSource empty;
    EXPECT_EQ(empty.getSourceId(), 0u);
    EXPECT_EQ(empty.getKind(), SoundSource::CombinedKind);
    // A group without members has nothing to play, whereas a plain source counts as playing before
    // its first play().
    EXPECT_FALSE(empty.isPlaying());
    empty.setGain(0.5f);
    // The group remembers its own gain even with no member to pass it to.
    EXPECT_FLOAT_EQ(empty.getGain(), 0.5f);

    CombinedSoundSource group;
    auto first = std::make_shared<SoundSource>();
    auto second = std::make_shared<SoundSource>();
    first->setBuffer(toneBuffer());
    second->setBuffer(toneBuffer());
    group.addSound(first);
    group.addSound(second);
    group.setGain(0.3f);
    group.setPosition({ 4, 5 });
    group.setLooping(true);
    group.play();
    for (const auto& member : { first, second }) {
        EXPECT_FLOAT_EQ(alGain(*member), 0.3f);
        EXPECT_EQ(member->getPosition(), Point(4, 5));
        EXPECT_EQ(sourceInt(member->getSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    }

    first->stop();
    // One member still playing is enough for the group to count as playing.
    EXPECT_TRUE(group.isPlaying());
    group.setFading(SoundSource::FadingOut, 1.0f);
    // The fade runs in the members, so the group itself never reports one, and its update() has to
    // reach them for the fade to advance.
    EXPECT_EQ(group.getFadeState(), SoundSource::NoFading);
    EXPECT_EQ(second->getFadeState(), SoundSource::FadingOut);
    fadeSeconds() = 101.5f;
    group.update();
    // The second member's fade ended half a second ago and the first was stopped by hand, so no
    // member is left playing.
    EXPECT_FALSE(group.isPlaying());
}

TEST_F(SoundSourceTest, AReverbSendIsSetAndRemovedWithoutErrors)
{
    const auto effect = std::make_shared<SoundEffect>(m_audio->device());
    ASSERT_NE(effect->getSlotId(), 0u);
    effect->setPreset("cave");

    SoundSource source;
    // A null effect is accepted and leaves the source without a send.
    source.setEffect(nullptr);
    EXPECT_EQ(source.getEffectSlot(), 0u);
    source.setEffect(effect);
    EXPECT_EQ(source.getEffectSlot(), effect->getSlotId());
    source.setBuffer(toneBuffer());
    source.play();
    // The send is taken off while the source plays, then once more with nothing attached; neither
    // may log an error, which the checks at the end cover.
    source.removeEffect();
    EXPECT_EQ(source.getEffectSlot(), 0u);
    source.removeEffect();

    CombinedSoundSource group;
    auto member = std::make_shared<SoundSource>();
    group.addSound(member);
    group.setEffect(effect);
    EXPECT_EQ(member->getEffectSlot(), effect->getSlotId());
    // The group hands the effect on to its members and keeps no slot of its own.
    EXPECT_EQ(group.getEffectSlot(), 0u);
    group.removeEffect();
    EXPECT_EQ(member->getEffectSlot(), 0u);

    EXPECT_FALSE(loggedHere("Failed to set effect"));
    EXPECT_FALSE(loggedHere("Failed to remove effect"));
}
