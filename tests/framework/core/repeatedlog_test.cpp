#include <framework/core/repeatedlog.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace {

// The lines the log wrote since the capture, at the level given.
std::vector<std::string> linesOf(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const auto& message : log.messages())
        if (message.level == Fw::LogWarning) {
            // The history keeps the level prefix with some log back ends.
            const std::string_view prefix = "WARNING: ";
            const std::string_view text = message.message;
            lines.emplace_back(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
        }
    return lines;
}

// A cause is written once; its repeats are counted and written as a count only once the interval
// has passed since it was last written; other causes are not held back by it.
TEST(RepeatedLog, WritesACauseOnceThenItsCountEveryInterval)
{
    int64_t now = 1000;
    RepeatedLog repeated(Fw::LogWarning, 5000, 16, [&] { return now; });
    const LogCapture log;
    int made = 0;
    const auto text = [&made](const std::string& what) {
        return [&made, what] {
            ++made;
            return what;
        };
    };

    repeated.log("a", text("missing a"));
    for (int frame = 0; frame < 100; ++frame) {
        now += 10;
        repeated.log("a", text("missing a"));
    }
    repeated.log("b", text("missing b"));
    EXPECT_EQ(linesOf(log), (std::vector<std::string> { "missing a", "missing b" }));
    EXPECT_EQ(made, 2) << "a repeat that is not written is not formatted";

    now = 1000 + 5000;
    repeated.log("a", text("missing a"));
    repeated.log("a", text("missing a"));
    now += 4999;
    repeated.log("a", text("missing a"));
    now += 1;
    repeated.log("a", text("missing a"));
    EXPECT_EQ(linesOf(log),
        (std::vector<std::string> { "missing a", "missing b", "missing a (repeated 101 times in the last 5 s)",
            "missing a (repeated 3 times in the last 5 s)" }));

    // Forgotten causes are new again.
    repeated.clear();
    repeated.log("a", text("missing a again"));
    EXPECT_EQ(linesOf(log).back(), "missing a again");
}

// Past the cap, new causes share one entry: however many distinct causes come, the lines stay few.
TEST(RepeatedLog, CausesPastTheCapShareOneCount)
{
    int64_t now = 0;
    RepeatedLog repeated(Fw::LogWarning, 1000, 3, [&] { return now; });
    const LogCapture log;
    for (int id = 0; id < 10000; ++id)
        repeated.log(std::to_string(id), "sprite {} is missing", id);
    now = 1000;
    repeated.log("10001", "sprite {} is missing", 10001);
    EXPECT_EQ(linesOf(log),
        (std::vector<std::string> { "sprite 0 is missing", "sprite 1 is missing", "sprite 2 is missing",
            "sprite 3 is missing (and more messages of other causes, counted here)",
            "sprite 3 is missing (and more messages of other causes, counted here) (repeated 9997 times in the "
            "last 1 s)" }));
}

// Threads that log the same cause at once write it once.
TEST(RepeatedLog, ThreadsLoggingOneCauseWriteItOnce)
{
    RepeatedLog repeated(Fw::LogWarning);
    const LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                repeated.log("same", "the same message");
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(linesOf(log), (std::vector<std::string> { "the same message" }));
}

} // namespace
