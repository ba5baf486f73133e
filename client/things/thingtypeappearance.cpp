// The appearances catalogue's side of ThingType: frame groups and attribute flags of one entry.
#include <algorithm>
#include <utility>

#include <framework/stdext/exception.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>

#include "appearances.pb.h"
#include "spriteappearances.h"
#include "thingtype.h"

namespace pb = quarvel::protobuf::appearances;

namespace {

// A type holds at most this many sprite ids.
constexpr uint64_t MaxSpritesPerType = 4096;

using FlagTest = bool (pb::AppearanceFlags::*)() const;

// Flags that set an attribute when true, and the attribute they set.
constexpr std::pair<FlagTest, int> BoolFlags[] = {
    { &pb::AppearanceFlags::clip, ThingAttrGroundBorder },
    { &pb::AppearanceFlags::container, ThingAttrContainer },
    { &pb::AppearanceFlags::cumulative, ThingAttrStackable },
    { &pb::AppearanceFlags::usable, ThingAttrUsable },
    { &pb::AppearanceFlags::forceuse, ThingAttrForceUse },
    { &pb::AppearanceFlags::multiuse, ThingAttrMultiUse },
    { &pb::AppearanceFlags::liquidpool, ThingAttrSplash },
    { &pb::AppearanceFlags::unpass, ThingAttrNotWalkable },
    { &pb::AppearanceFlags::unmove, ThingAttrNotMoveable },
    { &pb::AppearanceFlags::unsight, ThingAttrBlockProjectile },
    { &pb::AppearanceFlags::avoid, ThingAttrNotPathable },
    { &pb::AppearanceFlags::take, ThingAttrPickupable },
    { &pb::AppearanceFlags::liquidcontainer, ThingAttrFluidContainer },
    { &pb::AppearanceFlags::hang, ThingAttrHangable },
    { &pb::AppearanceFlags::rotate, ThingAttrRotateable },
    { &pb::AppearanceFlags::dont_hide, ThingAttrDontHide },
    { &pb::AppearanceFlags::translucent, ThingAttrTranslucent },
    { &pb::AppearanceFlags::lying_object, ThingAttrLyingCorpse },
    { &pb::AppearanceFlags::animate_always, ThingAttrAnimateAlways },
    { &pb::AppearanceFlags::fullbank, ThingAttrFullGround },
    { &pb::AppearanceFlags::ignore_look, ThingAttrLook },
    { &pb::AppearanceFlags::wrap, ThingAttrWrapable },
    { &pb::AppearanceFlags::unwrap, ThingAttrUnwrapable },
    { &pb::AppearanceFlags::topeffect, ThingAttrTopEffect },
    { &pb::AppearanceFlags::show_off_socket, ThingAttrPodium },
    { &pb::AppearanceFlags::wearout, ThingAttrWearOut },
    { &pb::AppearanceFlags::clockexpire, ThingAttrClockExpire },
    { &pb::AppearanceFlags::expire, ThingAttrExpire },
    { &pb::AppearanceFlags::expirestop, ThingAttrExpireStop },
    { &pb::AppearanceFlags::deco_kit, ThingAttrDecoKit },
};

// Weapon types of the catalogue as the client's skill numbers.
constexpr std::pair<pb::WEAPON_TYPE, uint32_t> WeaponTypes[] = {
    { pb::WEAPON_TYPE_SWORD, 20 },
    { pb::WEAPON_TYPE_AXE, 17 },
    { pb::WEAPON_TYPE_CLUB, 18 },
    { pb::WEAPON_TYPE_FIST, 27 },
    { pb::WEAPON_TYPE_BOW, 19 },
    { pb::WEAPON_TYPE_CROSSBOW, 19 },
    { pb::WEAPON_TYPE_WAND_ROD, 21 },
    { pb::WEAPON_TYPE_THROW, 19 },
};

// A pattern or layer count of the catalogue: the type keeps its low byte. A count that ends up 0
// leaves the type without cells, which is never laid out or drawn.
uint8_t layoutCount(const uint32_t value)
{
    // A count of 256 is kept as 0 and 257 as 1, so every later product works on the bytes the type
    // really stores, not on the catalogue's numbers.
    return static_cast<uint8_t>(value);
}

} // namespace

