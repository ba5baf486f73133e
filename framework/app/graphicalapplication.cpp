#include "graphicalapplication.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <optional>

#include <framework/core/threadrole.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/html/htmlmanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/platformwindow.h>
#include <framework/sound/soundmanager.h>
#include <framework/stdext/time.h>
#include <framework/ui/uimanager.h>

#include "configmanager.h"
#include "modulemanager.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/logicthread.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/stats.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

GraphicalApplication g_app;

namespace {

// Statistics table of the frame phases.
constexpr int FrameStats = 2;

// Times a phase only while statistics are collected, so a paused profiler costs one flag test.
template <typename F> void timed(const std::string_view name, F&& phase)
{
    if (g_stats.isPaused()) {
        phase();
        return;
    }
    const AutoStat stat(FrameStats, name);
    phase();
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa's software driver sets up state of its own the first time a process draws each kind of
// thing (a pool's frame buffer, the screen shader) and never frees it. The leak checker of the
// address sanitizer build is told to ignore the draws until every pool has shown a frame, and at
// most the first few seconds of frames.
bool driverStillSettingUp(const int framesDrawn)
{
    if (framesDrawn < 2)
        return true;
    if (framesDrawn >= 600)
        return false;
    for (int type = 0; type < LAST; ++type) {
        const DrawPool* const pool = g_drawPool.get(static_cast<DrawPoolType>(type));
        if (pool && pool->isEnabled() && pool->getTakenFrames() == 0)
            return true;
    }
    return false;
}
#endif

} // namespace

GraphicalApplication::GraphicalApplication()
{
    m_charset = "cp1252";
    m_organizationName = "mevk";
    m_appName = "Quarvel - Sarvoth";
    m_appCompactName = "quarvel";
}

GraphicalApplication::~GraphicalApplication()
{
    m_clientOwner.reset();
    m_client = nullptr;
}

void GraphicalApplication::adoptContext(ApplicationContext* context)
{
    setContext(context);
    if (const auto* graphical = dynamic_cast<GraphicalApplicationContext*>(context)) {
        m_client = graphical->getClient();
        m_clientOwner = graphical->getClientOwner();
    } else {
        m_client = nullptr;
        m_clientOwner.reset();
    }
}

void GraphicalApplication::init(std::vector<std::string>& args, ApplicationContext* context)
{
    Application::init(args, context);
    adoptContext(context);
    const auto* graphical = dynamic_cast<GraphicalApplicationContext*>(context);

    // Window work asked from the logic thread runs on the render thread and the other way round.
    g_window.setRenderTaskPoster([](PlatformWindow::Task task) { g_renderDispatcher.addEvent(std::move(task)); });
    g_window.setLogicTaskPoster([](PlatformWindow::Task task) { g_dispatcher.addEvent(std::move(task)); });

    g_window.init();
    g_window.hide();
    g_window.setTitle(m_appName);
    g_modules.setWindowTitleHandler(
        [](const std::string& title) { g_window.setTitle(title); }, [this] { return getName(); });

    // During start-up window events are handled at once; once the loop runs they go to the logic
    // thread, which owns the widget tree.
    g_window.setOnResize([this](const Size& size) {
        if (!m_running)
            resize(size);
        else
            g_dispatcher.addEvent([this, size] { resize(size); });
    });
    g_window.setOnInputEvent([this](const InputEvent& event) {
        if (!m_running)
            inputEvent(event);
        else
            g_dispatcher.addEvent([this, event] { inputEvent(event); });
    });
    g_window.setOnClose([this] { g_dispatcher.addEvent([this] { close(); }); });
    // Without its display the program cannot go on; it ends in order, its settings saved, and not
    // through onClose, which could keep it running.
    g_window.setOnDisplayLost([this] {
        m_exitCode = 1;
        g_dispatcher.addEvent([this] { exit(); });
    });

    g_ui.init();
    g_html.init();
    g_graphics.setAtlasSizes(
        g_configs.getMapAtlasSize(), g_configs.getForegroundAtlasSize(), g_configs.getMaxAtlasSize());
    g_graphics.init();
    g_shaders.init();
    g_drawPool.init(graphical ? graphical->getDrawFlag() : 0);
    resize(g_window.getSize());
    // The sound manager reads its protocol sound options from the scripts' settings, and has Lua
    // let go of finished sources it still holds.
    g_sounds.setSettingsSource([](const std::string& key) {
        const ConfigPtr settings = g_configs.getSettings();
        return settings ? settings->getValue(key) : std::string();
    });
    g_sounds.setGarbageCollector([this] { collectLuaGarbage(); });
    g_sounds.init();
    // Widgets play their click and appearance sounds through the sound manager.
    g_ui.setClientSoundPlayer([](const int soundId) { g_sounds.playClientSoundEffect(soundId); });

    m_periodicJobs.setTextureCacheRelease([] { g_textures.releaseUnusedTextures(); });
    m_periodicJobs.setLuaGarbageCollection([this] { collectLuaGarbage(); });
    m_periodicJobs.restart();

    m_graphicFrameCounter.resetTime();
    m_processingFrameCounter.resetTime();
}

void GraphicalApplication::deinit()
{
    // A screenshot still being written must finish before the file system closes.
    for (auto& save : m_screenshotSaves)
        save.wait();
    m_screenshotSaves.clear();
    g_window.hide();
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    g_particles.terminate();
    g_ui.terminate();
    // After the widgets: their destruction hands their HTML nodes back.
    g_html.terminate();
    Application::terminate();
    g_sounds.terminate();
    g_shaders.terminate();
    g_drawPool.terminate();
    g_graphics.terminate();
    g_window.terminate();
    m_terminated = true;
}

void GraphicalApplication::mainPoll()
{
    timed("MainPoll", [] {
        timed("ClockUpdate", [] { g_clock.update(); });
        timed("DispatcherPoll", [] { g_renderDispatcher.poll(); });
        timed("WindowPoll", [] { g_window.poll(); });
        timed("TexturePoll", [] { g_textures.poll(); });
    });
}

void GraphicalApplication::run()
{
    mainPoll();
    poll();

    g_window.show();

    mainPoll();
    poll();

    g_lua.callGlobalField("g_app", "onRun");

    // The logic task runs for the whole loop on a thread of its own: it takes no worker that the
    // frame's parts need.
    std::future<void> logic = g_threadPool.submit_long_task([this] { logicTask(); });
    m_running = true;

    [[maybe_unused]] int framesDrawn = 0;
    while (!m_stopping) {
        processSignals();
        mainPoll();

        if (isWindowVisible()) {
#if defined(__SANITIZE_ADDRESS__)
            const bool hideDriverSetUp = driverStillSettingUp(framesDrawn);
            if (hideDriverSetUp)
                __lsan_disable();
#endif
            timed("DrawPool", [] { g_drawPool.draw(); });
            takePendingScreenshot();
            timed("SwapBuffers", [] { g_window.swapBuffers(); });
#if defined(__SANITIZE_ADDRESS__)
            if (hideDriverSetUp)
                __lsan_enable();
#endif
            ++framesDrawn;

            if (m_graphicFrameCounter.update()) {
                const bool limited = g_window.isVerticalSync() || m_graphicFrameCounter.getMaxFps() != 0
                    || m_graphicFrameCounter.getTargetFps() != 0;
                m_processingFrameCounter.setTargetFps(limited ? 500 : 0);
                const uint16_t fps = m_graphicFrameCounter.getFps();
                g_dispatcher.addEvent([fps] { g_lua.callGlobalField("g_app", "onFps", fps); });
            }
        } else {
            stdext::millisleep(10);
        }
    }

    try {
        logic.get();
    } catch (const std::exception& e) {
        g_logger.error("The logic task ended with an error: {}", e.what());
    }

    m_running = false;
    m_stopping = false;

    // Lua belongs to the main thread again for the shutdown.
    g_lua.releaseLuaThread();
    LogicThread::release();
}

void GraphicalApplication::logicTask()
{
    g_lua.claimLuaThread();
    LogicThread::claim();

    while (!m_stopping) {
        try {
            logicPass();
        } catch (const std::exception& e) {
            // A pass that fails must not leave a frozen window behind: the program shuts down.
            g_logger.error("Logic task stopped by an error: {}", e.what());
            m_stopping = true;
        } catch (...) {
            g_logger.error("Logic task stopped by an unknown error");
            m_stopping = true;
        }
    }
}

void GraphicalApplication::logicPass()
{
    m_periodicJobs.run();
    Application::poll();
    g_sounds.poll();
    g_particles.poll();

    if (!isWindowVisible()) {
        g_mapDispatcher.poll();
        if (!isWindowVisible()) {
            stdext::millisleep(10);
            return;
        }
    }

    buildFrame();
    m_processingFrameCounter.update();
}

void GraphicalApplication::buildFrame()
{
    ClientHooks* const client = m_client;
    const bool online = client && client->isOnline();

    if (online)
        timed("DrawPreload", [client] { client->preLoad(); });

    bool drawForegroundUI = false;
    if (!g_drawPool.isBusy(FOREGROUND))
        drawForegroundUI = client ? client->canDraw(FOREGROUND) : g_drawPool.canRepaint(FOREGROUND);

    if (drawForegroundUI && !online) {
        timed("DrawForegroundUI", [] { g_ui.render(FOREGROUND); });
        return;
    }

    if (!client || !client->canDraw(MAP))
        return;
    for (const DrawPoolType type : { MAP, LIGHT, FOREGROUND_MAP, CREATURE_INFORMATION, FOREGROUND }) {
        if (g_drawPool.isBusy(type))
            return;
    }

    struct SubTask
    {
        std::string_view name;
        std::future<void> result;
    };
    std::vector<SubTask> subTasks;
    if (drawForegroundUI) {
        subTasks.push_back({ "DrawForegroundUI", g_threadPool.submit_frame_task([] {
                                const ThreadRole::FrameWorker worker;
                                timed("DrawForegroundUI", [] { g_ui.render(FOREGROUND); });
                            }) });
    }
    if (client->canDraw(LIGHT)) {
        subTasks.push_back({ "DrawLight", g_threadPool.submit_frame_task([client] {
                                const ThreadRole::FrameWorker worker;
                                timed("DrawLight", [client] { client->draw(LIGHT); });
                            }) });
    }
    if (client->canDraw(FOREGROUND_MAP)) {
        subTasks.push_back({ "DrawForegroundMap", g_threadPool.submit_frame_task([client] {
                                const ThreadRole::FrameWorker worker;
                                timed("DrawForegroundMap", [client] { client->draw(FOREGROUND_MAP); });
                            }) });
    }

    // While the pool tasks read the widgets and the game state, the logic thread only reads them
    // too: it builds the map's frame as one of the frame's workers.
    std::optional<ThreadRole::FrameWorker> reading;
    if (!subTasks.empty())
        reading.emplace();
    timed("DrawMap", [client] { client->draw(MAP); });

    for (auto& task : subTasks) {
        try {
            task.result.get();
        } catch (const std::exception& e) {
            g_logger.error("{} failed: {}", task.name, e.what());
        } catch (...) {
            g_logger.error("{} failed", task.name);
        }
    }
    reading.reset();
}

void GraphicalApplication::poll()
{
    m_periodicJobs.run();
    Application::poll();
    g_sounds.poll();
    g_particles.poll();
    if (!isWindowVisible())
        g_mapDispatcher.poll();
}

void GraphicalApplication::close()
{
    m_onInputEvent = true;
    Application::close();
    m_onInputEvent = false;
}

bool GraphicalApplication::isWindowVisible() const
{
    return g_window.isVisible();
}

void GraphicalApplication::resize(const Size& size)
{
    const float scale = g_window.getHudScale();
    g_graphics.resize(size);

    const Size scaled(static_cast<int>(size.width() / scale), static_cast<int>(size.height() / scale));
    m_onInputEvent = true;
    g_ui.resize(scaled);
    m_onInputEvent = false;

    g_renderDispatcher.addEvent([scaled] { g_drawPool.resizeForeground(scaled); });
}

void GraphicalApplication::inputEvent(const InputEvent& event)
{
    m_onInputEvent = true;
    g_ui.inputEvent(event);
    m_onInputEvent = false;
}

void GraphicalApplication::setLoadingAsyncTexture(const bool loading)
{
    m_loadingAsyncTexture = (m_client && m_client->isUsingProtobuf()) ? true : loading;
    if (m_client)
        m_client->onLoadingAsyncTextureChanged();
}

bool GraphicalApplication::isLoadingAsyncTexture() const
{
    if (m_loadingAsyncTexture)
        return true;
    return m_client && m_client->isLoadingAsyncTexture();
}

float GraphicalApplication::getHUDScale() const
{
    return g_window.getHudScale();
}

bool GraphicalApplication::isScaled() const
{
    const float scale = g_window.getHudScale();
    return std::isnan(scale) || scale != 1.0f;
}

void GraphicalApplication::setHUDScale(const float scale)
{
    const float current = g_window.getHudScale();
    if (std::isnan(scale) || std::isnan(current) || scale != current)
        g_window.setHudScale(scale);
    resize(g_graphics.getViewportSize());
}

void GraphicalApplication::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = "screenshot.png";
    g_renderDispatcher.addEvent(
        [this, fileName = std::move(fileName)]() mutable { m_pendingScreenshots.push_back(std::move(fileName)); });
}

