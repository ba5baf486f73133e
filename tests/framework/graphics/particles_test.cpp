// Particle effects without a window: the particle type's keys, the effect files and their errors,
// the fixed step with its carried remainder and catch-up bound, emission over time, the affectors
// and the life of systems and effects, with a clock the test sets and a fixed random seed.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <framework/graphics/painter.h>
#include <framework/graphics/particleaffector.h>
#include <framework/graphics/particlebatch.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleeffecttype.h>
#include <framework/graphics/particleemitter.h>
#include <framework/graphics/particletype.h>
#include <framework/qvml/qvmldocument.h>

#include "glfixture.h"
#include "imagefixtures.h"
#include "particlefixture.h"
#include "testsupport.h"

namespace {

// Degrees to radians: the effect files give angles in degrees and the loaded types hold radians,
// so an angle of 90 is compared as 90 * 0.017453292 = 1.5708.
constexpr float Radians = 0.017453292f;
// Seconds in one fixed step, 0.0166. The expected ages, distances and velocities below are whole
// numbers of steps times this.
constexpr float Dt = ParticleSystem::StepSeconds;

// Returns the first top-level node alone, so a text passed here should hold a single node. An
// empty document makes at(0) throw and the test fail.
QVMLNodePtr parseNode(const std::string& text)
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, "test.qvps", {})->at(0);
}

using ParticlesTest = ParticleFixture<VfsTest>;

// The reference points at a system the effect owns, so it is good only while the effect keeps that
// system. The size check is an EXPECT because ASSERT macros need a function that returns void;
// at(0) then throws if there is no system at all.
const ParticleSystem& onlySystem(const ParticleEffectPtr& effect)
{
    EXPECT_EQ(effect->getSystems().size(), 1u);
    return *effect->getSystems().at(0);
}

TEST_F(ParticlesTest, ParticleTypeReadsItsKeysOverItsDefaults)
{
    ParticleType defaults;
    defaults.load(parseNode("Particle\n  name: plain\n"));
    EXPECT_EQ(defaults.getName(), "plain");
    EXPECT_EQ(defaults.startSize, Size(32, 32));
    EXPECT_FLOAT_EQ(defaults.velocity.min, 32.0f);
    EXPECT_FLOAT_EQ(defaults.velocity.max, 64.0f);
    // Angle defaults are in radians too: a full turn is stored as about 6.2832, not 360.
    EXPECT_FLOAT_EQ(defaults.positionAngle.max, 360.0f * Radians);
    EXPECT_FLOAT_EQ(defaults.duration.max, 10.0f);
    EXPECT_FLOAT_EQ(defaults.randomSizeMultiplier.min, 1.0f);
    EXPECT_FLOAT_EQ(defaults.randomSizeMultiplier.max, 3.0f);
    EXPECT_FLOAT_EQ(defaults.ignorePhysicsAfter, -1.0f);
    ASSERT_EQ(defaults.colors.size(), 1u);
    // The alpha 0.5019608 is 128 / 255, so the default particle is half-transparent white.
    EXPECT_EQ(defaults.colors[0].rgba(), Color(1.0f, 1.0f, 1.0f, 0.5019608f).rgba());
    EXPECT_EQ(defaults.colorsStops, std::vector<float> { 0.0f });
    EXPECT_EQ(defaults.compositionMode, Painter::CompositionModeNormal);

    ParticleType type;
    type.load(parseNode("Particle\n  name: spark\n  velocity: 10\n  max-velocity: 20\n  min-position-radius: 3\n"
                        "  velocity-angle: 90\n  max-acceleration-angle: 180\n  min-duration: 1\n  max-duration: 2\n"
                        "  ignore-physics-after: 0.5\n  size: 8 6\n  final-size: 2 1\n  random-size-multiplier: 2\n"
                        "  colors: red  #0000ff80\n  colors-stops: 0 1.5\n  composition-mode: addition\n"));
    // A plain key sets both ends of its range and a max- or min- key then replaces one end:
    // velocity 10 gives 10 to 10, and max-velocity 20 makes it 10 to 20.
    EXPECT_FLOAT_EQ(type.velocity.min, 10.0f);
    EXPECT_FLOAT_EQ(type.velocity.max, 20.0f);
    // A min- key moves the lower end alone; the upper end keeps its default of 0, and loading does
    // not raise it to match.
    EXPECT_FLOAT_EQ(type.positionRadius.min, 3.0f);
    EXPECT_FLOAT_EQ(type.positionRadius.max, 0.0f);
    EXPECT_FLOAT_EQ(type.velocityAngle.min, 90.0f * Radians);
    EXPECT_FLOAT_EQ(type.velocityAngle.max, 90.0f * Radians);
    EXPECT_FLOAT_EQ(type.accelerationAngle.min, 0.0f);
    EXPECT_FLOAT_EQ(type.accelerationAngle.max, 180.0f * Radians);
    EXPECT_FLOAT_EQ(type.duration.min, 1.0f);
    EXPECT_FLOAT_EQ(type.duration.max, 2.0f);
    EXPECT_FLOAT_EQ(type.ignorePhysicsAfter, 0.5f);
    EXPECT_EQ(type.startSize, Size(8, 6));
    EXPECT_EQ(type.finalSize, Size(2, 1));
    EXPECT_FLOAT_EQ(type.randomSizeMultiplier.max, 2.0f);
    ASSERT_EQ(type.colors.size(), 2u);
    EXPECT_EQ(type.colors[0].rgba(), Color::red.rgba());
    // The file writes colours as red, green, blue, alpha, while rgba() packs alpha in the top byte
    // and red in the lowest. So #0000ff80 becomes 0x80ff0000: alpha 80, blue ff.
    EXPECT_EQ(type.colors[1].rgba(), 0x80ff0000u);
    EXPECT_EQ(type.colorsStops, (std::vector<float> { 0.0f, 1.5f }));
    EXPECT_EQ(type.compositionMode, Painter::CompositionModeAdd);

    // A word that names no mode leaves the mode as it was.
    type.load(parseNode("Particle\n  composition-mode: multiply\n"));
    // Loading into the same object again writes over what it already holds, which is why the
    // second load can show whether the mode survives an unknown word.
    EXPECT_EQ(type.compositionMode, Painter::CompositionModeMultiply);
    type.load(parseNode("Particle\n  composition-mode: screen\n"));
    EXPECT_EQ(type.compositionMode, Painter::CompositionModeMultiply);
}

