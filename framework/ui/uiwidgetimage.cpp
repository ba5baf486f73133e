// The image part of a widget: its "image-" style keys, its texture from a file or from Base64 data,
// and the setters scripts call. Logic thread.
#include <framework/core/logger.h>
#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/base64.h>
#include <framework/stdext/string.h>

#include "uiwidget.h"

// Turns image style keys and script calls into the widget's image fields, its texture and, where
// needed, its size. A style node is read key by key into the setters; a source becomes a texture
// in setImageSource, which passes it to setImageTexture, null included. The visual setters share
// one contract: change the field, drop the cached screen rect, ask for a repaint. An invalid
// cached rect is the mark for "compute again", so a new setter that skips this step leaves the old
// placement in use.
void UIWidget::invalidateImageCache()
{
    if (m_imageCachedScreenCoords.isValid())
        m_imageCachedScreenCoords = Rect();
}

void UIWidget::parseImageStyle(const QVMLNodePtr& styleNode)
{
    // Smoothness first, so that the texture read below gets it whatever the order of the keys.
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "image-smooth")
            setProp(PropImageSmooth, node->value<bool>());
    }

    // These keys take effect in the order they stand. With "image-border: 3" and then
    // "image-border-top: 5" the top is 5 and the other sides 3; the other way round all four are
    // 3.
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (!tag.starts_with("image-"))
            continue;
        if (tag == "image-source") {
            // The Base64 alphabet has no colon, so the data after "base64:" stays in one part.
            std::vector<std::string> parts = stdext::split(node->value<std::string>(), ":");
            // The reads of parts[0] below need at least one part; "none" leads an empty value to
            // the clearing branch.
            if (parts.empty())
                parts.emplace_back("none");
            const bool base64 = parts.size() >= 2 && parts[0] == "base64";
            const std::string& source = parts.size() >= 2 ? parts[1] : parts[0];
            // Only a file path is resolved against the style's own source. Base64 data is no path
            // and goes on unchanged, and "none" is turned into the empty source that
            // setImageSource understands.
            if (source.empty() || source == "none")
                setImageSource("", base64);
            else if (base64)
                setImageSource(source, true);
            else
                setImageSource(stdext::resolve_path(source, node->source()), false);
        } else if (tag == "image-offset-x") {
            setImageOffsetX(node->value<int>());
        } else if (tag == "image-offset-y") {
            setImageOffsetY(node->value<int>());
        } else if (tag == "image-offset") {
            setImageOffset(node->value<Point>());
        } else if (tag == "image-width") {
            setImageWidth(node->value<int>());
        } else if (tag == "image-height") {
            setImageHeight(node->value<int>());
        } else if (tag == "image-size") {
            setImageSize(node->value<Size>());
        } else if (tag == "image-rect") {
            setImageRect(node->value<Rect>());
        } else if (tag == "image-clip") {
            setImageClip(node->value<Rect>());
        } else if (tag == "image-fixed-ratio") {
            setImageFixedRatio(node->value<bool>());
        } else if (tag == "image-repeated") {
            setImageRepeated(node->value<bool>());
        } else if (tag == "image-color") {
            setImageColor(node->value<Color>());
        } else if (tag == "image-border-top") {
            setImageBorderTop(node->value<int>());
        } else if (tag == "image-border-right") {
            setImageBorderRight(node->value<int>());
        } else if (tag == "image-border-bottom") {
            setImageBorderBottom(node->value<int>());
        } else if (tag == "image-border-left") {
            setImageBorderLeft(node->value<int>());
        } else if (tag == "image-border") {
            setImageBorder(node->value<int>());
        } else if (tag == "image-auto-resize") {
            setImageAutoResize(node->value<bool>());
        } else if (tag == "image-individual-animation") {
            setImageIndividualAnimation(node->value<bool>());
        }
    }
}

