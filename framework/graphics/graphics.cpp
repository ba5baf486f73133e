/*
 * Brings the GL layer up and down and answers what the driver allows. init() needs a current
 * context and takes the calling thread as the render thread; it loads the entry points, refuses a
 * driver that lacks one, reads the limits and only then makes the painter, textures and fonts.
 * Atlas sizes are worked out on request from the stored settings and the texture limit. A mutex
 * guards the viewport, while the thread id, texture limit and ready flag are atomics.
 */
#include "graphics.h"

#include <algorithm>

#include <GL/glew.h>

#include <fmt/format.h>

#include <framework/core/logger.h>

#include "fontmanager.h"
#include "framebufferapi.h"
#include "painter.h"
#include "texturemanager.h"

Graphics g_graphics;

namespace {

// glGetString gives null on an error, such as no current context; the earlier value is then kept,
// since a std::string can't be built from null.
std::string glString(const GLenum name, const std::string& previous)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string(text) : previous;
}

struct EntryPoint
{
    std::string_view name;
    const void* address;
};

// Brings entry points of different function types to one pointer type, so that one table can hold
// them for a null test.
template <typename F> const void* address(F* function)
{
    return reinterpret_cast<const void*>(function);
}

} // namespace

void Graphics::init()
{
    m_renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);

    m_vendor = glString(GL_VENDOR, m_vendor);
    m_renderer = glString(GL_RENDERER, m_renderer);
    m_version = glString(GL_VERSION, m_version);
    m_extensions = glString(GL_EXTENSIONS, m_extensions);
    g_logger.info("GPU {}", m_renderer);
    g_logger.info("OpenGL {}", m_version);

    // Without the experimental switch GLEW reports a GL version from the driver's version string;
    // with it, a version flag only says whether the version's entry points could be loaded, and a
    // 1.4 driver that has them all would pass for 2.0.
    glewExperimental = GL_FALSE;
    if (const GLenum result = glewInit(); result != GLEW_OK)
        g_logger.fatal("Unable to init GLEW: {}", reinterpret_cast<const char*>(glewGetErrorString(result)));

    // This copies pointers that glewInit() fills, and missingRequirements() tests the copies, so
    // the three must stay in this order.
    FramebufferApi::select();
    if (!missingRequirements().empty()) {
        // Reported as a failed start: the driver cannot run the program.
        g_logger.errorAndExit(refusalText(m_version, m_renderer));
    }

    glEnable(GL_BLEND);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    limitMaxTextureSize(maxTextureSize);
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    m_alphaBits = alphaBits;
    m_canGenerateMipmaps = FramebufferApi::generateMipmap != nullptr;
    // Release order lets a thread that reads the flag with acquire also see the values written
    // above.
    m_ok.store(true, std::memory_order_release);

    // The global is null before the old painter's destructor runs, and a repeated init() doesn't
    // leak one.
    delete std::exchange(g_painter, nullptr);
    g_painter = new Painter();

    g_textures.init();
    g_fonts.init();
}

void Graphics::terminate()
{
    delete std::exchange(g_painter, nullptr);
    g_fonts.terminate();
    g_textures.terminate();
    // The flag falls last, so whatever the painter, fonts and textures release while ending still
    // finds the graphics up.
    m_ok.store(false, std::memory_order_release);
    // A graphics layer brought up again asks its driver again.
    m_maxTextureSize.store(-1, std::memory_order_relaxed);
}

bool Graphics::isRenderThread() const
{
    return m_renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void Graphics::resize(const Size& size)
{
    const std::lock_guard lock(m_mutex);
    m_viewport = size;
}

Size Graphics::getViewportSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_viewport;
}

void Graphics::limitMaxTextureSize(const int size)
{
    if (size <= 0)
        return;
    // The limit only ever goes down, with -1 meaning none yet: after 8192, a call with 16384
    // changes nothing. A failed exchange reloads current, so the loop tests again against the
    // value another thread stored.
    int current = m_maxTextureSize.load(std::memory_order_relaxed);
    while ((current == -1 || current > size)
        && !m_maxTextureSize.compare_exchange_weak(current, size, std::memory_order_relaxed)) { }
}

void Graphics::setAtlasSizes(const int mapAtlasSize, const int foregroundAtlasSize, const int maxAtlasSize)
{
    m_mapAtlasSize = mapAtlasSize;
    m_foregroundAtlasSize = foregroundAtlasSize;
    m_maxAtlasSize = maxAtlasSize;
}

