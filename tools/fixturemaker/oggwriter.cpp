/*
 * Encodes interleaved 16-bit samples into an Ogg Vorbis stream in memory, and makes sine tones to
 * feed it. Samples enter the Vorbis analysis as floats and come out as blocks, then as packets,
 * which the Ogg stream gathers into pages appended to one string. The library states build on one
 * another, starting with the info, and are cleared in the reverse order at the end.
 */
#include "oggwriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vorbis/vorbisenc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fixtures {

namespace {

// The encoder's set-up for more than two channels allocates tables that clearing its state never
// frees; the leak checker of the address sanitizer build is told to ignore that one call.
struct IgnoreEncoderSetUp
{
#if defined(__SANITIZE_ADDRESS__)
    IgnoreEncoderSetUp()
    {
        __lsan_disable();
    }
    ~IgnoreEncoderSetUp()
    {
        __lsan_enable();
    }
#endif
};

void appendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

} // namespace

std::string encodeOggVorbis(const std::vector<int16_t>& samples, const int channels, const int rate)
{
    vorbis_info info;
    vorbis_info_init(&info);
    int setUp = 0;
    {
        // The inner scope ends the suppression right after the set-up call, so leaks from later
        // calls are still reported. In other builds the type is empty and the object does nothing.
        [[maybe_unused]] const IgnoreEncoderSetUp ignore;
        setUp = vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    }
    if (setUp != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses this channel count or rate");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the same samples giving the same bytes.
    ogg_stream_init(&stream, 0x51a7);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing puts the three header packets on pages of their own, as audio has to begin on a
    // fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    // The encoder's own loop: samples in, blocks out, packets into pages, until the page that
    // ends the stream, which follows the empty write that closes the input.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t Step = 1024;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024, 452 and then 0; the write of 0 tells the encoder that
        // the input is over. Empty input starts with that write.
        const size_t count = std::min(Step, frames - done);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    const size_t at = (done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c);
                    // Vorbis takes one float array for each channel, so the interleaved samples
                    // are split here and scaled to the range from -1 to just below 1.
                    buffer[c][i] = samples[at] / 32768.0f;
                }
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        done += count;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is asked for here, because the bitrate calls below hand the packets out.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Computes one value for each frame and copies it to all channels. At 441 Hz and a rate of 44100
// one wave takes 100 frames, and the default amplitude peaks near 16384. An amplitude above 1
// would leave the 16-bit range.
std::vector<int16_t> sineTone(
    const double frequency, const int frames, const int channels, const int rate, const double amplitude)
{
    constexpr double Pi = 3.14159265358979323846;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i) {
        const auto value
            = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * Pi * frequency * i / rate)));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = value;
    }
    return samples;
}

} // namespace fixtures