// An empty source removes the image. Otherwise the two kinds of source differ in how they fail:
// Base64 errors leave through the exception before setImageTexture is reached, so the old texture
// stays, while a failed file load is logged and the widget ends up with no texture.
void UIWidget::setImageSource(const std::string& source, const bool base64)
{
    if (source.empty()) {
        m_imageSource.clear();
        setImageTexture(nullptr);
        return;
    }

    TexturePtr texture;
    if (base64) {
        // A bad text throws to the caller, the style loader or the script.
        const std::string bytes = stdext::base64_decode(source);
        texture = g_textures.loadTexture(bytes, "base64 image of widget '" + m_id + "'");
    } else {
        // Stored before loading, so the widget still names the requested file when the load fails.
        m_imageSource = source;
        try {
            // Smoothness is read at this moment, which is why the style parser sets it before any
            // source.
            texture = g_textures.getTexture(source, hasProp(PropImageSmooth));
        } catch (const std::exception& e) {
            g_logger.error("unable to load image '{}' of widget '{}': {}", source, m_id, e.what());
        }
    }
    setImageTexture(texture);
}

void UIWidget::setImageTexture(const TexturePtr& texture)
{
    // Done before the null check, so that taking an image away is redrawn too.
    invalidateImageCache();
    repaint();
    m_imageTexture = texture;
    if (!texture)
        return;

    if (texture->isAnimatedTexture()) {
        // With individual animation the widget counts its own frames and only its own timer and
        // frame start over. Otherwise the frame state is in the texture object, and the restart
        // shows in everything that draws that object.
        if (hasProp(PropImageIndividualAnimation)) {
            m_imageAnimationTimer.restart();
            m_imageAnimationFrame = 0;
        } else {
            std::static_pointer_cast<AnimatedTexture>(texture)->restart();
        }
    }

    const bool autoResize = hasProp(PropImageAutoResize);
    // A widget with a real size keeps it unless auto-resize is on. For a 64x32 texture, a 0x20
    // widget becomes 64x20 without auto-resize and 64x32 with it.
    if (m_rect.width() >= 1 && m_rect.height() >= 1 && !autoResize)
        return;
    Rect rect = m_rect;
    if (rect.width() < 1 || autoResize)
        rect.setWidth(texture->getWidth());
    if (rect.height() < 1 || autoResize)
        rect.setHeight(texture->getHeight());
    // The texture is already stored here, so whatever the new rect sets off finds the new image.
    setRect(rect);
}

// 0 means there is no texture, so callers need no check of their own.
int UIWidget::getImageTextureWidth() const
{
    return m_imageTexture ? m_imageTexture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    return m_imageTexture ? m_imageTexture->getHeight() : 0;
}

void UIWidget::setImageClip(const Rect& clip)
{
    m_imageClip = clip;
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageOffsetX(const int x)
{
    m_imageRect.setLeft(x);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageOffsetY(const int y)
{
    m_imageRect.setTop(y);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageOffset(const Point& offset)
{
    m_imageRect.moveTo(offset);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageWidth(const int width)
{
    m_imageRect.setWidth(width);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageHeight(const int height)
{
    m_imageRect.setHeight(height);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageSize(const Size& size)
{
    m_imageRect.setSize(size);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = rect;
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageColor(const Color& color)
{
    m_imageColor = color;
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageFixedRatio(const bool fixedRatio)
{
    setProp(PropImageFixedRatio, fixedRatio);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageRepeated(const bool repeated)
{
    setProp(PropImageRepeated, repeated);
    invalidateImageCache();
    repaint();
}

// Setting one side leaves the other three as they were. Each border setter turns PropImageBordered
// on and none turns it off, not even for a border of 0.
void UIWidget::setImageBorderTop(const int border)
{
    m_imageBorder[SideTop] = border;
    setProp(PropImageBordered, true);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageBorderRight(const int border)
{
    m_imageBorder[SideRight] = border;
    setProp(PropImageBordered, true);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageBorderBottom(const int border)
{
    m_imageBorder[SideBottom] = border;
    setProp(PropImageBordered, true);
    invalidateImageCache();
    repaint();
}

void UIWidget::setImageBorderLeft(const int border)
{
    m_imageBorder[SideLeft] = border;
    setProp(PropImageBordered, true);
    invalidateImageCache();
    repaint();
}

// Overwrites all four sides, including those set one by one before.
void UIWidget::setImageBorder(const int border)
{
    m_imageBorder.fill(border);
    setProp(PropImageBordered, true);
    invalidateImageCache();
    repaint();
}
