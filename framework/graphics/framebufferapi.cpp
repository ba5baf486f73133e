/*
 * Chooses one family of frame-buffer calls, core or EXT, for the graphics code and tells whether
 * all six were found.
 */
#include "framebufferapi.h"

void FramebufferApi::select()
{
    const bool core = glGenFramebuffers && glDeleteFramebuffers && glBindFramebuffer && glFramebufferTexture2D
        && glCheckFramebufferStatus && glGenerateMipmap;
    // One missing core call sends all six to EXT, so the families never mix. Without the
    // extension, the core pointers are taken with their gaps, which isComplete() then reports.
    s_usesExtension = !core && GLEW_EXT_framebuffer_object;
    if (s_usesExtension) {
        genFramebuffers = glGenFramebuffersEXT;
        deleteFramebuffers = glDeleteFramebuffersEXT;
        bindFramebuffer = glBindFramebufferEXT;
        framebufferTexture2D = glFramebufferTexture2DEXT;
        checkFramebufferStatus = glCheckFramebufferStatusEXT;
        generateMipmap = glGenerateMipmapEXT;
    } else {
        genFramebuffers = glGenFramebuffers;
        deleteFramebuffers = glDeleteFramebuffers;
        bindFramebuffer = glBindFramebuffer;
        framebufferTexture2D = glFramebufferTexture2D;
        checkFramebufferStatus = glCheckFramebufferStatus;
        generateMipmap = glGenerateMipmap;
    }
}

bool FramebufferApi::isComplete()
{
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D && checkFramebufferStatus
        && generateMipmap;
}
