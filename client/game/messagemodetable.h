// The bytes that stand for the message modes on the wire, which differ between protocol versions:
// one table for the session's protocol version, filled again whenever that version changes and
// read by the talk and text-message readers and the talk request. Logic thread only.
#pragma once

#include <array>
#include <cstdint>

#include <client/core/const.h>

class MessageModeTable
{
public:
    // Empty, as for protocol version 0.
    MessageModeTable() { clear(); }

    // Empties the table and fills it for that protocol version; below 740 it stays empty.
    void fill(uint16_t protocolVersion);

    // 255 for a mode of 57 or more and for a mode the version has no byte for. Inline: every talk
    // asks.
    uint8_t toByte(const Qrv::MessageMode mode) const
    {
        return mode < m_bytes.size() ? m_bytes[mode] : uint8_t(Qrv::MessageInvalid);
    }
    // The first mode of the version's list that uses the byte; MessageInvalid when none does.
    Qrv::MessageMode fromByte(uint8_t byte) const { return m_modes[byte]; }

private:
    void clear();

    std::array<uint8_t, Qrv::LastMessageMode> m_bytes;
    std::array<Qrv::MessageMode, 256> m_modes;
};

extern MessageModeTable g_messageModes;
