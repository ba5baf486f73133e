/*
 * Holds the world name behind a mutex and hands out copies, so no reference outlives the lock.
 */
#include "clientversion.h"

#include <mutex>

namespace net {

namespace {
std::mutex worldNameMutex;
std::string worldName;
} // namespace

std::string getWorldName()
{
    const std::lock_guard lock(worldNameMutex);
    return worldName;
}

void setWorldName(std::string name)
{
    const std::lock_guard lock(worldNameMutex);
    worldName = std::move(name);
}

} // namespace net
