// Bitmap fonts for the font tests: a glyph sheet written as PNG by the fixture maker into the test's
// file system, and the font loaded from a font file over it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/util/rect.h>

#include <tools/fixturemaker/fontwriter.h>

#include "../core/vfsfixture.h"

namespace fontfixture {

// The quads of a coords buffer as (destination, source) rectangles.
struct Quad
{
    Rect dest;
    Rect src;
    bool operator==(const Quad&) const = default;
};

inline std::vector<Quad> quadsOf(const CoordsBuffer& coords)
{
    std::vector<Quad> quads;
    const auto rectAt = [](const std::vector<float>& values, const size_t at) {
        return Rect(Point(static_cast<int>(values[at]), static_cast<int>(values[at + 1])),
            Point(static_cast<int>(values[at + 10]) - 1, static_cast<int>(values[at + 11]) - 1));
    };
    for (size_t at = 0; at + 12 <= coords.vertices().size(); at += 12)
        quads.push_back({ rectAt(coords.vertices(), at),
            at + 12 <= coords.textureCoords().size() ? rectAt(coords.textureCoords(), at) : Rect() });
    return quads;
}

inline std::ostream& operator<<(std::ostream& out, const Quad& quad)
{
    return out << "{dest " << quad.dest << ", src " << quad.src << "}";
}

} // namespace fontfixture

// The file system of the base fixture (VfsTest or GraphicsTest) with the sheets under /fonts/ and
// the texture manager up.
template <typename Base> class FontFilesOn : public Base
{
protected:
    using Base::m_resources;
    using Base::m_root;

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
        g_textures.init();
    }
    void TearDown() override
    {
        g_textures.terminate();
        Base::TearDown();
    }

    // Writes the sheet as /fonts/<sheetName> and loads a font over it with the extra keys.
    BitmapFontPtr loadFont(const std::vector<std::string>& extraKeys = {},
        const fixtures::GlyphSheet& sheet = fixtures::standardGlyphSheet(), const std::string& sheetName = "sheet.png")
    {
        const auto png = fixtures::glyphSheetPng(sheet);
        this->makeFile("data/fonts/" + sheetName, std::string(png.begin(), png.end()));
        return loadMarkup(fixtures::fontMarkup("test", sheetName, sheet, extraKeys));
    }

    // A font from the text of a font file at /fonts/test.qvfont.
    static BitmapFontPtr loadMarkup(const std::string& markup)
    {
        std::istringstream in(markup);
        const auto document = QVMLDocument::parse(in, "/fonts/test.qvfont", {});
        auto font = std::make_shared<BitmapFont>("test");
        font->load(*document->at("Font"));
        return font;
    }
};

using FontFiles = FontFilesOn<VfsTest>;
