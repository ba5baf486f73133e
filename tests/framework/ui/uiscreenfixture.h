// The interface's own frame under the X server: a window and GL context, the dispatcher, the Lua
// state with every registration and g_ui over a root of the test target's size, with the pools.
#pragma once

#include <optional>

#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>

#include "../graphics/drawpoolfixture.h"
#include "../graphics/glfixture.h"

class WidgetScreenTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
        g_dispatcher.init(2);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_ui.init();
        g_ui.resize(Target);
        m_pools.emplace();
        g_graphics.resize(Target);
        g_drawPool.resizeForeground(Target);
        m_uiUp = true;
    }

    void TearDown() override
    {
        if (m_uiUp) {
            g_ui.terminate();
            m_pools.reset();
            g_lua.terminate();
            g_dispatcher.shutdown();
        }
        GraphicsTest::TearDown();
    }

    std::optional<ScopedDrawPools> m_pools;
    bool m_uiUp { false };
};