int Graphics::atlasSize(const int requested) const
{
    const int maxTextureSize = getMaxTextureSize();
    // A request of 0 means as large as allowed: with a texture limit of 16384 and an atlas cap of
    // 8192 it gives 8192, while a request of 4096 stays 4096.
    int size = requested == 0 ? maxTextureSize : requested;
    if (m_maxAtlasSize > 0)
        size = std::min(size, m_maxAtlasSize);
    if (maxTextureSize > 0)
        size = std::min(size, maxTextureSize);
    // While the texture limit is still -1, a request of 0 would come out negative; it becomes 0.
    return std::max(size, 0);
}

int Graphics::getMapAtlasSize() const
{
    return atlasSize(m_mapAtlasSize);
}

int Graphics::getForegroundAtlasSize() const
{
    return atlasSize(m_foregroundAtlasSize);
}

std::vector<std::string_view> Graphics::missingRequirements()
{
    // The table is built anew on each call because the pointers are filled at run time; a static
    // one could keep nulls from before GLEW was loaded. The last six rows hold the chosen
    // pointers, so a driver with only the EXT calls passes, and a gap is listed under the core
    // name.
    const EntryPoint entryPoints[] = {
        { "glUniform1f", address(glUniform1f) },
        { "glUniform1i", address(glUniform1i) },
        { "glUniform2f", address(glUniform2f) },
        { "glUniform3f", address(glUniform3f) },
        { "glUniform4f", address(glUniform4f) },
        { "glUniformMatrix2fv", address(glUniformMatrix2fv) },
        { "glUniformMatrix3fv", address(glUniformMatrix3fv) },
        { "glVertexAttribPointer", address(glVertexAttribPointer) },
        { "glEnableVertexAttribArray", address(glEnableVertexAttribArray) },
        { "glDisableVertexAttribArray", address(glDisableVertexAttribArray) },
        { "glBlendFuncSeparate", address(glBlendFuncSeparate) },
        { "glActiveTexture", address(glActiveTexture) },
        { "glBlendEquation", address(glBlendEquation) },
        { "glCreateProgram", address(glCreateProgram) },
        { "glDeleteProgram", address(glDeleteProgram) },
        { "glCreateShader", address(glCreateShader) },
        { "glDeleteShader", address(glDeleteShader) },
        { "glCompileShader", address(glCompileShader) },
        { "glShaderSource", address(glShaderSource) },
        { "glGetShaderInfoLog", address(glGetShaderInfoLog) },
        { "glGetShaderiv", address(glGetShaderiv) },
        { "glAttachShader", address(glAttachShader) },
        { "glDetachShader", address(glDetachShader) },
        { "glGetProgramiv", address(glGetProgramiv) },
        { "glLinkProgram", address(glLinkProgram) },
        { "glBindAttribLocation", address(glBindAttribLocation) },
        { "glUseProgram", address(glUseProgram) },
        { "glGetUniformLocation", address(glGetUniformLocation) },
        { "glGetAttribLocation", address(glGetAttribLocation) },
        { "glGenFramebuffers", address(FramebufferApi::genFramebuffers) },
        { "glDeleteFramebuffers", address(FramebufferApi::deleteFramebuffers) },
        { "glBindFramebuffer", address(FramebufferApi::bindFramebuffer) },
        { "glFramebufferTexture2D", address(FramebufferApi::framebufferTexture2D) },
        { "glCheckFramebufferStatus", address(FramebufferApi::checkFramebufferStatus) },
        { "glGenerateMipmap", address(FramebufferApi::generateMipmap) },
    };

    std::vector<std::string_view> missing;
    // The version is tested apart from the functions, since a driver may offer them all as
    // extensions and still be older than 2.0.
    if (!GLEW_VERSION_2_0)
        missing.emplace_back("OpenGL 2.0");
    for (const auto& entryPoint : entryPoints) {
        if (!entryPoint.address)
            missing.push_back(entryPoint.name);
    }
    return missing;
}

std::string Graphics::refusalText(const std::string_view version, const std::string_view renderer)
{
    return fmt::format("OpenGL 2.0 or newer is required; use the DirectX build.\n\nDetected: OpenGL {} ({})",
        version.empty() ? "unknown" : version, renderer.empty() ? "unknown renderer" : renderer);
}

std::shared_ptr<std::vector<uint32_t>> Graphics::readPixels(const Size& size) const
{
    // A negative side counts as 0, so -5 by 600 gives an empty vector and no GL call is made.
    const int width = std::max(0, size.width());
    const int height = std::max(0, size.height());
    auto pixels = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(width) * height, 0u);
    if (pixels->empty())
        return pixels;
    // The back buffer still holds the frame just drawn; the front one is undefined after a swap on
    // software renderers.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Each element takes one pixel as the bytes red, green, blue, alpha. GL starts at the bottom
    // left, so the first row of the result is the lowest of the picture.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return pixels;
}
