#include "uiprogressrect.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include <framework/graphics/drawpoolmanager.h>

namespace {

float clampPercent(const float percent)
{
    return std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

} // namespace

void UIProgressRect::setPercent(const float percent)
{
    m_running = false;
    m_percent = clampPercent(percent);
    updateText();
    repaint();
}

float UIProgressRect::getPercent() const
{
    if (!m_running)
        return m_percent;
    if (m_duration == 0)
        return 100.0f;
    return clampPercent(100.0f * static_cast<float>(getTimeElapsed()) / static_cast<float>(m_duration));
}

void UIProgressRect::start()
{
    m_timer.restart();
    m_elapsed = 0;
    m_running = true;
    updateText();
    repaint();
}

void UIProgressRect::stop()
{
    if (!m_running)
        return;
    m_elapsed = getTimeElapsed();
    m_percent = getPercent();
    m_running = false;
    updateText();
    repaint();
}

uint32_t UIProgressRect::getTimeElapsed() const
{
    if (!m_running)
        return m_elapsed;
    const int64_t elapsed = std::max<int64_t>(m_timer.ticksElapsed(), 0);
    return static_cast<uint32_t>(std::min<int64_t>(elapsed, m_duration));
}

void UIProgressRect::showTime(const bool show)
{
    m_showTime = show;
    updateText();
}

void UIProgressRect::showProgress(const bool show)
{
    m_showProgress = show;
    updateText();
}

void UIProgressRect::updateText()
{
    if (m_showTime) {
        const uint32_t left = m_duration - std::min(getTimeElapsed(), m_duration);
        // Rounded up: "1s" until the last millisecond has gone.
        setText(fmt::format("{}s", (left + 999) / 1000));
    } else if (m_showProgress) {
        setText(fmt::format("{}%", static_cast<int>(getPercent())));
    }
}

std::vector<Point> UIProgressRect::fillOutline(const Rect& rect, const float fromPercent, const float toPercent)
{
    const float from = clampPercent(fromPercent);
    const float to = clampPercent(toPercent);
    if (!rect.isValid() || to <= from)
        return {};
    // The rect's pixels cover [left, right + 1) x [top, bottom + 1).
    const float left = static_cast<float>(rect.left());
    const float top = static_cast<float>(rect.top());
    const float right = static_cast<float>(rect.right() + 1);
    const float bottom = static_cast<float>(rect.bottom() + 1);
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    const float halfWidth = (right - left) / 2.0f;
    const float halfHeight = (bottom - top) / 2.0f;
    const auto toPoint = [](const float x, const float y) {
        return Point(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    };
    // Where the ray at a share of the turn, clockwise from straight up, leaves the rect.
    const auto edgeAt = [&](const float percent) {
        const double angle = 2.0 * std::numbers::pi * percent / 100.0;
        const double dx = std::sin(angle);
        const double dy = -std::cos(angle);
        const double tx = std::abs(dx) > 1e-9 ? halfWidth / std::abs(dx) : INFINITY;
        const double ty = std::abs(dy) > 1e-9 ? halfHeight / std::abs(dy) : INFINITY;
        const double t = std::min(tx, ty);
        return toPoint(static_cast<float>(cx + t * dx), static_cast<float>(cy + t * dy));
    };
    // The corners, clockwise from the top-right, at the shares of the turn where the rays meet them.
    const float cornerShare = static_cast<float>(std::atan2(halfWidth, halfHeight) / (2.0 * std::numbers::pi) * 100.0);
    const std::pair<float, Point> corners[] = {
        { cornerShare, toPoint(right, top) },
        { 50.0f - cornerShare, toPoint(right, bottom) },
        { 50.0f + cornerShare, toPoint(left, bottom) },
        { 100.0f - cornerShare, toPoint(left, top) },
    };
    std::vector<Point> outline { toPoint(cx, cy), edgeAt(from) };
    for (const auto& [share, corner] : corners) {
        if (share > from && share < to)
            outline.push_back(corner);
    }
    outline.push_back(edgeAt(to));
    return outline;
}

void UIProgressRect::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    if (m_running && (m_showTime || m_showProgress))
        updateText();
    const float percent = getPercent();
    const std::vector<Point> outline
        = m_percentReverse ? fillOutline(getRect(), percent, 100.0f) : fillOutline(getRect(), 0.0f, percent);
    for (size_t i = 2; i < outline.size(); ++i)
        g_drawPool.addFilledTriangle(outline[0], outline[i - 1], outline[i], getBackgroundColor());
    drawBorder(getRect());
    drawImage(getRect());
    drawIcon(getRect());
    drawText(getRect());
    // A running timer moves the fill every frame until it has swept the whole turn.
    if (m_running && getTimeElapsed() < m_duration)
        repaint();
}
