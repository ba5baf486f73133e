// The built-in profiler g_stats: named timings summed in seven tables, with the samples over one
// millisecond kept apart, and counters of live objects. Timings come from any thread under one
// mutex; the widget bookkeeping and its report belong to the logic thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include <framework/stdext/time.h>

#include "statswidget.h"

struct StatSample
{
    uint64_t duration { 0 }; // microseconds
    std::string name;
    std::string extraDescription;
};

class Stats
{
public:
    static constexpr int Types = 7;
    using MicrosSource = int64_t (*)();

    // Takes the sample; it is kept only when longer than one millisecond.
    void add(int type, std::unique_ptr<StatSample> sample);

    int types() const { return Types; }
    std::string get(int type, int limit, bool pretty);
    void clear(int type);
    void clearAll();
    std::string getSlow(int type, int limit, int minimumMillis, bool pretty);
    void clearSlow(int type);

    void pause() { m_paused.exchange(true); }
    void resume() { m_paused.exchange(false); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }

    uint64_t getSleepTime() const { return m_sleepTime.load(std::memory_order_relaxed); }
    void addSleepTime(const uint64_t micros) { m_sleepTime.fetch_add(micros, std::memory_order_relaxed); }
    void resetSleepTime() { m_sleepTime.store(0, std::memory_order_relaxed); }

    // Widget bookkeeping: every call counts, also for a widget already present or absent.
    void addWidget(const StatsWidget* widget);
    void removeWidget(const StatsWidget* widget);
    // Where the report finds the root of the widget tree; the interface toolkit sets it.
    void setWidgetRootSource(std::function<const StatsWidget*()> rootSource) { m_rootSource = std::move(rootSource); }
    std::string getWidgetsInfo(int limit, bool pretty);

    void addTexture() { m_texturesCreated.fetch_add(1, std::memory_order_relaxed); }
    void removeTexture() { m_texturesDestroyed.fetch_add(1, std::memory_order_relaxed); }
    // Things are made and destroyed on the logic thread, thousands in one map description: its one
    // writer adds without a locked read-modify-write, while any thread may read.
    void addThing()
    {
        m_thingsCreated.store(m_thingsCreated.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void removeThing()
    {
        m_thingsDestroyed.store(m_thingsDestroyed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void addCreature() { m_creaturesCreated.fetch_add(1, std::memory_order_relaxed); }
    void removeCreature() { m_creaturesDestroyed.fetch_add(1, std::memory_order_relaxed); }

    uint32_t getThingsCreated() const { return m_thingsCreated.load(); }
    uint32_t getThingsDestroyed() const { return m_thingsDestroyed.load(); }
    uint32_t getCreaturesCreated() const { return m_creaturesCreated.load(); }
    uint32_t getCreaturesDestroyed() const { return m_creaturesDestroyed.load(); }

    // The time base of the reports (the program's microseconds), replaceable for tests.
    void setMicrosSource(MicrosSource source);

private:
    struct Entry
    {
        uint32_t calls { 0 };
        uint64_t totalTime { 0 };
        std::string extraDescription;
    };

    struct Table
    {
        absl::flat_hash_map<std::string, Entry> entries;
        std::deque<std::unique_ptr<StatSample>> slow;
        int64_t resetTime { 0 };
    };

    static bool validType(const int type) { return type >= 0 && type < Types; }
    int64_t now() const { return m_micros.load(std::memory_order_relaxed)(); }

    std::atomic<uint64_t> m_sleepTime { 0 };
    Table m_tables[Types];
    std::set<const StatsWidget*> m_widgets;
    std::function<const StatsWidget*()> m_rootSource;

    std::atomic<uint32_t> m_widgetsCreated { 0 };
    std::atomic<uint32_t> m_widgetsDestroyed { 0 };
    std::atomic<uint32_t> m_texturesCreated { 0 };
    std::atomic<uint32_t> m_texturesDestroyed { 0 };
    std::atomic<uint32_t> m_thingsCreated { 0 };
    std::atomic<uint32_t> m_thingsDestroyed { 0 };
    std::atomic<uint32_t> m_creaturesCreated { 0 };
    std::atomic<uint32_t> m_creaturesDestroyed { 0 };

    std::atomic<bool> m_paused { true };
    std::atomic<MicrosSource> m_micros { &stdext::micros };
    std::mutex m_mutex;
};

extern Stats g_stats;

// Measures the scope it lives in and reports it to g_stats under a name. While collection is
// paused it takes no sample and reads no clock.
class AutoStat
{
public:
    AutoStat(int type, std::string_view name, std::string_view extraDescription = {});
    ~AutoStat();

    AutoStat(const AutoStat&) = delete;
    AutoStat& operator=(const AutoStat&) = delete;

    // Microseconds the owner wants left out of the measured time.
    void setTimeCorrection(const uint64_t micros) { m_timeCorrection = micros; }

private:
    int m_type;
    std::unique_ptr<StatSample> m_sample;
    uint64_t m_timeCorrection { 0 };
    std::chrono::steady_clock::time_point m_start;
};
