/*
 * Sums timed samples by name in one table per type, keeps the slow ones whole, and writes both out
 * as text. A timing starts in an AutoStat, whose destructor hands the sample to add; get and
 * getSlow later read the same table under the same mutex. Widgets take another path: a set outside
 * the mutex holds their pointers, and getWidgetsInfo compares it with the tree below the root to
 * find those no longer reachable. Each report has a pretty form in columns and a raw form split by
 * bars.
 */
#include "stats.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

// Widgets, textures and things report their destruction here, and other globals may still hold
// some of them when the program exits; built before every other global, the statistics are torn
// down after all of them.
__attribute__((init_priority(101))) Stats g_stats;

namespace {

// Samples up to this long only add to their entry.
constexpr uint64_t SlowSampleMicros = 1000;
// The slow list keeps this many samples plus the one just added.
constexpr size_t MaxSlowSamples = 10000;
// Widgets with fewer descendants are left out of the tree report.
constexpr int MinReportedDescendants = 50;
// Sources with at most this many widgets are left out of the all-widgets table.
constexpr int MinReportedSourceWidgets = 20;
constexpr size_t MaxNameColumns = 45;

// The reports pad the column after a name to 50 minus its size, so cutting at 45 bytes keeps that
// width at 5 or more and the unsigned subtraction from wrapping. The result points into the
// caller's string and must not outlive it.
std::string_view cutName(const std::string_view name)
{
    return name.substr(0, MaxNameColumns);
}

struct SourceCount
{
    int widgets { 0 };
    long useCount { 0 };
};

// Most widgets first; the source text breaks ties so that the report does not depend on addresses.
std::vector<std::pair<std::string, SourceCount>> sortedSources(const std::map<std::string, SourceCount>& sources)
{
    std::vector<std::pair<std::string, SourceCount>> rows(sources.begin(), sources.end());
    // The map hands over its rows in key order and a stable sort keeps that order among equal
    // counts, which is why the comparison looks at the widgets alone.
    std::stable_sort(
        rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.widgets > b.second.widgets; });
    return rows;
}

} // namespace

// Null brings back the default clock, so now() is never left without a function to call. Times
// from two sources don't compare, so a table cleared under the old one may report a wrong span or
// nothing.
void Stats::setMicrosSource(const MicrosSource source)
{
    m_micros.store(source ? source : &stdext::micros);
}

void Stats::add(const int type, std::unique_ptr<StatSample> sample)
{
    if (!sample || !validType(type) || isPaused())
        return;

    const std::lock_guard lock(m_mutex);
    Table& table = m_tables[type];
    // The name is copied into the key, not moved, because the sample may still go whole into the
    // slow list. An entry keeps the extra description of the first sample under its name.
    auto [it, inserted] = table.entries.try_emplace(sample->name);
    Entry& entry = it->second;
    if (inserted)
        entry.extraDescription = sample->extraDescription;
    ++entry.calls;
    entry.totalTime += sample->duration;

    if (sample->duration <= SlowSampleMicros)
        return;
    if (table.slow.size() > MaxSlowSamples)
        table.slow.pop_front();
    table.slow.push_back(std::move(sample));
}

std::string Stats::get(const int type, const int limit, const bool pretty)
{
    if (!validType(type))
        return {};

    const std::lock_guard lock(m_mutex);
    const Table& table = m_tables[type];
    const int64_t currentTime = now();
    const int64_t elapsed = currentTime - table.resetTime;
    uint64_t sum = 0;
    for (const auto& [name, entry] : table.entries)
        sum += entry.totalTime;
    // Both divisors of the percentages are checked here: the sum of all entries and the time since
    // the last clear. A table whose samples all lasted 0 microseconds therefore gives an empty
    // text, without even a header.
    if (table.entries.empty() || sum == 0 || elapsed <= 0)
        return {};

    // The rows only point into the table, which can't change while the lock is held. Its own order
    // is arbitrary, hence the name as tie-breaker.
    std::vector<std::pair<std::string_view, const Entry*>> rows;
    rows.reserve(table.entries.size());
    for (const auto& [name, entry] : table.entries)
        rows.emplace_back(name, &entry);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second->totalTime != b.second->totalTime ? a.second->totalTime > b.second->totalTime
                                                          : a.first < b.first;
    });

    std::string text;
    if (pretty)
        text = fmt::format("Function{:>42}{:>10}{:>10}{:>10}\n", "Calls", "Time (ms)", "Time (%)", "Cpu (%)");
    else
        text = fmt::format("Stats|{}|{}|{}|{}|{}\n", type, limit, currentTime, sum, elapsed);

    const auto elapsedMicros = static_cast<uint64_t>(elapsed);
    // Widened before adding so that the largest int doesn't overflow. A limit of 9 allows ten
    // rows, 0 allows one and -1 leaves only the header.
    const int64_t maxRows = static_cast<int64_t>(limit) + 1;
    int64_t written = 0;
    for (const auto& [name, entry] : rows) {
        if (written++ >= maxRows)
            break;
        // Integer division drops fractions: an entry of 250000 microseconds, with a sum of 1000000
        // and 5000000 elapsed, shows 250 ms, 25 % and 5 %.
        if (pretty) {
            const std::string_view shown = cutName(name);
            fmt::format_to(std::back_inserter(text), "{}{:>{}}{:>10}{:>10}{:>10}\n", shown, entry->calls,
                50 - shown.size(), entry->totalTime / 1000, entry->totalTime * 100 / sum,
                entry->totalTime * 100 / elapsedMicros);
        } else {
            fmt::format_to(std::back_inserter(text), "{}|{}|{}\n", name, entry->calls, entry->totalTime);
        }
    }
    return text;
}