TEST_F(ParticlesTest, BrokenFilesFailTheirImportWithTheirError)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };
    // Colours and stops have to match in number. A type with one colour and no stops loads, as the
    // draw test shows, because the default is a single stop; two colours without stops do not. The
    // burst cases define particle type a first, so that the type is found and the burst key is
    // what makes the import fail.
    const Case cases[] = {
        { "colours without stops", "Particle\n  name: a\n  colors: red blue\n",
            "particle colors must be equal to colorstops-1" },
        { "stops without colours", "Particle\n  name: a\n  colors-stops: 0 1\n",
            "particle colors must be equal to colorstops-1" },
        { "a word that is no colour", "Particle\n  name: a\n  colors: red nocolour\n  colors-stops: 0 1\n",
            "particle color 'nocolour' is not a colour" },
        { "unknown particle type", stillParticle("a") + effectOf("fx", emitter("      particle-type: b\n")),
            "emitter didn't provide a valid particle type" },
        { "no particle type", effectOf("fx", emitter("      delay: 1\n")),
            "emitter didn't provide a valid particle type" },
        { "negative burst count",
            stillParticle("a") + effectOf("fx", emitter("      particle-type: a\n      burst-count: -1\n")),
            "emitter burst-count must be between 0 and 100000" },
        { "endless burst rate",
            stillParticle("a") + effectOf("fx", emitter("      particle-type: a\n      burst-rate: 5000\n")),
            "emitter burst-rate must be between 0 and 1000" },
        { "unreadable number", "Particle\n  name: a\n  velocity: fast\n", "failed to cast node value 'fast'" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new capture for each case, so that a message logged by an earlier case cannot satisfy
        // the checks of this one.
        const LogCapture log;
        // Each case writes its text to the same /broken.qvps, so the file message is the same
        // throughout and only the cause differs.
        EXPECT_FALSE(import("broken", test.text));
        EXPECT_TRUE(log.contains("Failed to import particle file '/broken.qvps'", Fw::LogError));
        EXPECT_TRUE(log.contains(test.error, Fw::LogError));
    }
    const LogCapture log;
    EXPECT_FALSE(g_particles.importParticle("/missing"));
    EXPECT_TRUE(log.contains("/missing.qvps", Fw::LogError));
}

