// Starting corpus: messages written field by field with the output message, behind a list of
// reads that walks their fields in order (see the target for the layout of an input).
#include <framework/net/outputmessage.h>

#include <fuzz/fuzzsupport.h>

namespace {

// The target's first byte: the number of reads times two, plus the version bit.
std::string seed(const std::string& reads, const OutputMessage& message, const bool blocks)
{
    std::string out(1, static_cast<char>(reads.size() << 1 | (blocks ? 1 : 0)));
    out += reads;
    out += std::string(reinterpret_cast<const char*>(message.getHeaderBuffer()), message.getMessageSize());
    return out;
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        OutputMessage fields;
        fields.addU8(0x0A);
        fields.addU16(0x1234);
        fields.addU32(0xDEADBEEF);
        fields.addU64(42);
        fields.addString("name of a player");
        fields.addU8(2);
        fields.addU32(0x7FFFFFFFu + 150);
        // getU8, getU16, getU32, getU64, getString, getDouble, then peeks, a skip and the buffer.
        write("fields.msg", seed(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x03\x0b", 12), fields, false));

        OutputMessage text;
        text.addString(std::string(300, 'x'));
        text.addString("");
        write("strings.msg", seed(std::string("\x04\x04\x04\x0a", 4), text, true));
    });
}
