// Masking of secrets in HTTP exchanges before they reach the log. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The value to log for one header line: "***" for the cookie and authentication headers.
std::string redactHeaderValue(std::string_view name, std::string_view value);

// The body to log: JSON with its secret members masked, or a cut of a body that is not JSON.
std::string redactBodyForLog(std::string_view body, bool isRequest);

// Masks the secret members of a JSON value in place, searching arrays and objects recursively.
void redactJsonValue(nlohmann::json& value, bool isRequest);

// A body of more than 2048 bytes is cut there and marked with "...".
std::string truncateBodyForLog(std::string_view body);
