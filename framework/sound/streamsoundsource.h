// A source that plays a file without decoding it whole: four OpenAL buffers take turns holding
// the next chunk of samples and are refilled as OpenAL finishes with them. It may be told to play
// before its file exists (the file is opened on the thread pool and handed over later).
// Logic thread only, with the sound context current.
#pragma once

#include <array>
#include <string>

#include <framework/sound/soundsource.h>

class StreamSoundSource : public SoundSource
{
public:
    enum DownMix
    {
        NoDownMix = 0,
        DownMixLeft = 1,
        DownMixRight = 2,
    };

    static constexpr int BufferCount = 4;
    // Bytes of samples one buffer holds: about 0.6 s of 44.1 kHz 16-bit stereo.
    static constexpr int ChunkSize = 102400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    // Hands the file over; a play asked for while waiting for it starts now.
    void setSoundFile(const SoundFilePtr& soundFile);
    // Opens a file of the virtual file system at once; loader errors pass to the caller.
    void setFile(std::string fileName);
    // Keeps one channel of 16-bit stereo, so the sound can be placed like a mono one.
    void setDownMix(const DownMix downMix) { m_downMix = downMix; }

    void play() override;
    void stop() override;
    // Whether playing was asked for and has not ended (not OpenAL's state).
    bool isPlaying() override;
    void setLooping(bool looping) override;
    // The fade step, then the refill of the buffers OpenAL has finished with.
    void update() override;

    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    const SoundBufferPtr& getStreamBuffer(const int index) const { return m_buffers[index]; }

private:
    // Fills one buffer with the next chunk and queues it; false when no more data follows.
    bool fillBufferAndQueue(int index);
    void queueBuffers();
    // Once OpenAL has stopped the source while playing was asked for: the next data is queued and
    // played, or the stream ends when there is none.
    void restartOrFinish();
    void unqueueBuffers();
    // Takes one finished buffer back from OpenAL; its index, or -1 when there was none.
    int unqueueOneBuffer();

    SoundFilePtr m_soundFile;
    std::array<SoundBufferPtr, BufferCount> m_buffers;
    // Which buffers OpenAL holds in the source's queue: a queued buffer is never filled again
    // before it has come back.
    std::array<bool, BufferCount> m_queued {};
    DownMix m_downMix { NoDownMix };
    bool m_streamLooping { false };
    bool m_playing { false };
    bool m_eof { false };
    bool m_waitingFile { false };
};
