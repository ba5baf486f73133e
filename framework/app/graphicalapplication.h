// The program's application class and its one instance g_app. It adds the window, the widget root,
// graphics, draw pools and sound to start-up and shutdown, and runs the frame loop on two threads:
// the main thread renders (run), the logic task runs the logic, owns Lua and prepares the next
// frame's draw pools, on a thread of its own that the shared pool keeps. The parts of a frame it
// hands out (light, foreground map, in-game interface) go to the pool's frame lane.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/platform/declarations.h>
#include <framework/util/size.h>

#include "application.h"
#include "framecounter.h"
#include "periodicjobs.h"

class GraphicalApplication : public Application
{
public:
    GraphicalApplication();
    ~GraphicalApplication() override;

    void init(std::vector<std::string>& args, ApplicationContext* context) override;
    void deinit() override;
    void terminate() override;
    void run() override;
    void poll() override;
    void close() override;

    // One pass of the logic task: periodic jobs, the base poll, sound and particles, then the next
    // frame's draw pools and the processing frame limiter.
    void logicPass();

    uint16_t getFps() const { return m_graphicFrameCounter.getFps(); }
    uint16_t getGraphicsFps() const { return m_graphicFrameCounter.getFps(); }
    uint16_t getProcessingFps() const { return m_processingFrameCounter.getFps(); }
    uint16_t getMaxFps() const { return m_graphicFrameCounter.getMaxFps(); }
    void setMaxFps(uint16_t maxFps) { m_graphicFrameCounter.setMaxFps(maxFps); }
    uint16_t getTargetFps() const { return m_graphicFrameCounter.getTargetFps(); }
    void setTargetFps(uint16_t targetFps) { m_graphicFrameCounter.setTargetFps(targetFps); }
    void resetTargetFps() { m_graphicFrameCounter.setTargetFps(0); }
    uint16_t getProcessingTargetFps() const { return m_processingFrameCounter.getTargetFps(); }

    bool isOnInputEvent() const { return m_onInputEvent; }
    bool isEncrypted() const { return false; }

    void setLoadingAsyncTexture(bool loading);
    bool isLoadingAsyncTexture() const;
    bool isScaled() const;
    float getHUDScale() const;
    void setHUDScale(float scale);

    void doScreenshot(std::string fileName);
    void doMapScreenshot(std::string fileName);

    void collectLuaGarbage();

    ClientHooks* getClient() const { return m_client; }
    PeriodicJobs& getPeriodicJobs() { return m_periodicJobs; }

protected:
    // The window's visibility as the loops see it.
    virtual bool isWindowVisible() const;
    // Takes the game layer from a graphical context; other contexts carry none.
    void adoptContext(ApplicationContext* context);

private:
    void logicTask();
    void mainPoll();
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);
    void buildFrame();
    void takePendingScreenshot();

    FrameCounter m_graphicFrameCounter;
    FrameCounter m_processingFrameCounter;
    PeriodicJobs m_periodicJobs;

    bool m_onInputEvent { false };
    bool m_loadingAsyncTexture { false };

    ClientHooks* m_client { nullptr };
    std::shared_ptr<ClientHooks> m_clientOwner;

    // Render thread: a screenshot asked for, taken after the next frame is drawn.
    std::vector<std::string> m_pendingScreenshots;
    std::vector<std::future<void>> m_screenshotSaves;
};

extern GraphicalApplication g_app;
