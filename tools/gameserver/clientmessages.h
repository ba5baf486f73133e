// The client's messages as the stand-in reads them: one layout for each message the client builds, with its
// version and feature conditions, named after the builder. Where several builders share an opcode, the one
// whose layout takes exactly the body's bytes is taken.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "layout.h"
#include "scene.h"

namespace gameserver {

struct ClientEntry
{
    uint8_t opcode { 0 };
    std::string name;
    std::string when;
    std::string text;
    layout::Layout layout;
    std::optional<layout::Expr> condition;
};

class ClientMessages
{
public:
    static const ClientMessages& instance();

    const std::vector<ClientEntry>& entries() const { return m_entries; }

    // The message, opcode first, as {"opcode": "0x96", "name": "talk", "fields": {...}}; one that no layout
    // takes exactly gets "error" and its bytes, an opcode the client never sends "unknown": true.
    nlohmann::json decode(const Bytes& message, Scene& scene) const;

private:
    ClientMessages();

    std::vector<ClientEntry> m_entries;
};

} // namespace gameserver
