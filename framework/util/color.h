// The RGBA colour of the whole program: four float channels from 0 to 1 together with the packed
// 8-bit form (red in the lowest byte, alpha in the highest). A plain value type, used on any thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "declarations.h"

class Color
{
public:
    // White, like a colour read from text that does not parse.
    constexpr Color() = default;
    constexpr Color(const float r, const float g, const float b, const float a = 1.0f)
        : m_r(r)
        , m_g(g)
        , m_b(b)
        , m_a(a)
    {
        update();
    }
    // Integer channels would be taken as floats far above 1: 8-bit channels go through from8bit.
    Color(int r, int g, int b, int a = 255) = delete;
    constexpr explicit Color(const uint32_t rgba)
        : m_r((rgba & 0xff) / 255.0f)
        , m_g(((rgba >> 8) & 0xff) / 255.0f)
        , m_b(((rgba >> 16) & 0xff) / 255.0f)
        , m_a(((rgba >> 24) & 0xff) / 255.0f)
        , m_rgba(rgba)
    { }
    // Any notation the stream reader takes; text that does not parse as a whole gives white.
    explicit Color(std::string_view text);

    static constexpr Color from8bit(const uint8_t r, const uint8_t g, const uint8_t b, const uint8_t a = 255)
    {
        return Color(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
    }

    constexpr float r() const { return m_r; }
    constexpr float g() const { return m_g; }
    constexpr float b() const { return m_b; }
    constexpr float a() const { return m_a; }
    constexpr uint8_t r8() const { return m_rgba & 0xff; }
    constexpr uint8_t g8() const { return (m_rgba >> 8) & 0xff; }
    constexpr uint8_t b8() const { return (m_rgba >> 16) & 0xff; }
    constexpr uint8_t a8() const { return (m_rgba >> 24) & 0xff; }
    constexpr uint32_t rgba() const { return m_rgba; }

    constexpr void setRed(const uint8_t value) { m_r = value / 255.0f, update(); }
    constexpr void setGreen(const uint8_t value) { m_g = value / 255.0f, update(); }
    constexpr void setBlue(const uint8_t value) { m_b = value / 255.0f, update(); }
    constexpr void setAlpha(const uint8_t value) { m_a = value / 255.0f, update(); }

    // Rebuilds the packed form: each channel times 255, truncated, clamped to 0..255 (so every
    // 8-bit value survives the trip to float and back).
    constexpr void update()
    {
        m_rgba = uint32_t(pack(m_r)) | uint32_t(pack(m_g)) << 8 | uint32_t(pack(m_b)) << 16 | uint32_t(pack(m_a)) << 24;
    }

    // Equal when the packed forms are.
    constexpr bool operator==(const Color& other) const { return m_rgba == other.m_rgba; }

    static const Color alpha, white, black, red, darkRed, green, darkGreen, blue, darkBlue, pink, darkPink, yellow,
        darkYellow, teal, darkTeal, gray, darkGray, lightGray, orange;

private:
    static constexpr uint8_t pack(const float channel)
    {
        const float scaled = channel * 255.0f;
        if (!(scaled > 0.0f)) // also NaN
            return 0;
        if (scaled >= 255.0f)
            return 255;
        return static_cast<uint8_t>(scaled);
    }

    float m_r { 1.0f };
    float m_g { 1.0f };
    float m_b { 1.0f };
    float m_a { 1.0f };
    uint32_t m_rgba { 0xffffffff };
};

// Constant-initialised, so other static objects may copy them before main runs.
inline constexpr Color Color::alpha = Color::from8bit(0, 0, 0, 0);
inline constexpr Color Color::white = Color::from8bit(255, 255, 255);
inline constexpr Color Color::black = Color::from8bit(0, 0, 0);
inline constexpr Color Color::red = Color::from8bit(255, 0, 0);
inline constexpr Color Color::darkRed = Color::from8bit(128, 0, 0);
inline constexpr Color Color::green = Color::from8bit(0, 255, 0);
inline constexpr Color Color::darkGreen = Color::from8bit(0, 128, 0);
inline constexpr Color Color::blue = Color::from8bit(0, 0, 255);
inline constexpr Color Color::darkBlue = Color::from8bit(0, 0, 128);
inline constexpr Color Color::pink = Color::from8bit(255, 0, 255);
inline constexpr Color Color::darkPink = Color::from8bit(128, 0, 128);
inline constexpr Color Color::yellow = Color::from8bit(255, 255, 0);
inline constexpr Color Color::darkYellow = Color::from8bit(128, 128, 0);
inline constexpr Color Color::teal = Color::from8bit(0, 255, 255);
inline constexpr Color Color::darkTeal = Color::from8bit(0, 128, 128);
inline constexpr Color Color::gray = Color::from8bit(160, 160, 160);
inline constexpr Color Color::darkGray = Color::from8bit(128, 128, 128);
inline constexpr Color Color::lightGray = Color::from8bit(192, 192, 192);
inline constexpr Color Color::orange = Color::from8bit(255, 140, 0);

// Writes '#rrggbbaa' in lower case; the stream is left in decimal mode with a space as fill.
std::ostream& operator<<(std::ostream& out, const Color& color);
// Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", the built-in names, "rgb(", "rgba(", "hsl(",
// "hsla(" notation and the CSS colour names. Text that is not a colour leaves the colour unchanged,
// puts the word back and sets the fail state. A pair of non-hexadecimal digits after "#" throws
// stdext::string_error.
std::istream& operator>>(std::istream& in, Color& color);