// Starts a new measuring period, since get counts elapsed time from resetTime. The slow samples
// stay until clearSlow or clearAll.
void Stats::clear(const int type)
{
    if (!validType(type))
        return;
    const std::lock_guard lock(m_mutex);
    m_tables[type].resetTime = now();
    m_tables[type].entries.clear();
}

void Stats::clearAll()
{
    const std::lock_guard lock(m_mutex);
    for (auto& table : m_tables) {
        table.entries.clear();
        table.slow.clear();
    }
    m_sleepTime.store(0, std::memory_order_relaxed);
}

// Goes from the newest sample back, where get sorts by cost. Samples under the minimum are passed
// over without using up a row: with a minimum of 5, one of 4999 microseconds is skipped and one of
// 5000 is shown.
std::string Stats::getSlow(const int type, const int limit, const int minimumMillis, const bool pretty)
{
    if (!validType(type))
        return {};

    const std::lock_guard lock(m_mutex);
    const Table& table = m_tables[type];
    std::string text;
    if (pretty)
        text = fmt::format("Function{:>42}{:>20}\n", "Time (ms)", "Extra description");
    else
        text = fmt::format("Slow|{}|{}|{}|{}\n", type, limit, minimumMillis, now());

    const int64_t minimumMicros = static_cast<int64_t>(minimumMillis) * 1000;
    const int64_t maxRows = static_cast<int64_t>(limit) + 1;
    int64_t written = 0;
    for (auto it = table.slow.rbegin(); it != table.slow.rend() && written < maxRows; ++it) {
        const StatSample& sample = **it;
        if (static_cast<int64_t>(sample.duration) < minimumMicros)
            continue;
        ++written;
        if (pretty) {
            const std::string_view shown = cutName(sample.name);
            fmt::format_to(std::back_inserter(text), "{}{:>{}}{:>20}\n", shown, sample.duration / 1000,
                50 - shown.size(), sample.extraDescription);
        } else {
            fmt::format_to(
                std::back_inserter(text), "{}|{}|{}\n", sample.name, sample.duration, sample.extraDescription);
        }
    }
    return text;
}

void Stats::clearSlow(const int type)
{
    if (!validType(type))
        return;
    const std::lock_guard lock(m_mutex);
    m_tables[type].slow.clear();
}

// The set holds bare pointers that getWidgetsInfo calls through, so a widget has to be removed
// before its memory goes away.
void Stats::addWidget(const StatsWidget* widget)
{
    m_widgets.insert(widget);
    m_widgetsCreated.fetch_add(1, std::memory_order_relaxed);
}

void Stats::removeWidget(const StatsWidget* widget)
{
    m_widgets.erase(widget);
    m_widgetsDestroyed.fetch_add(1, std::memory_order_relaxed);
}

