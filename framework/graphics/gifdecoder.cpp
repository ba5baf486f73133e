#include "gifdecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include <framework/graphics/image.h>

namespace {

// What giflib reads from: the file in memory and how far it has got.
struct MemoryReader
{
    std::string_view bytes;
    size_t position { 0 };
};

int readFromMemory(GifFileType* gif, GifByteType* out, const int wanted)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), reader->bytes.size() - reader->position);
    std::memcpy(out, reader->bytes.data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

std::string libraryError(const int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "unknown GIF error";
}

// The settings the graphics control extension gives the next frame.
struct FrameControl
{
    int disposal { DISPOSAL_UNSPECIFIED };
    int delay { 0 }; // hundredths of a second
    int transparent { NO_TRANSPARENT_COLOR };
};

struct Rect
{
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
};

// The part of the frame's rectangle that lies on the canvas; frames may reach past its edges.
Rect clipToCanvas(const Rect& frame, const int width, const int height)
{
    const int left = std::clamp(frame.left, 0, width);
    const int top = std::clamp(frame.top, 0, height);
    const int right = std::clamp(frame.left + frame.width, 0, width);
    const int bottom = std::clamp(frame.top + frame.height, 0, height);
    return { left, top, right - left, bottom - top };
}

uint8_t* pixelAt(std::vector<uint8_t>& canvas, const int canvasWidth, const int x, const int y)
{
    return canvas.data() + (static_cast<size_t>(y) * canvasWidth + static_cast<size_t>(x)) * 4;
}

void clearRect(std::vector<uint8_t>& canvas, const int canvasWidth, const Rect& rect)
{
    for (int y = rect.top; y < rect.top + rect.height; ++y)
        std::memset(pixelAt(canvas, canvasWidth, rect.left, y), 0, static_cast<size_t>(rect.width) * 4);
}

// The pixels of a rectangle of the canvas, row after row, and back.
std::vector<uint8_t> copyRect(std::vector<uint8_t>& canvas, const int canvasWidth, const Rect& rect)
{
    const size_t rowBytes = static_cast<size_t>(rect.width) * 4;
    std::vector<uint8_t> out(rowBytes * static_cast<size_t>(rect.height));
    if (out.empty())
        return out;
    for (int y = 0; y < rect.height; ++y)
        std::memcpy(out.data() + rowBytes * y, pixelAt(canvas, canvasWidth, rect.left, rect.top + y), rowBytes);
    return out;
}

void pasteRect(
    std::vector<uint8_t>& canvas, const int canvasWidth, const Rect& rect, const std::vector<uint8_t>& pixels)
{
    const size_t rowBytes = static_cast<size_t>(rect.width) * 4;
    if (rowBytes == 0)
        return;
    for (int y = 0; y < rect.height; ++y)
        std::memcpy(pixelAt(canvas, canvasWidth, rect.left, rect.top + y), pixels.data() + rowBytes * y, rowBytes);
}

// The rows of an interlaced frame arrive in four passes: every 8th from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1.
int interlacedRow(const int index, const int height)
{
    static constexpr int Starts[] = { 0, 4, 2, 1 };
    static constexpr int Steps[] = { 8, 8, 4, 2 };
    int remaining = index;
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > Starts[pass] ? (height - Starts[pass] + Steps[pass] - 1) / Steps[pass] : 0;
        if (remaining < rows)
            return Starts[pass] + remaining * Steps[pass];
        remaining -= rows;
    }
    return index;
}

// One pass over the file's records. The counting pass reads the structure only, passing over the
// image data undecoded, so that the limits are checked before any frame is decoded; the decoding
// pass then composes the frames.
class Decoder
{
public:
    enum class Pass
    {
        Count,
        Decode,
    };

    Decoder(GifFileType* gif, const Pass pass, GifDecoder::Result& result, std::string& error)
        : m_gif(gif)
        , m_pass(pass)
        , m_result(result)
        , m_error(error)
    { }

    bool run()
    {
        m_result.width = m_gif->SWidth;
        m_result.height = m_gif->SHeight;
        if (m_result.width <= 0 || m_result.height <= 0 || m_result.width > Image::MaxDimension
            || m_result.height > Image::MaxDimension || canvasBytes() > Image::MaxTotalBytes)
            return fail("image size out of range");

        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(m_gif, &record) == GIF_ERROR) {
                // A file cut off after a whole frame still shows what it holds.
                if (m_gif->Error == D_GIF_ERR_READ_FAILED && m_frames > 0)
                    return true;
                return fail(libraryError(m_gif->Error));
            }
            switch (record) {
                case IMAGE_DESC_RECORD_TYPE:
                    if (!readFrame())
                        return false;
                    break;
                case EXTENSION_RECORD_TYPE:
                    if (!readExtension())
                        return false;
                    break;
                case TERMINATE_RECORD_TYPE:
                    if (m_frames == 0)
                        return fail("broken GIF structure: no frames");
                    return true;
                default:
                    return fail("broken GIF structure");
            }
        }
    }

