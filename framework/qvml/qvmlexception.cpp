#include "qvmlexception.h"

#include "qvmldocument.h"

namespace {
std::string buildMessage(const std::string_view source, const std::string_view error, const int line)
{
    std::string message = "QVML error";
    if (!source.empty()) {
        message += fmt::format(" in '{}'", source);
        if (line >= 0)
            message += fmt::format(" at line {}", line);
    }
    message += ": ";
    message += error;
    return message;
}
} // namespace

QVMLException::QVMLException(const QVMLNode& node, const std::string_view error)
    : stdext::exception(buildMessage(node.source(), error, -1))
{ }

QVMLException::QVMLException(const QVMLDocument* document, const std::string_view error, const int line)
    : stdext::exception(buildMessage(document ? std::string_view(document->source()) : std::string_view(), error, line))
{ }
