// The error of every markup operation that can fail: a lookup with at(), a typed value read or a
// parse. The text names the file (and line) so that loaders can log it as it stands.
#pragma once

#include <string_view>

#include <framework/stdext/exception.h>

#include "declarations.h"

class QVMLException : public stdext::exception
{
public:
    // An error about one node: its source ("file:line" for parsed nodes) says where.
    QVMLException(const QVMLNode& node, std::string_view error);
    // A parser error: the document (may be null) gives the source; line -1 means no line applies.
    QVMLException(const QVMLDocument* document, std::string_view error, int line = -1);
};
