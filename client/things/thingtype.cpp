/*
 * Holds one type of the game data: it reads the type's attributes and sprite layout from a binary
 * stream, takes overrides from QVML, and answers questions on animation phases, prices and sprite
 * positions. Reading runs in a fixed order, attributes and then frame groups, because each part
 * starts where the one before it ended. The groups append their sprite ids to one flat list, and
 * groups of unequal tile size are brought to a common one. The index methods compute positions
 * from that layout without a bounds check, so they rely on the reader refusing a layout that names
 * more sprites than the list holds.
 */
#include "thingtype.h"

#include <algorithm>
#include <array>

#include <framework/core/clock.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/exception.h>

#include <client/core/gamefeatures.h>

#include <framework/core/filestream.h>

namespace {

// The 64-bit one matters: a plain int could not be shifted to the flags above bit 31. n must lie
// in 0 to 63, which setFlagBit checks before calling.
constexpr uint64_t bit(const int n)
{
    return uint64_t { 1 } << n;
}

// A type holds at most this many sprite ids; the limit keeps a hostile file from asking for gigabytes.
constexpr size_t MaxSpritesPerType = 4096;

// Serves both as the byte that ends an attribute list and as the most bytes read in search of it.
constexpr int ThingAttrEnd = 255;

} // namespace

ThingType::ThingType()
{
    noteChange();
}

void ThingType::setFlagBit(const int n, const bool value)
{
    // Shifting a 64-bit value by a negative count or by 64 and more is undefined in C++, so such a
    // number is ignored and not noted as a change.
    if (n < 0 || n >= 64)
        return;
    noteChange();
    if (value)
        m_flags |= bit(n);
    else
        m_flags &= ~bit(n);
}

// Lays stored overrides over what the type already has: a tag that is absent leaves its field
// alone, an unknown tag is skipped, and of two equal tags the later one wins.
void ThingType::unserializeQvml(const QVMLNodePtr& node)
{
    for (const auto& child : node->children()) {
        if (child->tag() == "opacity")
            m_opacity = child->value<float>();
        else if (child->tag() == "image")
            m_customImage = child->value<std::string>();
        else if (child->tag() == "full-ground")
            // Stored overrides name the opposite of the bit: true clears it, false sets it.
            setFlagBit(ThingFlagFullGround, !child->value<bool>());
    }
}

// The flag stores the opposite of the argument, so setPathable(false) sets the bit.
void ThingType::setPathable(const bool pathable)
{
    setFlagBit(ThingFlagNotPathable, !pathable);
}

// Relaxed order is enough here and in getLastUseElapsed, as the time stands alone and no other
// data is published through it.
void ThingType::restartLastUse()
{
    m_lastUse.store(g_clock.millis(), std::memory_order_relaxed);
}

int64_t ThingType::getLastUseElapsed() const
{
    return g_clock.millis() - m_lastUse.load(std::memory_order_relaxed);
}

// The animator speaks for its own group only, while m_animationPhases is the sum over all groups.
// Without m_animator, the sum is the answer.
int ThingType::getAnimationPhases() const
{
    if (m_animator)
        return m_animator->getAnimationPhases();
    return m_animationPhases;
}

int ThingType::getIdleAnimationPhases() const
{
    if (m_idleAnimator)
        return m_idleAnimator->getAnimationPhases();
    // An idle group of a single phase gets no animator, so its phases are what the other group
    // leaves over: 9 in all with 8 in m_animator gives 1. The max keeps the result from going
    // below 0.
    if (m_animator)
        return std::max(0, m_animationPhases - m_animator->getAnimationPhases());
    return 0;
}

// Every dimension must be at least 1, since a zero in one of them leaves no sprite to draw. A type
// read with no frame groups has 0 phases and fails here.
bool ThingType::isDrawable() const
{
    return !m_null && m_width >= 1 && m_height >= 1 && m_layers >= 1 && m_numPatternX >= 1 && m_numPatternY >= 1
        && m_numPatternZ >= 1 && m_animationPhases >= 1;
}

int ThingType::getMeanPrice() const
{
    // The coin ids count among items only; a type of another category with the same number goes on
    // to the traders' prices.
    if (m_category == ThingCategoryItem) {
        // Coins are worth their face value, whatever the traders pay for them.
        switch (m_id) {
            case 3043:
                return 10000;
            case 3035:
                return 100;
            case 3031:
                return 1;
            default:
                break;
        }
    }
    if (m_npcData.empty())
        return 0;
    // The sum is 64 bits wide so that many large prices cannot overflow it. The division drops the
    // fraction: prices of 10 and 15 give 12.
    int64_t sum = 0;
    for (const auto& entry : m_npcData)
        sum += entry.buyPrice;
    return static_cast<int>(sum / static_cast<int64_t>(m_npcData.size()));
}

