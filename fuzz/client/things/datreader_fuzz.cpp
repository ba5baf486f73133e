// Loads the input as a thing-type file under the game set-up its first byte picks. Every type it
// loads must lay out within its own sprite list: the furthest cell drawing can name (the last
// tile, layer and pattern of any phase) must be an index into the list.
#include <framework/core/filestream.h>

#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <fuzz/client/things/thingsfuzz.h>
#include <fuzz/fuzzsupport.h>

namespace {

void checkLayout(const ThingType& type)
{
    const size_t sprites = type.getSprites().size();
    for (int phase = 0; phase < 256; ++phase) {
        const int last = type.getSpriteIndex(type.getWidth() - 1, type.getHeight() - 1, type.getLayers() - 1,
            type.getNumPatternX() - 1, type.getNumPatternY() - 1, type.getNumPatternZ() - 1, phase);
        fuzz::check(last >= 0 && static_cast<size_t>(last) < sprites);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    fuzz::applyGameSetup(data[0]);
    FileStream stream("fuzz.dat", fuzz::asText(data + 1, size - 1));
    if (!g_things.loadDat(stream))
        return 0;
    for (int category = 0; category < ThingLastCategory; ++category) {
        for (const ThingTypePtr& type : g_things.getThingTypes(static_cast<ThingCategory>(category))) {
            // A type without a frame group has no cell and is never drawn.
            if (type && !type->isNull() && type->isDrawable())
                checkLayout(*type);
        }
    }
    return 0;
}
