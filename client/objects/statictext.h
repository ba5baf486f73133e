// A speech bubble over a speaker: the name and a verb of speaking, whispering or yelling, followed
// by the speaker's recent messages, each staying for a time that grows with its length. The map
// keeps the bubbles and places new ones; each message expires through a main-dispatcher event, and
// an empty bubble asks the map to drop it. Logic thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include <framework/events/declarations.h>
#include <framework/graphics/cachedtext.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <client/core/const.h>
#include <client/core/position.h>

class StaticText : public LuaObject
{
public:
    // Messages beyond this many push out the oldest.
    static constexpr size_t MaxMessages = 11;
    // Lines wrap at this width in pixels.
    static constexpr int MaxWidth = 275;

    StaticText();

    // False, changing nothing, for another speaker or another mode than the bubble's messages have.
    bool addMessage(const std::string& name, Qrv::MessageMode mode, const std::string& text);
    void setText(const std::string& text);
    // The default font for an unknown name.
    void setFont(const std::string& fontName);
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    void drawText(const Point& dest, const Rect& parentRect);
    // The text laid into the rectangle as it is, in the text's colour.
    void drawInRect(const Rect& rect) { m_cachedText.draw(rect, m_color); }

    const std::string& getName() const { return m_name; }
    Qrv::MessageMode getMessageMode() const { return m_mode; }
    size_t getMessageCount() const { return m_messages.size(); }
    // The oldest message still shown; empty without one.
    std::string getFirstMessage() const;
    const std::string& getText() const { return m_cachedText.getText(); }
    const CachedText& getCachedText() const { return m_cachedText; }
    void setPosition(const Position& position) { m_position = position; }
    const Position& getPosition() const { return m_position; }

    // Drops the oldest message when its time is up; the map drops an emptied bubble.
    void update();
    void scheduleUpdate();

private:
    struct Message
    {
        std::string text;
        int64_t endTime { 0 };
    };

    void compose();

    std::deque<Message> m_messages;
    std::string m_name;
    Qrv::MessageMode m_mode { Qrv::MessageNone };
    Color m_color { Color::white };
    CachedText m_cachedText;
    ScheduledEventPtr m_updateEvent;
    Position m_position;
};
