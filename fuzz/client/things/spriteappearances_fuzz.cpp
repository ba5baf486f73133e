// Decodes the input as a sprite sheet file of the sprite type its first byte picks and cuts its
// sprites out: a sheet either decodes whole or is refused, and every sprite has its type's size.
#include <framework/graphics/image.h>

#include <client/things/spriteappearances.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const int spriteType = data[0] % SpriteSheet::SpriteTypeCount;
    fuzz::ScratchFolder::get().write("fuzz.lzma", fuzz::asText(data + 1, size - 1));
    const int perSheet = SpriteSheet::spritesPerSheetOf(spriteType);
    const auto sheet = std::make_shared<SpriteSheet>(1, perSheet, spriteType, "fuzz.lzma");
    g_spriteAppearances.setSheets("/", { sheet });

    bool busy = false;
    for (const int id : { 1, perSheet / 2 + 1, perSheet }) {
        const ImagePtr image = g_spriteAppearances.getSpriteImage(id, busy);
        const bool loaded = sheet->getLoadState() == SpriteSheet::Loaded;
        fuzz::check(static_cast<bool>(image) == loaded && static_cast<bool>(sheet->getPixels()) == loaded && !busy);
        fuzz::check(!image || image->getSize() == SpriteSheet::spriteSizeOf(spriteType));
    }
    return 0;
}
