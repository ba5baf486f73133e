#include "httplog.h"

#include <httplib.h>

#include <framework/core/logger.h>

#include "redaction.h"

namespace {

void appendHeaders(std::vector<std::string>& lines, const httplib::Headers& headers)
{
    for (const auto& [name, value] : headers)
        lines.push_back(fmt::format("{}\t{}", name, redactHeaderValue(name, value)));
}

} // namespace

std::vector<std::string> formatHttpExchange(const httplib::Request& request, const httplib::Response& response)
{
    std::vector<std::string> lines;
    lines.reserve(12 + request.headers.size() + response.headers.size());
    lines.emplace_back("======= HTTP LOG =======");
    lines.emplace_back("-- REQUEST --");
    lines.push_back(request.method);
    lines.push_back(request.path);
    lines.push_back(redactBodyForLog(request.body, true));
    appendHeaders(lines, request.headers);
    lines.emplace_back("-- RESPONSE --");
    lines.push_back(response.version);
    lines.push_back(std::to_string(response.status));
    lines.push_back(response.reason);
    lines.push_back(redactBodyForLog(response.body, false));
    lines.push_back(response.location);
    appendHeaders(lines, response.headers);
    lines.emplace_back("=========");
    return lines;
}

void logHttpExchange(const httplib::Request& request, const httplib::Response& response)
{
    // Parsing and masking the bodies is not free; skip all of it when debug lines are filtered out.
    if (g_logger.getLevel() > Fw::LogDebug)
        return;
    for (const auto& line : formatHttpExchange(request, response))
        g_logger.debug(line);
}
