// A fresh Lua state over a temporary virtual file system for each test. Script files are written
// below the temporary folder, which is mounted as the root of the virtual tree.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luaobject.h>

#include "testsupport.h"

class LuaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-lua-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string()));
        g_lua.init();
        m_log.restart();
    }

    void TearDown() override
    {
        g_lua.terminate();
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    // Writes a script below the mounted folder; path is virtual ("/a/b.lua").
    void writeFile(const std::string& path, const std::string& contents)
    {
        const auto real = m_root / path.substr(1);
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << contents;
    }

    void run(const std::string& code) { g_lua.runBuffer(code, "=test"); }

    // The value of a global expression as text.
    std::string eval(const std::string& expression)
    {
        g_lua.evaluateExpression(expression, "=test");
        return g_lua.popString();
    }

    // Whether, and how often, a message containing text was logged since the test began.
    bool logged(const std::string& text) const { return m_log.contains(text); }
    size_t countLogged(const std::string& text) const { return m_log.count(text); }

    std::filesystem::path m_root;
    LogCapture m_log;
};
