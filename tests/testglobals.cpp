#include "testglobals.h"

#include <framework/core/logger.h>
#include <framework/core/logicthread.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/platform.h>

#include "testsupport.h"

void TestGlobals::OnTestStart(const testing::TestInfo&)
{
    m_logLevel = g_logger.getLevel();
    m_device = g_platform.getDevice();
    m_gameFeatures = g_gameFeatures;
    m_gameConfig = g_gameConfig;
    m_locale = std::locale();
    m_cLocale = std::setlocale(LC_ALL, nullptr);
    testLog().restart();
}

void TestGlobals::OnTestEnd(const testing::TestInfo&)
{
    // What a test left queued runs (or is dropped) now, not in the next test; a dispatcher starts
    // again with its next init, as in a fresh process.
    g_mapDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_renderDispatcher.shutdown();

    LogicThread::release();
    if (g_lua.hasState())
        g_lua.terminate();
    g_logger.setOnLog(nullptr);
    g_logger.closeLogFile();
    g_logger.setLevel(m_logLevel);

    g_platform.setDevice(m_device);
    g_gameFeatures = m_gameFeatures;
    g_gameConfig = m_gameConfig;
    std::setlocale(LC_ALL, m_cLocale.c_str());
    std::locale::global(m_locale);

    // A test that ran the application's termination stopped the pool.
    if (!g_threadPool.isRunning())
        g_threadPool.start();
}
