// Writes the game messages of one connection to a record file, one text line per message: the
// direction ("<" received, ">" sent), the milliseconds of the frame clock since the recorder was
// made, and the bytes in lower-case hex. Used on the logic thread by the protocol that holds it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class PacketRecorder : public LuaObject
{
public:
    // Opens "records/<file>" in the write directory (the current directory while none is set). A
    // name that would reach outside that folder is refused, and then nothing is ever written.
    explicit PacketRecorder(std::string_view file);
    ~PacketRecorder() override;
    PacketRecorder(const PacketRecorder&) = delete;
    PacketRecorder& operator=(const PacketRecorder&) = delete;

    void addInputPacket(const InputMessage& message);
    // The first framed message a connection sends is its login, with the account's secrets: it is
    // never written. Raw messages (the world-name line in front of it) are written as they are.
    void addOutputPacket(const OutputMessage& message, bool raw = false);

    bool isOpen() const { return m_file.is_open() && m_file.good(); }

    // The folder record files live in, and whether a name stays inside it.
    static std::string getRecordsFolder();
    static bool isValidFileName(std::string_view file);

private:
    void writeLine(char direction, const uint8_t* bytes, size_t size);

    int64_t m_startTime;
    std::ofstream m_file;
    bool m_skipNextOutput { true };
    std::string m_line;
};
