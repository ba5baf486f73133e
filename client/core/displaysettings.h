// How the game view draws what scripts tune through g_app: effects thinned out under load (or
// always), effects on top of creatures, texts on the map, and the scales of creature information
// and of static and animated texts. Logic thread: scripts set them and the frame preparation reads
// them.
#pragma once

class DisplaySettings
{
public:
    void optimize(const bool optimize) { m_optimize = optimize; }
    bool isOptimized() const { return m_optimize; }
    void forceEffectOptimization(const bool force) { m_forceEffectOptimization = force; }
    bool isForcedEffectOptimization() const { return m_forceEffectOptimization; }
    void setDrawEffectOnTop(const bool draw) { m_drawEffectOnTop = draw; }
    bool isDrawingEffectsOnTop() const { return m_drawEffectOnTop; }
    void setDrawTexts(const bool draw) { m_drawTexts = draw; }
    bool isDrawingTexts() const { return m_drawTexts; }
    void setCreatureInformationScale(const float scale) { m_creatureInformationScale = scale; }
    float getCreatureInformationScale() const { return m_creatureInformationScale; }
    void setAnimatedTextScale(const float scale) { m_animatedTextScale = scale; }
    float getAnimatedTextScale() const { return m_animatedTextScale; }
    void setStaticTextScale(const float scale) { m_staticTextScale = scale; }
    float getStaticTextScale() const { return m_staticTextScale; }

private:
    bool m_optimize { true };
    bool m_forceEffectOptimization { true };
    bool m_drawEffectOnTop { false };
    bool m_drawTexts { true };
    float m_creatureInformationScale { 1.0f };
    float m_animatedTextScale { 1.0f };
    float m_staticTextScale { 1.0f };
};

extern DisplaySettings g_displaySettings;