// Within the list the tile column varies fastest, then row, layer, the x, y and z patterns and
// last the phase. With 2 layers, 4 x patterns and one y and z pattern, l=1, x=2, a=1 gives frame
// (4+2)*2+1 = 13; in a type of 2 by 2 tiles, w=1, h=0 is then 1+(0+13*2)*2 = 53.
int ThingType::getSpriteIndex(
    const int w, const int h, const int l, const int x, const int y, const int z, const int a) const
{
    // Keeps the modulo from dividing by zero on a type without phases. A phase past the end wraps
    // round: with 8 phases, 9 reads as 1.
    const int phases = std::max<int>(1, m_animationPhases);
    const int frame = l + ((((a % phases) * m_numPatternZ + z) * m_numPatternY + y) * m_numPatternX + x) * m_layers;
    // Passing -1 for both tile coordinates asks for the number of the whole frame instead of one
    // of its tiles.
    if (w == -1 && h == -1)
        return frame;
    return w + (h + frame * m_height) * m_width;
}

// Unlike in getSpriteIndex, the layer varies slowest here and the phase plays no part. With 4 x, 2
// y and 1 z patterns, l=1, x=2, y=1, z=0 gives 2+(1+1*2)*4 = 14.
int ThingType::getTextureIndex(const int l, const int x, const int y, const int z) const
{
    return x + (y + (z + l * m_numPatternZ) * m_numPatternY) * m_numPatternX;
}

// Translates an attribute code as written by a given client version into the code the reader's
// switch uses. The branches run from the newest version down, so each test also bounds the range
// of the one after it, and codes of versions below 740 pass unchanged.
int ThingType::remapAttr(const int attr, const uint16_t clientVersion)
{
    if (clientVersion >= 1000) {
        if (attr == 16)
            return ThingAttrNoMoveAnimation;
        if (attr == 35)
            return ThingAttrDefaultAction;
        if (attr == 254)
            return ThingAttrUsable;
        // Code 16 was taken above, so the codes after it move down by one: 17 becomes 16, while 15
        // stays.
        return attr > 16 ? attr - 1 : attr;
    }
    if (clientVersion >= 860)
        return attr;
    if (clientVersion >= 780) {
        if (attr == 8)
            return ThingAttrChargeable;
        // The same shift around code 8: 9 becomes 8 and 7 stays.
        return attr > 8 ? attr - 1 : attr;
    }
    if (clientVersion >= 755)
        return attr == 23 ? ThingAttrFloorChange : attr;
    if (clientVersion >= 740) {
        // Codes 1 to 15 lie one lower in these files, so 1 becomes 2. The later ones follow no
        // single shift and are listed one by one below; those not listed, such as 21, stay as they
        // are.
        if (attr >= 1 && attr <= 15) {
            const int shifted = attr + 1;
            // Multi-use and force-use trade places in these files.
            if (shifted == ThingAttrForceUse)
                return ThingAttrMultiUse;
            if (shifted == ThingAttrMultiUse)
                return ThingAttrForceUse;
            return shifted;
        }
        switch (attr) {
            case 16:
                return ThingAttrLight;
            case 17:
                return ThingAttrFloorChange;
            case 18:
                return ThingAttrFullGround;
            case 19:
                return ThingAttrElevation;
            case 20:
                return ThingAttrDisplacement;
            case 22:
                return ThingAttrMinimapColor;
            case 23:
                return ThingAttrRotateable;
            case 24:
                return ThingAttrLyingCorpse;
            case 25:
                return ThingAttrHangable;
            case 26:
                return ThingAttrHookSouth;
            case 27:
                return ThingAttrHookEast;
            case 28:
                return ThingAttrAnimateAlways;
            default:
                return attr;
        }
    }
    return attr;
}

// Meant for a fresh type: flags are added to those present and sprite ids appended, so a second
// read would pile onto the first. Id and category are set before reading because the error
// messages name them and the category decides whether frame groups are expected.
void ThingType::unserialize(const uint16_t clientId, const ThingCategory category, FileStream& in)
{
    noteChange();
    m_null = false;
    m_id = clientId;
    m_category = category;

    readAttributes(in);
    readFrameGroups(in);
    preparePhaseTextures();
}

