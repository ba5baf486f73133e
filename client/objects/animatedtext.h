// A text that rises over a position for a moment (damage, healing, experience): made by the
// protocol's animated-text message and handed to the map. Logic thread only.
#pragma once

#include <string>

#include <cstdint>
#include <client/core/position.h>

class AnimatedText
{
public:
    // The colour is the server's 8-bit palette index.
    AnimatedText(const uint8_t color, std::string text)
        : m_color(color)
        , m_text(std::move(text))
    { }

    uint8_t getColor() const { return m_color; }
    const std::string& getText() const { return m_text; }
    void setPosition(const Position& position) { m_position = position; }
    const Position& getPosition() const { return m_position; }

private:
    uint8_t m_color;
    std::string m_text;
    Position m_position;
};
