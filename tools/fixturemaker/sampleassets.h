// The pictures, fonts and sounds of the sample work directory, drawn and composed here so that the
// sample ships nothing made elsewhere. The one outside input is a TrueType font from the system's
// font package, rasterised into the sample's bitmap font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

// The sample's emblem: 64 x 64 in four coloured quarters inside a one-pixel dark frame.
struct EmblemColors
{
    static constexpr uint32_t TopLeft = 0xFF3C3CDCu; // RGBA with red in the lowest byte
    static constexpr uint32_t TopRight = 0xFF50B43Cu;
    static constexpr uint32_t BottomLeft = 0xFFDC643Cu;
    static constexpr uint32_t BottomRight = 0xFF28C8F0u;
    static constexpr uint32_t Frame = 0xFF1E1E1Eu;
};
constexpr int EmblemSize = 64;

// Every generated file of the sample, relative to the sample's root, with its bytes. ttfFile is
// the TrueType font the bitmap font is rasterised from.
struct SampleFile
{
    std::filesystem::path path;
    std::string bytes;
};
std::vector<SampleFile> sampleAssets(const std::filesystem::path& ttfFile);

// Writes them below root, replacing what is there.
void writeSampleAssets(const std::filesystem::path& root, const std::filesystem::path& ttfFile);

} // namespace fixtures
