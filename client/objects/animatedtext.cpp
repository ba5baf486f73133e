/*
 * Times, merges and draws the short texts that float over the map. One timer, restarted when the
 * map places the text, drives the delayed removal, the window in which another number may be
 * added, and the rise and fade. The removal delay can be halved under load, while merging and
 * drawing measure against the full configured duration.
 */
#include "animatedtext.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <framework/events/eventdispatcher.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>

#include "thingworld.h"

namespace {

// A whole number as servers send them: digits with at most a leading minus. Nothing else, no empty
// text and no lone minus; a value past 64 bits is not a number here either.
std::optional<int64_t> wholeNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (!(ch >= '0' && ch <= '9') && !(ch == '-' && i == 0))
            return std::nullopt;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // A lone minus passes the loop above but fails here, as does a value past 64 bits: "-5" gives
    // -5, "-" gives nothing.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

AnimatedText::AnimatedText()
{
    m_cachedText.setFont(g_gameConfig.getAnimatedTextFont());
    m_cachedText.setAlign(Fw::AlignLeft);
}

AnimatedText::AnimatedText(const std::string& text, const Color& color)
    : AnimatedText()
{
    setText(text);
    m_color = color;
}

int AnimatedText::lifetime()
{
    const int duration = g_gameConfig.getAnimatedTextDuration();
    return ThingWorld::isUnderLoad() ? duration / 2 : duration;
}

void AnimatedText::onAppear()
{
    m_timer.restart();
    // The event holds a strong reference, so the text lives until its removal has run. The object
    // must already belong to a shared_ptr, or shared_from_this throws.
    const auto self = std::static_pointer_cast<AnimatedText>(shared_from_this());
    g_mapDispatcher.scheduleEvent([self] { ThingWorld::removeAnimatedText(self); }, lifetime());
}

bool AnimatedText::merge(const AnimatedTextPtr& other)
{
    if (!other || other->m_color.rgba() != m_color.rgba() || other->getFont() != getFont())
        return false;
    const double duration = g_gameConfig.getAnimatedTextDuration();
    // With a duration of 1000, merging is open for the first 400 ms. A merge does not restart the
    // timer, so the sum keeps the age of the older text.
    if (static_cast<double>(m_timer.ticksElapsed()) > duration / 2.5)
        return false;

    const std::optional<int64_t> mine = wholeNumber(getText());
    const std::optional<int64_t> theirs = wholeNumber(other->getText());
    if (!mine || !theirs)
        return false;
    int64_t sum = 0;
    if (__builtin_add_overflow(*mine, *theirs, &sum))
        return false;
    setText(std::to_string(sum));
    return true;
}

void AnimatedText::drawText(const Point& dest, const Rect& visibleRect)
{
    const float d = g_gameConfig.getAnimatedTextDuration();
    const float t = static_cast<float>(m_timer.ticksElapsed());
    const float e = ThingWorld::getFrameLoad().animatedTextScale;
    const Size& size = m_cachedText.getTextSize();
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);

    // Centres the text: half its width to the left, then a fixed shift to the right.
    float x = static_cast<float>(dest.x) + (-0.5f * static_cast<float>(w) + 24.0f / e);
    // At e = 1 and half the duration the text has drifted 2 + 2 = 4 to the left; the squared term
    // makes the drift speed up.
    if (g_gameFeatures.getFeature(Qrv::GameDiagonalAnimatedText))
        x -= 4.0f * e * t / d + 8.0f * e * t * t / (d * d);
    const float y = static_cast<float>(dest.y) + (-48.0f * e * t / d + 8.0f / e);

    Rect rect(static_cast<int>(x) + m_offset.x, static_cast<int>(y) + m_offset.y, w, h);
    if (!visibleRect.contains(rect))
        return;
    // The visibility test above needs the unscaled position, so the division comes after it.
    if (e != 1.0f)
        rect.moveTo(static_cast<int>(rect.left() / e), static_cast<int>(rect.top() / e));

    Color color = m_color;
    const float fadeStart = d / 1.2f;
    if (t > fadeStart) {
        // With d = 1200 the fade starts at 1000, and t = 1100 gives an alpha of 0.5. The clamp
        // holds it at 0 when t runs past d.
        const float alpha = std::clamp(1.0f - (t - fadeStart) / (d - fadeStart), 0.0f, 1.0f);
        color = Color(color.r(), color.g(), color.b(), alpha);
    }
    m_cachedText.draw(rect, color);
}
