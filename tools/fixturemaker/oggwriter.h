// Ogg Vorbis files for sound fixtures, encoded from 16-bit samples with the Vorbis encoder, and
// the test tones they are made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// An Ogg Vorbis file of the interleaved samples (frames x channels) at the rate.
std::string encodeOggVorbis(const std::vector<int16_t>& samples, int channels, int rate);

// A sine tone of the frequency, the same in every channel, at amplitude (0 to 1) of full scale.
std::vector<int16_t> sineTone(double frequency, int frames, int channels, int rate, double amplitude = 0.5);

} // namespace fixtures
