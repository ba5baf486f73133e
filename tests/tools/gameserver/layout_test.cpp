// The layout language: what its writer puts on the wire and its reader takes off it.
#include <gtest/gtest.h>

#include <tools/gameserver/layout.h>
#include <tools/gameserver/messagemodes.h>

#include "gameservertestsupport.h"

namespace {

using namespace gameserver;
using layout::Value;

// The version, features and references of a small context; records write their name's length.
class TestContext : public layout::Context
{
public:
    // The tests set both members directly; one number serves as client and protocol version, so
    // `v` and `p` in a condition have the same value here.
    uint16_t version { 1098 };
    std::set<int> features;

    uint16_t clientVersion() const override { return version; }
    uint16_t protocolVersion() const override { return version; }
    bool feature(const int number) const override { return features.contains(number); }
    Value reference(const std::string& name) override
    {
        // `2*u8=$list` takes one element for each repeat, so this list is written as 07 08.
        if (name == "list") {
            Value list;
            list.kind = Value::Kind::List;
            list.list = { Value::of(7), Value::of(8) };
            return list;
        }
        // A position goes out as two 16-bit values and a byte, so this one becomes 01 00 02 00 03.
        if (name == "here")
            return Value::of(Position { 1, 2, 3 });
        throw layout::LayoutError("no reference " + name);
    }
    bool classified(const int64_t itemId) const override { return itemId == 5; }
    std::optional<uint8_t> modeByte(const int mode) const override { return messageModeByte(version, mode); }
    // The inverse of modeByte: collects the modes that have this byte at the current version, and
    // stays empty when none has.
    std::vector<int> modesOf(const uint8_t byte) const override
    {
        std::vector<int> modes;
        for (const auto& [mode, b] : messageModeTable(version))
            if (b == byte)
                modes.push_back(mode);
        return modes;
    }
    // Ignores both values and writes one byte in place of a body, so a text that names `thing`
    // shows 05 where the record was called.
    Value writeRecord(const std::string& record, const Value&, const Value&, ByteWriter& out) override
    {
        out.addU8(record.size());
        return {};
    }
};

layout::Grammar grammar()
{
    layout::Grammar grammar;
    grammar.records = { "thing" };
    // `pair` expands to two fields and `loop` to itself, so parse has to notice the recursion
    // instead of expanding for ever. Any other name gives nullopt, which makes `%none` an error.
    grammar.shared = [](const std::string& name) -> std::optional<std::string> {
        if (name == "pair")
            return "u8=1 u8=2";
        if (name == "loop")
            return "%loop";
        return std::nullopt;
    };
    return grammar;
}

std::string written(const std::string& text, TestContext& context)
{
    return hex(layout::write(layout::parse(text, grammar()), context));
}

TEST(Layout, WriterFollowsConditionsCountsAndValues)
{
    TestContext context;
    // With 6 on and 7 off, the third text takes its first branch, 01 00, and then its else, 02.
    context.features = { 6 };
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    // Numbers are little-endian, so 0x0203 gives 03 02. A field without a value gets a filler, as
    // the bare str writes "text". A list shorter than its count starts again: three values from
    // {4,5} are 4, 5, 4. A count may be computed from an earlier named field: n-1 with n at 3
    // gives two nines. A dbl is a precision byte, 2, then the value times 100 plus 0x7fffffff: 1.5
    // gives 150 and so 0x80000095, written 95 00 00 80.
    const std::vector<Case> cases {
        { "u8=1 u16=0x0203 u32=-0 i8=-2 u64=5", "01 0302 00000000 fe 0500000000000000" },
        { R"(str="ab" str)", "02006162 0400 74657874" },
        { "[f6] u16=1 else u8=1 [f7] u16=2 else u8=2", "010002" },
        { "[v>=1098 & !f7] u8=1 [v<1098 | p>1098] u8=2", "01" },
        { "u8=3:n n*u16={4,5}", "03 0400 0500 0400" },
        { "u8=3:n n-1*u8=9 2*%pair", "03 0909 0102 0102" },
        { "u8=2:k [k in 1,2,8] u8=1 else u8=0 [k==2] (u8=7 u8=8)", "02 01 0708" },
        { "2*u8=$list pos=$here dbl=1.5 dbl=-2", "0708 0100020003 02 95000080 02 37ffff7f" },
        { R"(str="x":s [s!=""] u8=1 [s==""] u8=2)", "010078 01" },
        { "u8=5:id [classified(id)] u8=1 [mode(21)] u8=2", "05 01 02" },
        // A mode is written as its byte at the version: 21 is 23 from 1055 on.
        { "mode=21 thing", "17 05" },
        { R"(bytes="0a0b" u8=2:n bytes@n)", "0a0b 02 0102" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(written(test.text, context), gameservertest::plain(test.bytes)) << test.text;
}

TEST(Layout, BadLayoutsAndValuesAreRefused)
{
    TestContext context;
    const std::vector<const char*> unparsable { "u9", "[f6 u8", "u8=", "(u8", "%none", "%loop", "n*", "[x] u8",
        "u8=\"open" };
    for (const char* text : unparsable)
        EXPECT_THROW(layout::parse(text, grammar()), layout::LayoutError) << text;
    // The first three lie just outside their types' ranges, n and m are not bound by any earlier
    // field, and the last gives a string field a number.
    const std::vector<const char*> unwritable { "u8=256", "i8=128", "u16=-1", "[n==1] u8", "m*u8", "mode=6 u8=$none",
        "str=5" };
    context.version = 740;
    for (const char* text : unwritable)
        EXPECT_THROW(written(text, context), layout::LayoutError) << text;
}

TEST(Layout, ReaderNamesTheFieldsAndChecksSubTypes)
{
    TestContext context;
    context.features = { 6 };
    // The bytes split as 02 kind, 05 mode, 0900 wide, 02 n, then two entries (0100 with the
    // one-letter name 0100 61, 0200 with the empty name 0000) and the position 0300 0400 05.
    const auto layout = layout::parse(
        "u8=2:kind mode:mode [f6] u16:wide else u8:narrow u8:n n*(u16:id str:name):entries pos:at", grammar());
    const Bytes bytes = fromHex("02 05 0900 02 0100 0100 61 0200 0000 0300 0400 05");
    ByteReader in(bytes);
    const nlohmann::json read = layout::read(layout, context, in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(read["kind"], 2);
    // Byte 5 is mode 5 at 1098.
    EXPECT_EQ(read["mode"], 5);
    // The reader keeps the raw byte beside the decoded mode, under the field's name with "Byte"
    // added.
    EXPECT_EQ(read["modeByte"], 5);
    EXPECT_EQ(read["wide"], 9);
    // A branch that is not taken consumes nothing and leaves no key, not even a null one.
    EXPECT_FALSE(read.contains("narrow"));
    EXPECT_EQ(read["entries"], nlohmann::json::parse(R"([{"id":1,"name":"a"},{"id":2,"name":""}])"));
    EXPECT_EQ(read["at"], nlohmann::json::parse("[3,4,5]"));

    // The sub-type byte must be the one the layout names; a count may not claim more than the bytes left.
    const Bytes other = fromHex("03 05 0900 00 000000000000");
    ByteReader wrong(other);
    EXPECT_THROW(layout::read(layout, context, wrong), WireError);
    // The count ff claims 255 entries while two bytes are left.
    const Bytes huge = fromHex("02 05 0900 ff 0100");
    ByteReader counted(huge);
    EXPECT_THROW(layout::read(layout, context, counted), WireError);
}

} // namespace
