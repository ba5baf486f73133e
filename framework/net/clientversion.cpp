#include "clientversion.h"

#include <atomic>
#include <mutex>

namespace net {

namespace {
// Atomic so that a recorder or a test thread reading it never races the session's write.
std::atomic<uint16_t> clientVersion { 0 };
std::mutex worldNameMutex;
std::string worldName;
} // namespace

uint16_t getClientVersion()
{
    return clientVersion.load(std::memory_order_relaxed);
}

void setClientVersion(const uint16_t version)
{
    clientVersion.store(version, std::memory_order_relaxed);
}

} // namespace net

namespace net {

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
