// Forward declarations and shared-pointer aliases of the framework's bottom services.
#pragma once

#include <memory>
#include <vector>

class BinaryTree;
class BinaryTreeWriter;
class Clock;
class FileStream;
class Logger;
class ResourceManager;
class Stats;
class ThreadPool;
class Timer;

using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using BinaryTreeVec = std::vector<BinaryTreePtr>;
using BinaryTreeWriterPtr = std::shared_ptr<BinaryTreeWriter>;
using FileStreamPtr = std::shared_ptr<FileStream>;
