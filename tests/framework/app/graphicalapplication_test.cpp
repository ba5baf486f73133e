// One pass of the logic task against recording client hooks and the real draw pools: which hooks
// are asked and which pools are built, offline, online, with a busy pool and with the window hidden.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <framework/app/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>

#include "testsupport.h"

namespace {

// Each hook appends its name to one list, pool hooks with the pool's number added, so asking about
// FOREGROUND leaves "canDraw4". Parts of a frame may call in from several threads, hence the mutex
// around the list.
class RecordingClient : public ClientHooks
{
public:
    void preLoad() override { record("preLoad"); }
    void draw(const DrawPoolType type) override
    {
        record("draw" + std::to_string(type));
        // The call is recorded before the throw, so a failing pool still shows up as asked to draw
        // but publishes no frame.
        if (type == failingPool)
            throw std::runtime_error("pool drawing failed");
        drawFrame(type);
    }
    // A frame unlike the one before, so that pools that keep an unchanged picture publish it.
    static void drawFrame(const DrawPoolType type)
    {
        // Atomic and shared by all clients, because pools may be drawn from several threads at
        // once. The x position follows the count and repeats only after 1000 frames.
        static std::atomic<int> frame { 0 };
        g_drawPool.preDraw(type, [] { g_drawPool.addFilledRect(Rect(frame++ % 1000, 0, 1, 1), Color::red); });
    }
    bool canDraw(const DrawPoolType type) const override
    {
        record("canDraw" + std::to_string(type));
        return std::find(drawable.begin(), drawable.end(), type) != drawable.end();
    }
    bool isLoadingAsyncTexture() const override { return false; }
    bool isUsingProtobuf() const override { return protobuf; }
    void onLoadingAsyncTextureChanged() override { record("asyncChanged"); }
    void doMapScreenshot(std::string) override { }
    bool isOnline() const override { return online; }

    std::vector<std::string> calls() const
    {
        // The list is copied under the lock, so a test can walk its copy while hooks go on
        // recording.
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool called(const std::string& name) const
    {
        const auto list = calls();
        return std::find(list.begin(), list.end(), name) != list.end();
    }

    bool online { false };
    bool protobuf { false };
    std::vector<DrawPoolType> drawable { MAP, LIGHT, FOREGROUND_MAP, FOREGROUND };
    // The default equals none of the pools in drawable, so nothing throws until a test names one
    // of them here.
    DrawPoolType failingPool { LAST };

private:
    void record(const std::string& call) const
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }

    // Both members are mutable because canDraw is const and still has to record its call.
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_calls;
};

class TestApplication : public GraphicalApplication
{
public:
    explicit TestApplication(ClientHooks* client)
    {
        // The shared_ptr gets a deleter that does nothing: the client belongs to the fixture or to
        // the test's stack, and the default deleter would free memory that did not come from new.
        // The client must therefore outlive the application.
        adoptContext(
            new GraphicalApplicationContext(0, client, std::shared_ptr<ClientHooks>(client, [](ClientHooks*) {})));
    }
    bool visible { true };

protected:
    bool isWindowVisible() const override { return visible; }
};

class LogicPass : public testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init(4);
        g_mapDispatcher.init(4);
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        g_drawPool.terminate();
        g_dispatcher.shutdown();
        g_mapDispatcher.shutdown();
    }

    // The tests take this count before the pass and compare the difference, so frames published
    // earlier don't matter.
    static uint64_t built(const DrawPoolType type) { return g_drawPool.get(type)->getPublishedFrames(); }
    // A published frame that the render thread has not taken.
    static void makeBusy(const DrawPoolType type)
    {
        // Calls the static drawFrame and not the draw hook, so that no client records a "draw"
        // entry for it. The ASSERT below leaves only this helper, not the calling test.
        RecordingClient::drawFrame(type);
        ASSERT_TRUE(g_drawPool.isBusy(type));
    }

    RecordingClient client;
};

TEST_F(LogicPass, OfflineBuildsOnlyTheInterfaceOnTheLogicThread)
{
    TestApplication app(&client);
    const uint64_t interfaceFrames = built(FOREGROUND);
    app.logicPass();
    // The whole list is compared, which also proves that offline neither preLoad nor any map hook
    // is called.
    EXPECT_EQ(client.calls(), std::vector<std::string>({ "canDraw4" }));
    EXPECT_EQ(built(FOREGROUND), interfaceFrames + 1);
}

TEST_F(LogicPass, OnlineBuildsTheMapFrameWithItsSubTasks)
{
    client.online = true;
    TestApplication app(&client);
    const uint64_t interfaceFrames = built(FOREGROUND);
    const uint64_t mapFrames = built(MAP);
    app.logicPass();
    const auto calls = client.calls();
    // An ASSERT, because the fixed indexes below would read past the end of a shorter list.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "preLoad");
    EXPECT_EQ(calls[1], "canDraw4");
    EXPECT_EQ(calls[2], "canDraw0");
    // These are looked up by name and not by position, as the parts of the map frame may run side
    // by side and record in any order.
    for (const char* call : { "canDraw2", "canDraw3", "draw0", "draw2", "draw3" })
        EXPECT_TRUE(client.called(call)) << call;
    EXPECT_FALSE(client.called("draw4")) << "the interface is rendered by the widget root, not the game";
    EXPECT_EQ(built(FOREGROUND), interfaceFrames + 1);
    EXPECT_EQ(built(MAP), mapFrames + 1);
}

