// A picture that the window takes as its icon or as a mouse cursor: its size, bytes per pixel and
// pixels row by row from the top (red, green, blue and alpha when there are four), and for an
// animated cursor its frames with their delays. The window asks for nothing more of a picture, so
// it needs no image decoder; the graphics layer makes one from a decoded image. A plain value,
// handed between threads whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <framework/util/size.h>

struct WindowImage
{
    Size size;
    int bpp { 4 };
    std::vector<uint8_t> pixels;
    // Each frame is a still picture; none for a still picture.
    std::vector<WindowImage> frames;
    std::vector<int> frameDelays; // milliseconds
};

using WindowImagePtr = std::shared_ptr<const WindowImage>;