void GraphicalApplication::takePendingScreenshot()
{
    if (m_pendingScreenshots.empty())
        return;
    // Read after the frame is drawn and before the swap: only then does the back buffer hold it.
    const Size size = g_graphics.getViewportSize();
    const auto pixels = g_graphics.readPixels(size);
    // Finished saves are forgotten; the ones still running are waited for before shutdown.
    std::erase_if(m_screenshotSaves, [](const std::future<void>& save) {
        return save.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (auto& fileName : m_pendingScreenshots) {
        m_screenshotSaves.push_back(g_threadPool.submit_task([size, pixels, fileName] {
            try {
                Image image(size, 4, reinterpret_cast<const uint8_t*>(pixels->data()));
                image.flipVertically();
                image.setAlpha(255);
                // Into the write directory, through the virtual file system, which refuses names
                // that would leave it.
                const std::string bytes = image.encodePNG();
                if (!g_resources.writeFileContents("/" + fileName, bytes))
                    throw stdext::exception("failed to open file '{}' for write", fileName);
            } catch (const std::exception& e) {
                g_logger.error("Can't do screenshot: {}", e.what());
            }
        }));
    }
    m_pendingScreenshots.clear();
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_client)
        m_client->doMapScreenshot(std::move(fileName));
}

void GraphicalApplication::collectLuaGarbage()
{
    g_lua.collectGarbage();
}