// Expects a freshly made type: flags are OR-ed in and sprite ids appended, so a second call on the
// same object would add to the first. Each group's ids go to the end of m_spritesIndex, in group
// order and then phase order, and groups of unequal layout are widened to a common one afterwards.
// After a throw the object is partly filled, with m_null already false and no phase slots prepared
// by this call.
void ThingType::unserializeAppearance(
    const uint16_t clientId, const ThingCategory category, const pb::Appearance& appearance)
{
    noteChange();
    m_null = false;
    m_id = clientId;
    m_category = category;
    // Must be set before the flags are applied, because the market section copies m_name into the
    // market name.
    m_name = appearance.name();
    m_description = appearance.description();
    unserializeAppearanceFlags(appearance.flags());

    // With this feature on, only the name, description and flags come from the catalogue. Tile
    // size, patterns, animators, sprite ids and phase slots stay as they were.
    if (g_gameFeatures.getFeature(Qrv::GameLoadSprInsteadProtobuf))
        return;

    // Sums the phases of all groups: an idle group of 1 phase and a moving group of 8 give 9, with
    // the second group starting at phase 1.
    m_animationPhases = 0;
    // Pattern x, y, z, layers and phases of each group, kept for groups of different layouts.
    std::vector<std::array<int, 5>> groupLayouts;
    groupLayouts.reserve(appearance.frame_group_size());
    uint64_t totalSprites = 0;
    // At least 1, since the sprite size is divided by it below.
    const int tileSize = std::max<int>(1, g_gameConfig.getSpriteSize());

    for (const pb::FrameGroup& group : appearance.frame_group()) {
        const pb::SpriteInfo& info = group.sprite_info();
        // Each group overwrites these four counts, so after the loop they describe the last group.
        // That is enough when all groups agree; otherwise rebuildAppearanceGroups replaces them
        // with the maxima.
        m_numPatternX = layoutCount(info.pattern_width());
        m_numPatternY = layoutCount(info.pattern_height());
        m_numPatternZ = layoutCount(info.pattern_depth());
        m_layers = layoutCount(info.layers());
        // The last group's value stands. A type without groups keeps 255, undecided.
        m_opaque = info.is_opaque() ? 1 : 0;

        // A group without animation phases still has one picture, so it counts as one phase.
        const int phases = std::max(1, info.animation().sprite_phase_size());
        // The total is kept in a byte, so it is tested before the cast: 200 phases plus 55 pass,
        // 200 plus 56 throw.
        if (m_animationPhases + phases > UINT8_MAX)
            throw stdext::exception("thing type {} has too many animation phases", clientId);
        m_animationPhases = static_cast<uint8_t>(m_animationPhases + phases);

        // Without a first sprite or its sheet, the size stays that of an earlier group, or -1 by
        // -1 if no group has set one.
        if (info.sprite_id_size() > 0 && info.sprite_id(0) != 0) {
            if (const SpriteSheetPtr sheet = g_spriteAppearances.getSheetBySpriteId(
                    static_cast<int>(std::min<uint32_t>(info.sprite_id(0), INT32_MAX)), false)) {
                // A sprite smaller than a tile still covers one tile.
                const Size size = sheet->getSpriteSize();
                // Whole tiles, rounded down: with 32-pixel tiles a 64-pixel side gives 2, and a
                // 16-pixel side gives 0, which is raised to 1.
                m_width = std::max(1, size.width() / tileSize);
                m_height = std::max(1, size.height() / tileSize);
            }
        }

        // A group with a single phase gets no animator, so both pointers can stay null.
        if (info.animation().sprite_phase_size() > 1) {
            auto animator = std::make_shared<Animator>();
            animator->unserializeAppearance(info.animation());
            // Every group other than the moving outfit's ends up in m_idleAnimator. When two
            // groups fall on the same side, the later animator replaces the earlier one.
            if (group.fixed_frame_group() == pb::FIXED_FRAME_GROUP_OUTFIT_MOVING)
                m_animator = std::move(animator);
            else
                m_idleAnimator = std::move(animator);
        }

        // One sprite id covers the whole width and height. The factors are bytes and the phases
        // below 256, so the product cannot wrap in 64 bits.
        const uint64_t spriteCount
            = uint64_t { m_numPatternX } * m_layers * m_numPatternY * m_numPatternZ * static_cast<uint64_t>(phases);
        // Counted before any id is added, so an oversized group throws before the list grows. For
        // example, 4 by 3 patterns, depth 1, 2 layers and 8 phases add 192.
        totalSprites += spriteCount;
        if (totalSprites > MaxSpritesPerType)
            throw stdext::exception(std::string("a thing type has more than 4096 sprites"));
        // Exactly the group's share: missing ids are empty sprites, extra ones are not addressed.
        for (uint64_t i = 0; i < spriteCount; ++i)
            m_spritesIndex.push_back(
                i < static_cast<uint64_t>(info.sprite_id_size()) ? info.sprite_id(static_cast<int>(i)) : 0);
        // Stores the byte counts, not the catalogue's values, so that rebuildAppearanceGroups
        // computes the same group lengths as were just appended.
        groupLayouts.push_back({ m_numPatternX, m_numPatternY, m_numPatternZ, m_layers, phases });
    }

    // The phase count, layout[4], is left out of the comparison: groups with different numbers of
    // phases simply follow each other in the list. With no groups the predicate never runs, so
    // front() is not called on an empty vector.
    const bool mixed = std::any_of(groupLayouts.begin(), groupLayouts.end(), [&](const auto& layout) {
        return layout[0] != groupLayouts.front()[0] || layout[1] != groupLayouts.front()[1]
            || layout[2] != groupLayouts.front()[2] || layout[3] != groupLayouts.front()[3];
    });
    if (mixed)
        rebuildAppearanceGroups(groupLayouts);
    // Comes last because there is one slot per phase and the phase total is only final after the
    // loop.
    preparePhaseTextures();
}

