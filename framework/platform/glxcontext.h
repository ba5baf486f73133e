// The OpenGL context of the window: a double-buffered 8-bit RGBA frame-buffer configuration without
// depth or stencil, a compatibility-profile context made current on the render thread, GLEW loaded
// on it, and vertical sync through whichever swap-control extension the server offers.
#pragma once

#include <GL/glew.h>

#include <GL/glx.h>

class GlxContext
{
public:
    GlxContext() = default;
    ~GlxContext();
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    // Picks the frame-buffer configuration; the window is then made with the returned visual
    // (owned by this object). Null when the display has no such configuration.
    XVisualInfo* chooseVisual(Display* display, int screen);
    bool create();
    bool makeCurrent(::Window window);
    void swapBuffers(::Window window);
    // True when an extension took the interval.
    bool setSwapInterval(::Window window, int interval);
    // Releases the context; false when releasing it from the thread failed.
    bool release();
    void destroy();

    bool isCreated() const { return m_context != nullptr; }

private:
    bool hasExtension(const char* name) const;
    bool hasClientExtension(const char* name) const;

    Display* m_display { nullptr };
    int m_screen { 0 };
    GLXFBConfig m_config { nullptr };
    XVisualInfo* m_visual { nullptr };
    GLXContext m_context { nullptr };
    bool m_glewLoaded { false };
};
