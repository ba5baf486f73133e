// A widget tree with the framework's Lua API over a temporary virtual file system, for each test:
// the dispatcher, the Lua state with every registration, and g_ui with a 800x600 root.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "testsupport.h"

class UITest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-ui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string()));
        g_dispatcher.init(2);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_ui.init();
        g_ui.resize(Size(800, 600));
        poll();
        m_log.restart();
    }

    void TearDown() override
    {
        g_ui.terminate();
        g_lua.terminate();
        g_dispatcher.shutdown();
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    static void poll()
    {
        g_clock.update();
        g_dispatcher.poll();
    }

    // Runs a chunk; a Lua error fails the test with its message.
    static void run(const std::string& chunk)
    {
        try {
            g_lua.runBuffer(chunk, "=test");
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }

    static std::string eval(const std::string& expression)
    {
        g_lua.evaluateExpression("tostring(" + expression + ")", "=test");
        return g_lua.popString();
    }

    // A plain widget under the parent (the root when none is given).
    static UIWidgetPtr make(const UIWidgetPtr& parent = g_ui.getRootWidget(), const Rect& rect = Rect())
    {
        auto widget = std::make_shared<UIWidget>();
        if (parent)
            parent->addChild(widget);
        if (rect.isValid())
            widget->setRect(rect);
        return widget;
    }

    // Publishes a widget to Lua as a global.
    static void expose(const std::string& name, const UIWidgetPtr& widget)
    {
        g_lua.pushObject(widget);
        g_lua.setGlobal(name);
    }

    void writeFile(const std::string& path, const std::string& contents) const
    {
        const auto real = m_root / path.substr(1);
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << contents;
    }

    // How many messages holding the text were logged since the test began.
    size_t countLogged(const std::string& text) const { return m_log.count(text); }
    bool logged(const std::string& text) const { return countLogged(text) > 0; }

    // Polls until the text is logged or the time is up.
    bool pollUntilLogged(const std::string& text, const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return logged(text)
            || pollUntil([&] { return logged(text); }, limit, [this] { poll(); }, std::chrono::milliseconds(2));
    }

    std::filesystem::path m_root;
    LogCapture m_log;
};
