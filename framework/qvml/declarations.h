// Forward declarations and shared-pointer aliases of the QVML markup classes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

class QVMLNode;
class QVMLDocument;
class QVMLParser;
class QVMLEmitter;
class QVMLException;

using QVMLNodePtr = std::shared_ptr<QVMLNode>;
using QVMLDocumentPtr = std::shared_ptr<QVMLDocument>;
using QVMLNodeList = std::vector<QVMLNodePtr>;

// Variable name to value text, both as written in the file.
using QVMLVariables = absl::flat_hash_map<std::string, std::string>;
