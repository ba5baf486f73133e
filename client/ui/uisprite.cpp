#include "uisprite.h"

#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>

#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>

void UISprite::setSpriteId(const int id)
{
    if (id == m_spriteId)
        return;
    m_spriteId = id;
    m_texture.reset();
    m_looked = false;
    repaint();
}

void UISprite::setSpriteColor(const Color& color)
{
    m_spriteColor = color;
    repaint();
}

bool UISprite::hasSprite() const
{
    if (m_spriteId <= 0)
        return false;
    if (m_texture)
        return true;
    bool busy = false;
    const ImagePtr image = SpriteManager::isUsingSheets() ? g_spriteAppearances.getSpriteImage(m_spriteId, busy)
                                                          : g_sprites.getSpriteImage(m_spriteId, busy);
    return image != nullptr;
}

const TexturePtr& UISprite::texture()
{
    if (m_looked || m_spriteId <= 0)
        return m_texture;
    bool busy = false;
    const ImagePtr image = SpriteManager::isUsingSheets() ? g_spriteAppearances.getSpriteImage(m_spriteId, busy)
                                                          : g_sprites.getSpriteImage(m_spriteId, busy);
    if (busy)
        return m_texture;
    m_looked = true;
    if (image)
        m_texture = std::make_shared<Texture>(image);
    return m_texture;
}

void UISprite::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    drawBackground(getRect());
    if (const TexturePtr& sprite = texture())
        g_drawPool.addTexturedRect(getPaddingRect(), sprite, m_spriteColor);
    drawBorder(getRect());
    drawImage(getRect());
    drawIcon(getRect());
    drawText(getRect());
}
