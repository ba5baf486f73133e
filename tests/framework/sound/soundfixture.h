// Sound tests: an OpenAL device with its context made current (OpenAL Soft's null output unless
// the environment names another), a fresh temporary folder mounted as the root of the virtual
// file system for sound fixtures, a fade clock stepped by hand, and the log mark of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/sound/soundsource.h>
#include <tools/fixturemaker/oggwriter.h>

#include "testsupport.h"

// The audio device and its current context; nothing is open when the library offers no device.
class AudioDevice
{
public:
    AudioDevice()
    {
        m_device = alcOpenDevice(nullptr);
        if (!m_device)
            return;
        m_context = alcCreateContext(m_device, nullptr);
        if (m_context)
            alcMakeContextCurrent(m_context);
    }
    ~AudioDevice() { close(); }

    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Closing is what completes a written wave file.
    void close()
    {
        if (m_context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
            m_context = nullptr;
        }
        if (m_device) {
            alcCloseDevice(m_device);
            m_device = nullptr;
        }
    }

    ALCdevice* device() const { return m_device; }
    bool isOpen() const { return m_context != nullptr; }

private:
    ALCdevice* m_device { nullptr };
    ALCcontext* m_context { nullptr };
};

class SoundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string()));
        fadeSeconds() = 100.0f;
        SoundSource::setFadeClock([] { return fadeSeconds(); });
        markLog();
        m_audio = std::make_unique<AudioDevice>();
        ASSERT_TRUE(m_audio->isOpen()) << "no OpenAL device; the tests expect OpenAL Soft's null output";
    }

    void TearDown() override
    {
        m_audio.reset();
        SoundSource::setFadeClock(nullptr);
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    // The fade clock's reading in seconds; tests move it forward by hand.
    static float& fadeSeconds()
    {
        static float seconds = 0;
        return seconds;
    }

    // Writes a file below the mounted folder; path is virtual ("/a/b.ogg").
    void writeFile(const std::string& path, const std::string& contents) const
    {
        const auto real = m_root / path.substr(1);
        std::filesystem::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << contents;
    }

    // An Ogg Vorbis file of a sine tone, frames long.
    void writeTone(const std::string& path, const int frames, const int channels, const int rate = 44100,
        const double frequency = 440.0) const
    {
        writeFile(
            path, fixtures::encodeOggVorbis(fixtures::sineTone(frequency, frames, channels, rate), channels, rate));
    }

    // Starts the part of the log that loggedHere searches.
    void markLog() { m_log.restart(); }

    // Whether a message holding the text was logged since the last markLog.
    bool loggedHere(const std::string_view text) const { return m_log.contains(text); }

    // Makes sources until OpenAL refuses one, which is the last; they hold every source it has.
    static std::vector<std::unique_ptr<SoundSource>> exhaustSources()
    {
        std::vector<std::unique_ptr<SoundSource>> sources;
        while (sources.size() < 4096) {
            sources.push_back(std::make_unique<SoundSource>());
            if (sources.back()->getSourceId() == 0)
                break;
        }
        return sources;
    }

    static ALint sourceInt(const ALuint source, const ALenum parameter)
    {
        ALint value = -1;
        alGetSourcei(source, parameter, &value);
        return value;
    }

    static ALint bufferInt(const ALuint buffer, const ALenum parameter)
    {
        ALint value = -1;
        alGetBufferi(buffer, parameter, &value);
        return value;
    }

    std::filesystem::path m_root;
    std::unique_ptr<AudioDevice> m_audio;
    LogCapture m_log;
};
