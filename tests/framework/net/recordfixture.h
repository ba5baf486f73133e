// A write directory of its own for each record test, on a frame clock the test sets by hand.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>

// gtest builds a new fixture for each test, while the resource manager, dispatcher and clock are
// globals, so set-up and tear-down must bring them up and down every time.
class RecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
        // string; m_root is taken from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-records-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "write");
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir((m_root / "write").string()));
        // The clock goes back to zero before the dispatcher starts, so no time set by an earlier
        // test carries over.
        setMillis(0);
        g_dispatcher.init(2);
    }

    void TearDown() override
    {
        g_dispatcher.shutdown();
        g_resources.terminate();
        // With an error code remove_all reports a failed deletion there instead of throwing, and
        // the test result stays as it was.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // The clock's unit is a thousandth of a millisecond: 250 is set as 250000.
    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }
    // Moves the frame clock and runs what the main dispatcher has due by then.
    static void pollAt(const int64_t millis)
    {
        setMillis(millis);
        g_dispatcher.poll();
    }

    std::filesystem::path recordsFolder() const { return m_root / "write" / "records"; }

    void writeRecord(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(recordsFolder());
        std::ofstream(recordsFolder() / name, std::ios::binary) << text;
    }

    std::string readRecord(const std::string& name) const
    {
        // A missing file reads as an empty string, just like an empty one.
        std::ifstream file(recordsFolder() / name, std::ios::binary);
        return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    }

    std::filesystem::path m_root;
};
