// The program-wide state that tests change (the logger's settings and log file, the logic and Lua
// threads, the device, the dispatchers, the thread pool, the game features and configuration, the
// locale), taken as each test begins and set back as it ends, so that the whole test binary holds
// as one process: no test sees what an earlier one left behind. Each test also gets its own log
// capture (testLog). Installed once by the test entry; runs on the tests' thread.
#pragma once

#include <clocale>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <framework/const.h>
#include <framework/platform/device.h>

class TestGlobals : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

private:
    Fw::LogLevel m_logLevel { Fw::LogDebug };
    Device m_device;
    GameFeatures m_gameFeatures;
    GameConfig m_gameConfig;
    std::locale m_locale;
    std::string m_cLocale;
};
