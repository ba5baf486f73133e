// Starting corpus: ZIP archives written by libarchive (nested folders, an entry that climbs out,
// a link) and LZMA and xz files written by liblzma.
#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <fuzz/fuzzsupport.h>

namespace {

// Each entry list goes through zip and each plain text through packed, both working wholly in
// memory, and main puts the target's mode byte in front of the result. One entry list serves both
// archives, so they differ only in compression and in the strip bit. For a link, contents holds
// the target path instead of file data.
struct Entry
{
    std::string path;
    std::string contents;
    unsigned type { AE_IFREG };
};

std::string zip(const std::vector<Entry>& entries, const char* compression)
{
    // The archive has to fit in these 64 KiB, as the memory writer does not grow its buffer;
    // entries added here should stay well below that.
    std::vector<char> buffer(1 << 16);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_options(writer, compression);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        // A link carries its target in the header and gets no data, so it takes no size. Other
        // entries must declare theirs before the header is written.
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.contents.c_str());
        else
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG && !e.contents.empty())
            archive_write_data(writer, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory and so still advances used; the length is final
    // only after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return { buffer.data(), used };
}

std::string packed(const std::string& data, const bool xz)
{
    // The encoder is called just once, so the output needs room for everything. The extra 4096
    // bytes cover headers and short inputs that grow when packed; if space still ran out, the
    // result would not be LZMA_STREAM_END and an empty string is returned.
    std::string out(data.size() + 4096, '\0');
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 1))
        return {};
    if ((xz ? lzma_easy_encoder(&stream, 1, LZMA_CHECK_CRC32) : lzma_alone_encoder(&stream, &options)) != LZMA_OK)
        return {};
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    // avail_out now counts the unused bytes, so the difference is the packed length.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    return result == LZMA_STREAM_END ? out : std::string();
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const std::vector<Entry> entries = {
            { "pkg/", "", AE_IFDIR },
            { "pkg/data/x.txt", "payload" },
            { "pkg/../../escape.txt", "escape" },
            { "./top.txt", std::string(300, 't') },
            { "pkg/link", "/etc/passwd", AE_IFLNK },
        };
        write("deflate.zip", '\x01' + zip(entries, "zip:compression=deflate"));
        // 3 has bit 0 set to unpack an archive and bit 1 set to strip the first component, so
        // pkg/data/x.txt is asked for as data/x.txt.
        write("stored-strip.zip", '\x03' + zip(entries, "zip:compression=store"));
        // Adding a char to a string keeps the zero as a real first byte; being even, it selects
        // the single-file path.
        write("file.lzma", '\x00' + packed("decoded text, decoded text", false));
        write("file.xz", '\x00' + packed(std::string(1000, 'x'), true));
    });
}
