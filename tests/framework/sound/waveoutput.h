// Sound rendered by OpenAL Soft's wave writer and measured from the file it wrote. The library
// picks its output once per process, so each rendering runs in a fresh child process of the test
// (a death test in the re-running style) with the writer named in its configuration; the parent
// reads the file. Paths do not depend on the process, since the child is a new run of the program.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <framework/core/resourcemanager.h>
#include <framework/sound/soundsource.h>

#include "soundfixture.h"

// The samples of a written wave file, one vector per channel, as floats of full scale 1.
struct WaveAudio
{
    int rate { 0 };
    std::vector<std::vector<float>> channels;

    // Root mean square of each window of the given length (frames) of one channel, or of the
    // channels' mean when channel is -1.
    std::vector<float> windowRms(const size_t window, const int channel = -1) const
    {
        std::vector<float> out;
        const size_t frames = channels.empty() ? 0 : channels[0].size();
        for (size_t start = 0; start + window <= frames; start += window) {
            double sum = 0;
            for (size_t i = start; i < start + window; ++i) {
                double value = 0;
                if (channel >= 0) {
                    value = channels[static_cast<size_t>(channel)][i];
                } else {
                    for (const auto& samples : channels)
                        value += samples[i];
                    value /= static_cast<double>(channels.size());
                }
                sum += value * value;
            }
            out.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(window))));
        }
        return out;
    }
};

inline uint32_t littleEndian(const std::string& bytes, const size_t at, const int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Reads 16-bit PCM, 32-bit PCM or 32-bit float data, plain or in the extensible format.
inline std::optional<WaveAudio> readWave(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    WaveAudio audio;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t length = std::min<size_t>(littleEndian(bytes, at + 4, 4), bytes.size() - at - 8);
        const size_t body = at + 8;
        if (id == "fmt " && length >= 16) {
            uint32_t tag = littleEndian(bytes, body, 2);
            channels = static_cast<int>(littleEndian(bytes, body + 2, 2));
            audio.rate = static_cast<int>(littleEndian(bytes, body + 4, 4));
            bits = static_cast<int>(littleEndian(bytes, body + 14, 2));
            if (tag == 0xFFFE && length >= 40)
                tag = littleEndian(bytes, body + 24, 2); // the sub-format's leading tag
            isFloat = tag == 3;
        } else if (id == "data" && channels > 0) {
            const size_t frameBytes = static_cast<size_t>(channels * bits / 8);
            const size_t frames = length / frameBytes;
            audio.channels.assign(static_cast<size_t>(channels), std::vector<float>(frames));
            for (size_t f = 0; f < frames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    const size_t p = body + f * frameBytes + static_cast<size_t>(c * bits / 8);
                    float value = 0;
                    if (bits == 16) {
                        value = static_cast<int16_t>(littleEndian(bytes, p, 2)) / 32768.0f;
                    } else if (bits == 32 && isFloat) {
                        const uint32_t raw = littleEndian(bytes, p, 4);
                        std::memcpy(&value, &raw, 4);
                    } else if (bits == 32) {
                        value = static_cast<float>(static_cast<int32_t>(littleEndian(bytes, p, 4)) / 2147483648.0);
                    }
                    audio.channels[static_cast<size_t>(c)][f] = value;
                }
            }
            return audio;
        }
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

class WaveOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_dir = std::filesystem::path(QUARVEL_BINARY_DIR) / "test-output"
            / (std::string("sound-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "alsoft.conf")
            << "[general]\ndrivers = wave\n[wave]\nfile = " << (m_dir / "out.wav").string() << "\n";
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Runs the scene in a child process whose OpenAL writes to the wave file, with the folder
    // mounted for the sound files the scene writes, and reads what the writer wrote. A scene that
    // opens the device itself (the sound manager does) must close it before it returns.
    std::optional<WaveAudio> render(const std::function<void()>& scene, const bool openDevice = true)
    {
        const EnvironmentOverride drivers("ALSOFT_DRIVERS", "wave");
        const EnvironmentOverride conf("ALSOFT_CONF", (m_dir / "alsoft.conf").string());
        EXPECT_EXIT(
            {
                g_resources.init(nullptr);
                g_resources.addSearchPath(m_dir.string());
                std::optional<AudioDevice> audio;
                if (openDevice) {
                    audio.emplace();
                    // The writer creates its file when the device opens.
                    if (!audio->isOpen() || !std::filesystem::exists(m_dir / "out.wav")) {
                        std::fprintf(stderr, "no wave writer\n");
                        std::_Exit(3);
                    }
                }
                scene();
                // Only closing the device completes the file's header.
                if (audio)
                    audio->close();
                g_resources.terminate();
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "");
        return readWave(m_dir / "out.wav");
    }

    void writeFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream(m_dir / name, std::ios::binary) << contents;
    }

    std::filesystem::path m_dir;

private:
    class EnvironmentOverride
    {
    public:
        EnvironmentOverride(const char* name, const std::string& value)
            : m_name(name)
        {
            const char* old = std::getenv(name);
            if (old)
                m_old = old;
            setenv(name, value.c_str(), 1);
        }
        ~EnvironmentOverride()
        {
            if (m_old)
                setenv(m_name, m_old->c_str(), 1);
            else
                unsetenv(m_name);
        }

    private:
        const char* m_name;
        std::optional<std::string> m_old;
    };
};
