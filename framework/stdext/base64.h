// Base64 of the standard alphabet with "=" padding. Safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace stdext {

std::string base64_encode(std::string_view bytes);
// Strict: only the standard alphabet, a length that is a multiple of four and at most two "=" at
// the end; anything else (white space too) throws stdext::exception.
std::string base64_decode(std::string_view text);

} // namespace stdext
