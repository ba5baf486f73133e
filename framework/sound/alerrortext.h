// The text of an OpenAL error code for log messages. OpenAL gives no text while no context is
// current, so the code itself stands in then.
#pragma once

#include <string>

#include <AL/al.h>
#include <fmt/format.h>

inline std::string alErrorText(const ALenum error)
{
    const ALchar* text = alGetString(error);
    return text ? std::string(text) : fmt::format("OpenAL error 0x{:x}", error);
}