TEST_F(LogicPass, TheFramesPartsRunWhileBackgroundJobsHoldEveryWorker)
{
    // Screenshots, texture preparation and the like occupy every background worker, with more
    // waiting behind them.
    std::promise<void> release;
    // Each job holds its own copy of the shared future, so a single set_value lets all of them go.
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<size_t> blocked { 0 };
    const size_t workers = g_threadPool.get_thread_count();
    // Two more jobs than workers: with 4 workers, 4 jobs block and 2 stay in the queue.
    for (size_t i = 0; i < workers + 2; ++i)
        g_threadPool.detach_task("Blocker", [released, &blocked] {
            ++blocked;
            released.wait();
        });
    // Without this wait a worker might still be free and take a part of the frame, and the test
    // would prove nothing.
    while (blocked.load() < workers)
        std::this_thread::yield();

    client.online = true;
    TestApplication app(&client);
    const uint64_t lights = built(LIGHT);
    const uint64_t foregroundMaps = built(FOREGROUND_MAP);
    const uint64_t interfaces = built(FOREGROUND);
    // Were the parts queued behind the jobs, the pass would wait until the jobs end.
    auto pass = std::async(std::launch::async, [&app] { app.logicPass(); });
    const bool finished = pass.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Read before the release, because afterwards the queued jobs start and raise the count.
    const size_t blockedDuringThePass = blocked.load();
    // The release and the get come before the ASSERT: a pass stuck behind the jobs can then still
    // end, and an early return leaves no worker blocked.
    release.set_value();
    pass.get();
    ASSERT_TRUE(finished) << "the frame waited for the background jobs";

    // The pass waited for its parts, so they ran in this very frame.
    EXPECT_EQ(built(LIGHT), lights + 1);
    EXPECT_EQ(built(FOREGROUND_MAP), foregroundMaps + 1);
    EXPECT_EQ(built(FOREGROUND), interfaces + 1);
    // The count still equals the workers, so no queued job had started and no worker came free to
    // run the parts.
    EXPECT_EQ(blockedDuringThePass, workers);
}

TEST_F(LogicPass, OnlineWithoutLightsSkipsThatSubTask)
{
    client.online = true;
    client.drawable = { MAP, FOREGROUND };
    TestApplication app(&client);
    app.logicPass();
    EXPECT_TRUE(client.called("draw0"));
    EXPECT_FALSE(client.called("draw2"));
    EXPECT_FALSE(client.called("draw3"));
}

TEST_F(LogicPass, ABusyPoolStopsTheMapFrame)
{
    client.online = true;
    for (const DrawPoolType busy : { MAP, CREATURE_INFORMATION, LIGHT, FOREGROUND_MAP, FOREGROUND }) {
        SetUp();
        // A client of its own for each round, since the recorded calls are never cleared and would
        // carry over into the next round.
        RecordingClient fresh;
        fresh.online = true;
        TestApplication app(&fresh);
        makeBusy(busy);
        app.logicPass();
        EXPECT_TRUE(fresh.called("preLoad")) << int(busy);
        EXPECT_FALSE(fresh.called("draw0")) << int(busy);
        // A busy interface pool is not even asked about.
        EXPECT_EQ(fresh.called("canDraw4"), busy != FOREGROUND) << int(busy);
        TearDown();
    }
}

TEST_F(LogicPass, HiddenWindowBuildsNothingAndSleeps)
{
    client.online = true;
    TestApplication app(&client);
    app.visible = false;
    bool mapEventRan = false;
    // Shows that a hidden window stops the drawing but not the map dispatcher's events.
    g_mapDispatcher.addEvent([&] { mapEventRan = true; });
    const auto start = std::chrono::steady_clock::now();
    app.logicPass();
    // Only a lower bound is checked, as a busy machine can stretch a sleep by any amount.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9));
    EXPECT_TRUE(client.calls().empty());
    EXPECT_TRUE(mapEventRan);
}

TEST_F(LogicPass, AFailingSubTaskIsLoggedAndThePassGoesOn)
{
    client.online = true;
    client.failingPool = LIGHT;
    TestApplication app(&client);
    const uint64_t mapFrames = built(MAP);
    EXPECT_NO_THROW(app.logicPass());
    // The exception came from the light part, yet the map pool of the same pass still published
    // its frame.
    EXPECT_EQ(built(MAP), mapFrames + 1);
    EXPECT_TRUE(logged("DrawLight failed: pool drawing failed"));
}

TEST_F(LogicPass, AsynchronousTexturesFollowTheGameData)
{
    TestApplication app(&client);
    app.setLoadingAsyncTexture(false);
    EXPECT_FALSE(app.isLoadingAsyncTexture());
    client.protobuf = true;
    // The argument is false as before and only the client's answer has changed, so the true below
    // comes from isUsingProtobuf.
    app.setLoadingAsyncTexture(false);
    EXPECT_TRUE(app.isLoadingAsyncTexture());
    EXPECT_TRUE(client.called("asyncChanged"));
}

} // namespace
