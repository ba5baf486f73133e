/*
 * Fills a ParticleType from the child nodes of a particle description, starting from the defaults
 * the constructor sets. For each child, load asks readRange first, which matches the range keys
 * through a table, and then compares the remaining tags itself; a tag that neither knows is passed
 * over. Only after the last child are missing colours and stops filled in and their counts
 * compared. toPixels stands apart from loading and turns floats into bounded whole pixels.
 */
#include "particletype.h"

#include <algorithm>

#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>

#include "painter.h"
#include "texturemanager.h"

namespace {

constexpr float DegreesToRadians = 0.017453292f;

// The range keys of a particle type: the bare key sets both ends.
struct RangeKey
{
    const char* name;
    ParticleRange ParticleType::*range;
    // True for keys given in degrees, which readRange turns into radians.
    bool angle;
};

// One row serves three tags, because readRange derives the "min-" and "max-" forms from the name.
constexpr RangeKey RangeKeys[] = {
    { "position-radius", &ParticleType::positionRadius, false },
    { "position-angle", &ParticleType::positionAngle, true },
    { "velocity", &ParticleType::velocity, false },
    { "velocity-angle", &ParticleType::velocityAngle, true },
    { "acceleration", &ParticleType::acceleration, false },
    { "acceleration-angle", &ParticleType::accelerationAngle, true },
    { "duration", &ParticleType::duration, false },
};

// Returns false, with the value unread, for a tag that is no range key, so that load can go on to
// its other tags.
bool readRange(const QVMLNodePtr& child, ParticleType& type)
{
    const std::string& tag = child->tag();
    for (const RangeKey& key : RangeKeys) {
        const std::string_view name(key.name);
        const bool both = tag == name;
        // The exact length keeps keys with a common part apart: "min-velocity" has 12 characters,
        // 8 + 4, and fits "velocity", while "min-velocity-angle" has 18 and fits only
        // "velocity-angle".
        const bool min = !both && tag.size() == name.size() + 4 && tag.starts_with("min-") && tag.ends_with(name);
        const bool max
            = !both && !min && tag.size() == name.size() + 4 && tag.starts_with("max-") && tag.ends_with(name);
        if (!both && !min && !max)
            continue;
        // An angle of 90 is stored as about 1.571; other values are kept as written.
        const float value = child->value<float>() * (key.angle ? DegreesToRadians : 1.0f);
        ParticleRange& range = type.*key.range;
        if (both || min)
            range.min = value;
        if (both || max)
            range.max = value;
        return true;
    }
    return false;
}

// Words separated by blanks; runs of blanks give no empty word.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    for (std::string& word : stdext::split(text, " ")) {
        if (!word.empty())
            result.push_back(std::move(word));
    }
    return result;
}

} // namespace

ParticleType::ParticleType()
    : positionRadius { 0.0f, 0.0f }
    , positionAngle { 0.0f, 360.0f * DegreesToRadians }
    , velocity { 32.0f, 64.0f }
    , velocityAngle { 0.0f, 360.0f * DegreesToRadians }
    , acceleration { 32.0f, 64.0f }
    , accelerationAngle { 0.0f, 360.0f * DegreesToRadians }
    , duration { 0.0f, 10.0f }
    , randomSizeMultiplier { 1.0f, 3.0f }
{ }

int ParticleType::toPixels(const float value)
{
    // 2^24 is exact as a float and fits an int, so the cast stays defined: 1e10 gives 16777216,
    // and -3.7 gives -3.
    constexpr float Bound = 1 << 24;
    // Only NaN differs from itself. It has to be caught here, as std::clamp would pass it on to
    // the cast.
    if (!(value == value))
        return 0;
    return int(std::clamp(value, -Bound, Bound));
}

void ParticleType::load(const QVMLNodePtr& node)
{
    // Children apply in file order and later ones win: "size" after "start-size" overwrites it,
    // while "start-size" after "size" changes the start alone.
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (readRange(child, *this))
            continue;
        if (tag == "name")
            m_name = child->value<std::string>();
        else if (tag == "ignore-physics-after")
            ignorePhysicsAfter = child->value<float>();
        else if (tag == "size")
            startSize = finalSize = child->value<Size>();
        else if (tag == "start-size")
            startSize = child->value<Size>();
        else if (tag == "final-size")
            finalSize = child->value<Size>();
        else if (tag == "random-size-multiplier")
            randomSizeMultiplier.min = randomSizeMultiplier.max = child->value<float>();
        else if (tag == "colors") {
            // A repeated key replaces the earlier list instead of adding to it.
            colors.clear();
            for (const std::string& word : words(child->value<std::string>())) {
                Color color;
                if (!stdext::cast(word, color))
                    throw stdext::exception("particle color '{}' is not a colour", word);
                colors.push_back(color);
            }
        } else if (tag == "colors-stops") {
            colorsStops.clear();
            for (const std::string& word : words(child->value<std::string>()))
                colorsStops.push_back(stdext::safe_cast<float>(word));
        } else if (tag == "texture")
            texture = g_textures.getTexture(g_resources.resolvePath(child->value<std::string>()));
        else if (tag == "composition-mode") {
            // A mode not named below leaves compositionMode as it was.
            const std::string mode = child->value<std::string>();
            if (mode == "normal")
                compositionMode = Painter::CompositionModeNormal;
            else if (mode == "multiply")
                compositionMode = Painter::CompositionModeMultiply;
            else if (mode == "addition")
                compositionMode = Painter::CompositionModeAdd;
        }
    }

    // The defaults must come before the count check: one colour without stops gets the stop 0 and
    // passes, while two colours without stops compare 2 with 1 and throw.
    if (colors.empty())
        colors.push_back(Color(1.0f, 1.0f, 1.0f, 0.5019608f));
    if (colorsStops.empty())
        colorsStops.push_back(0.0f);
    if (colors.size() != colorsStops.size())
        throw stdext::exception("particle colors must be equal to colorstops-1");
}
