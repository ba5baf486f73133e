// A virtual file system over a fresh temporary folder for each test. The library is process-wide,
// so every test initialises it in SetUp and shuts it down in TearDown; HOME and XDG_DATA_HOME point
// into the temporary folder, so the per-user folder is a temporary one too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <framework/core/resourcemanager.h>

class VfsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-vfs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "home");
        std::filesystem::create_directories(m_root / "data");
        saveEnv("HOME", m_savedHome);
        saveEnv("XDG_DATA_HOME", m_savedDataHome);
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        m_savedCwd = std::filesystem::current_path();

        m_resources.init(nullptr);
        m_resources.setApplicationNames("quarvel-org", "quarvel-test");
    }

    void TearDown() override
    {
        m_resources.terminate();
        std::filesystem::current_path(m_savedCwd);
        restoreEnv("HOME", m_savedHome);
        restoreEnv("XDG_DATA_HOME", m_savedDataHome);
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    // Writes a real file below the temporary folder, creating its parents.
    std::filesystem::path makeFile(const std::filesystem::path& relative, const std::string& contents = "x")
    {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string readRealFile(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    }

    // A write directory of its own below the temporary folder.
    void useWriteDir()
    {
        std::filesystem::create_directories(m_root / "write");
        ASSERT_TRUE(m_resources.setWriteDir((m_root / "write").string()));
    }

    std::filesystem::path m_root;
    ResourceManager m_resources;

private:
    struct SavedEnv
    {
        bool set { false };
        std::string value;
    };

    static void saveEnv(const char* name, SavedEnv& saved)
    {
        const char* value = std::getenv(name);
        saved.set = value != nullptr;
        saved.value = value ? value : "";
    }

    static void restoreEnv(const char* name, const SavedEnv& saved)
    {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }

    SavedEnv m_savedHome;
    SavedEnv m_savedDataHome;
    std::filesystem::path m_savedCwd;
};
