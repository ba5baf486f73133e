// Facts and file services of the operating system that the framework core asks for. Used from any
// thread; it keeps no state of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Platform
{
public:
    // The process's current directory with "/" separators and a trailing "/"; "" when it cannot be read.
    std::string getCurrentDir() const;
    // The file's last change as 100-nanosecond intervals since 1601-01-01; 0 when the file cannot be read.
    int64_t getFileModificationTime(const std::string& path) const;
    // The absolute path of the running program's file; "" when it cannot be read.
    std::string getExecutablePath() const;
    // Starts the program at path with the arguments as its options, with no shell in between and
    // none of this process's files open in it. Whether the program was started.
    bool spawnProcess(const std::string& path, const std::vector<std::string>& arguments) const;
};

extern Platform g_platform;
