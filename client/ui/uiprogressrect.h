// A widget whose background fills clockwise from twelve o'clock by a percentage, set directly or
// run by a timer over a duration (cooldowns, casting bars); reversed, it empties instead. Its text
// can show the remaining time or the percentage. Logic thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <framework/core/timer.h>
#include <framework/ui/uiwidget.h>

class UIProgressRect : public UIWidget
{
public:
    void drawSelf(DrawPoolType drawPane) override;

    // Kept within [0, 100]; stops a running timer.
    void setPercent(float percent);
    float getPercent() const;
    void setDuration(const uint32_t milliseconds) { m_duration = milliseconds; }
    uint32_t getDuration() const { return m_duration; }
    // Runs the percentage from 0 to 100 over the duration, from now.
    void start();
    // Holds the percentage where the timer has brought it.
    void stop();
    // Milliseconds the timer has run, at most the duration; held once stopped.
    uint32_t getTimeElapsed() const;
    // The widget's text shows the seconds left ("3s") or the percentage ("40%") while either is on.
    void showTime(bool show);
    void showProgress(bool show);
    // The filled part is the one the percentage has not reached.
    void setPercentReverse(const bool reverse) { m_percentReverse = reverse; }
    bool isPercentReverse() const { return m_percentReverse; }
    bool isRunning() const { return m_running; }

    // The outline of the part of the rect swept clockwise from twelve o'clock between two
    // percentages: the centre first, then the points on the edge in order, as a triangle fan.
    static std::vector<Point> fillOutline(const Rect& rect, float fromPercent, float toPercent);

private:
    void updateText();

    Timer m_timer;
    float m_percent { 0.0f };
    uint32_t m_duration { 0 };
    uint32_t m_elapsed { 0 };
    bool m_running { false };
    bool m_showTime { false };
    bool m_showProgress { false };
    bool m_percentReverse { false };
};

using UIProgressRectPtr = std::shared_ptr<UIProgressRect>;
