// The stand-in's layout language: one short text per message body, read once into a tree that one writer
// and one reader interpret, so that the catalogue of bodies is data and not a function per opcode.
//
//   u8 u16 u32 u64 i8 i16 i32    numbers, little-endian          str    a u16 length and the bytes
//   dbl    a precision byte and a u32, (raw - 0x7FFFFFFF) / 10^precision
//   pos    u16 x, u16 y, u8 z     mode   a message mode written as its byte for the protocol version
//   bytes  raw bytes: bytes="0a0b" writes them, bytes@n writes (reads) as many as field n holds
//   TYPE=VALUE:NAME              a value (number, 1.5, "text", $reference, {a,b} one per repeat pass)
//                                and a name that later conditions, counts and the reader's output use
//   ( ... ):NAME                 a group        %name   a shared layout spliced in
//   [COND] ITEM else ITEM        conditions: f12 (game feature), v>=1281 (client version), p<1203
//                                (protocol version), name==3, name!=0, name in 1,2,8, s=="", mode(21)
//                                (the mode has a byte), classified(name) (the item has a tier), ! & | ( )
//   n*ITEM  3*ITEM  n-1*ITEM     repeats, by a field's value or a number
// Records (item, creature, map areas, ...) are further type names that the caller's context writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"

namespace gameserver::layout {

class LayoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class FieldType
{
    U8,
    U16,
    U32,
    U64,
    I8,
    I16,
    I32,
    Str,
    Dbl,
    Pos,
    Bytes,
    Mode,
    Record
};

struct Literal
{
    enum class Kind
    {
        None,
        Int,
        Real,
        Text,
        Ref,
        List
    };
    Kind kind { Kind::None };
    int64_t integer { 0 };
    double real { 0 };
    std::string text; // text, or the name of a reference
    std::vector<Literal> list;
};

struct Expr
{
    enum class Op
    {
        Feature,
        Client,
        Protocol,
        Field,
        FieldIn,
        Classified,
        HasMode,
        Not,
        And,
        Or
    };
    Op op { Op::Feature };
    std::string name; // field name
    std::string compare; // == != < <= > >=
    int64_t number { 0 };
    std::optional<std::string> text; // a string operand of == or !=
    std::vector<int64_t> set;
    std::vector<Expr> args;
};

struct Node
{
    enum class Kind
    {
        Field,
        Group,
        If,
        Repeat
    };
    Kind kind { Kind::Field };
    FieldType type { FieldType::U8 };
    std::string record; // the type name of a record
    Literal value;
    std::string name;
    std::string arg; // the field after @
    Expr condition;
    std::vector<Node> children; // group members; then and else; the repeated item
    int64_t countNumber { -1 };
    std::string countName;
    int64_t countLess { 0 };
};

using Layout = std::vector<Node>;

struct Grammar
{
    std::set<std::string> records;
    // The text of a shared layout, or nullopt when there is none of that name.
    std::function<std::optional<std::string>(const std::string&)> shared;
};

Layout parse(std::string_view text, const Grammar& grammar);
// A condition on its own, as the catalogue's entries give when they apply.
Expr parseCondition(std::string_view text);

// A value written or read: a number, a real, a text, a position, an item (id and count), or a list whose
// element for each repeat pass is taken.
struct Value
{
    enum class Kind
    {
        None,
        Int,
        Real,
        Text,
        Pos,
        Item,
        List
    };
    Kind kind { Kind::None };
    int64_t integer { 0 };
    double real { 0 };
    std::string text;
    Position position;
    int count { -1 }; // of an item; -1: the item type's own
    std::vector<Value> list;

    static Value of(int64_t number);
    static Value of(std::string text);
    static Value of(const Position& position);
    static Value item(int64_t id, int count = -1);
};

// Names bound while a body is written or read; a repeat pass binds its fields anew.
using Bindings = std::map<std::string, Value, std::less<>>;

// What the layouts ask of their surroundings.
class Context
{
public:
    virtual ~Context() = default;
    virtual uint16_t clientVersion() const = 0;
    virtual uint16_t protocolVersion() const = 0;
    virtual bool feature(int number) const = 0;
    virtual Value reference(const std::string& name) = 0;
    virtual bool classified(int64_t itemId) const = 0;
    virtual std::optional<uint8_t> modeByte(int mode) const = 0;
    // Every mode the byte stands for, in the table's order: several modes can share one byte.
    virtual std::vector<int> modesOf(uint8_t byte) const = 0;
    // Writes a record; returns the value to bind to the field's name.
    virtual Value writeRecord(const std::string& record, const Value& value, const Value& argument, ByteWriter& out)
        = 0;
};

bool holds(const Expr& condition, const Context& context, const Bindings& bindings = {});

Bytes write(const Layout& layout, Context& context, Bindings* bindings = nullptr);
// The named fields read, as a JSON object; repeats give arrays. Throws WireError when the bytes run out
// and LayoutError on a record (records are written only). A mode byte that stands for several modes is read
// as the one of that index, so that a caller can try each.
nlohmann::json read(const Layout& layout, Context& context, ByteReader& in, size_t modeChoice = 0);

} // namespace gameserver::layout
