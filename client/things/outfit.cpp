/*
 * Resolves outfit colour indices to palette colours and keeps an outfit's indices and colours in
 * step. The four colour setters hand their index and colour to setIndex, which asks getOutfitColor
 * for a new colour only when the index differs. getOutfitColor splits the index into a row and a
 * hue column and blends between the row's lowest and highest channel. Equality looks at the
 * indices alone, which works because each colour follows from its index.
 */
#include "outfit.h"

#include <algorithm>

namespace {

constexpr int PaletteHues = 19;
constexpr int PaletteRows = 7;
constexpr auto DefaultShader = "Outfit - Default";

// Saturation and intensity of each palette row.
constexpr float RowSaturation[PaletteRows] = { 0.25f, 0.25f, 0.5f, 0.667f, 1.0f, 1.0f, 1.0f };
constexpr float RowIntensity[PaletteRows] = { 1.0f, 0.75f, 0.75f, 0.75f, 1.0f, 0.75f, 0.5f };

// The palette has always been computed in single precision and cut, not rounded, to 8 bits; the
// colours the server's outfit window shows depend on both.
uint8_t quantise(const float channel)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(channel * 255.0f), 0, 255));
}

void setIndex(uint8_t& stored, Color& color, const uint8_t index)
{
    // Skipping is right even for a new outfit: it starts with index 0 and white, which is what
    // index 0 resolves to.
    if (stored == index)
        return;
    stored = index;
    color = getOutfitColor(index);
}

} // namespace

Color getOutfitColor(int index)
{
    // The setters keep an index such as 200 as given; only its colour falls back to that of index
    // 0.
    if (index < 0 || index >= PaletteHues * PaletteRows)
        index = 0;
    const int row = index / PaletteHues;
    const int column = index % PaletteHues;

    float red;
    float green;
    float blue;
    if (column == 0) {
        // The grey column loses a seventh per row: index 38 is row 2, so 1 - 2/7 is about 0.714
        // and each channel becomes 182.
        const float value = 1.0f + static_cast<float>(index / -PaletteHues) / PaletteRows;
        red = green = blue = value;
    } else {
        const float h = static_cast<float>(column) / 18.0f;
        const float i = RowIntensity[row];
        // The lowest channel is m and the highest is i. Index 9 lies in row 0 with i = 1 and m =
        // 0.75, and comes out as 191, 255, 255.
        const float m = (1.0f - RowSaturation[row]) * i;
        // The sector bounds are double constants, except the middle one.
        const double hd = h;
        if (hd < 1.0 / 6.0) {
            red = i;
            green = (i - m) * 6 * h + m;
            blue = m;
        } else if (hd < 1.0 / 3.0) {
            red = i - (6 * h - 1) * (i - m);
            green = i;
            blue = m;
        } else if (h < 0.5f) {
            red = m;
            green = i;
            blue = (6 * h - 2) * (i - m) + m;
        } else if (hd < 2.0 / 3.0) {
            red = m;
            green = i - (6 * h - 3) * (i - m);
            blue = i;
        } else if (hd < 5.0 / 6.0) {
            red = (i - m) * (6 * h - 4) + m;
            green = m;
            blue = i;
        } else {
            red = i;
            green = m;
            blue = i - (i - m) * (6 * h - 5);
        }
    }
    return Color::from8bit(quantise(red), quantise(green), quantise(blue));
}

void Outfit::setHead(const uint8_t index)
{
    setIndex(m_head, m_headColor, index);
}

void Outfit::setBody(const uint8_t index)
{
    setIndex(m_body, m_bodyColor, index);
}

void Outfit::setLegs(const uint8_t index)
{
    setIndex(m_legs, m_legsColor, index);
}

void Outfit::setFeet(const uint8_t index)
{
    setIndex(m_feet, m_feetColor, index);
}

// Id, aux id, addons, category and the temporary mark keep their values.
void Outfit::resetToDefault()
{
    m_head = m_body = m_legs = m_feet = 0;
    m_headColor = m_bodyColor = m_legsColor = m_feetColor = getOutfitColor(0);
    m_mount = m_familiar = m_wing = m_aura = m_effect = 0;
    m_shader = DefaultShader;
}

bool Outfit::operator==(const Outfit& other) const
{
    return m_category == other.m_category && m_id == other.m_id && m_auxId == other.m_auxId && m_head == other.m_head
        && m_body == other.m_body && m_legs == other.m_legs && m_feet == other.m_feet && m_addons == other.m_addons
        && m_mount == other.m_mount && m_familiar == other.m_familiar && m_wing == other.m_wing
        && m_aura == other.m_aura && m_effect == other.m_effect && m_shader == other.m_shader;
}
