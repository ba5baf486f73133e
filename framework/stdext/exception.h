// The program's exception types. Catch sites catch stdext::exception (or std::exception)
// and log what(); message texts use fmt's {} placeholders.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace stdext {

class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string message)
        : m_what(std::move(message))
    { }

    template <typename... Args>
    requires(sizeof...(Args) > 0) explicit exception(fmt::format_string<Args...> format, Args&&... args)
        : m_what(fmt::format(format, std::forward<Args>(args)...))
    { }

    ~exception() noexcept override = default;
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    std::string m_what;
};

// Thrown when a text cannot be read as the asked type.
class cast_exception : public exception
{
public:
    cast_exception()
        : exception(std::string("failed to cast value"))
    { }
};

// Thrown by the string and path helpers.
class string_error : public exception
{
public:
    using exception::exception;
};

[[noreturn]] inline void throw_cast_exception()
{
    throw cast_exception();
}

} // namespace stdext
