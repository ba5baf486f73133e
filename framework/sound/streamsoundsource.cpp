#include "streamsoundsource.h"

#include <algorithm>
#include <vector>

#include <AL/al.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>

#include "alerrortext.h"
#include "soundbuffer.h"
#include "soundfile.h"

namespace {

// Every stream decodes into this one area, so that a refill allocates nothing. It holds a
// chunk before a down-mix halves it; logic thread only.
int16_t* scratchArea()
{
    static std::vector<int16_t> area(StreamSoundSource::ChunkSize);
    return area.data();
}

} // namespace

StreamSoundSource::StreamSoundSource()
{
    m_kind = StreamKind;
    for (auto& buffer : m_buffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    // The buffers can only be deleted once they have left the source's queue.
    m_waitingFile = false;
    StreamSoundSource::stop();
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile)
{
    m_soundFile = soundFile;
    if (m_waitingFile) {
        m_waitingFile = false;
        if (m_playing)
            play();
    }
}

void StreamSoundSource::setFile(std::string fileName)
{
    const std::string path = g_resources.resolvePath(ResourceManager::guessFilePath(fileName, "ogg"));
    const SoundFilePtr soundFile = SoundFile::loadSoundFile(path);
    if (!soundFile) {
        g_logger.error("Unable to load sound file '{}'", path);
        return;
    }
    setSoundFile(soundFile);
}

void StreamSoundSource::play()
{
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_sourceId == 0)
        return;
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    queueBuffers();
    alSourcePlay(m_sourceId);
}

void StreamSoundSource::stop()
{
    m_playing = false;
    if (m_waitingFile)
        return;
    alSourceStop(m_sourceId);
    releaseBuffer();
    unqueueBuffers();
}

bool StreamSoundSource::isPlaying()
{
    return m_playing && m_sourceId != 0;
}

void StreamSoundSource::setLooping(const bool looping)
{
    // The stream loops by rewinding its file; the OpenAL source itself would loop its queue.
    m_streamLooping = looping;
    alSourcei(m_sourceId, AL_LOOPING, AL_FALSE);
    m_looping = looping;
}

void StreamSoundSource::update()
{
    // A source OpenAL could not make never plays: it ends here, so the manager drops it.
    if (m_sourceId == 0) {
        m_playing = false;
        return;
    }
    if (m_waitingFile)
        return;

    updateFade();
    if (!m_playing)
        return;

    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        restartOrFinish();
        return;
    }

    ALint processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        const int index = unqueueOneBuffer();
        if (index < 0 || !fillBufferAndQueue(index))
            break;
    }
}

void StreamSoundSource::restartOrFinish()
{
    // A stopped source has played everything in its queue: the whole queue goes, and what
    // follows in the file is queued afresh. Refilling in place would leave buffers that were
    // played already in front of the new ones.
    ALint played = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &played);
    unqueueBuffers();
    if (!m_eof)
        queueBuffers();
    if (std::none_of(m_queued.begin(), m_queued.end(), [](const bool queued) { return queued; })) {
        // The end of the data; a looping stream only gets here when its file gave nothing
        // even after a rewind.
        stop();
        return;
    }
    // The source ran dry while the stream still had data: the poll came too late.
    if (played == 0)
        g_logger.traceError("audio buffer underrun");
    alSourcePlay(m_sourceId);
}

bool StreamSoundSource::fillBufferAndQueue(const int index)
{
    if (m_waitingFile || !m_soundFile)
        return false;

    ALenum format = m_soundFile->getSampleFormat();
    const int readSize = m_downMix != NoDownMix ? 2 * ChunkSize : ChunkSize;
    int16_t* const samples = scratchArea();
    char* const bytes = reinterpret_cast<char*>(samples);

    int got = std::max(0, m_soundFile->read(bytes, readSize));
    while (got < readSize) {
        if (m_streamLooping) {
            m_soundFile->reset();
            const int more = m_soundFile->read(bytes + got, readSize - got);
            if (more > 0) {
                got += more;
                continue;
            }
        }
        // The end of a file played once, or a looping file that gives nothing after a rewind:
        // either way no more data follows.
        m_eof = true;
        if (got <= 0)
            return false;
        break;
    }

    int size = got;
    if (m_downMix != NoDownMix && format == AL_FORMAT_STEREO16) {
        // In place, front to back: sample i of the result never lies behind sample 2i.
        const int frames = got / 4;
        const int channel = m_downMix == DownMixRight ? 1 : 0;
        for (int i = 0; i < frames; ++i)
            samples[i] = samples[2 * i + channel];
        size = frames * 2;
        format = AL_FORMAT_MONO16;
    }

    const ALuint bufferId = m_buffers[index]->getBufferId();
    alGetError();
    alBufferData(bufferId, format, samples, size, m_soundFile->getRate());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Unable to refill audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(error));

    alSourceQueueBuffers(m_sourceId, 1, &bufferId);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Unable to queue audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(error));
    else
        m_queued[index] = true;

    return size >= ChunkSize && !m_eof;
}

void StreamSoundSource::queueBuffers()
{
    // Only buffers that are not in the queue already: one still queued holds samples OpenAL has
    // yet to play, and OpenAL refuses new data for it.
    for (int i = 0; i < BufferCount; ++i) {
        if (m_queued[i])
            continue;
        if (!fillBufferAndQueue(i))
            break;
    }
}

void StreamSoundSource::unqueueBuffers()
{
    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        if (unqueueOneBuffer() < 0)
            break;
    }
}

int StreamSoundSource::unqueueOneBuffer()
{
    ALuint bufferId = 0;
    alGetError();
    alSourceUnqueueBuffers(m_sourceId, 1, &bufferId);
    if (alGetError() != AL_NO_ERROR)
        return -1;
    for (int i = 0; i < BufferCount; ++i) {
        if (m_buffers[i]->getBufferId() == bufferId) {
            m_queued[i] = false;
            return i;
        }
    }
    return -1;
}
