/*
 * Checks that the generated protobuf classes for appearances, sounds and static data keep their
 * expected descriptors and wire behaviour. Two helpers build raw messages byte by byte; the tests
 * parse these, look at presence, defaults and lists, and in several cases compare the serialised
 * result with exact bytes. The tests share no state, so their order does not matter.
 */
#include <string>

#include <gtest/gtest.h>

#include "appearances.pb.h"
#include "sounds.pb.h"
#include "staticdata.pb.h"

namespace appearances = quarvel::protobuf::appearances;
namespace sounds = quarvel::protobuf::sounds;
namespace staticdata = quarvel::protobuf::staticdata;

namespace {

// The range constructor keeps zero bytes, so bytes({ 0x08, 0x00 }) is two characters long and is
// not cut at the zero.
std::string bytes(std::initializer_list<uint8_t> list)
{
    return std::string(list.begin(), list.end());
}

// A length-delimited field: tag, one-byte length, body.
std::string field(const uint8_t tag, const std::string& body)
{
    // A single length byte is a whole varint only up to 127, so bodies have to stay that short.
    // field(0x12, "Rat") gives 12 03 52 61 74, five bytes, so wrapping it in tag 0x0A puts 05 as
    // the outer length.
    return std::string(1, char(tag)) + std::string(1, char(body.size())) + body;
}

TEST(CatalogueSchemaTest, DescriptorsCarryTheCatalogueLayout)
{
    const auto* file = appearances::Appearances::descriptor()->file();
    EXPECT_EQ(file->name(), "appearances.proto");
    EXPECT_EQ(file->package(), "quarvel.protobuf.appearances");
    EXPECT_EQ(file->message_type_count(), 30);
    EXPECT_EQ(file->enum_type_count(), 7);
    EXPECT_EQ(file->message_type(0)->name(), "Coordinate");
    EXPECT_EQ(file->enum_type(6)->name(), "FIXED_FRAME_GROUP");

    // SpriteInfo declares bounding_square (7) before animation (6).
    const auto* spriteInfo = appearances::SpriteInfo::descriptor();
    std::string order;
    // field(i) goes by place in the declaration and not by field number, which is why 7 can come
    // before 6 in the joined string.
    for (int i = 0; i < spriteInfo->field_count(); ++i)
        order += std::to_string(spriteInfo->field(i)->number()) + " ";
    EXPECT_EQ(order, "1 2 3 4 5 7 6 8 9 ");

    const auto* flags = appearances::AppearanceFlags::descriptor();
    ASSERT_EQ(flags->reserved_range_count(), 5);
    for (int i = 0; i < 5; ++i) {
        // The end of a reserved range is exclusive, so each range covers one number and the five
        // together cover 65 to 69.
        EXPECT_EQ(flags->reserved_range(i)->start, 65 + i);
        EXPECT_EQ(flags->reserved_range(i)->end, 66 + i);
    }

    const auto* soundFile = sounds::Sounds::descriptor()->file();
    EXPECT_EQ(soundFile->message_type_count(), 11);
    EXPECT_EQ(soundFile->enum_type_count(), 3);
    const auto* effects = soundFile->FindEnumTypeByName("ESoundEffectType");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->value_count(), 335);
    EXPECT_EQ(effects->value(effects->value_count() - 1)->number(), 10001);
    EXPECT_EQ(effects->FindValueByNumber(2644)->name(), "SOUND_EFFECT_TYPE_ApeDeath");

    EXPECT_EQ(staticdata::Staticdata::descriptor()->file()->message_type_count(), 8);
}

TEST(CatalogueSchemaTest, EnumDefaultsAreTheFirstDeclaredValue)
{
    appearances::Appearances empty;
    ASSERT_TRUE(empty.ParseFromString(""));
    EXPECT_EQ(empty.object_size(), 0);
    EXPECT_FALSE(empty.has_special_meaning_appearance_ids());

    const appearances::SpriteAnimation animation;
    EXPECT_FALSE(animation.has_loop_type());
    // The first declared value is the one numbered -1, so the default is not zero, and a caller
    // has to ask has_loop_type() to tell absent from set.
    EXPECT_EQ(animation.loop_type(), appearances::ANIMATION_LOOP_TYPE_PINGPONG);

    // Only east given: south still reads HOOK_TYPE_SOUTH, but is absent.
    appearances::AppearanceFlagHook hook;
    ASSERT_TRUE(hook.ParseFromString(bytes({ 0x10, 0x02 })));
    EXPECT_FALSE(hook.has_south());
    EXPECT_EQ(hook.south(), appearances::HOOK_TYPE_SOUTH);
    EXPECT_EQ(hook.east(), appearances::HOOK_TYPE_EAST);

    // A category of 0 is no value of the enum: absent, default ARMORS, kept as unknown.
    appearances::AppearanceFlagMarket market;
    ASSERT_TRUE(market.ParseFromString(bytes({ 0x08, 0x00 })));
    EXPECT_FALSE(market.has_category());
    EXPECT_EQ(market.category(), appearances::ITEM_CATEGORY_ARMORS);
    EXPECT_EQ(market.SerializeAsString(), bytes({ 0x08, 0x00 }));
}

