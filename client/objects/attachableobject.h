// The base of every map object that can carry decorations: attached effects, particle effects and
// widgets pinned to it. Attaching raises the effect's onAttach at the next poll of the main dispatcher; detaching
// raises onDetach at once. Logic thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/ui/declarations.h>
#include <framework/util/point.h>

#include <client/things/declarations.h>

#include "declarations.h"

class AttachableObject : public LuaObject
{
public:
    AttachableObject() = default;
    ~AttachableObject() override;
    AttachableObject(const AttachableObject&) = delete;
    AttachableObject& operator=(const AttachableObject&) = delete;

    virtual bool isTile() const { return false; }
    virtual bool isThing() const { return false; }

    const std::vector<AttachedEffectPtr>& getAttachedEffects() const;
    void attachEffect(const AttachedEffectPtr& effect);
    bool detachEffect(const AttachedEffectPtr& effect);
    bool detachEffectById(uint16_t id);
    AttachedEffectPtr getAttachedEffectById(uint16_t id) const;
    void clearAttachedEffects(bool ignoreLuaEvent = false);
    void clearTemporaryAttachedEffects();
    void clearPermanentAttachedEffects();
    bool hasAttachedEffects() const { return m_data && !m_data->effects.empty(); }
    bool hasAttachedWidgets() const { return m_data && !m_data->widgets.empty(); }
    // Whether any effect, particle effect or widget is attached.
    bool hasAttachments() const
    {
        return m_data && (!m_data->effects.empty() || !m_data->particles.empty() || !m_data->widgets.empty());
    }
    // While an effect that hides its owner is attached, the owner does not draw itself.
    bool isOwnerHidden() const { return m_ownerHidden > 0; }

    // A live particle effect of that type name, drawn around the owner; an unknown name is logged
    // and attaches nothing.
    void attachParticleEffect(const std::string& name);
    // The first particle effect of that type name; false when there is none.
    bool detachParticleEffectByName(const std::string& name);
    void clearAttachedParticlesEffect();
    // Keeps the attached particle effects whose names are listed, detaches the others and attaches
    // the listed names not yet attached, each once for every time it is listed.
    void updateAttachedParticlesEffect(std::vector<std::string> names);
    const std::vector<ParticleEffectPtr>& getAttachedParticlesEffects() const;
    // Renders the particle effects around dest into the calling thread's draw pool.
    void drawAttachedParticlesEffect(const Point& dest);

    const std::vector<UIWidgetPtr>& getAttachedWidgets() const;
    // False, with the reason logged, for a widget another object carries.
    bool attachWidget(const UIWidgetPtr& widget);
    bool detachWidget(const UIWidgetPtr& widget);
    bool detachWidgetById(const std::string& id);
    UIWidgetPtr getAttachedWidgetById(const std::string& id) const;
    void clearAttachedWidgets(bool callLuaEvent = true);

    // The object a widget is pinned to; null for a free widget.
    static AttachableObject* getWidgetOwner(const UIWidget* widget);
    // The parent the client layer gives attached widgets; none leaves their parent as it is.
    static void setAttachedWidgetParent(const UIWidgetPtr& parent);

    // Draws the attached effects that sit on top of the owner (or below it) at dest, those that
    // follow the owner at ownerDest; an effect past its last loop is detached at the next poll.
    void drawAttachedEffect(const Point& dest, const Point& ownerDest, LightSink* lightView, bool onTop);
    // Only the lights of the attached effects and their nested effects.
    void drawAttachedLightEffect(const Point& dest, LightSink* lightView);

    // Turns the owner's outfit and missile effects to a direction.
    void setAttachedEffectDirection(uint8_t direction) const;

protected:
    virtual void onAttachEffect(const AttachedEffectPtr& /*effect*/) { }
    virtual void onAttachEffectDispatched(const AttachedEffectPtr& /*effect*/) { }
    virtual void onDetachEffect(const AttachedEffectPtr& /*effect*/) { }

    // The attachments, made on the first attach; a clone takes copies of the lists.
    struct Data
    {
        std::vector<AttachedEffectPtr> effects;
        std::vector<ParticleEffectPtr> particles;
        std::vector<UIWidgetPtr> widgets;
    };
    void copyAttachments(const AttachableObject& other);

private:
    Data& data();
    void detachEffectAt(size_t index, bool callLuaEvent);
    void releaseWidget(const UIWidgetPtr& widget, bool callLuaEvent);
    static void releaseParticle(const ParticleEffectPtr& effect);
    // What deferred work holds on to, so the owner lives until it has run; null for an object no
    // shared reference holds.
    std::shared_ptr<AttachableObject> self();

    std::shared_ptr<Data> m_data;
    uint8_t m_ownerHidden { 0 };
};
