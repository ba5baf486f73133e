// Forward declarations and shared-pointer aliases of the graphics layer.
#pragma once

#include <memory>

class Image;
class ApngDecoder;

using ImagePtr = std::shared_ptr<Image>;
