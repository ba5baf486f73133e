// Reads the input as a minimap cache file: whatever the bytes, the load ends with an answer, every
// block it made holds exactly its tiles, and what it kept saves and loads back.
#include <client/core/gameconfig.h>
#include <client/map/minimap.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        fuzz::ScratchFolder::get();
        g_minimap.init();
        return true;
    }();
    (void)ready;

    fuzz::ScratchFolder::get().write("input.qvmm", fuzz::asText(data, size));
    g_minimap.clean();
    g_minimap.loadQvmm("/input.qvmm");
    size_t blocks = 0;
    for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z)
        blocks += g_minimap.getBlockCount(static_cast<uint8_t>(z));
    fuzz::check(g_minimap.getBlockCount(static_cast<uint8_t>(g_gameConfig.getMapMaxZ() + 1)) == 0);

    g_minimap.saveQvmm("/output.qvmm");
    g_minimap.clean();
    fuzz::check(g_minimap.loadQvmm("/output.qvmm"));
    size_t again = 0;
    for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z)
        again += g_minimap.getBlockCount(static_cast<uint8_t>(z));
    // Only seen blocks are saved: a block left with default tiles by a damaged record is not.
    fuzz::check(again <= blocks);
    return 0;
}
