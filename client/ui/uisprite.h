// A widget that shows one sprite of the loaded sprite file, by its id, in a colour, stretched over
// its padding rect above its background. Logic thread.
#pragma once

#include <memory>

#include <framework/graphics/declarations.h>
#include <framework/ui/uiwidget.h>
#include <framework/util/color.h>

class UISprite : public UIWidget
{
public:
    void drawSelf(DrawPoolType drawPane) override;

    // 0 clears; the sprite's picture is read at the next draw.
    void setSpriteId(int id);
    void clearSprite() { setSpriteId(0); }
    void setSpriteColor(const Color& color);

    int getSpriteId() const { return m_spriteId; }
    const Color& getSpriteColor() const { return m_spriteColor; }
    // Whether a sprite of the id was found (an empty sprite, or one not read yet, is none).
    bool hasSprite() const;

private:
    // Reads the picture once; a sprite its reader holds at this moment is asked for again later.
    const TexturePtr& texture();

    int m_spriteId { 0 };
    Color m_spriteColor { Color::white };
    TexturePtr m_texture;
    bool m_looked { false };
};

using UISpritePtr = std::shared_ptr<UISprite>;