void ThingType::readAttributes(FileStream& in)
{
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    int count = 0;
    int attr = -1;
    bool done = false;
    while (count < ThingAttrEnd) {
        const int fileAttr = in.getU8();
        ++count;
        // The end marker is tested before remapping: some remaps would turn it into a real code.
        if (fileAttr == ThingAttrEnd) {
            done = true;
            break;
        }
        attr = remapAttr(fileAttr, clientVersion);
        // Sets the flag for every code, including those that carry no data and have no case below.
        m_flags |= attrMask(attr);

        // Each case must take exactly the bytes its attribute has in the file, or the next data
        // byte would be read as an attribute code. That is why fields of 8 bits still read 16 and
        // drop the upper half.
        switch (attr) {
            case ThingAttrGround:
                m_groundSpeed = in.getU16();
                break;
            case ThingAttrWritable:
            case ThingAttrWritableOnce:
                m_maxTextLength = in.getU16();
                break;
            case ThingAttrLight:
                m_light.intensity = static_cast<uint8_t>(in.getU16());
                m_light.color = static_cast<uint8_t>(in.getU16());
                break;
            case ThingAttrDisplacement:
                // These versions store no offset with the attribute, so nothing is read and a
                // fixed one applies.
                if (clientVersion < 755) {
                    m_displacement = { 8, 8 };
                } else if (g_gameFeatures.getFeature(Qrv::GameNegativeOffset)) {
                    m_displacement.x = in.get16();
                    m_displacement.y = in.get16();
                } else {
                    m_displacement.x = in.getU16();
                    m_displacement.y = in.getU16();
                }
                break;
            case ThingAttrElevation:
                m_elevation = static_cast<uint8_t>(in.getU16());
                break;
            case ThingAttrMinimapColor:
                m_minimapColor = static_cast<uint8_t>(in.getU16());
                break;
            case ThingAttrLensHelp:
                m_lensHelp = static_cast<uint8_t>(in.getU16());
                break;
            case ThingAttrCloth:
                m_clothSlot = static_cast<uint8_t>(in.getU16());
                break;
            case ThingAttrMarket:
                m_market.category = static_cast<uint8_t>(in.getU16());
                m_market.tradeAs = in.getU16();
                m_market.showAs = in.getU16();
                m_market.name = in.getString();
                m_market.restrictVocation = in.getU16();
                m_market.requiredLevel = in.getU16();
                break;
            case ThingAttrDefaultAction:
                m_defaultAction = static_cast<uint8_t>(in.getU16());
                break;
            default:
                break;
        }
    }

    // Reached when 255 bytes went by without the end marker. The code reported is the last one
    // after remapping, not the byte in the file.
    if (!done)
        throw stdext::exception("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})", m_id,
            static_cast<int>(m_category), count, attr);
}

void ThingType::readFrameGroups(FileStream& in)
{
    const bool hasFrameGroups
        = m_category == ThingCategoryCreature && g_gameFeatures.getFeature(Qrv::GameIdleAnimations);
    // The count is in the stream only for creatures with the idle animation feature; otherwise one
    // group follows directly. A count of 0 reads no group and leaves a type without phases or
    // sprites.
    const uint8_t groupCount = hasFrameGroups ? in.getU8() : 1;
    const bool enhancedAnimations = g_gameFeatures.getFeature(Qrv::GameEnhancedAnimations);
    const bool spritesU32 = g_gameFeatures.getFeature(Qrv::GameSpritesU32);
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();

    m_animationPhases = 0;
    // Only types of several groups need the groups' layouts afterwards; most types have one group
    // and skip these allocations.
    std::vector<Size> groupSizes;
    std::vector<size_t> groupSpriteCounts;
    if (groupCount > 1) {
        groupSizes.reserve(groupCount);
        groupSpriteCounts.reserve(groupCount);
    }
    size_t totalSprites = 0;

    for (int group = 0; group < groupCount; ++group) {
        const uint8_t groupType = hasFrameGroups ? in.getU8() : 0;

        m_width = in.getU8();
        m_height = in.getU8();
        // The size byte exists only for groups larger than one tile, so reading it for a 1 by 1
        // group would shift all that follows. The largest value of the groups is kept.
        if (m_width > 1 || m_height > 1)
            m_realSize = std::max(m_realSize, in.getU8());
        m_layers = in.getU8();
        m_numPatternX = in.getU8();
        m_numPatternY = in.getU8();
        m_numPatternZ = clientVersion >= 755 ? in.getU8() : 1;
        const uint8_t groupPhases = in.getU8();

        // A cell-less group has no sprite to show and would divide the texture layout by zero.
        if (m_width == 0 || m_height == 0 || m_layers == 0 || m_numPatternX == 0 || m_numPatternY == 0
            || m_numPatternZ == 0 || groupPhases == 0)
            throw stdext::exception(
                "corrupt data (id: {}, category: {}): a frame group of zero size", m_id, static_cast<int>(m_category));
        // The sum is computed as int and cannot wrap before the test: 200 and 100 phases make 300
        // and are refused, where the byte would have held 44.
        if (m_animationPhases + groupPhases > UINT8_MAX)
            throw stdext::exception(
                "corrupt data (id: {}, category: {}): too many animation phases", m_id, static_cast<int>(m_category));
        m_animationPhases += groupPhases;

        // The animator's data lies between the phase count and the sprite ids, so it is read even
        // for a group type that keeps none. A type without frame groups counts as group 0, which
        // puts its animator in m_idleAnimator.
        if (groupPhases > 1 && enhancedAnimations) {
            auto animator = std::make_shared<Animator>();
            animator->unserialize(groupPhases, in);
            if (groupType == 0)
                m_idleAnimator = animator;
            else if (groupType == 1)
                m_animator = animator;
        }

        // Each factor is a byte, so the product fits 64 bits and the limit check cannot be wrapped around.
        const uint64_t spriteCount
            = uint64_t { groupPhases } * m_width * m_height * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ;
        // Checked before reserving and reading, against the total of all groups so far. A group of
        // 8 phases, 2 by 2 tiles and 4 x patterns, the rest being 1, adds 128.
        if (totalSprites + spriteCount > MaxSpritesPerType)
            throw stdext::exception("a thing type has more than 4096 sprites");
        totalSprites += spriteCount;

        m_spritesIndex.reserve(totalSprites);
        for (uint64_t i = 0; i < spriteCount; ++i)
            m_spritesIndex.push_back(spritesU32 ? in.getU32() : in.getU16());

        if (groupCount > 1) {
            groupSizes.push_back({ m_width, m_height });
            groupSpriteCounts.push_back(static_cast<size_t>(spriteCount));
        }
    }

    // Has to come before the cell count below, since it may change the width, the height and the
    // list itself.
    if (groupSizes.size() > 1)
        rebuildMixedGroups(groupSizes, groupSpriteCounts);

    // Drawing addresses the sprite list through the last group's layers and patterns over all
    // phases; groups that disagree on them would name cells past the list's end.
    const uint64_t cells = uint64_t { m_animationPhases } * m_width * m_height * m_layers * m_numPatternX
        * m_numPatternY * m_numPatternZ;
    if (cells > m_spritesIndex.size())
        throw stdext::exception("corrupt data (id: {}, category: {}): its layout names {} sprites but it has {}", m_id,
            static_cast<int>(m_category), cells, m_spritesIndex.size());
}

