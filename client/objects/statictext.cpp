/*
 * Builds a speech bubble's text from a queue of timed messages and draws it. addMessage queues a
 * text, compose rebuilds the whole cached text, and a scheduled event waits for the oldest message
 * to end. When it fires, update drops that message and either schedules the next or asks the map
 * to remove the bubble. A shared_ptr must own the bubble before its first message, since
 * scheduling calls shared_from_this.
 */
#include "statictext.h"

#include <algorithm>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/events/scheduledevent.h>
#include <framework/graphics/fontmanager.h>
#include <framework/util/rectfit.h>

#include <client/core/gameconfig.h>

#include "thingworld.h"

namespace {

// How a message mode heads the bubble and colours it.
struct ModeStyle
{
    uint8_t mode;
    const char* verb; // null: no heading
    Color color;
};

constexpr Color SpeechYellow = Color::from8bit(239, 239, 0);
constexpr Color MonsterOrange = Color::from8bit(254, 101, 0);
constexpr Color NpcBlue = Color::from8bit(95, 247, 247);

constexpr ModeStyle ModeStyles[] = {
    { 1, " says:\n", SpeechYellow },
    { 2, " whispers:\n", SpeechYellow },
    { 3, " yells:\n", SpeechYellow },
    { 9, nullptr, MonsterOrange },
    { 34, nullptr, MonsterOrange },
    { 35, nullptr, MonsterOrange },
    { 43, nullptr, MonsterOrange },
    { 44, nullptr, MonsterOrange },
    { 10, " says:\n", NpcBlue },
    { 51, " says:\n", NpcBlue },
};

// Yelling modes stay twice as long.
constexpr uint8_t LongModes[] = { 3, 35, 43 };

const ModeStyle* styleOf(const Qrv::MessageMode mode)
{
    for (const ModeStyle& style : ModeStyles) {
        if (style.mode == mode)
            return &style;
    }
    return nullptr;
}

} // namespace

StaticText::StaticText()
{
    m_cachedText.setFont(g_gameConfig.getStaticTextFont());
    m_cachedText.setAlign(Fw::AlignCenter);
}

bool StaticText::addMessage(const std::string& name, const Qrv::MessageMode mode, const std::string& text)
{
    if (!m_messages.empty()) {
        if (name != m_name || mode != m_mode)
            return false;
        if (m_messages.size() >= MaxMessages) {
            m_messages.pop_front();
            // The pending event was timed for the message just dropped. Left running, it would
            // take the next message at the wrong time; cleared, it lets the end of this method
            // schedule one for the new oldest.
            if (m_updateEvent) {
                m_updateEvent->cancel();
                m_updateEvent = nullptr;
            }
        }
    } else {
        m_name = name;
        m_mode = mode;
    }

    // With 50 ms per character and a minimum of 3000, 100 characters stay 5000 ms and 10
    // characters 3000. A mode in LongModes doubles the 5000 to 10000, and load halves the result.
    int64_t duration
        = std::max<int64_t>(static_cast<int64_t>(g_gameConfig.getStaticDurationPerCharacter()) * text.size(),
            g_gameConfig.getMinStaticTextDuration());
    if (std::find(std::begin(LongModes), std::end(LongModes), mode) != std::end(LongModes))
        duration *= 2;
    if (ThingWorld::isUnderLoad())
        duration >>= 1;

    m_messages.push_back({ text, g_clock.millis() + duration });
    compose();
    if (!m_updateEvent)
        scheduleUpdate();
    return true;
}

std::string StaticText::getFirstMessage() const
{
    return m_messages.empty() ? std::string() : m_messages.front().text;
}

void StaticText::setText(const std::string& text)
{
    m_cachedText.setText(text);
}

void StaticText::setFont(const std::string& fontName)
{
    m_cachedText.setFont(g_fonts.getFont(fontName));
}

// Replaces whatever setText stored and, for a mode in the table, the colour from setColor. An
// unknown mode gets no heading and keeps the current colour.
void StaticText::compose()
{
    std::string text;
    if (const ModeStyle* style = styleOf(m_mode)) {
        if (style->verb)
            text = m_name + style->verb;
        m_color = style->color;
    } else {
        g_logger.warning("Unknown speak type: {}", static_cast<int>(m_mode));
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_messages[i].text;
    }
    m_cachedText.setText(text);
    m_cachedText.wrapText(MaxWidth);
}

void StaticText::scheduleUpdate()
{
    if (m_messages.empty())
        return;
    // Only the front message is timed. If it ends at 10000 and the one behind it at 6000, the
    // second outstays its time, then gets a delay of 0 instead of -4000.
    const int64_t delay = std::max<int64_t>(0, m_messages.front().endTime - g_clock.millis());
    // Held weakly: the bubble keeps its event, and an event holding the bubble would keep both
    // alive for ever once nobody else holds the bubble.
    const std::weak_ptr<StaticText> weak = std::static_pointer_cast<StaticText>(shared_from_this());
    m_updateEvent = g_dispatcher.scheduleEvent(
        [weak] {
            if (const auto self = weak.lock()) {
                // Cleared first because addMessage takes a non-null event as one still pending and
                // would schedule nothing.
                self->m_updateEvent = nullptr;
                self->update();
            }
        },
        static_cast<int>(std::min<int64_t>(delay, INT32_MAX)));
}

void StaticText::update()
{
    if (!m_messages.empty())
        m_messages.pop_front();
    if (!m_messages.empty()) {
        compose();
        scheduleUpdate();
        return;
    }
    // A strong reference this time: it keeps the bubble alive until the map dispatcher has run the
    // removal.
    const auto self = std::static_pointer_cast<StaticText>(shared_from_this());
    g_mapDispatcher.addEvent([self] { ThingWorld::removeStaticText(self); });
}

void StaticText::drawText(const Point& dest, const Rect& parentRect)
{
    const Size& size = m_cachedText.getTextSize();
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);
    const float scale = ThingWorld::getFrameLoad().staticTextScale;
    // Centred on dest.x with its bottom at dest.y, then shifted by an offset that shrinks as the
    // scale grows. At scale 1, a 100 by 30 text for dest (200, 150) starts at (170, 125); at scale
    // 2 the shift is (10, 2).
    Rect rect(dest.x - w / 2 + static_cast<int>(20 / scale), dest.y - h + static_cast<int>(5 / scale), w, h);

    if (scale == 1.0f && w != 0 && parentRect.isValid())
        pushInside(rect, parentRect);
    m_cachedText.draw(rect, m_color);
}