TEST_F(ParticlesTest, ImportKeepsTypesByNameAndTheLaterOneWins)
{
    // Holds only if the manager starts empty; the fixture's TearDown calls terminate() so that
    // nothing carries over from another test.
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    ASSERT_TRUE(import("first",
        stillParticle("dot") + effectOf("fx", emitter("      particle-type: dot\n")) + "Effect\n  name: other\n"));
    ASSERT_TRUE(import("second", "Effect\n  name: fx\n  description: replaced\n"));

    const auto& types = g_particles.getEffectsTypes();
    // Three Effect nodes were imported under two names: the second file's fx takes the place of
    // the first one's instead of adding an entry.
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types.at("fx")->getDescription(), "replaced");
    EXPECT_EQ(types.at("other")->getName(), "other");
    EXPECT_EQ(types.at("other")->getDescription(), "");
    EXPECT_TRUE(g_particles.getParticleType("dot"));
    EXPECT_FALSE(g_particles.getParticleType("none"));

    // The inner catch checks the message and throws again; without that second throw EXPECT_THROW
    // would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                g_particles.createEffect("missing");
            } catch (const stdext::exception& e) {
                EXPECT_STREQ(e.what(), "effect type not found");
                throw;
            }
        },
        stdext::exception);

    const ParticleEffectPtr effect = g_particles.createEffect("other");
    EXPECT_EQ(g_particles.getEffects().size(), 1u);
    EXPECT_TRUE(g_particles.removeEffect(effect));
    // The first call took the effect off the live list, so a second removal finds nothing and
    // returns false instead of failing harder.
    EXPECT_FALSE(g_particles.removeEffect(effect));

    g_particles.createEffect("fx");
    // Called with an effect still live, to show that terminate() empties the live effects as well
    // as both kinds of types.
    g_particles.terminate();
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    EXPECT_TRUE(g_particles.getEffects().empty());
    EXPECT_FALSE(g_particles.getParticleType("dot"));
}