// Gives all groups one layout, the largest count in each dimension, by repeating a smaller group's
// last pattern or layer. For example, an idle group of 4 x-patterns, 1 layer and 1 phase beside a
// moving one of 4 x-patterns, 2 layers and 8 phases grows from 4 ids to 8, its second layer
// showing the first again; the moving group keeps its 64.
void ThingType::rebuildAppearanceGroups(const std::vector<std::array<int, 5>>& groupLayouts)
{
    int maxX = 1, maxY = 1, maxZ = 1, maxLayers = 1;
    for (const auto& layout : groupLayouts) {
        maxX = std::max(maxX, layout[0]);
        maxY = std::max(maxY, layout[1]);
        maxZ = std::max(maxZ, layout[2]);
        maxLayers = std::max(maxLayers, layout[3]);
    }

    std::vector<uint32_t> rebuilt;
    // Start of the current group in the old list; it moves on by the group's old length, not its
    // widened one.
    size_t first = 0;
    for (const auto& [px, py, pz, layers, phases] : groupLayouts) {
        // Equals the number of ids unserializeAppearance appended for this group, which keeps
        // first + index inside m_spritesIndex.
        const size_t groupCount = static_cast<size_t>(px) * py * pz * layers * phases;
        // Four counts of up to 255 each: their product does not fit an int.
        const uint64_t widened = uint64_t { static_cast<uint32_t>(maxX) } * static_cast<uint32_t>(maxY)
            * static_cast<uint32_t>(maxZ) * static_cast<uint32_t>(maxLayers) * static_cast<uint32_t>(phases);
        // Widening can pass the limit even though the original list did not: 64 x-patterns with 1
        // layer and 32 phases (2048 ids), beside a group of 4 layers, widen to 64 * 4 * 32 = 8192
        // and throw.
        if (rebuilt.size() + widened > MaxSpritesPerType)
            throw stdext::exception(std::string("a thing type has more than 4096 sprites"));
        // A group without sprites (a zero count) leaves its widened frames empty.
        const auto clampTo = [](const int value, const int count) { return std::min(value, std::max(count, 1) - 1); };
        // The nesting keeps the order in which the ids are stored: layer changes fastest, then x,
        // y, z and phase. Phases are not widened, so p needs no clamping.
        for (int p = 0; p < phases; ++p) {
            for (int z = 0; z < maxZ; ++z) {
                for (int y = 0; y < maxY; ++y) {
                    for (int x = 0; x < maxX; ++x) {
                        for (int l = 0; l < maxLayers; ++l) {
                            // Position in the old group, using its own counts as strides. With 4
                            // x-patterns and 1 for y, z and layers, the cell l = 1, x = 2, phase 3
                            // clamps l to 0 and gives 0 + 1 * (2 + 4 * 3) = 14.
                            const size_t index = static_cast<size_t>(clampTo(l, layers))
                                + static_cast<size_t>(layers)
                                    * (clampTo(x, px)
                                        + static_cast<size_t>(px)
                                            * (clampTo(y, py)
                                                + static_cast<size_t>(py)
                                                    * (clampTo(z, pz) + static_cast<size_t>(pz) * p)));
                            // The groupCount test matters for a group with a zero count: it owns
                            // no ids, so reading at first would take another group's id or run
                            // past the end.
                            rebuilt.push_back(groupCount > 0 && index < groupCount ? m_spritesIndex[first + index] : 0);
                        }
                    }
                }
            }
        }
        first += groupCount;
    }
    // Replaced only now, since the loops above still read the old list. The counts below must
    // change with it, as they are the strides for the new list. Each maximum came from byte
    // counts, so the casts lose nothing.
    m_spritesIndex = std::move(rebuilt);
    m_numPatternX = static_cast<uint8_t>(maxX);
    m_numPatternY = static_cast<uint8_t>(maxY);
    m_numPatternZ = static_cast<uint8_t>(maxZ);
    m_layers = static_cast<uint8_t>(maxLayers);
}

