// Widgets with text over the draw pools without a GL context: a generated bitmap font "test" whose
// every glyph is 6 x 10 (the space too), the default widget font, a second font "other", and a
// TrueType face copied into the test's file system for the TrueType keys.
#pragma once

#include <fstream>
#include <iterator>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>
#include <framework/qvml/qvmlnode.h>

#include <tools/fixturemaker/fontwriter.h>

#include "uiwidgetdrawfixture.h"

class WidgetTextTest : public WidgetDrawTest
{
protected:
    static constexpr const char* FacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr int GlyphWidth = 6;
    static constexpr int GlyphHeight = 10;

    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        g_fonts.init();
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        writeFile("/fonts/sheet.png", std::string(png.begin(), png.end()));
        const std::vector<std::string> keys { "fixed-glyph-width: 6", "space-width: 6" };
        writeFile("/fonts/test.qvfont", fixtures::fontMarkup("test", "sheet.png", sheet, keys));
        writeFile("/fonts/other.qvfont", fixtures::fontMarkup("other", "sheet.png", sheet));
        ASSERT_TRUE(g_fonts.importFont("/fonts/test"));
        ASSERT_TRUE(g_fonts.importFont("/fonts/other"));
        m_font = g_fonts.getFont("test");
        g_fonts.setDefaultWidgetFont(m_font);
        std::ifstream faceFile(FacePath, std::ios::binary);
        const std::string face { std::istreambuf_iterator<char>(faceFile), std::istreambuf_iterator<char>() };
        ASSERT_FALSE(face.empty()) << FacePath;
        writeFile("/fonts/DejaVuSans.ttf", face);
    }

    void TearDown() override
    {
        m_font = nullptr;
        g_fonts.terminate();
        WidgetDrawTest::TearDown();
    }

    // A font over the fixture's sheet with its glyphs measured (2 to 6 pixels wide) and the spacing
    // between them that real fonts have, imported under the name "spaced<spacing>".
    BitmapFontPtr importSpacedFont(const int spacing) const
    {
        const std::string name = "spaced" + std::to_string(spacing);
        writeFile("/fonts/" + name + ".qvfont",
            fixtures::fontMarkup(
                name, "sheet.png", fixtures::standardGlyphSheet(), { "spacing: " + std::to_string(spacing) + " 0" }));
        EXPECT_TRUE(g_fonts.importFont("/fonts/" + name));
        return g_fonts.getFont(name);
    }

    // A style node of key and value children, as a style file gives them.
    static QVMLNodePtr styleOf(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        QVMLNodePtr style = QVMLNode::create("Label");
        style->setSource("/styles/text.qvui:1");
        for (const auto& [key, value] : keys) {
            QVMLNodePtr node = QVMLNode::create(key, value);
            node->setSource("/styles/text.qvui:1");
            style->addChild(node);
        }
        return style;
    }

    // The records drawn with the font's texture.
    std::vector<DrawnRecord> textRecords(const std::vector<DrawnRecord>& drawn) const
    {
        std::vector<DrawnRecord> found;
        for (const DrawnRecord& record : drawn) {
            if (record.texture && record.texture == m_font->getTexture().get())
                found.push_back(record);
        }
        return found;
    }

    BitmapFontPtr m_font;
};
