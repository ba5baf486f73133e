// Loads the input as a sprite file and decodes its sprites, through the handle readers use. The
// first byte: bit 0 a JQZ container (its payloads go to the image readers) instead of the
// run-length coded file, bit 1 four bytes a pixel, bit 2 64-pixel sprites, the rest the game set-up.
// A run-length sprite is always a whole sprite-size square; a container's payload is any picture.
#include <framework/graphics/image.h>

#include <client/things/spritemanager.h>

#include <fuzz/client/things/thingsfuzz.h>
#include <fuzz/fuzzsupport.h>

namespace {

// Enough sprites to reach the end of a small file's table, few enough to keep a run short.
constexpr int MaxSpritesRead = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const bool jqz = data[0] & 1;
    fuzz::applyGameSetup(data[0] >> 3);
    g_game.setFeature(Qrv::GameSpritesAlphaChannel, data[0] & 2);
    // Containers hold pictures of 64 pixels or more.
    const int spriteSize = jqz || (data[0] & 4) ? 64 : 32;
    g_gameConfig.setSpriteSize(static_cast<uint8_t>(spriteSize));

    const std::string name = jqz ? "fuzz.jqz" : "fuzz.spr";
    fuzz::ScratchFolder::get().write(name, fuzz::asText(data + 1, size - 1));
    const bool loaded = jqz ? g_sprites.loadJqzSpr("/" + name) : g_sprites.loadRegularSpr("/" + name);
    if (loaded) {
        bool busy = false;
        if (jqz) {
            int read = 0;
            for (const auto& [id, entry] : g_sprites.getJqzEntries()) {
                if (++read > MaxSpritesRead)
                    break;
                if (const ImagePtr image = g_sprites.getSpriteImage(static_cast<int>(id), busy))
                    fuzz::check(image->getWidth() > 0 && image->getHeight() > 0);
            }
        } else {
            const int count = std::min(g_sprites.getSpritesCount(), MaxSpritesRead);
            for (int id = 0; id <= count + 1; ++id) {
                if (const ImagePtr image = g_sprites.getSpriteImage(id, busy))
                    fuzz::check(image->getSize() == Size(spriteSize, spriteSize) && image->getBpp() == 4);
            }
        }
        fuzz::check(!busy);
    }
    g_sprites.unload();
    return 0;
}
