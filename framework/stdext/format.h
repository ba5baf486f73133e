// Text formatting with fmt's {} placeholders, under the framework's own name.
#pragma once

#include <string>
#include <utility>

#include <fmt/format.h>

namespace stdext {

template <typename... Args> std::string format(fmt::format_string<Args...> format, Args&&... args)
{
    return fmt::format(format, std::forward<Args>(args)...);
}

inline std::string format(std::string_view text)
{
    return std::string(text);
}

} // namespace stdext
