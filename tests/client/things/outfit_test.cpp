// Outfits as values: the 133-colour palette, colours that follow their indices, and an equality that
// looks at the look alone.
#include <gtest/gtest.h>

#include <client/things/outfit.h>

namespace {

TEST(OutfitTest, PaletteColoursOfEveryKindOfRow)
{
    struct Case
    {
        int index;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        { 0, 255, 255, 255 }, // the greys of the first column
        { 19, 218, 218, 218 },
        { 114, 36, 36, 36 },
        { 1, 255, 212, 191 }, // the first hue sector
        { 9, 191, 255, 255 }, // the middle bound, taken in single precision
        { 132, 127, 0, 0 }, // the last sector of the darkest row
        { 133, 255, 255, 255 }, // past the palette: index 0
        { 255, 255, 255, 255 },
        { -1, 255, 255, 255 },
    };
    for (const Case& c : cases) {
        const Color colour = getOutfitColor(c.index);
        EXPECT_EQ(colour, Color::from8bit(c.r, c.g, c.b))
            << c.index << ": " << int(colour.r8()) << " " << int(colour.g8()) << " " << int(colour.b8());
        EXPECT_EQ(colour.a8(), 255) << c.index;
    }
}

TEST(OutfitTest, ColoursFollowTheirIndicesAndEqualityIgnoresThemAndTheTemporaryMark)
{
    Outfit outfit;
    EXPECT_EQ(outfit.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);
    outfit.setHead(19);
    outfit.setBody(1);
    outfit.setLegs(140);
    outfit.setFeet(132);
    EXPECT_EQ(outfit.getHeadColor(), getOutfitColor(19));
    EXPECT_EQ(outfit.getBodyColor(), getOutfitColor(1));
    EXPECT_EQ(outfit.getLegsColor(), Color::white) << "an index past the palette keeps its colour of index 0";
    EXPECT_EQ(outfit.getLegs(), 140);
    EXPECT_EQ(outfit.getFeetColor(), getOutfitColor(132));

    Outfit other = outfit;
    other.setTemporary(true);
    EXPECT_EQ(other, outfit);
    other.setShader("x");
    EXPECT_FALSE(other == outfit);
    other = outfit;
    other.setAura(1);
    EXPECT_FALSE(other == outfit);

    outfit.setMount(5);
    outfit.setWing(2);
    outfit.resetToDefault();
    EXPECT_EQ(outfit.getHead(), 0);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);
    EXPECT_EQ(outfit.getMount(), 0);
    EXPECT_EQ(outfit.getWing(), 0);
    EXPECT_EQ(outfit.getShader(), "Outfit - Default");
}

} // namespace
