// Starting corpus: the appearances catalogue of the fixture maker's standard asset folder, and one
// with frame groups of different layouts, for both ways the target reads it.
#include <tools/fixturemaker/assetwriter.h>

#include <fuzz/fuzzsupport.h>

namespace pb = quarvel::protobuf::appearances;

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const fixtures::AssetFolderSpec standard = fixtures::standardAssetFolder();
        const std::string bytes = standard.appearances.SerializeAsString();
        // The target takes bit 0 of this byte as flags-only and bit 1 as the proficiencies
        // feature. It must be a char: the literal "\0" would count as an empty string and add
        // nothing.
        write("standard.dat", '\0' + bytes);
        write("flags.dat", '\1' + bytes);

        pb::Appearances mixed;
        pb::Appearance* entry = mixed.add_object();
        // The target compares item 100 before and after a load that fails.
        entry->set_id(100);
        // Groups 0, 1 and 2 are 1, 2 and 3 patterns wide and take sprites 1-4, 5-8 and 9-12, all
        // inside the target's first sheet, 1 to 144.
        for (int group = 0; group < 3; ++group) {
            pb::FrameGroup* frames = entry->add_frame_group();
            frames->set_fixed_frame_group(
                group == 1 ? pb::FIXED_FRAME_GROUP_OUTFIT_MOVING : pb::FIXED_FRAME_GROUP_OUTFIT_IDLE);
            pb::SpriteInfo* info = frames->mutable_sprite_info();
            info->set_pattern_width(group + 1);
            info->set_pattern_height(1);
            info->set_pattern_depth(group == 2 ? 2 : 1);
            info->set_layers(group == 1 ? 2 : 1);
            for (int sprite = 0; sprite < 4; ++sprite)
                info->add_sprite_id(static_cast<uint32_t>(1 + group * 4 + sprite));
            // Two phases for the moving group, one for the idle ones; mutable_animation creates
            // the animation once and then returns the same one.
            for (int phase = 0; phase < (group == 1 ? 2 : 1); ++phase) {
                pb::SpritePhase* spritePhase = info->mutable_animation()->add_sprite_phase();
                spritePhase->set_duration_min(100);
                spritePhase->set_duration_max(200);
            }
        }
        entry->mutable_flags()->mutable_market()->set_category(pb::ITEM_CATEGORY_VALUABLES);
        entry->mutable_flags()->mutable_light()->set_brightness(3);
        // Bit 0 clear, bit 1 set: a full load with proficiencies on.
        write("mixed.dat", '\2' + mixed.SerializeAsString());
    });
}
