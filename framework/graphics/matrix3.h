// A 3x3 float matrix of the painter, the frame buffers and the draw pools: row-major, used with row
// vectors (a point is (x, y, 1) on the left, so a translation sits in the third row), with the hash
// of its nine values kept beside them. Two matrices are taken as equal when their hashes are. A
// plain value, used on any thread.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include <framework/stdext/hash.h>
#include <framework/util/size.h>

class Matrix3
{
public:
    // The identity.
    constexpr Matrix3()
        : Matrix3(std::array<float, 9> { 1, 0, 0, 0, 1, 0, 0, 0, 1 })
    { }
    constexpr explicit Matrix3(const std::array<float, 9>& values)
        : m_values(values)
        , m_hash(hashOf(values))
    { }
    constexpr Matrix3(const float m11, const float m12, const float m13, const float m21, const float m22,
        const float m23, const float m31, const float m32, const float m33)
        : Matrix3(std::array<float, 9> { m11, m12, m13, m21, m22, m23, m31, m32, m33 })
    { }

    // Pixels of a w x h target to clip space: (0, 0) is the top-left corner.
    static constexpr Matrix3 projection(const Size& size)
    {
        return { 2.0f / size.width(), 0, 0, 0, -2.0f / size.height(), 0, -1, 1, 1 };
    }

    static constexpr Matrix3 translation(const float x, const float y) { return { 1, 0, 0, 0, 1, 0, x, y, 1 }; }
    // About the origin; with y running down the screen a positive angle (radians) turns clockwise.
    static Matrix3 rotation(const float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return { c, s, 0, -s, c, 0, 0, 0, 1 };
    }
    static Matrix3 rotation(const float x, const float y, const float angle)
    {
        return translation(-x, -y) * rotation(angle) * translation(x, y);
    }
    static constexpr Matrix3 scale(const float factor) { return { factor, 0, 0, 0, factor, 0, 0, 0, 1 }; }

    // this x other: with row vectors, this is applied first.
    constexpr Matrix3 operator*(const Matrix3& other) const
    {
        std::array<float, 9> product {};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                for (int k = 0; k < 3; ++k)
                    product[row * 3 + column] += m_values[row * 3 + k] * other.m_values[k * 3 + column];
        return Matrix3(product);
    }

    constexpr float operator()(const int row, const int column) const { return m_values[row * 3 + column]; }
    // The nine values row after row, as glUniformMatrix3fv takes them without transposing (GLSL
    // then reads the transpose, which turns its column-vector products into our row-vector ones).
    constexpr const float* data() const { return m_values.data(); }
    constexpr uint64_t hash() const { return m_hash; }
    constexpr bool isIdentity() const { return m_hash == IdentityHash; }
    constexpr bool operator==(const Matrix3& other) const { return m_hash == other.m_hash; }

    static constexpr uint64_t hashOf(const std::array<float, 9>& values)
    {
        uint64_t hash = 0;
        for (const float value : values)
            hash = stdext::hash_combine(hash, stdext::hash_float(value));
        return hash;
    }

    static constexpr uint64_t IdentityHash = 0xCF3907C47520BC13ull;

private:
    std::array<float, 9> m_values;
    uint64_t m_hash;
};

static_assert(Matrix3().hash() == Matrix3::IdentityHash);
