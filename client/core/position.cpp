#include "position.h"

#include <array>
#include <cmath>

#include "gameconfig.h"

namespace {

// The single-precision values of 2π and 180/π widened to double: the angles scripts have always
// been given, and the sector bounds below are compared against them.
constexpr double FullTurn = 6.2831854820251465;
constexpr double DegreesPerRadian = 57.2957763671875;

struct Offset
{
    int32_t dx;
    int32_t dy;
};

// Indexed by Qrv::Direction up to NorthWest.
constexpr std::array<Offset, 8> DirectionOffsets { {
    { 0, -1 }, // North
    { 1, 0 }, // East
    { 0, 1 }, // South
    { -1, 0 }, // West
    { 1, -1 }, // NorthEast
    { 1, 1 }, // SouthEast
    { -1, 1 }, // SouthWest
    { -1, -1 }, // NorthWest
} };

struct Sector
{
    double below;
    Qrv::Direction direction;
};

// Each sector ends below its bound and starts where the one before ends; past 337.5 is East again.
constexpr std::array<Sector, 8> Sectors { {
    { 22.5, Qrv::East },
    { 67.5, Qrv::NorthEast },
    { 112.5, Qrv::North },
    { 157.5, Qrv::NorthWest },
    { 202.5, Qrv::West },
    { 247.5, Qrv::SouthWest },
    { 292.5, Qrv::South },
    { 337.5, Qrv::SouthEast },
} };

// A floor is acceptable when it is not negative read as a signed byte and not above the highest.
bool acceptableFloor(const uint8_t z)
{
    return static_cast<int8_t>(z) >= 0 && z <= g_gameConfig.getMapMaxZ();
}

bool acceptableCoordinate(const int64_t value)
{
    return value >= 0 && value < 65536;
}

// Up by steps floors, moving x and y by steps as well (negative steps go down); all or nothing.
bool moveDiagonally(Position& position, const int steps)
{
    const int64_t newX = int64_t(position.x) + steps;
    const int64_t newY = int64_t(position.y) + steps;
    const auto floor = static_cast<uint8_t>(position.z - steps);
    if (!acceptableCoordinate(newX) || !acceptableCoordinate(newY) || !acceptableFloor(floor))
        return false;
    position.x = static_cast<int32_t>(newX);
    position.y = static_cast<int32_t>(newY);
    position.z = floor;
    return true;
}

} // namespace

bool Position::isValid() const
{
    return x >= 0 && x <= 65534 && static_cast<uint32_t>(y) <= 65534 && z <= g_gameConfig.getMapMaxZ();
}

Position Position::translatedToDirection(const Qrv::Direction direction) const
{
    if (direction >= DirectionOffsets.size())
        return *this;
    const Offset& offset = DirectionOffsets[direction];
    // Unsigned arithmetic: a step off the edge of the 32-bit range wraps instead of overflowing.
    return { static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(offset.dx)),
        static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(offset.dy)), z };
}

bool Position::up(const uint8_t n)
{
    const auto floor = static_cast<uint8_t>(z - n);
    if (!acceptableFloor(floor))
        return false;
    z = floor;
    return true;
}

bool Position::down(const uint8_t n)
{
    const auto floor = static_cast<uint8_t>(z + n);
    if (!acceptableFloor(floor))
        return false;
    z = floor;
    return true;
}

bool Position::upDiagonal(const int8_t n)
{
    return moveDiagonally(*this, n);
}

bool Position::downDiagonal(const int8_t n)
{
    return moveDiagonally(*this, -n);
}

size_t Position::Hasher::operator()(const Position& position) const
{
    // x·131072 + y·16 + z in 32 bits, as a signed value widened to 64: tables keyed by position
    // have always been spread by this value.
    const uint32_t value
        = (static_cast<uint32_t>(position.x) << 17) + (static_cast<uint32_t>(position.y) << 4) + position.z;
    return static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

double getAngleFromPos(const Position& from, const Position& to)
{
    if (from.x == to.x && from.y == to.y)
        return -1;
    // Differences in double: exact for every pair of 32-bit coordinates.
    const double angle = std::atan2(double(from.y) - double(to.y), double(to.x) - double(from.x));
    return angle < 0 ? angle + FullTurn : angle;
}

Qrv::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    if (from.x == to.x && from.y == to.y)
        return Qrv::East;
    const double degrees = getAngleFromPos(from, to) * DegreesPerRadian;
    if (!(degrees >= 0))
        return Qrv::InvalidDirection;
    for (const Sector& sector : Sectors) {
        if (degrees < sector.below)
            return sector.direction;
    }
    return degrees < 360 ? Qrv::East : Qrv::InvalidDirection;
}
