/*
 * Picks the decoder for a sound file and carries the result across threads. The asynchronous load
 * runs the synchronous one in a pool task and hands its outcome over through a promise, which
 * takeLoadedFile then collects. The base class decodes nothing itself and leaves that to derived
 * classes.
 */
#include "soundfile.h"

#include <AL/al.h>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>
#include <framework/stdext/exception.h>

#include "oggsoundfile.h"

SoundFile::SoundFile(FileStreamPtr file)
    : m_file(std::move(file))
{ }

SoundFile::~SoundFile() = default;

SoundFilePtr SoundFile::loadSoundFile(const std::string& fileName)
{
    const FileStreamPtr file = g_resources.openFile(fileName);
    if (!file)
        throw stdext::exception("unable to open {}", fileName);

    // Decoding then never waits for the disk.
    file->cache();

    // Zeroed, so bytes that a short file leaves unfilled cannot match the signature.
    char magic[4] = {};
    file->read(magic, 4, 1);
    // The signature belongs to the first Ogg page, so the decoder has to see it again.
    file->seek(0);

    if (std::string_view(magic, 4) == "OggS") {
        auto ogg = std::make_shared<OggSoundFile>(file);
        if (ogg->prepareOgg())
            return ogg;
        return nullptr;
    }
    throw stdext::exception("unknown sound file format {}", fileName);
}

std::future<SoundFilePtr> SoundFile::loadSoundFileAsync(std::string fileName)
{
    // Shared because a promise cannot be copied, while a lambda holding a shared pointer to it
    // can.
    auto promise = std::make_shared<std::promise<SoundFilePtr>>();
    std::future<SoundFilePtr> result = promise->get_future();
    // A pool that no longer takes tasks drops this one, and the promise broken by that reaches the
    // caller through the future like any other failure.
    g_threadPool.detach_task("SoundFileLoad", [promise, fileName = std::move(fileName)] {
        try {
            SoundFilePtr file;
            // A std::exception ends here with the file still null, so the future carries null
            // rather than the error.
            try {
                file = loadSoundFile(fileName);
            } catch (const std::exception& e) {
                g_logger.error(e.what());
            }
            promise->set_value(std::move(file));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return result;
}

SoundFilePtr SoundFile::takeLoadedFile(std::future<SoundFilePtr>& load, const std::string& fileName)
{
    try {
        // Blocks until the load is done and empties the future, so each load can be taken once.
        return load.get();
    } catch (const std::exception& e) {
        g_logger.error("Unable to load sound file '{}': {}", fileName, e.what());
    } catch (...) {
        g_logger.error("Unable to load sound file '{}': unknown error", fileName);
    }
    return nullptr;
}

int SoundFile::read(void*, int)
{
    // Negative, to differ from the 0 that marks the end.
    return -1;
}

bool SoundFile::eof() const
{
    return !m_file || m_file->eof();
}

std::string SoundFile::getName() const
{
    return m_file ? m_file->name() : std::string();
}

// Two channels at 16 bits give AL_FORMAT_STEREO16; six channels, 24 bits or the initial zeros fall
// through to AL_UNDETERMINED.
int32_t SoundFile::getSampleFormat() const
{
    if (m_channels == 1) {
        if (m_bps == 8)
            return AL_FORMAT_MONO8;
        if (m_bps == 16)
            return AL_FORMAT_MONO16;
    } else if (m_channels == 2) {
        if (m_bps == 8)
            return AL_FORMAT_STEREO8;
        if (m_bps == 16)
            return AL_FORMAT_STEREO16;
    }
    return AL_UNDETERMINED;
}
