#include "texture.h"

#include <GL/glew.h>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/hash.h>

#include "drawpoolmanager.h"
#include "framebufferapi.h"
#include "graphics.h"
#include "image.h"
#include "painter.h"
#include "texturemanager.h"

std::atomic<uint32_t> Texture::s_nextUniqueId { 1 };
std::atomic<uint64_t> Texture::s_created { 0 };
std::atomic<uint64_t> Texture::s_destroyed { 0 };

namespace {

constexpr uint64_t packSize(const Size& size)
{
    return static_cast<uint32_t>(size.width()) | static_cast<uint64_t>(static_cast<uint32_t>(size.height())) << 32;
}

// Binds a texture for its own GL work and then gives the unit back to what the painter has bound,
// so that the painter's record of the bound texture stays true.
class TextureBinding
{
public:
    explicit TextureBinding(const uint32_t name) { glBindTexture(GL_TEXTURE_2D, name); }
    ~TextureBinding() { glBindTexture(GL_TEXTURE_2D, g_painter ? g_painter->getTextureId() : 0); }
    TextureBinding(const TextureBinding&) = delete;
    TextureBinding& operator=(const TextureBinding&) = delete;
};

} // namespace

Texture::Texture()
    : m_uniqueId(s_nextUniqueId.fetch_add(1, std::memory_order_relaxed))
    , m_size(packSize(Size(-1, -1)))
{
    setId(0);
    restartLastUse();
    s_created.fetch_add(1, std::memory_order_relaxed);
    g_stats.addTexture();
}

Texture::Texture(const Size& size)
    : Texture()
{
    if (!setupSize(size) || !g_graphics.isOk())
        return;
    generateName();
    const TextureBinding binding(getId());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    applyWrap(isRepeat());
    applyFilters(isSmooth());
}

Texture::Texture(const ImagePtr& image, const bool buildMipmaps, const bool compress)
    : Texture()
{
    m_properties.store((compress ? Compress : 0) | (buildMipmaps ? BuildMipmaps : 0));
    m_image = image;
    if (image)
        setupSize(image->getSize());
}

Texture::~Texture()
{
    const uint32_t id = getId();
    if (id != 0 && g_graphics.isOk()) {
        const bool smooth = isSmooth();
        g_renderDispatcher.addEvent([id, smooth] {
            g_drawPool.removeTextureFromAtlas(id, smooth);
            glDeleteTextures(1, &id);
        });
    }
    s_destroyed.fetch_add(1, std::memory_order_relaxed);
    g_stats.removeTexture();
}

void Texture::create()
{
    if (!m_image || !g_graphics.isOk())
        return;
    if (!setupSize(m_image->getSize())) {
        m_image.reset();
        return;
    }
    if (const uint32_t old = getId(); old != 0)
        glDeleteTextures(1, &old);
    // The name is public before the filters are chosen: a smoothing change asked meanwhile on
    // another thread then either reaches these filters or sees the name and posts its own.
    generateName();
    const ImagePtr image = std::move(m_image);
    uploadPixels(image, hasProperty(BuildMipmaps), hasProperty(Compress));
}

void Texture::generateName()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    setId(name);
}

bool Texture::setupSize(const Size& size)
{
    if (size == getSize())
        return true;
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const int maxSize = g_graphics.getMaxTextureSize();
    // Until the driver was asked there is no limit to hold against.
    if (maxSize > 0 && std::max(size.width(), size.height()) > maxSize) {
        g_logger.error("Loading texture with size {}x{} failed, the maximum size allowed by the graphics card is "
                       "{}x{}, to prevent crashes the texture will be displayed as a blank texture",
            size.width(), size.height(), maxSize, maxSize);
        return false;
    }
    m_size.store(packSize(size), std::memory_order_relaxed);
    m_matrixIndex.store(g_textures.getMatrixIndex(size, isUpsideDown()), std::memory_order_relaxed);
    return true;
}

Size Texture::getSize() const
{
    const uint64_t packed = m_size.load(std::memory_order_relaxed);
    return { static_cast<int>(static_cast<uint32_t>(packed)), static_cast<int>(static_cast<uint32_t>(packed >> 32)) };
}

void Texture::uploadPixels(const ImagePtr& image, const bool buildMipmaps, const bool compress)
{
    if (!image || image->isEmpty() || !g_graphics.isOk() || !setupSize(image->getSize()))
        return;
    // Never into texture object 0, which would change what every unbound draw samples.
    if (getId() == 0)
        generateName();

    const TextureBinding binding(getId());
    uploadLevel(*image, 0, compress);
    if (buildMipmaps) {
        Image level = *image;
        for (int index = 1; level.nextMipmap(); ++index)
            uploadLevel(level, index, compress);
        setProperty(HasMipmaps, true);
    }
    applyWrap(isRepeat());
    applyFilters(isSmooth());
}

