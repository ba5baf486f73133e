// The game configuration's fonts from the program's font manager.
#pragma once

#include "gamefontsource.h"

class FontManagerSource final : public GameFontSource
{
public:
    std::string loadTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor) override;
    Font getFont(const std::string& name) override;
    void setDefaultWidgetFont(const BitmapFontPtr& font) override;
};
