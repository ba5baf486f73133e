// A named particle effect as a particle file describes it: its name, its description and the
// markup of its systems, from which live effects are built. Logic thread; scripts see it.
#pragma once

#include <string>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"
class ParticleEffectType : public LuaObject
{
public:
    // Reads the name and the description; the other children are kept for building effects.
    void load(const QVMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const QVMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    QVMLNodePtr m_node;
};