// Gives groups of different tile sizes one common size, because the type has a single width and
// height for all its phases. Groups of equal size are left untouched.
void ThingType::rebuildMixedGroups(const std::vector<Size>& groupSizes, const std::vector<size_t>& groupSpriteCounts)
{
    int maxWidth = 0;
    int maxHeight = 0;
    bool sameSize = true;
    for (const auto& size : groupSizes) {
        maxWidth = std::max(maxWidth, size.width());
        maxHeight = std::max(maxHeight, size.height());
        sameSize = sameSize && size == groupSizes.front();
    }
    if (sameSize)
        return;

    // The maxima are taken per axis, so groups of 1 by 2 and 2 by 1 tiles give 2 by 2, larger than
    // either.
    m_width = maxWidth;
    m_height = maxHeight;

    // With 4 x patterns, a 1 by 1 group of 1 phase and a 2 by 2 group of 8 phases hold 4+128 = 132
    // ids. The common size needs 2*2*4*9 = 144, which the first group reaches by growing from 4
    // ids to 16.
    const size_t expected = static_cast<size_t>(m_width) * m_height * m_layers * m_numPatternX * m_numPatternY
        * m_numPatternZ * m_animationPhases;
    if (m_spritesIndex.size() == expected)
        return;

    // Every frame of a smaller group is widened to the largest size, its missing tiles empty.
    std::vector<uint32_t> rebuilt;
    rebuilt.reserve(expected);
    size_t source = 0;
    for (size_t group = 0; group < groupSizes.size(); ++group) {
        const int width = groupSizes[group].width();
        const int height = groupSizes[group].height();
        const size_t count = groupSpriteCounts[group];
        // A group already of the largest size is copied whole; source moves past it so that the
        // next group starts at its own ids.
        if (width == maxWidth && height == maxHeight) {
            rebuilt.insert(rebuilt.end(), m_spritesIndex.begin() + source, m_spritesIndex.begin() + source + count);
            source += count;
            continue;
        }
        // Divides without remainder, as the count was computed as a multiple of width times
        // height, and never by zero, as readFrameGroups refuses empty groups.
        const size_t frames = count / (static_cast<size_t>(width) * height);
        for (size_t frame = 0; frame < frames; ++frame) {
            for (int x = 0; x < maxWidth; ++x) {
                for (int y = 0; y < maxHeight; ++y)
                    rebuilt.push_back(x < width && y < height ? m_spritesIndex[source++] : 0);
            }
        }
    }
    m_spritesIndex = std::move(rebuilt);
}
