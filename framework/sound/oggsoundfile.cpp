#include "oggsoundfile.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>

namespace {

// vorbisfile is C: nothing may be thrown through it, so every failure of the stream becomes the
// callback's error answer.
size_t readCallback(void* ptr, const size_t size, const size_t nmemb, void* source)
{
    if (size > std::numeric_limits<uint32_t>::max() || nmemb > std::numeric_limits<uint32_t>::max())
        return 0;
    try {
        return static_cast<FileStream*>(source)->read(ptr, static_cast<uint32_t>(size), static_cast<uint32_t>(nmemb));
    } catch (...) {
        return 0;
    }
}

int seekCallback(void* source, const ogg_int64_t offset, const int whence)
{
    auto* file = static_cast<FileStream*>(source);
    try {
        int64_t base;
        switch (whence) {
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = file->tell();
                break;
            case SEEK_END:
                base = file->size();
                break;
            default:
                return -1;
        }
        // The offset comes from the file's own page data: a target outside the file is refused
        // here instead of being cut to 32 bits.
        if (offset < -base || offset > static_cast<int64_t>(file->size()) - base)
            return -1;
        file->seek(static_cast<uint32_t>(base + offset));
        return 0;
    } catch (...) {
        return -1;
    }
}

int closeCallback(void* source)
{
    try {
        static_cast<FileStream*>(source)->close();
    } catch (...) {
        return EOF;
    }
    return 0;
}

long tellCallback(void* source)
{
    try {
        return static_cast<long>(static_cast<FileStream*>(source)->tell());
    } catch (...) {
        return -1;
    }
}

} // namespace

OggSoundFile::OggSoundFile(FileStreamPtr file)
    : SoundFile(std::move(file))
{
    std::memset(&m_vorbisFile, 0, sizeof(m_vorbisFile));
}

OggSoundFile::~OggSoundFile()
{
    if (m_opened)
        ov_clear(&m_vorbisFile);
}

bool OggSoundFile::prepareOgg()
{
    const ov_callbacks callbacks { readCallback, seekCallback, closeCallback, tellCallback };
    // On failure vorbisfile has already released its state; the handle must not be used further.
    if (ov_open_callbacks(m_file.get(), &m_vorbisFile, nullptr, 0, callbacks) != 0) {
        g_logger.error("Ogg file not supported: {}", getName());
        return false;
    }
    m_opened = true;

    const vorbis_info* info = ov_info(&m_vorbisFile, -1);
    if (!info) {
        g_logger.error("Ogg file not supported: {}", getName());
        return false;
    }

    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    m_bps = 16;
    // The sample count is the file's own claim (or a negative error code): the product is taken in
    // 64 bits, and a size that is no usable byte count is given as 0 so that nobody allocates by it.
    const int64_t samples = ov_pcm_total(&m_vorbisFile, -1);
    const int64_t bytes
        = samples > 0 && samples <= std::numeric_limits<int32_t>::max() ? samples * (m_bps / 8) * m_channels : 0;
    m_size = bytes <= std::numeric_limits<int32_t>::max() ? static_cast<int>(bytes) : 0;
    return true;
}

int OggSoundFile::read(void* buffer, int bufferSize)
{
    if (bufferSize <= 0 || !m_opened)
        return 0;

    auto* out = static_cast<char*>(buffer);
    int total = 0;
    while (bufferSize > 0) {
        int bitStream = 0;
        const long got = ov_read(&m_vorbisFile, out, bufferSize, 0, 2, 1, &bitStream);
        if (got == OV_HOLE)
            continue; // a gap in the data: vorbisfile resumes after it
        if (got <= 0 || got > bufferSize)
            break;
        out += got;
        total += static_cast<int>(got);
        bufferSize -= static_cast<int>(got);
    }
    return total;
}

void OggSoundFile::reset()
{
    if (m_opened)
        ov_pcm_seek(&m_vorbisFile, 0);
}