std::string Stats::getWidgetsInfo(const int limit, const bool pretty)
{
    // Descendant counts of every widget reachable from the root; reached widgets are the used ones.
    std::map<const StatsWidget*, int> descendants;
    const StatsWidget* const root = m_rootSource ? m_rootSource() : nullptr;
    std::vector<const StatsWidget*> children;
    const std::function<int(const StatsWidget*)> countTree = [&](const StatsWidget* widget) {
        // The widget is entered with 0 before its children are visited, so a cycle ends here
        // instead of recursing forever.
        if (!descendants.try_emplace(widget, 0).second)
            return 0; // a widget reached twice is counted once
        std::vector<const StatsWidget*> own;
        widget->statsChildren(own);
        int count = 0;
        // Each new child adds itself and its own count: with two children, one of them having
        // three leaves, the result is (1 + 3) + (1 + 0) = 5.
        for (const StatsWidget* child : own)
            if (child && !descendants.contains(child))
                count += 1 + countTree(child);
        descendants[widget] = count;
        return count;
    };
    if (root)
        countTree(root);

    std::map<std::string, SourceCount> allSources;
    std::map<std::string, SourceCount> unusedSources;
    int orphans = 0;
    for (const StatsWidget* widget : m_widgets) {
        const std::string source = widget->statsSource();
        const long useCount = widget->statsUseCount();
        auto& all = allSources[source];
        ++all.widgets;
        all.useCount += useCount;
        if (!descendants.contains(widget)) {
            ++orphans;
            auto& unused = unusedSources[source];
            ++unused.widgets;
            unused.useCount += useCount;
        }
    }

    const auto live = [](const std::atomic<uint32_t>& created, const std::atomic<uint32_t>& destroyed) {
        // Signed 64-bit values let 2 created and 3 destroyed give -1 instead of wrapping.
        return static_cast<int64_t>(created.load()) - static_cast<int64_t>(destroyed.load());
    };
    std::string text;
    const auto counterLine = [&](const std::string_view label, const std::atomic<uint32_t>& created,
                                 const std::atomic<uint32_t>& destroyed) {
        if (pretty)
            fmt::format_to(std::back_inserter(text), "{}: {} ({}/{})\n", label, live(created, destroyed),
                destroyed.load(), created.load());
        else
            fmt::format_to(
                std::back_inserter(text), "{}|{}|{}\n", live(created, destroyed), destroyed.load(), created.load());
    };
    if (pretty)
        fmt::format_to(std::back_inserter(text), "Widgets: {} ({}/{}/{})\n", live(m_widgetsCreated, m_widgetsDestroyed),
            m_widgetsDestroyed.load(), m_widgetsCreated.load(), orphans);
    else
        fmt::format_to(std::back_inserter(text), "{}|{}|{}|{}\n", live(m_widgetsCreated, m_widgetsDestroyed),
            m_widgetsDestroyed.load(), m_widgetsCreated.load(), orphans);
    counterLine("Textures", m_texturesCreated, m_texturesDestroyed);
    counterLine("Creatures", m_creaturesCreated, m_creaturesDestroyed);
    counterLine("Things", m_thingsCreated, m_thingsDestroyed);

    text += "Active widgets (Widget|Childerns)\n";
    // Writes a parent before its children, with one dash per level. A widget that is too deep or
    // too small takes its whole branch with it: limit 2 allows the root and its children, and 49
    // descendants are too few where 50 are enough.
    const std::function<void(const StatsWidget*, int)> writeTree = [&](const StatsWidget* widget, const int depth) {
        const auto it = descendants.find(widget);
        if (depth >= limit || it == descendants.end() || it->second < MinReportedDescendants)
            return;
        fmt::format_to(std::back_inserter(text), "{}{}|{}\n", std::string(depth, '-'), widget->statsId(), it->second);
        std::vector<const StatsWidget*> own;
        widget->statsChildren(own);
        for (const StatsWidget* child : own)
            if (child)
                writeTree(child, depth + 1);
    };
    if (root)
        writeTree(root, 0);

    // A positive limit is the exact number of rows here, unlike in get and getSlow; zero still
    // gives one.
    const size_t maxRows = static_cast<size_t>(std::max(limit - 1, 0)) + 1;
    const auto writeSources = [&](const std::map<std::string, SourceCount>& sources, const int minimumWidgets) {
        size_t written = 0;
        for (const auto& [source, count] : sortedSources(sources)) {
            // The bound itself is excluded: 20 widgets are left out and 21 shown. The unused table
            // passes 0, so size excludes none of its sources.
            if (count.widgets <= minimumWidgets)
                continue;
            if (written++ >= maxRows)
                break;
            fmt::format_to(std::back_inserter(text), "{}|{}|{}\n", source, count.widgets, count.useCount);
        }
    };
    text += pretty ? "\n\nAll Widgets (Source|Widgets|UseCount)\n\n" : "AllWidgets|Source|Widgets|UseCount\n";
    writeSources(allSources, MinReportedSourceWidgets);
    text += pretty ? "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n" : "UnusedWidgets|Source|Widgets|UseCount\n";
    writeSources(unusedSources, 0);
    return text;
}

// The clock is read last so that allocating the sample and copying the names isn't measured. A
// scope entered during a pause has no sample and stays unreported even if collection resumes
// before it ends.
AutoStat::AutoStat(const int type, const std::string_view name, const std::string_view extraDescription)
    : m_type(type)
{
    if (g_stats.isPaused())
        return;
    m_sample = std::make_unique<StatSample>();
    m_sample->name = name;
    m_sample->extraDescription = extraDescription;
    m_start = std::chrono::steady_clock::now();
}

AutoStat::~AutoStat()
{
    if (!m_sample)
        return;
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start);
    // With 1500 microseconds measured, a correction of 400 leaves 1100. A duration of 0 is still
    // added and counts as a call.
    const auto micros = static_cast<uint64_t>(std::max<int64_t>(elapsed.count(), 0));
    // A correction larger than the time measured leaves nothing rather than wrapping around.
    m_sample->duration = micros > m_timeCorrection ? micros - m_timeCorrection : 0;
    g_stats.add(m_type, std::move(m_sample));
}