void Texture::uploadRgba(const Size& size, const uint8_t* pixels)
{
    if (!pixels || !g_graphics.isOk())
        return;
    const bool sameSize = size == getSize() && getId() != 0;
    if (!setupSize(size))
        return;
    if (getId() == 0)
        generateName();
    const TextureBinding binding(getId());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sameSize) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    applyWrap(isRepeat());
    applyFilters(isSmooth());
}

void Texture::uploadLevel(const Image& image, const int level, const bool compress) const
{
    // Grey pictures keep their grey (and alpha): a red-only internal format would tint them red
    // and drop their alpha.
    struct Format
    {
        GLenum format;
        GLint internalFormat;
    };
    static constexpr Format Formats[] = {
        { GL_LUMINANCE, GL_LUMINANCE8 },
        { GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8 },
        { GL_RGB, GL_RGB },
        { GL_RGBA, GL_RGBA },
    };
    const int bpp = image.getBpp();
    if (bpp < 1 || bpp > 4)
        return;
    const Format& format = Formats[bpp - 1];
    // Rows of 1 to 3 bytes a pixel need not end on a 4-byte boundary.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, compress ? GL_COMPRESSED_RGBA : format.internalFormat, image.getWidth(),
        image.getHeight(), 0, format.format, GL_UNSIGNED_BYTE, image.getPixelData());
}

void Texture::applyWrap(const bool repeat) const
{
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void Texture::applyFilters(const bool smooth) const
{
    if (getId() == 0)
        return;
    const bool mipmaps = hasMipmaps();
    const GLint minFilter
        = smooth ? (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

void Texture::onRenderThread(std::function<void(Texture&)> work)
{
    if (g_graphics.isRenderThread()) {
        work(*this);
        return;
    }
    g_renderDispatcher.addEvent([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void Texture::buildHardwareMipmaps()
{
    if (hasMipmaps() || !g_graphics.canGenerateMipmaps())
        return;
    onRenderThread([](Texture& texture) {
        if (texture.hasMipmaps())
            return;
        // Not made yet: the upload builds the chain from the picture instead.
        if (texture.getId() == 0) {
            texture.setProperty(BuildMipmaps, true);
            return;
        }
        texture.setProperty(HasMipmaps, true);
        const TextureBinding binding(texture.getId());
        texture.applyFilters(texture.isSmooth());
        FramebufferApi::generateMipmap(GL_TEXTURE_2D);
    });
}

void Texture::setSmooth(const bool smooth)
{
    if (smooth == isSmooth())
        return;
    setProperty(Smooth, smooth);
    const uint32_t id = getId();
    if (id == 0)
        return;
    if (canCacheInAtlas()) {
        // The atlas keeps its copy in the layers of the old filtering; it is dropped there on the
        // render thread, which alone places and removes atlas regions. Until then no region of
        // this texture is used.
        setAtlasRegion(MapAtlas, nullptr);
        setAtlasRegion(ForegroundAtlas, nullptr);
        g_renderDispatcher.addEvent([id, previous = !smooth] { g_drawPool.removeTextureFromAtlas(id, previous); });
        return;
    }
    onRenderThread([smooth](Texture& texture) {
        if (texture.getId() == 0)
            return;
        const TextureBinding binding(texture.getId());
        texture.applyFilters(smooth);
    });
}

void Texture::setRepeat(const bool repeat)
{
    if (repeat == isRepeat())
        return;
    setProperty(Repeat, repeat);
    if (getId() == 0)
        return;
    onRenderThread([repeat](Texture& texture) {
        if (texture.getId() == 0)
            return;
        const TextureBinding binding(texture.getId());
        texture.applyWrap(repeat);
    });
}

void Texture::allowAtlasCache()
{
    const bool smooth = isSmooth();
    if (smooth)
        setSmooth(false);
    setProperty(AtlasEligible, true);
    setSmooth(smooth);
}

void Texture::setUpsideDown(const bool upsideDown)
{
    if (upsideDown == isUpsideDown())
        return;
    setProperty(UpsideDown, upsideDown);
    const Size size = getSize();
    if (size.width() > 0 && size.height() > 0)
        m_matrixIndex.store(g_textures.getMatrixIndex(size, upsideDown), std::memory_order_relaxed);
}

void Texture::setId(const uint32_t id)
{
    m_id.store(id);
    m_hash.store(stdext::hash_mix(id != 0 ? id : m_uniqueId), std::memory_order_relaxed);
}

void Texture::setProperty(const Property property, const bool on)
{
    if (on)
        m_properties.fetch_or(property);
    else
        m_properties.fetch_and(static_cast<uint16_t>(~property));
}

void Texture::restartLastUse()
{
    // The clock moves once a frame: the many hits of one frame, from several threads, then write
    // the shared line once instead of each bouncing it between their caches.
    const int64_t now = g_clock.millis();
    if (m_lastUse.load(std::memory_order_relaxed) != now)
        m_lastUse.store(now, std::memory_order_relaxed);
}

int64_t Texture::getLastUseElapsed() const
{
    return g_clock.millis() - m_lastUse.load(std::memory_order_relaxed);
}
