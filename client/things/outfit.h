// A creature's look: the creature type it wears (or the item or effect shown instead, the aux id),
// its addons, the colour indices of head, body, legs and feet with the palette colours they resolve
// to, its mount, familiar, wings, aura, effect and shader, and the thing category it is drawn from.
// A plain value copied between threads freely.
#pragma once

#include <cstdint>
#include <string>

#include <framework/util/color.h>

#include <client/things/declarations.h>

// The palette colour of an outfit colour index: 19 hues in 7 rows of saturation and intensity, the
// first column grey. Indices past the palette (133 and more) read as index 0, white.
Color getOutfitColor(int index);

class Outfit
{
public:
    uint16_t getId() const { return m_id; }
    uint16_t getAuxId() const { return m_auxId; }
    uint16_t getMount() const { return m_mount; }
    uint16_t getFamiliar() const { return m_familiar; }
    uint16_t getWing() const { return m_wing; }
    uint16_t getAura() const { return m_aura; }
    uint16_t getEffect() const { return m_effect; }
    const std::string& getShader() const { return m_shader; }
    uint8_t getAddons() const { return m_addons; }
    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }
    ThingCategory getCategory() const { return m_category; }
    bool isTemporary() const { return m_temporary; }
    bool hasMount() const { return m_mount > 0; }
    bool isValid() const { return m_category != ThingInvalidCategory; }

    void setId(const uint16_t id) { m_id = id; }
    void setAuxId(const uint16_t id) { m_auxId = id; }
    void setMount(const uint16_t mount) { m_mount = mount; }
    void setFamiliar(const uint16_t familiar) { m_familiar = familiar; }
    void setWing(const uint16_t wing) { m_wing = wing; }
    void setAura(const uint16_t aura) { m_aura = aura; }
    void setEffect(const uint16_t effect) { m_effect = effect; }
    void setShader(std::string shader) { m_shader = std::move(shader); }
    void setAddons(const uint8_t addons) { m_addons = addons; }
    // Each resolves its colour only when the index changes.
    void setHead(uint8_t index);
    void setBody(uint8_t index);
    void setLegs(uint8_t index);
    void setFeet(uint8_t index);
    void setCategory(const ThingCategory category) { m_category = category; }
    void setTemporary(const bool temporary) { m_temporary = temporary; }

    // The four indices with their colours, mount, familiar, wings, aura and effect back to 0 and the
    // default outfit shader.
    void resetToDefault();

    // The look itself: the resolved colours and the temporary mark do not count.
    bool operator==(const Outfit& other) const;

private:
    ThingCategory m_category { ThingInvalidCategory };
    bool m_temporary { false };
    uint16_t m_id { 0 };
    uint16_t m_auxId { 0 };
    uint16_t m_mount { 0 };
    uint16_t m_familiar { 0 };
    uint16_t m_wing { 0 };
    uint16_t m_aura { 0 };
    uint16_t m_effect { 0 };
    std::string m_shader;
    uint8_t m_head { 0 };
    uint8_t m_body { 0 };
    uint8_t m_legs { 0 };
    uint8_t m_feet { 0 };
    uint8_t m_addons { 0 };
    Color m_headColor { Color::white };
    Color m_bodyColor { Color::white };
    Color m_legsColor { Color::white };
    Color m_feetColor { Color::white };
};