// One still particle, emitted at the first step; its age counts the steps run.
TEST_F(ParticlesTest, FixedStepsCarryTheRemainderAndBoundTheCatchUp)
{
    // A burst-rate of 0 gives one burst and no more, so particle 0 is the only one. It is aged in
    // the step that emits it, so after n steps its age is n * Dt.
    ASSERT_TRUE(import("step",
        stillParticle("dot")
            + effectOf("fx", emitter("      particle-type: dot\n      burst-count: 1\n      burst-rate: 0\n"))));
    struct Case
    {
        const char* name;
        int64_t elapsed;
        int steps;
        int64_t carried;
    };
    // Steps are the elapsed time divided by 16'600, and the rest is carried: 50'000 = 3 * 16'600 +
    // 200. Ten seconds hold 602 whole steps with 6'800 left over, but only 60 of them run.
    const Case cases[] = {
        { "under one step", 16'599, 0, 16'599 },
        { "one step", 16'600, 1, 0 },
        { "0.05 s", 50'000, 3, 200 },
        { "a stall of ten seconds", 10'000'000, 60, 10'000'000 % 16'600 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The clock goes back before the effect is created, since a new system counts its time
        // from the clock at that moment. Otherwise each case would start where the one before it
        // stopped.
        g_clock.set(Start);
        const ParticleEffectPtr effect = g_particles.createEffect("fx");
        const ParticleSystem& system = onlySystem(effect);
        g_clock.set(Start + test.elapsed);
        g_particles.poll();
        // The last update is the time already turned into steps, not the time of the poll. For
        // 0.05 s it is Start + 49'800. After the stall it is Start + 9'993'200, so the dropped
        // steps count as spent and only the rest under one step is kept.
        EXPECT_EQ(system.getLastUpdateMicros(), test.steps ? Start + test.elapsed - test.carried : Start);
        if (test.steps == 0) {
            EXPECT_TRUE(system.getParticles().empty());
        } else {
            ASSERT_EQ(system.getParticles().size(), 1u);
            EXPECT_NEAR(system.getParticles()[0].getAge(), test.steps * Dt, 1e-4);
        }
        // The steps a stall dropped are not owed: one more step's time runs one step.
        const float age = system.getParticles().empty() ? 0.0f : system.getParticles()[0].getAge();
        // Set from the last update and not from the current time, so the carried rest counts
        // towards the next step. With 16'599 carried the clock moves by a single microsecond, and
        // with 200 carried by 16'400.
        g_clock.set(system.getLastUpdateMicros() + ParticleSystem::StepMicros);
        g_particles.poll();
        ASSERT_EQ(system.getParticles().size(), 1u);
        EXPECT_NEAR(system.getParticles()[0].getAge(), age + Dt, 1e-4);
        g_particles.removeEffect(effect);
    }
}

TEST_F(ParticlesTest, EmittersEmitTheirBurstsAfterTheirDelay)
{
    // Bursts and particles are checked apart because a burst is counted even when it emits
    // nothing, as the case with a count of zero shows.
    struct Case
    {
        const char* name;
        std::string keys;
        int64_t steps;
        int bursts;
        size_t particles;
        bool finished;
    };
    // The defaults seen here are one burst a second of 32 particles, the first as soon as the
    // delay has passed. 120 steps are 1.992 s and 121 are 2.0086 s, so a delay of 2 ends at step
    // 121. A burst due exactly when the duration ends is not emitted: ten a second for 0.5 s gives
    // bursts at 0, 0.1, 0.2, 0.3 and 0.4. The still particles live 100 s, longer than the longest
    // case, so none is lost from the counts.
    const Case cases[] = {
        { "nothing during the delay", "      delay: 2\n", 120, 0, 0, false },
        { "the first burst at the step that passes the delay", "      delay: 2\n", 121, 1, 32, false },
        // 211 steps are 3.5026 s: bursts at 0, 1, 2 and 3 seconds.
        { "four bursts 3.5 s after the delay", "      delay: 2\n", 121 + 210, 4, 128, false },
        { "four bursts 3.5 s without a delay", "", 211, 4, 128, false },
        { "an endless emitter after a minute", "      burst-count: 1\n", 3600, 60, 60, false },
        { "ten a second for half a second", "      burst-rate: 10\n      burst-count: 2\n      duration: 0.5\n", 40, 5,
            10, true },
        { "the duration counts from after the delay",
            "      delay: 1\n      burst-rate: 10\n      burst-count: 1\n      duration: 0.5\n", 100, 5, 5, true },
        { "no burst with a count of zero", "      burst-count: 0\n", 100, 2, 0, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        g_particles.terminate();
        ASSERT_TRUE(
            import("emit", stillParticle("dot") + effectOf("fx", emitter("      particle-type: dot\n" + test.keys))));
        // runSteps counts from Start and not from the current time, so with the clock left late by
        // the previous case it would run no steps.
        g_clock.set(Start);
        const ParticleEffectPtr effect = g_particles.createEffect("fx");
        const ParticleSystem& system = onlySystem(effect);
        // Taken before any step runs: a system drops its finished emitters, so at(0) afterwards
        // would throw in the cases that end. The held pointer keeps the emitter alive for the
        // checks.
        const ParticleEmitterPtr emitter = system.getEmitters().at(0);
        runSteps(test.steps);
        EXPECT_EQ(emitter->getBurstsEmitted(), test.bursts);
        EXPECT_EQ(system.getParticles().size(), test.particles);
        EXPECT_EQ(emitter->hasFinished(), test.finished);
    }
}

// Radius and angle are each given as a single value, so the expected point does not depend on the
// random numbers: 10 to the right of (20, 30) is (30, 30).
TEST_F(ParticlesTest, ABurstStartsAtOnePointOfThePositionRanges)
{
    ASSERT_TRUE(import("burst",
        stillParticle("dot", "  position-radius: 10\n  position-angle: 0\n")
            + effectOf("fx", emitter("      particle-type: dot\n      position: 20 30\n      burst-count: 3\n"))));
    const ParticleEffectPtr effect = g_particles.createEffect("fx");
    runSteps(1);
    const auto& particles = onlySystem(effect).getParticles();
    ASSERT_EQ(particles.size(), 3u);
    for (const Particle& particle : particles) {
        // To the right of the emitter by the radius; the drawn rectangle is centred on it.
        EXPECT_EQ(particle.getPosition(), PointF(30.0f, 30.0f));
        // The 4 pixels run from 29 to 32, and the whole-number middle of these is (29 + 32) / 2 =
        // 30.
        EXPECT_EQ(particle.getRect(), Rect(29, 29, 4, 4));
    }
}

TEST_F(ParticlesTest, AffectorsChangeTheVelocityOnceActive)
{
    struct Case
    {
        const char* name;
        std::string affector;
        std::string particleKeys;
        int64_t steps;
        PointF velocity;
    };
    // The affector's first step only starts its time: it acts from the second step on.
    const Case cases[] = {
        { "gravity down", "    GravityAffector\n      angle: 90\n      gravity: 10\n", "", 11,
            PointF(0.0f, 10 * 10 * Dt) },
        { "gravity's default pulls up", "    GravityAffector\n", "", 2, PointF(0.0f, -9.8f * Dt) },
        { "attraction towards its point", "    AttractionAffector\n      position: 100 0\n", "", 2,
            PointF(32 * Dt, 0.0f) },
        { "repelled from its point", "    AttractionAffector\n      position: 100 0\n      repelish: true\n", "", 2,
            PointF(-32 * Dt, 0.0f) },
        { "attraction with a velocity reduction",
            "    AttractionAffector\n      position: 0 100\n      acceleration: 100\n      velocity-reduction-percent: "
            "50\n",
            "", 2, PointF(0.0f, 100 * Dt * (1 - Dt * 0.5f)) },
        { "a particle at the attraction point is left alone", "    AttractionAffector\n      position: 0 0\n", "", 20,
            PointF(0.0f, 0.0f) },
        { "an affector acts after its delay only",
            "    GravityAffector\n      angle: 0\n      gravity: 10\n      delay: 1\n", "", 61, PointF(0.0f, 0.0f) },
        { "an affector stops after its duration",
            "    GravityAffector\n      angle: 0\n      gravity: 10\n      duration: 0.1\n", "", 100,
            PointF(6 * 10 * Dt, 0.0f) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        g_particles.terminate();
        ASSERT_TRUE(import("affect",
            stillParticle("dot", test.particleKeys)
                + effectOf("fx",
                    emitter("      particle-type: dot\n      burst-count: 1\n      burst-rate: 0\n") + test.affector)));
        g_clock.set(Start);
        const ParticleEffectPtr effect = g_particles.createEffect("fx");
        runSteps(test.steps);
        const auto& particles = onlySystem(effect).getParticles();
        ASSERT_EQ(particles.size(), 1u);
        // A particle lying on its attraction point has no direction to be pulled in. Should a
        // division by that zero distance ever give NaN, the comparison would fail, as NaN is near
        // nothing.
        EXPECT_NEAR(particles[0].getVelocity().x, test.velocity.x, 1e-4);
        EXPECT_NEAR(particles[0].getVelocity().y, test.velocity.y, 1e-4);
    }
}

// Uses one particle with fixed speed, lifetime and size factor, so that position, size and colour
// can each be worked out from the number of steps.
TEST_F(ParticlesTest, ParticlesMoveGrowAndChangeColourOverTheirLives)
{
    ASSERT_TRUE(import("life",
        "Particle\n  name: dot\n  velocity: 60\n  velocity-angle: 0\n  acceleration: 0\n  duration: 1\n"
        "  random-size-multiplier: 1\n  start-size: 10 10\n  final-size: 30 20\n  colors: #ff0000ff #0000ff00\n"
        "  colors-stops: 0 0.5\n  ignore-physics-after: 0.25\n"
            + effectOf("fx", emitter("      particle-type: dot\n      burst-count: 1\n      burst-rate: 0\n"))));
    const ParticleEffectPtr effect = g_particles.createEffect("fx");
    const ParticleSystem& system = onlySystem(effect);

    // After 8 steps the particle's age is 0.1328 s; its size follows the age before this step.
    runSteps(8);
    ASSERT_EQ(system.getParticles().size(), 1u);
    const Particle& young = system.getParticles()[0];
    EXPECT_NEAR(young.getPosition().x, 60 * 8 * Dt, 1e-3);
    // Size goes from start to final over the 1 s lifetime and is cut to whole pixels. The age
    // before the eighth step is 7 * 0.0166 = 0.1162, so the width is 10 + int(2.324) = 12 and the
    // height 10 + int(1.162) = 11.
    EXPECT_EQ(young.getSize(), Size(10 + int(20 * 7 * Dt), 10 + int(10 * 7 * Dt)));
    // Colour stops are seconds of age, not a share of the lifetime: 0.1162 s on the way to the
    // stop at 0.5 s is 0.2324, leaving red at 0.7676 and blue at 0.2324.
    const float t = 7 * Dt / 0.5f;
    EXPECT_NEAR(young.getColor().r(), 1.0f - t, 1e-3);
    EXPECT_NEAR(young.getColor().b(), t, 1e-3);

    // The physics stops at 0.25 s of age: 16 steps moved it.
    runSteps(40);
    const Particle& old = system.getParticles()[0];
    EXPECT_NEAR(old.getPosition().x, 60 * 16 * Dt, 1e-3);
    // Past the last stop the colour is the last one.
    EXPECT_EQ(old.getColor().rgba(), 0x00ff0000u);
}

TEST_F(ParticlesTest, FinishedSystemsAndEffectsAreDropped)
{
    ASSERT_TRUE(import("end",
        "Particle\n  name: brief\n  duration: 0.2\n"
            + effectOf("fx", emitter("      particle-type: brief\n      burst-rate: 10\n      duration: 0.3\n"))
            + "  System\n" + emitter("      particle-type: brief\n")));
    const ParticleEffectPtr effect = g_particles.createEffect("fx");
    ASSERT_EQ(effect->getSystems().size(), 2u);
    // Pointers are kept because the effect will drop the first system, after which the second
    // moves to index 0.
    const ParticleSystemPtr brief = effect->getSystems()[0];
    const ParticleSystemPtr endless = effect->getSystems()[1];

    runSteps(10);
    EXPECT_FALSE(brief->getParticles().empty());
    // The emitter ends at 0.3 s and its last particles by 0.5 s; the update after that marks the
    // system finished, and the effect drops it at its next update, keeping the other system.
    runSteps(40);
    EXPECT_TRUE(brief->getEmitters().empty());
    EXPECT_TRUE(brief->getParticles().empty());
    // Being empty is not yet being finished. Each stage below needs an update of its own, so the
    // test goes on one step at a time: step 41 marks the system, step 42 drops it from the effect.
    EXPECT_FALSE(brief->hasFinished());
    runSteps(41);
    EXPECT_TRUE(brief->hasFinished());
    EXPECT_EQ(effect->getSystems().size(), 2u);
    runSteps(42);
    ASSERT_EQ(effect->getSystems().size(), 1u);
    EXPECT_EQ(effect->getSystems()[0], endless);
    EXPECT_FALSE(effect->hasFinished());

    // An effect whose systems are all gone leaves the live list at the next poll.
    ASSERT_TRUE(import("empty", "Effect\n  name: nothing\n  System\n"));
    // Its system has no emitter and no particles, so step 43 marks that system finished and step
    // 44 removes it, leaving the effect finished but still on the live list.
    const ParticleEffectPtr nothing = g_particles.createEffect("nothing");
    runSteps(43);
    runSteps(44);
    EXPECT_TRUE(nothing->hasFinished());
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
    // The clock has not moved, so this poll runs no step: dropping a finished effect does not wait
    // for one.
    g_particles.poll();
    ASSERT_EQ(g_particles.getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects()[0], effect);
}

// At 1000 bursts a second, the highest rate an import accepts, a 16.6 ms step spans many bursts of
// 40'000. The count has to stop exactly at the limit instead of passing it.
TEST_F(ParticlesTest, AFullSystemDropsFurtherBursts)
{
    ASSERT_TRUE(import("full",
        stillParticle("dot")
            + effectOf("fx", emitter("      particle-type: dot\n      burst-rate: 1000\n      burst-count: 40000\n"))));
    const ParticleEffectPtr effect = g_particles.createEffect("fx");
    runSteps(2);
    EXPECT_EQ(onlySystem(effect).getParticles().size(), size_t(ParticleManager::MaxParticlesPerSystem));
}

using ParticlesDrawTest = ParticleFixture<GraphicsTest>;

// The smallest rectangle holding every pixel of the colour (red, green and blue: the painter writes
// no alpha); invalid when there is none.
Rect boundsOf(const std::vector<uint32_t>& pixels, const uint32_t rgba, const Size& size)
{
    Rect bounds;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if ((pixels[size_t(y) * size.width() + x] & 0xFFFFFF) != (rgba & 0xFFFFFF))
                continue;
            const Rect pixel(x, y, 1, 1);
            // The first match becomes the bounds by itself, since the default Rect is invalid and
            // holds no pixel to unite with.
            bounds = bounds.isValid() ? bounds.united(pixel) : pixel;
        }
    }
    return bounds;
}

TEST_F(ParticlesDrawTest, AnEffectDrawsItsParticlesWhereTheEmitterPutsThem)
{
    // The texture is plain white, so the red in the frame comes from the particle's own colour. It
    // goes into the particles folder, a search path, which is why the effect names it /dot.png.
    makeFile("particles/dot.png", imagefixtures::encodePng(2, 2, imagefixtures::solid(2, 2, 0xFFFFFFFF)));
    // A red textured particle moving right at 60 px/s and a green untextured one that stays.
    ASSERT_TRUE(import("draw",
        "Particle\n  name: red\n  velocity: 60\n  velocity-angle: 0\n  acceleration: 0\n  duration: 100\n"
        "  random-size-multiplier: 1\n  size: 4 4\n  colors: #ff0000ff\n  texture: /dot.png\n"
            + stillParticle("green", "  colors: #00ff00ff\n")
            + effectOf("fx",
                emitter("      particle-type: red\n      burst-count: 1\n      burst-rate: 0\n")
                    + emitter("      particle-type: green\n      position: 40 -10\n      burst-count: 2\n      "
                              "burst-rate: 0\n"))));
    const ParticleEffectPtr effect = g_particles.createEffect("fx");

    // 30 steps move the red one 29.88 px; drawn at an offset of (8, 24).
    runSteps(30);
    ParticleBatch batch;
    // The offset moves the effect's origin into the target. Without it the green particles, at y
    // -10, would lie above the top edge.
    effect->render(batch, Point(8, 24));
    EXPECT_EQ(batch.getQuadCount(), 3u);
    // The two green quads share one draw.
    EXPECT_EQ(batch.getDrawCount(), 2u);

    g_painter->clear(Color::black);
    batch.draw();
    const std::vector<uint32_t> frame = pixels();
    // These values hold red in the lowest byte, unlike the file's #ff0000ff. The position 29.88 is
    // cut to 29, and a 4-pixel quad starts one pixel before its centre, giving x 36 and y 23.
    EXPECT_EQ(boundsOf(frame, 0xFF0000FF, Target), Rect(8 + 29 - 1, 24 - 1, 4, 4));
    // Both green particles lie on the same spot, so together they cover a single 4 by 4 square.
    EXPECT_EQ(boundsOf(frame, 0xFF00FF00, Target), Rect(8 + 40 - 1, 24 - 10 - 1, 4, 4));
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionModeNormal);

    // Later steps move it on; a cleared batch draws nothing.
    runSteps(45);
    // Were the old quads still in the batch, the red bounds would stretch from the earlier place
    // at x 36 to the new one.
    batch.clear();
    EXPECT_EQ(batch.getQuadCount(), 0u);
    effect->render(batch, Point(8, 24));
    // The target is cleared too, as red pixels left from the first frame would widen the bounds in
    // the same way.
    g_painter->clear(Color::black);
    batch.draw();
    // 45 steps make 44.82 px, cut to 44, so the quad starts at x 51 and ends at 54, still inside
    // the 64-pixel width.
    EXPECT_EQ(boundsOf(pixels(), 0xFF0000FF, Target), Rect(8 + int(60 * 45 * Dt) - 1, 23, 4, 4));
}

} // namespace
