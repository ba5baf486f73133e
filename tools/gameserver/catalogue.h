// The catalogue of server messages: for every opcode the game's dispatcher knows, one or more bodies kept as
// layout texts with the version and feature conditions of their fields, and the stand-in's own copy of the
// dispatcher's table of opcodes and parsers. Rendering an entry for a connection writes its opcode and body
// and applies what it changes to the connection's scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout.h"
#include "scene.h"

namespace gameserver {

enum class Use
{
    Send, // sent in its turn
    Answer, // the answer to a ping of the client's: sent only when one is due
    Last, // ends, interrupts or restarts the session's flow: sent after all the others
};

struct CatalogueEntry
{
    uint8_t opcode { 0 };
    std::string parser; // the dispatcher's name for what reads it
    std::string variant; // tells the bodies of one opcode apart
    std::string when; // the condition under which the entry applies ("" always)
    std::string text; // the layout
    Use use { Use::Send };
    layout::Layout layout;
    std::optional<layout::Expr> condition;
};

struct Body
{
    uint8_t opcode { 0 };
    std::string parser;
    std::string variant;
    Bytes bytes; // the opcode, then the body
    Use use { Use::Send };
};

// A row of the dispatcher's table: the parser an opcode goes to while the condition holds.
struct DispatchRow
{
    uint8_t opcode;
    const char* parser;
    const char* when;
};

class Catalogue
{
public:
    static const Catalogue& instance();

    const std::vector<CatalogueEntry>& entries() const { return m_entries; }
    // The entries that apply at the scene's profile, in the order they are sent: the Last ones at the end.
    std::vector<const CatalogueEntry*> entriesFor(const Scene& scene) const;
    const CatalogueEntry* find(uint8_t opcode, const std::string& variant = {}) const;
    bool applies(const CatalogueEntry& entry, const Scene& scene) const;

    // Writes the entry's opcode and body for the scene and applies it to the scene.
    Body render(const CatalogueEntry& entry, Scene& scene) const;

    // A layout in the catalogue's grammar: its shared layouts and the scene's records.
    static layout::Layout parse(const std::string& text);
    static layout::Grammar grammar();

    static const std::vector<DispatchRow>& dispatchTable();
    // The parser the dispatcher runs for the opcode at the scene's profile; "" for an unknown opcode.
    static std::string parserFor(uint8_t opcode, const Scene& scene);

private:
    Catalogue();

    std::vector<CatalogueEntry> m_entries;
};

} // namespace gameserver
