// A short text that rises from a tile and fades out (damage, healing, experience): made by the
// protocol's text messages and handed to the map, which places it, merges equal-coloured numbers
// that follow each other on one spot into their sum, stacks others, and drops it when its time is
// up. Logic thread only.
#pragma once

#include <string>

#include <framework/core/timer.h>
#include <framework/graphics/cachedtext.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>

#include <client/core/position.h>

#include "declarations.h"

class AnimatedText : public LuaObject
{
public:
    AnimatedText();
    AnimatedText(const std::string& text, const Color& color);

    void setText(const std::string& text) { m_cachedText.setText(text); }
    const std::string& getText() const { return m_cachedText.getText(); }
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    void setFont(const BitmapFontPtr& font) { m_cachedText.setFont(font); }
    const BitmapFontPtr& getFont() const { return m_cachedText.getFont(); }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Point& getOffset() const { return m_offset; }
    void setPosition(const Position& position) { m_position = position; }
    const Position& getPosition() const { return m_position; }
    const CachedText& getCachedText() const { return m_cachedText; }
    int64_t getElapsed() const { return m_timer.ticksElapsed(); }

    // The map placed the text: its life starts, and the map drops it when it is over.
    void onAppear();
    // Takes a younger text of the same colour and font into this one as the sum of both numbers;
    // false, changing nothing, when either is not a whole number or the sum does not fit.
    bool merge(const AnimatedTextPtr& other);
    void drawText(const Point& dest, const Rect& visibleRect);

    // The life of a text in milliseconds: the configured duration, halved while the frame rate
    // suffers under optimisation.
    static int lifetime();

private:
    Color m_color { Color::white };
    Timer m_timer;
    CachedText m_cachedText;
    Point m_offset;
    Position m_position;
};
