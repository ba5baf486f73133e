// Feeds arbitrary bytes to the Ogg Vorbis reader as a loaded sound file: opening, decoding in
// reads of changing sizes, and rewinding. A read must never claim more than it was given room for.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/sound/oggsoundfile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    // Refusals are logged; the fuzzer needs none of them on its console.
    g_logger.setLevel(Fw::LogFatal);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.substr(0, 4) != "OggS")
        return 0;
    auto file = std::make_shared<OggSoundFile>(std::make_shared<FileStream>("fuzz.ogg", bytes));
    if (!file->prepareOgg())
        return 0;
    if (file->getSize() < 0)
        __builtin_trap();

    // Decoding can expand a small file a great deal; a few megabytes show every path.
    std::vector<char> buffer(65536);
    int64_t total = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; total < (8 << 20); ++i) {
            const int want = 1 + (i * 7919) % static_cast<int>(buffer.size());
            const int got = file->read(buffer.data(), want);
            if (got < 0 || got > want)
                __builtin_trap();
            if (got == 0)
                break;
            total += got;
        }
        file->reset();
    }
    return 0;
}
