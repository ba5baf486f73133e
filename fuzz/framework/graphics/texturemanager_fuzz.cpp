// Feeds arbitrary bytes to the texture manager's picture loader, as a download or a damaged file
// reaches it: every picture of an animation must lie inside what the decoder produced. No GL is
// needed: textures keep their pictures until the render thread uploads them.
#include <cstdint>
#include <memory>

#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        g_textures.init();
        return true;
    }();
    (void)ready;

    const TexturePtr texture = g_textures.loadTexture(fuzz::asText(data, size), "fuzz.png");
    if (texture) {
        fuzz::check(texture->getWidth() > 0 && texture->getHeight() > 0);
        if (const auto animated = std::dynamic_pointer_cast<AnimatedTexture>(texture)) {
            fuzz::check(animated->getFramesCount() >= 2);
            for (uint32_t i = 0; i < animated->getFramesCount(); ++i) {
                Timer timer;
                uint32_t index = i;
                fuzz::check(animated->get(index, timer)->getSize() == texture->getSize());
            }
        }
    }
    // The animated list would grow with every input.
    g_textures.clearCache();
    return 0;
}
