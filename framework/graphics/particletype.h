// The look and the motion ranges of one kind of particle, read from a Particle node of a particle
// file. Shared read-only by the emitters and particles made from it; logic thread.
#pragma once

#include <string>
#include <vector>

#include <framework/util/color.h>
#include <framework/util/size.h>

#include "declarations.h"

// A closed range drawn uniformly; both ends equal for a fixed value.
struct ParticleRange
{
    float min { 0.0f };
    float max { 0.0f };
};

class ParticleType
{
public:
    ParticleType();

    // Throws stdext::exception on a value that does not read or on colours that do not match their stops.
    void load(const QVMLNodePtr& node);

    const std::string& getName() const { return m_name; }

    // A coordinate or size in whole pixels, truncated; values a file or a long flight can reach
    // beyond the screen's range are held at a bound far outside it, and NaN gives 0.
    static int toPixels(float value);

    // Angles in radians.
    ParticleRange positionRadius;
    ParticleRange positionAngle;
    ParticleRange velocity;
    ParticleRange velocityAngle;
    ParticleRange acceleration;
    ParticleRange accelerationAngle;
    ParticleRange duration;
    ParticleRange randomSizeMultiplier;
    // Negative: physics for the whole lifetime.
    float ignorePhysicsAfter { -1.0f };
    Size startSize { 32, 32 };
    Size finalSize { 32, 32 };
    // One colour per stop; a stop is an age in seconds.
    std::vector<Color> colors;
    std::vector<float> colorsStops;
    TexturePtr texture;
    int compositionMode { 0 };

private:
    std::string m_name;
};
