// A 2D extent (width and height); a plain value usable from any thread. A size with a negative
// or zero side is not valid.
#pragma once

template <typename T> class TSize
{
public:
    constexpr TSize() = default;
    constexpr TSize(const T width, const T height)
        : m_width(width)
        , m_height(height)
    { }

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(const T width) { m_width = width; }
    constexpr void setHeight(const T height) { m_height = height; }
    constexpr void resize(const T width, const T height)
    {
        m_width = width;
        m_height = height;
    }

    constexpr bool isValid() const { return m_width > 0 && m_height > 0; }
    constexpr T area() const { return m_width * m_height; }

    constexpr bool operator==(const TSize& other) const = default;

private:
    T m_width { -1 };
    T m_height { -1 };
};

using Size = TSize<int>;
using SizeF = TSize<float>;
