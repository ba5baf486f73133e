// Writes one finished HTTP exchange of the account login to the log at the debug level, with its
// secrets masked. Called by the HTTP library on the login's worker thread; holds no state.
#pragma once

#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// The block of lines for one exchange, in the order they are logged.
std::vector<std::string> formatHttpExchange(const httplib::Request& request, const httplib::Response& response);

void logHttpExchange(const httplib::Request& request, const httplib::Response& response);
