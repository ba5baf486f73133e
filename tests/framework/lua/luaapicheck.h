// The completeness check of a Lua registration: after the registration has run, every name of the
// given lists is a function of its owner, nothing else is, and every class is registered with its
// base's names reachable. Names of the not-built set ("owner.name" for a function, the bare class
// name for a class's own registration) must be absent instead, so the set shrinks name by name as
// the services are built. Runs on the thread that owns the Lua state.
#pragma once

#include <string>
#include <vector>

struct LuaApiCheck
{
    // Lua files that each return a list: rows {kind, owner, name} and a table bases of class = base.
    std::vector<std::string> listFiles;
    // Lua files that each return an array of not-built entries.
    std::vector<std::string> notBuiltFiles;

    struct Result
    {
        long checked { 0 };
        long notBuilt { 0 };
        // Each a sorted, blank-separated list.
        std::string missing;
        std::string surplus;
        // Entries of the not-built set that are present after all.
        std::string stale;
        // Entries of the not-built set that name nothing of the lists.
        std::string unknown;
    };

    // Throws when a file cannot be read or the check itself fails.
    Result run() const;
};