TEST(CatalogueSchemaTest, RepeatedFieldsAcceptPackedAndUnpackedForms)
{
    appearances::SpriteInfo info;
    // Tag 0x2A is field 5 as a length-delimited block holding 5 and 6; tag 0x28 is the same field
    // as a single varint, 7. The parser appends both to one list in the order met.
    ASSERT_TRUE(info.ParseFromString(bytes({ 0x2A, 0x02, 0x05, 0x06, 0x28, 0x07 })));
    ASSERT_EQ(info.sprite_id_size(), 3);
    EXPECT_EQ(info.sprite_id(2), 7u);
    // Written back unpacked, one tag per element.
    EXPECT_EQ(info.SerializeAsString(), bytes({ 0x28, 0x05, 0x28, 0x06, 0x28, 0x07 }));

    // An unknown profession is left out of the list and written back after the known fields.
    appearances::AppearanceFlags flags;
    // The two tag bytes 0xF0 0x03 decode to 0x70 + 3 * 128 = 496, which is field 62 with wire type
    // 0. The values are 1, 6 and 10, and 6 is the one the enum does not have.
    ASSERT_TRUE(flags.ParseFromString(bytes({ 0xF0, 0x03, 0x01, 0xF0, 0x03, 0x06, 0xF0, 0x03, 0x0A })));
    ASSERT_EQ(flags.restrict_to_vocation_size(), 2);
    EXPECT_EQ(flags.restrict_to_vocation(1), appearances::PLAYER_PROFESSION_PROMOTED);
    EXPECT_EQ(flags.SerializeAsString(), bytes({ 0xF0, 0x03, 0x01, 0xF0, 0x03, 0x0A, 0xF0, 0x03, 0x06 }));

    sounds::RandomSoundEffect random;
    ASSERT_TRUE(random.ParseFromString(bytes({ 0x0A, 0x02, 0x01, 0x02, 0x08, 0x03 })));
    ASSERT_EQ(random.random_sound_id_size(), 3);
    EXPECT_EQ(random.random_sound_id(2), 3u);
}

TEST(CatalogueSchemaTest, UnknownAndReservedFieldsDoNotChangeKnownOnes)
{
    appearances::AppearanceFlags flags;
    // Field 65 (reserved), varint 1: tag 0x88 0x04.
    ASSERT_TRUE(flags.ParseFromString(bytes({ 0x88, 0x04, 0x01, 0x80, 0x01, 0x01 })));
    EXPECT_TRUE(flags.avoid());
    EXPECT_FALSE(flags.has_clip());
    EXPECT_EQ(flags.GetReflection()->GetUnknownFields(flags).field_count(), 1);

    sounds::NumericSoundEffect effect;
    ASSERT_TRUE(effect.ParseFromString(bytes({ 0x10, 25 })));
    EXPECT_FALSE(effect.has_numeric_sound_type());
    // ParseFromString clears the message first, so nothing of the rejected 25 remains when 19 is
    // read.
    ASSERT_TRUE(effect.ParseFromString(bytes({ 0x10, 19 })));
    EXPECT_EQ(effect.numeric_sound_type(), sounds::NUMERIC_SOUND_TYPE_SPELL_GENERIC);
}

TEST(CatalogueSchemaTest, NegativeValuesUseTenByteVarints)
{
    staticdata::Outfit outfit;
    outfit.set_looktype(-1);
    // A negative int32 is sign-extended to 64 bits before coding. Nine bytes carry 63 bits at
    // seven each, and the tenth, 0x01, carries the last.
    EXPECT_EQ(outfit.SerializeAsString(), bytes({ 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }));

    appearances::SpriteAnimation animation;
    animation.set_loop_type(appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    EXPECT_EQ(
        animation.SerializeAsString(), bytes({ 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }));
}

TEST(CatalogueSchemaTest, TruncatedMessagesFailToParse)
{
    // An Appearance whose body claims 5 bytes but holds 2.
    appearances::Appearances catalogue;
    EXPECT_FALSE(catalogue.ParseFromString(bytes({ 0x0A, 0x05, 0x08, 0x01 })));

    sounds::Sounds soundCatalogue;
    EXPECT_FALSE(soundCatalogue.ParseFromString(bytes({ 0x0A, 0x04, 0x08 })));

    staticdata::Staticdata data;
    EXPECT_FALSE(data.ParseFromString(bytes({ 0x0A, 0x09, 0x08, 0x01 })));

    // Field number 0 and wire type 7 are malformed too.
    EXPECT_FALSE(data.ParseFromString(bytes({ 0x00, 0x01 })));
    EXPECT_FALSE(data.ParseFromString(bytes({ 0x0F, 0x01 })));

    // A well-formed creature list in either order keeps each list's own order.
    const std::string monster = field(0x0A, field(0x12, "Rat"));
    const std::string boss = field(0x22, field(0x12, "King"));
    // The boss, field 4, comes before the monster, field 1, since a parser has to take fields in
    // any order.
    ASSERT_TRUE(data.ParseFromString(boss + monster));
    ASSERT_EQ(data.monsters_size(), 1);
    EXPECT_EQ(data.monsters(0).name(), "Rat");
    EXPECT_EQ(data.bosses(0).name(), "King");
}

} // namespace
