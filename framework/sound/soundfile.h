// A sound file of the virtual file system, read into memory and decoded on demand into 16-bit
// little-endian PCM. Opened on any thread (stream files on the thread pool), then used by one
// owner at a time: after a load on the pool, only the logic thread touches it.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include <framework/core/declarations.h>
#include <framework/sound/declarations.h>

class SoundFile : public std::enable_shared_from_this<SoundFile>
{
public:
    explicit SoundFile(FileStreamPtr file);
    virtual ~SoundFile();

    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens and identifies a file by its first four bytes. Throws stdext::exception when the file
    // cannot be opened or its format is unknown; gives null for an Ogg file the decoder refuses.
    static SoundFilePtr loadSoundFile(const std::string& fileName);

    // Opens the file on the shared thread pool. The future gives the file, or null when loading
    // failed, which the task has logged; an exception that is no std::exception travels in it.
    static std::future<SoundFilePtr> loadSoundFileAsync(std::string fileName);
    // The result of a finished load, taken on the logic thread: whatever the future carries that
    // is not a file (an exception of any kind, a task that never ran) is logged and gives null.
    static SoundFilePtr takeLoadedFile(std::future<SoundFilePtr>& load, const std::string& fileName);

    // Decodes up to bufferSize bytes into buffer; the number of bytes written, 0 at the end.
    virtual int read(void* buffer, int bufferSize);
    // Rewinds to the first sample.
    virtual void reset() { }

    bool eof() const;
    std::string getName() const;
    // The OpenAL format for the channels and bits, or AL_UNDETERMINED when there is none.
    int32_t getSampleFormat() const;

    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    int getBps() const { return m_bps; }
    // Bytes of the whole decoded file; 0 when the file does not tell or it would not fit in an int.
    int getSize() const { return m_size; }

protected:
    FileStreamPtr m_file;
    int m_channels { 0 };
    int m_rate { 0 };
    int m_bps { 0 };
    int m_size { 0 };
};
