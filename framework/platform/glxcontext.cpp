#include "glxcontext.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <framework/core/logger.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The first GLX call loads the driver, and Mesa's software driver sets up per-process state once
// (inside a pthread_once) that it never frees. The leak checker of the address sanitizer build is
// told to ignore what is allocated during that call; the driver is unloaded before the check runs,
// so no suppression could name it.
struct IgnoreDriverSetUp
{
#if defined(__SANITIZE_ADDRESS__)
    IgnoreDriverSetUp()
    {
        __lsan_disable();
    }
    ~IgnoreDriverSetUp()
    {
        __lsan_enable();
    }
#endif
};

} // namespace

GlxContext::~GlxContext()
{
    destroy();
}

XVisualInfo* GlxContext::chooseVisual(Display* display, const int screen)
{
    m_display = display;
    m_screen = screen;

    static constexpr int Attributes[] = {
        GLX_X_RENDERABLE,
        True,
        GLX_DRAWABLE_TYPE,
        GLX_WINDOW_BIT,
        GLX_RENDER_TYPE,
        GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER,
        True,
        GLX_RED_SIZE,
        8,
        GLX_GREEN_SIZE,
        8,
        GLX_BLUE_SIZE,
        8,
        GLX_ALPHA_SIZE,
        8,
        GLX_DEPTH_SIZE,
        0,
        GLX_STENCIL_SIZE,
        0,
        GLX_ACCUM_RED_SIZE,
        0,
        GLX_ACCUM_ALPHA_SIZE,
        0,
        None,
    };

    // Mesa's software rasterizer (llvmpipe 22) draws axis-aligned rectangles on a fast path that
    // gives wrong colours when the colour mask leaves alpha out and the fragment shader writes
    // alpha, which is how the painter draws to the window. The driver reads the switch when it
    // loads, at the first GLX call; a value the user set stays, and other drivers ignore it.
    setenv("LP_PERF", "no_rast_linear", 0);

    int count = 0;
    GLXFBConfig* configs = nullptr;
    {
        [[maybe_unused]] const IgnoreDriverSetUp ignore;
        configs = glXChooseFBConfig(display, screen, Attributes, &count);
    }
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        return nullptr;
    }

    // The list is sorted best first, but "best" favours deeper buffers; take the first one that is
    // exactly 8 bits a channel so that read-back pixels match what was drawn.
    for (int i = 0; i < count && !m_visual; ++i) {
        int red = 0, alpha = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_RED_SIZE, &red);
        glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &alpha);
        if (red != 8 || alpha != 8)
            continue;
        if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i])) {
            m_config = configs[i];
            m_visual = visual;
        }
    }
    if (!m_visual) {
        m_config = configs[0];
        m_visual = glXGetVisualFromFBConfig(display, configs[0]);
    }
    XFree(configs);
    return m_visual;
}

bool GlxContext::create()
{
    if (!m_display || !m_config)
        return false;
    // A context made without attributes is a compatibility-profile one: the painter relies on
    // client-side vertex arrays.
    m_context = glXCreateNewContext(m_display, m_config, GLX_RGBA_TYPE, nullptr, True);
    return m_context != nullptr;
}

bool GlxContext::makeCurrent(const ::Window window)
{
    if (!m_context || !glXMakeCurrent(m_display, window, m_context))
        return false;

    // GLEW reads the version of the current context, so it can only load after this point.
    if (!m_glewLoaded) {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        if (result != GLEW_OK) {
            g_logger.error(
                "Unable to load OpenGL entry points: {}", reinterpret_cast<const char*>(glewGetErrorString(result)));
            return false;
        }
        m_glewLoaded = true;
    }
    return true;
}

void GlxContext::swapBuffers(const ::Window window)
{
    if (m_context)
        glXSwapBuffers(m_display, window);
}

namespace {
bool listHas(const char* extensions, const char* name)
{
    if (!extensions)
        return false;
    const std::string_view list(extensions);
    const std::string_view wanted(name);
    size_t pos = 0;
    while ((pos = list.find(wanted, pos)) != std::string_view::npos) {
        const bool startOk = pos == 0 || list[pos - 1] == ' ';
        const size_t end = pos + wanted.size();
        const bool endOk = end == list.size() || list[end] == ' ';
        if (startOk && endOk)
            return true;
        pos = end;
    }
    return false;
}
} // namespace

bool GlxContext::hasExtension(const char* name) const
{
    return listHas(glXQueryExtensionsString(m_display, m_screen), name);
}

bool GlxContext::hasClientExtension(const char* name) const
{
    return listHas(glXGetClientString(m_display, GLX_EXTENSIONS), name);
}

bool GlxContext::setSwapInterval(const ::Window window, const int interval)
{
    if (!m_context)
        return false;

    if (hasExtension("GLX_EXT_swap_control")) {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        const auto swapInterval = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (swapInterval) {
            swapInterval(m_display, window, interval);
            return true;
        }
    }
    // The software rasteriser keeps the interval on the client side, so the client's word is
    // enough here; this call reports failure instead of raising an X error.
    if (hasExtension("GLX_MESA_swap_control") || hasClientExtension("GLX_MESA_swap_control")) {
        using SwapIntervalMesa = int (*)(unsigned int);
        const auto swapInterval = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swapInterval)
            return swapInterval(static_cast<unsigned int>(interval)) == 0;
    }
    return false;
}

bool GlxContext::release()
{
    if (!m_display || !m_context)
        return true;
    return glXMakeCurrent(m_display, None, nullptr) == True;
}

void GlxContext::destroy()
{
    if (m_display && m_context) {
        if (glXGetCurrentContext() == m_context)
            glXMakeCurrent(m_display, None, nullptr);
        glXDestroyContext(m_display, m_context);
    }
    m_context = nullptr;
    if (m_visual)
        XFree(m_visual);
    m_visual = nullptr;
    m_config = nullptr;
    m_glewLoaded = false;
}
