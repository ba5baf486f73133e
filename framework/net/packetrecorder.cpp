#include "packetrecorder.h"

#include <filesystem>
#include <system_error>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>

#include "inputmessage.h"
#include "outputmessage.h"

namespace fs = std::filesystem;

namespace {

// Record files hold a session's traffic: readable by the user alone.
void restrictToOwner(const fs::path& path, const fs::perms perms)
{
    std::error_code ignored;
    fs::permissions(path, perms, fs::perm_options::replace, ignored);
}

} // namespace

std::string PacketRecorder::getRecordsFolder()
{
    const std::string base = g_resources.getWriteDir();
    return (base.empty() ? fs::path("records") : fs::path(base) / "records").string();
}

bool PacketRecorder::isValidFileName(const std::string_view file)
{
    if (file.empty() || file == "." || file == "..")
        return false;
    // One plain name: no folder separators of either kind, no parent steps, no drive or root.
    if (file.find_first_of("/\\:") != std::string_view::npos || file.find('\0') != std::string_view::npos)
        return false;
    return file.find("..") == std::string_view::npos;
}

PacketRecorder::PacketRecorder(const std::string_view file)
    : m_startTime(g_clock.millis())
{
    if (!isValidFileName(file)) {
        g_logger.error("Refused record file name '{}': it must be a plain name inside the records folder", file);
        return;
    }

    const fs::path folder = getRecordsFolder();
    std::error_code error;
    if (fs::create_directories(folder, error))
        restrictToOwner(folder, fs::perms::owner_all);

    const fs::path path = folder / fs::path(std::string(file));
    m_file.open(path, std::ios::out | std::ios::trunc);
    if (m_file.is_open())
        restrictToOwner(path, fs::perms::owner_read | fs::perms::owner_write);
}

PacketRecorder::~PacketRecorder() = default;

void PacketRecorder::addInputPacket(const InputMessage& message)
{
    // The message as unpacked: from the end of the header reserve to the end of the message.
    const std::string buffer = message.getBuffer();
    const uint32_t reserve = message.getHeaderReserve();
    const uint32_t headerPos = message.getHeaderPos();
    const size_t skip = reserve > headerPos ? reserve - headerPos : 0;
    if (skip >= buffer.size())
        return;
    writeLine('<', reinterpret_cast<const uint8_t*>(buffer.data()) + skip, buffer.size() - skip);
}

void PacketRecorder::addOutputPacket(const OutputMessage& message, const bool raw)
{
    if (!raw && m_skipNextOutput) {
        m_skipNextOutput = false;
        return;
    }
    if (message.getHeaderPos() + message.getMessageSize() > OutputMessage::BufferSize)
        return;
    writeLine('>', message.getHeaderBuffer(), message.getMessageSize());
}

void PacketRecorder::writeLine(const char direction, const uint8_t* bytes, const size_t size)
{
    // A line with no body would read back as the start of the next record: nothing to write.
    if (size == 0 || !isOpen())
        return;

    static constexpr char digits[] = "0123456789abcdef";
    m_line.clear();
    m_line += direction;
    m_line += ' ';
    m_line += std::to_string(g_clock.millis() - m_startTime);
    m_line += ' ';
    const size_t start = m_line.size();
    m_line.resize(start + size * 2);
    char* out = m_line.data() + start;
    for (size_t i = 0; i < size; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 15];
    }
    m_line += '\n';
    m_file.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    // Each message reaches the file as it comes: the record is whole once the session ends, even
    // while a handler still holds the protocol, and after a crash.
    m_file.flush();
}
