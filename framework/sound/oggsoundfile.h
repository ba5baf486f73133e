// The Ogg Vorbis decoder: vorbisfile reading through callbacks from the file's in-memory copy.
// Used by one thread at a time (see SoundFile).
#pragma once

#include <vorbis/vorbisfile.h>

#include <framework/sound/soundfile.h>

class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(FileStreamPtr file);
    ~OggSoundFile() override;

    // Opens the Vorbis stream and reads its format; false (logged) when vorbisfile refuses it.
    bool prepareOgg();

    int read(void* buffer, int bufferSize) override;
    void reset() override;

private:
    OggVorbis_File m_vorbisFile;
    bool m_opened { false };
};
