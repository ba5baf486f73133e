// g_particles, ParticleEffectType and the particle widget as scripts call them, with method syntax.
#include <string>

#include <gtest/gtest.h>

#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleeffecttype.h>

#include "../graphics/particlefixture.h"
#include "luaapifixture.h"
#include "testsupport.h"

namespace {

// Particle files are written into a test file system, imported by scripts through g_particles, and
// the outcome is read both in Lua and from the C++ list of live effects. Setup prepares the files
// before the Lua API starts, and teardown goes the opposite way, so the script side never outlives
// what it works on.
class ParticlesLuaTest : public ParticleFixture<VfsTest>
{
protected:
    void SetUp() override
    {
        ParticleFixture<VfsTest>::SetUp();
        startLuaApi();
    }
    void TearDown() override
    {
        stopLuaApi();
        ParticleFixture<VfsTest>::TearDown();
    }

    static void run(const std::string& chunk) { runLuaChunk(chunk); }
};

TEST_F(ParticlesLuaTest, ScriptsImportAndListEffectTypes)
{
    makeFile("particles/fx.qvps",
        stillParticle("dot") + effectOf("sparkle", emitter("      particle-type: dot\n")) + "Effect\n  name: smoke\n");
    // Two colours without matching stops make this file invalid. Its import has to return false
    // and log an error, not raise one, and the types already imported from the other file stay
    // listed.
    makeFile("particles/bad.qvps", "Particle\n  name: a\n  colors: red blue\n");
    // The names are sorted before the comparison because pairs gives no fixed order.
    run(R"lua(
assert(next(g_particles.getEffectsTypes()) == nil)
assert(g_particles.importParticle('/fx') == true)
assert(g_particles.importParticle('/bad') == false)
local types = g_particles.getEffectsTypes()
local names = {}
for name, type in pairs(types) do names[#names + 1] = name .. '=' .. type:getName() end
table.sort(names)
assert(table.concat(names, ',') == 'smoke=smoke,sparkle=sparkle', table.concat(names, ','))
assert(types.sparkle:getDescription() == 'sparkle effect')
assert(types.smoke:getDescription() == '')
local blank = ParticleEffectType.create()
assert(blank:getName() == '' and blank:getDescription() == '')
g_particles.terminate()
assert(next(g_particles.getEffectsTypes()) == nil)
)lua");
    EXPECT_TRUE(logged("particle colors must be equal to colorstops-1", Fw::LogError));
}

TEST_F(ParticlesLuaTest, TheParticleWidgetHoldsLiveEffects)
{
    makeFile("particles/fx.qvps",
        stillParticle("dot") + effectOf("sparkle", emitter("      particle-type: dot\n"))
            + effectOf("smoke", emitter("      particle-type: dot\n")));
    // widget is left global on purpose, so the later chunks of this test act on the same object.
    run(R"lua(
assert(g_particles.importParticle('/fx'))
widget = UIParticles.create()
widget:addEffect('sparkle')
widget:addEffect('smoke')
widget:addEffect('missing')
)lua");
    EXPECT_TRUE(logged("Unable to add particle effect 'missing': effect type not found", Fw::LogError));
    // The unknown name added nothing: three calls, two live effects, in the order they were added.
    ASSERT_EQ(g_particles.getEffects().size(), 2u);
    EXPECT_EQ(g_particles.getEffects()[1]->getEffectType()->getName(), "smoke");

    run("widget:setEffect('smoke')");
    // Setting an effect replaces both earlier ones, where adding would have made three.
    ASSERT_EQ(g_particles.getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects()[0]->getEffectType()->getName(), "smoke");

    run("widget:clearEffects() assert(widget:getId() ~= nil)");
    EXPECT_TRUE(g_particles.getEffects().empty());

    // A widget let go of takes its effects out of the live list.
    run("widget:addEffect('sparkle') widget = nil collectgarbage() collectgarbage()");
    // The global is cleared first, and the forced collections make the release happen now and not
    // at some later collector step.
    EXPECT_TRUE(g_particles.getEffects().empty());
}

} // namespace
