// Forward declarations and shared-pointer aliases of the networking classes.
#pragma once

#include <memory>

class InputMessage;
class OutputMessage;
class FrameCodec;

using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
