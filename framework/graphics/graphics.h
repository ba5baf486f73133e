// The OpenGL state of the window (g_graphics): what the driver reports, the minimum level the
// painter needs, the limits that textures, atlases and frame buffers read, the viewport that follows
// the window, and the painter it owns. init and terminate run on the render thread, which is the
// one thread that makes GL calls; the getters are read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <framework/util/size.h>

class Graphics
{
public:
    // Brings up the GL state on the current context; a driver below the minimum ends the program.
    void init();
    void terminate();

    // The window's size; the draw pools pick it up on their next frame.
    void resize(const Size& size);
    Size getViewportSize() const;

    // Render thread: the size.width() by size.height() pixels of the back buffer from (0, 0) as
    // 8-bit RGBA, bottom row first, zero where nothing could be read.
    std::shared_ptr<std::vector<uint32_t>> readPixels(const Size& size) const;

    // Set once init succeeded; frame buffers and textures touch GL objects only while it is.
    bool isOk() const { return m_ok.load(std::memory_order_acquire); }
    // Whether the calling thread is the one that brought GL up (the render thread).
    bool isRenderThread() const;

    const std::string& getVendor() const { return m_vendor; }
    const std::string& getRenderer() const { return m_renderer; }
    const std::string& getVersion() const { return m_version; }
    const std::string& getExtensions() const { return m_extensions; }
    // -1 until the driver was asked (and again after terminate). The stored value only ever goes
    // down: a lower limit given before or after init holds against a larger one the driver reports.
    int getMaxTextureSize() const { return m_maxTextureSize.load(std::memory_order_relaxed); }
    void limitMaxTextureSize(int size);
    int getAlphaBits() const { return m_alphaBits; }
    // Whether the driver can build a texture's mipmaps itself.
    bool canGenerateMipmaps() const { return m_canGenerateMipmaps; }

    // The atlas sizes of the start-up settings (0 for the map atlas: as large as textures may be),
    // held to the maximum atlas size and to the maximum texture size.
    void setAtlasSizes(int mapAtlasSize, int foregroundAtlasSize, int maxAtlasSize);
    int getMapAtlasSize() const;
    int getForegroundAtlasSize() const;

    // What keeps a driver from running the program: "OpenGL 2.0" and each missing entry point,
    // empty when none is missing. Needs GLEW loaded on a current context.
    static std::vector<std::string_view> missingRequirements();
    // The text the program stops with on such a driver.
    static std::string refusalText(std::string_view version, std::string_view renderer);

private:
    int atlasSize(int requested) const;

    std::atomic<bool> m_ok { false };
    std::string m_vendor;
    std::string m_renderer;
    std::string m_version;
    std::string m_extensions;
    std::atomic<int> m_maxTextureSize { -1 };
    int m_alphaBits { 0 };
    bool m_canGenerateMipmaps { false };
    // The thread's own identity: small thread numbers are handed out again once they wrap.
    std::atomic<std::thread::id> m_renderThread;
    int m_mapAtlasSize { 0 };
    int m_foregroundAtlasSize { 2048 };
    int m_maxAtlasSize { 8192 };

    mutable std::mutex m_mutex;
    Size m_viewport;
};

extern Graphics g_graphics;
