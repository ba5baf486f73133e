// The thing texture tests on the GL of the tests' window: the game set up for the generated files,
// which lie in the test's temporary folder, and the draw pools with small atlases.
#pragma once

#include "framework/graphics/glfixture.h"
#include "thingtexturesupport.h"

class ThingTextureGl : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_resources.addSearchPath(m_root.string()));
        // Atlases of a size the software driver draws quickly.
        g_graphics.setAtlasSizes(1024, 1024, 8192);
        texturetest::enterGame();
        m_gameUp = true;
    }
    void TearDown() override
    {
        if (m_gameUp) {
            texturetest::leaveGame();
            g_graphics.setAtlasSizes(0, 2048, 8192);
        }
        GraphicsTest::TearDown();
    }

    bool m_gameUp { false };
};
