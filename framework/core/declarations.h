// Forward declarations and shared-reference aliases of the framework core.
#pragma once

#include <memory>
#include <vector>

class BinaryTree;
class BinaryTreeWriter;
class FileStream;
class ResourceManager;

using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using BinaryTreeVec = std::vector<BinaryTreePtr>;
using BinaryTreeWriterPtr = std::shared_ptr<BinaryTreeWriter>;
using FileStreamPtr = std::shared_ptr<FileStream>;
