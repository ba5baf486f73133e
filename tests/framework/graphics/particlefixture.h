// Particle tests' set-up: particle files written below a temporary folder, a clock set by the test,
// a fixed random seed, and g_particles emptied at the end.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>

#include "../core/vfsfixture.h"

// A Particle node that moves nothing by itself and lives long, with the given extra lines.
inline std::string stillParticle(const std::string& name, const std::string& extra = {})
{
    return "Particle\n  name: " + name
        + "\n  velocity: 0\n  acceleration: 0\n  duration: 100\n  random-size-multiplier: 1\n  size: 4 4\n" + extra;
}

// An Effect node with one system holding the given (indented) children.
inline std::string effectOf(const std::string& name, const std::string& systemChildren)
{
    return "Effect\n  name: " + name + "\n  description: " + name + " effect\n  System\n" + systemChildren;
}

inline std::string emitter(const std::string& keys)
{
    return "    Emitter\n" + keys;
}

template <typename Base> class ParticleFixture : public Base
{
protected:
    static constexpr int64_t Start = 5'000'000;

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped())
            return;
        m_savedClock = g_clock.micros();
        g_clock.set(Start);
        g_particles.setRandomSeed(1234);
        std::filesystem::create_directories(this->m_root / "particles");
        ASSERT_TRUE(this->m_resources.addSearchPath((this->m_root / "particles").string()));
    }

    void TearDown() override
    {
        g_particles.terminate();
        g_clock.set(m_savedClock);
        Base::TearDown();
    }

    // Writes /<name>.qvps and imports it by its name without extension.
    bool import(const std::string& name, const std::string& text)
    {
        this->makeFile("particles/" + name + ".qvps", text);
        return g_particles.importParticle("/" + name);
    }

    // Sets the clock to the start plus this many fixed steps and polls once per second of steps at
    // most, so that no update reaches the catch-up bound.
    static void runSteps(const int64_t steps)
    {
        const int64_t target = Start + steps * ParticleSystem::StepMicros;
        while (g_clock.micros() < target) {
            g_clock.set(std::min(target, g_clock.micros() + 30 * ParticleSystem::StepMicros));
            g_particles.poll();
        }
    }

private:
    int64_t m_savedClock { 0 };
};