private:
    uint64_t canvasBytes() const { return static_cast<uint64_t>(m_result.width) * m_result.height * 4; }

    bool fail(std::string reason)
    {
        m_error = std::move(reason);
        return false;
    }

    bool readExtension()
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
            return fail(libraryError(m_gif->Error));
        bool first = true;
        bool looping = false;
        while (block) {
            // Each sub-block is its length byte followed by that many bytes.
            const size_t length = block[0];
            if (first && code == GRAPHICS_EXT_FUNC_CODE) {
                GraphicsControlBlock control {};
                if (length != 4 || DGifExtensionToGCB(length, block + 1, &control) == GIF_ERROR)
                    return fail("bad graphics control extension");
                m_control = { control.DisposalMode, control.DelayTime, control.TransparentColor };
            } else if (first && code == APPLICATION_EXT_FUNC_CODE) {
                looping = length == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
            } else if (looping && length >= 3 && block[1] == 1) {
                m_result.loops = static_cast<uint16_t>(block[2] | block[3] << 8);
                looping = false;
            }
            first = false;
            if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                return fail(libraryError(m_gif->Error));
        }
        return true;
    }

    bool readFrame()
    {
        if (DGifGetImageDesc(m_gif) == GIF_ERROR)
            return fail(libraryError(m_gif->Error));
        const GifImageDesc& desc = m_gif->Image;
        const Rect frame { desc.Left, desc.Top, desc.Width, desc.Height };
        if (frame.width < 0 || frame.height < 0 || frame.width > Image::MaxDimension
            || frame.height > Image::MaxDimension)
            return fail("frame size out of range");
        // Every frame becomes a canvas of its own.
        ++m_frames;
        if (m_frames > Image::MaxFrames || canvasBytes() * m_frames > Image::MaxTotalBytes)
            return fail("too many frames");
        const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
        if (!colours && frame.width > 0 && frame.height > 0)
            return fail("frame without a colour table");
        if (m_pass == Pass::Count)
            return skipImageData();

        if (m_canvas.empty())
            m_canvas.assign(static_cast<size_t>(canvasBytes()), 0);
        else
            disposePrevious();

        const FrameControl control = m_control;
        m_control = {};
        const Rect visible = clipToCanvas(frame, m_result.width, m_result.height);
        // Only the frame's own rectangle changes, so only that much is kept to restore.
        if (control.disposal == DISPOSE_PREVIOUS)
            m_saved = copyRect(m_canvas, m_result.width, visible);

        if (frame.width == 0 || frame.height == 0) {
            // Nothing to draw, but the frame's data blocks must still be passed.
            if (!skipImageData())
                return false;
        } else if (!drawFrame(frame, *colours, control.transparent, desc.Interlace)) {
            return false;
        }

        m_result.frames.push_back(m_canvas);
        m_result.delays.push_back(static_cast<uint16_t>(std::clamp(control.delay * 10, 0, 0xFFFF)));
        m_lastDisposal = control.disposal;
        m_lastRect = visible;
        return true;
    }

    // What the last frame leaves for the next one: the canvas as it was, the frame's rectangle
    // cleared, or the canvas from before that frame.
    void disposePrevious()
    {
        if (m_lastDisposal == DISPOSE_BACKGROUND)
            clearRect(m_canvas, m_result.width, m_lastRect);
        else if (m_lastDisposal == DISPOSE_PREVIOUS)
            pasteRect(m_canvas, m_result.width, m_lastRect, m_saved);
        m_saved.clear();
        m_lastDisposal = DISPOSAL_UNSPECIFIED;
    }

    bool skipImageData()
    {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(m_gif, &codeSize, &block) == GIF_ERROR)
            return fail(libraryError(m_gif->Error));
        while (block) {
            if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
                return fail(libraryError(m_gif->Error));
        }
        return true;
    }

    bool drawFrame(const Rect& frame, const ColorMapObject& colours, const int transparent, const bool interlaced)
    {
        std::vector<GifPixelType> line(static_cast<size_t>(frame.width));
        for (int index = 0; index < frame.height; ++index) {
            if (DGifGetLine(m_gif, line.data(), frame.width) == GIF_ERROR)
                return fail(libraryError(m_gif->Error));
            const int y = frame.top + (interlaced ? interlacedRow(index, frame.height) : index);
            if (y < 0 || y >= m_result.height)
                continue;
            uint8_t* row = m_canvas.data() + static_cast<size_t>(y) * m_result.width * 4;
            for (int column = 0; column < frame.width; ++column) {
                const int x = frame.left + column;
                const int value = line[static_cast<size_t>(column)];
                // Indices past the table are not colours: they are left like transparent ones.
                if (x < 0 || x >= m_result.width || value == transparent || value >= colours.ColorCount)
                    continue;
                const GifColorType& colour = colours.Colors[value];
                uint8_t* pixel = row + static_cast<size_t>(x) * 4;
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
                pixel[3] = 255;
            }
        }
        return true;
    }

    GifFileType* m_gif;
    const Pass m_pass;
    GifDecoder::Result& m_result;
    std::string& m_error;
    size_t m_frames { 0 };
    std::vector<uint8_t> m_canvas;
    // The canvas under the last frame's rectangle, when that frame restores it afterwards.
    std::vector<uint8_t> m_saved;
    FrameControl m_control;
    int m_lastDisposal { DISPOSAL_UNSPECIFIED };
    Rect m_lastRect;
};

} // namespace

bool GifDecoder::hasGifSignature(const std::string_view bytes)
{
    return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}

bool GifDecoder::decode(const std::string_view bytes, Result& result, std::string& error)
{
    result = {};
    if (!hasGifSignature(bytes)) {
        error = "not a GIF file";
        return false;
    }
    for (const Decoder::Pass pass : { Decoder::Pass::Count, Decoder::Pass::Decode }) {
        MemoryReader reader { bytes };
        int openError = 0;
        const GifPtr gif(DGifOpen(&reader, readFromMemory, &openError));
        if (!gif) {
            error = libraryError(openError);
            return false;
        }
        if (!Decoder(gif.get(), pass, result, error).run()) {
            result = {};
            return false;
        }
    }
    return true;
}