// Only ever sets bits and never clears one, and the sale data and vocation lists are appended to.
// Sections absent from the entry leave their fields untouched. Numbers are cut to the width of
// their field, keeping the low bits.
void ThingType::unserializeAppearanceFlags(const pb::AppearanceFlags& flags)
{
    // Counted here as well because this method is public and can change attributes without
    // unserializeAppearance.
    noteChange();
    for (const auto& [test, attr] : BoolFlags) {
        if ((flags.*test)())
            m_flags |= attrMask(attr);
    }
    // These two count by their presence, whatever their value.
    if (flags.has_bottom())
        m_flags |= attrMask(ThingAttrOnBottom);
    if (flags.has_top())
        m_flags |= attrMask(ThingAttrOnTop);

    // Presence alone makes the type ground, even with a speed of 0.
    if (flags.has_bank()) {
        m_flags |= attrMask(ThingAttrGround);
        m_groundSpeed = static_cast<uint16_t>(flags.bank().waypoints());
    }
    if (flags.has_write()) {
        m_flags |= attrMask(ThingAttrWritable);
        m_maxTextLength = static_cast<uint16_t>(flags.write().max_text_length());
    }
    // Shares m_maxTextLength with the section above, so when an entry has both, the write-once
    // length wins.
    if (flags.has_write_once()) {
        m_flags |= attrMask(ThingAttrWritableOnce);
        m_maxTextLength = static_cast<uint16_t>(flags.write_once().max_text_length_once());
    }
    // For example, a south field holding the east value sets only the east attribute. With both
    // fields present, both attributes can be set.
    if (flags.has_hook()) {
        // The hook's direction is its value, whichever field carries it.
        const auto apply = [this](const pb::HOOK_TYPE type) {
            if (type == pb::HOOK_TYPE_SOUTH)
                m_flags |= attrMask(ThingAttrHookSouth);
            else if (type == pb::HOOK_TYPE_EAST)
                m_flags |= attrMask(ThingAttrHookEast);
        };
        if (flags.hook().has_south())
            apply(flags.hook().south());
        if (flags.hook().has_east())
            apply(flags.hook().east());
    }
    if (flags.has_light()) {
        m_flags |= attrMask(ThingAttrLight);
        m_light.intensity = static_cast<uint8_t>(flags.light().brightness());
        m_light.color = static_cast<uint8_t>(flags.light().color());
    }
    if (flags.has_shift()) {
        m_flags |= attrMask(ThingAttrDisplacement);
        m_displacement = { static_cast<int>(flags.shift().x()), static_cast<int>(flags.shift().y()) };
    }
    if (flags.has_height()) {
        m_flags |= attrMask(ThingAttrElevation);
        m_elevation = static_cast<uint8_t>(flags.height().elevation());
    }
    if (flags.has_automap()) {
        m_flags |= attrMask(ThingAttrMinimapColor);
        m_minimapColor = static_cast<uint8_t>(flags.automap().color());
    }
    if (flags.has_lenshelp()) {
        m_flags |= attrMask(ThingAttrLensHelp);
        m_lensHelp = static_cast<uint8_t>(flags.lenshelp().id());
    }
    if (flags.has_clothes()) {
        m_flags |= attrMask(ThingAttrCloth);
        m_clothSlot = static_cast<uint8_t>(flags.clothes().slot());
    }
    if (flags.has_market()) {
        const pb::AppearanceFlagMarket& market = flags.market();
        m_flags |= attrMask(ThingAttrMarket);
        m_market.category = static_cast<uint8_t>(market.category());
        m_market.tradeAs = static_cast<uint16_t>(market.trade_as_object_id());
        m_market.showAs = static_cast<uint16_t>(market.show_as_object_id());
        // When the catalogue supplies the whole type, the market name is the type's own name.
        // Otherwise the catalogue's market name only fills a gap, and a name already there is
        // kept.
        if (!g_gameFeatures.getFeature(Qrv::GameLoadSprInsteadProtobuf))
            m_market.name = m_name;
        else if (m_market.name.empty())
            m_market.name = market.name();
        // Professions 1 to 16 become bits 0 to 15, so 1 and 3 together give binary 101, which is
        // 5. The range test keeps the shift count valid and the result within 16 bits; other
        // values are skipped.
        for (const int profession : market.restrict_to_profession()) {
            if (profession > 0 && profession <= 16)
                m_market.restrictVocation |= static_cast<uint16_t>(1u << (profession - 1));
        }
        // The market's own level, separate from m_minimumLevel, which comes from the entry's
        // minimum_level flag below.
        m_market.requiredLevel = static_cast<uint16_t>(market.minimum_level());
    }
    if (flags.has_default_action())
        m_defaultAction = static_cast<uint8_t>(flags.default_action().action());
    // The bit means at least one sale record exists. It is set by number because no attribute code
    // in AttrMasks selects it.
    if (flags.npcsaledata_size() > 0) {
        setFlagBit(ThingFlagNpcSaleData, true);
        for (const pb::AppearanceFlagNPC& npc : flags.npcsaledata())
            m_npcData.push_back({ npc.name(), npc.location(), npc.sale_price(), npc.buy_price(),
                npc.currency_object_type_id(), npc.currency_quest_flag_display_name() });
    }
    if (flags.has_cyclopediaitem())
        m_cyclopediaType = static_cast<int32_t>(flags.cyclopediaitem().cyclopedia_type());
    if (flags.ammo())
        setFlagBit(ThingFlagAmmo, true);
    if (flags.has_upgradeclassification())
        m_upgradeClassification = static_cast<uint16_t>(flags.upgradeclassification().upgrade_classification());
    // Without the feature the id stays 0 and the bit clear, even if the entry carries a
    // proficiency.
    if (flags.has_proficiency() && g_gameFeatures.getFeature(Qrv::GameProficiencies)) {
        m_proficiencyId = flags.proficiency().proficiency_id();
        setFlagBit(ThingFlagProficiency, true);
    }
    if (flags.has_skillwheel_gem()) {
        setFlagBit(ThingFlagSkillWheelGem, true);
        m_skillWheelGemQualityId = flags.skillwheel_gem().gem_quality_id();
        m_skillWheelGemVocationId = flags.skillwheel_gem().vocation_id();
    }
    if (flags.dual_wielding())
        setFlagBit(ThingFlagDualWield, true);
    // The bit follows presence, not the slot count, so 0 slots still set it. hasExtraItemField()
    // reads it to tell whether an item record has the additional field.
    if (flags.has_imbueable()) {
        setFlagBit(ThingFlagImbueable, true);
        m_imbueSlots = flags.imbueable().slot_count();
    }
    // Kept as the catalogue's raw numbers, unlike the market's restriction, which is a bit mask.
    for (const int vocation : flags.restrict_to_vocation())
        m_restrictVocation.push_back(vocation);
    if (flags.has_minimum_level())
        m_minimumLevel = flags.minimum_level();
    // A type missing from the table gives 0, while an entry with no weapon type leaves the field
    // alone. Bow, crossbow and throwing weapons all map to 19, so they cannot be told apart
    // afterwards.
    if (flags.has_weapon_type()) {
        const auto found = std::find_if(std::begin(WeaponTypes), std::end(WeaponTypes),
            [&](const auto& entry) { return entry.first == flags.weapon_type(); });
        m_weaponType = found != std::end(WeaponTypes) ? found->second : 0;
    }
}
