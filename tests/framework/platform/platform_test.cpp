#include <framework/platform/platform.h>

#include <filesystem>
#include <fstream>

#include <utime.h>

#include <gtest/gtest.h>

namespace {

TEST(PlatformTest, FileServices)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const auto saved = std::filesystem::current_path();

    std::filesystem::current_path(dir);
    EXPECT_EQ(g_platform.getCurrentDir(), dir.string() + "/");
    std::filesystem::current_path(saved);

    const auto file = dir / "f.txt";
    std::ofstream(file) << "x";
    // One second after 1970 in 100-nanosecond intervals since 1601.
    utimbuf times { 1, 1 };
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(file.string()), 116444736010000000);
    EXPECT_EQ(g_platform.getFileModificationTime((dir / "missing").string()), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(""), 0);

    EXPECT_TRUE(std::filesystem::path(g_platform.getExecutablePath()).is_absolute());
    EXPECT_EQ(std::filesystem::path(g_platform.getExecutablePath()).filename(), "quarvel_tests");
    std::filesystem::remove_all(dir);
}

} // namespace
