// The driver's frame-buffer entry points as the graphics code calls them: the core (or ARB) ones,
// or the EXT ones on a driver that offers only those. Graphics::init picks them once the context is
// current; they are called on the render thread only. Included by graphics sources, never by
// headers that others include.
#pragma once

#include <GL/glew.h>

class FramebufferApi
{
public:
    // Points the six calls at the core functions, or at the EXT ones when those are all the driver
    // has. Nothing is picked before GLEW is loaded.
    static void select();
    static bool usesExtension() { return s_usesExtension; }
    // Whether every one of the six calls exists.
    static bool isComplete();

    static inline PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    static inline PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    static inline PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    static inline PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    static inline PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    static inline PFNGLGENERATEMIPMAPPROC generateMipmap = nullptr;

private:
    static inline bool s_usesExtension = false;
};
