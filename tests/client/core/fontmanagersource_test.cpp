// The game's fonts from the program's font manager: TrueType descriptors of the start-up settings
// rasterised under their names, an unknown name answered with the default font, and the widget font
// made the manager's default widget font.
#include <string>

#include <gtest/gtest.h>

#include <client/core/fontmanagersource.h>
#include <client/core/gameconfig.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>

#include "framework/graphics/glfixture.h"
#include "testsupport.h"

namespace {

class FontManagerSourceTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
        makeFile("data/data/fonts/ttf/DejaVuSans.ttf", readRealFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        g_fonts.clearFonts();
    }
    void TearDown() override
    {
        g_gameConfig.setFontSource(nullptr);
        g_gameConfig.terminate();
        g_fonts.clearFonts();
        GraphicsTest::TearDown();
    }
};

} // namespace

TEST_F(FontManagerSourceTest, DescriptorsBecomeLoadedFontsAndAnUnknownNameTheDefaultFont)
{
    g_gameConfig.init({ .widget = "DejaVuSans.ttf|12",
        .staticText = "nothere",
        .animatedText = "DejaVuSans|13|bad",
        .creatureText = "DejaVuSans.ttf|14|1|black",
        .itemCount = "DejaVuSans.ttf|10|2|#ff000080" });
    FontManagerSource source;
    g_gameConfig.setFontSource(&source);
    const LogCapture log;
    g_gameConfig.loadFonts();

    EXPECT_EQ(g_gameConfig.getCreatureNameFontName(), "DejaVuSans_14_s1_000000ff");
    // A stroke that does not read is no stroke.
    EXPECT_EQ(g_gameConfig.getAnimatedTextFontName(), "DejaVuSans_13");
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "DejaVuSans_12");
    EXPECT_TRUE(g_fonts.fontExists("DejaVuSans_10_s2_ff000080"));
    // The first font loaded is the default, and the answer for a name no font has.
    EXPECT_EQ(g_gameConfig.getStaticTextFontName(), "DejaVuSans_14_s1_000000ff");
    EXPECT_EQ(g_gameConfig.getStaticTextFont(), g_fonts.getDefaultFont());
    EXPECT_TRUE(log.containsErrorExactly("Font 'nothere' not found"));
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), g_gameConfig.getWidgetTextFont());
    EXPECT_EQ(g_gameConfig.getItemCountFont()->getName(), "DejaVuSans_10_s2_ff000080");
}
