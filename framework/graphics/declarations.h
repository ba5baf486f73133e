// Forward declarations and shared-pointer aliases of the graphics layer.
#pragma once

#include <cstdint>
#include <memory>

class Image;
class ApngDecoder;
class DrawPool;
class DrawPoolManager;
class Graphics;
class ParticleManager;

// The draw pool a drawing goes to; LAST also stands for "no pool selected".
enum DrawPoolType : uint8_t
{
    MAP = 0,
    CREATURE_INFORMATION = 1,
    LIGHT = 2,
    FOREGROUND_MAP = 3,
    FOREGROUND = 4,
    LAST = 5,
};

using ImagePtr = std::shared_ptr<Image>;
