// A place on the game map: tile column x, tile row y and floor z (0 is the highest floor). The
// default value (65535, 65535, 255) means no position. A plain value, used on any thread; the
// highest floor comes from the game configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "const.h"

class Position
{
public:
    constexpr Position() = default;
    constexpr Position(const int32_t x, const int32_t y, const uint8_t z)
        : x(x)
        , y(y)
        , z(z)
    { }

    // x and y from 0 to 65534 and z not above the configured highest floor.
    bool isValid() const;

    // The neighbour in that direction on the same floor; InvalidDirection gives the same position.
    Position translatedToDirection(Qrv::Direction direction) const;

    // n floors higher or deeper; refused, and nothing changes, when the floor would leave 0 to the
    // highest floor.
    bool up(uint8_t n = 1);
    bool down(uint8_t n = 1);
    // The position that covers this one seen from n floors higher (x + n, y + n, z - n), or the one
    // it covers n floors deeper (x - n, y - n, z + n); all three fields change or none does.
    bool upDiagonal(int8_t n = 1);
    bool downDiagonal(int8_t n = 1);

    constexpr bool operator==(const Position& other) const = default;

    struct Hasher
    {
        size_t operator()(const Position& position) const;
    };

    int32_t x { 65535 };
    int32_t y { 65535 };
    uint8_t z { 255 };
};

// The angle from one position to another in radians, counter-clockwise from East with North at a
// quarter turn, in [0, 2π); -1 when both have the same x and y, whatever their floors.
double getAngleFromPos(const Position& from, const Position& to);
// The direction of the 45-degree sector that angle falls into; East when x and y are the same.
Qrv::Direction getDirectionFromPos(const Position& from, const Position& to);
