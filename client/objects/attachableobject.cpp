/*
 * Keeps a map object's attached effects, particle effects and widgets, and tells native hooks and
 * Lua when effects and widgets come and go. The three lists sit in one block made on the first
 * attach. An entry leaves its list before its detach handlers run, so a handler may attach or
 * detach again. Deferred effect work holds a strong reference to the owner. Widgets also have an
 * entry in one global map from widget to owner, which must stay in step with the lists, and
 * particle effects are ended by reference count.
 */
#include "attachableobject.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/particlebatch.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleeffecttype.h>
#include <framework/graphics/particlemanager.h>
#include <framework/stdext/hash.h>
#include <framework/ui/uiwidget.h>

#include "attachedeffect.h"

namespace {

constexpr auto DestroyCallbackName = "attached-widget-destroy";

// Which object each pinned widget is pinned to; the entries go with the detach, the widget's
// destruction or the owner's, so a raw owner pointer here is never stale.
absl::flat_hash_map<const UIWidget*, AttachableObject*>& widgetOwners()
{
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static absl::flat_hash_map<const UIWidget*, AttachableObject*> owners;
    return owners;
}

UIWidgetPtr& widgetParent()
{
    static UIWidgetPtr parent;
    return parent;
}

// The getters return references, so an object without data needs empty lists that outlive the
// call.
const std::vector<AttachedEffectPtr> NoEffects;
const std::vector<UIWidgetPtr> NoWidgets;
const std::vector<ParticleEffectPtr> NoParticles;

bool hasName(const ParticleEffectPtr& effect, const std::string& name)
{
    // An effect without a type matches no name, not even an empty one.
    return effect->getEffectType() && effect->getEffectType()->getName() == name;
}

} // namespace

AttachableObject::~AttachableObject()
{
    if (!m_data)
        return;
    // Only the native side hears of it: scripts cannot be handed an object being destroyed.
    for (const AttachedEffectPtr& effect : m_data->effects)
        onDetachEffect(effect);
    m_data->effects.clear();
    clearAttachedParticlesEffect();
    // Besides emptying the list, this removes the destroy callbacks of the widgets owned here;
    // they capture a raw this and would otherwise outlive the object.
    clearAttachedWidgets(false);
}

AttachableObject::Data& AttachableObject::data()
{
    if (!m_data)
        m_data = std::make_shared<Data>();
    return *m_data;
}

std::shared_ptr<AttachableObject> AttachableObject::self()
{
    // Locking the weak pointer gives null where shared_from_this would throw, which matters during
    // destruction, when no shared reference is left.
    return std::static_pointer_cast<AttachableObject>(weak_from_this().lock());
}

const std::vector<AttachedEffectPtr>& AttachableObject::getAttachedEffects() const
{
    return m_data ? m_data->effects : NoEffects;
}

void AttachableObject::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    // The hook runs before the effect is on the list, so an override that walks the attached
    // effects does not find it yet.
    onAttachEffect(effect);
    // A count rather than a flag: with two hiding effects attached, detaching one leaves 1 and the
    // owner stays hidden.
    if (effect->isHidingOwner())
        ++m_ownerHidden;

    const auto owner = self();
    // A duration of 0 sets no timer, and the effect stays until something else detaches it. If the
    // effect is already gone when the timer fires, detachEffect finds nothing and returns false.
    if (owner && effect->getDuration() > 0) {
        g_dispatcher.scheduleEvent([owner, effect] { owner->detachEffect(effect); }, effect->getDuration());
    }
    data().effects.push_back(effect);
    if (owner) {
        // Native hook first, then the script, both after the caller has finished. The captured
        // references keep owner and effect alive until then.
        g_dispatcher.addEvent([owner, effect] {
            owner->onAttachEffectDispatched(effect);
            effect->callLuaField("onAttach", owner->asLuaObject());
        });
    }
}

// The shared end of the detach paths for a living owner. Needs m_data to exist and index to be
// within the list; callers look the index up immediately before, since a handler may have shifted
// it.
void AttachableObject::detachEffectAt(const size_t index, const bool callLuaEvent)
{
    // Off the list before anyone hears of it, so that a handler that detaches or clears again
    // finds the effect gone instead of detaching it without end.
    const AttachedEffectPtr effect = m_data->effects[index];
    m_data->effects.erase(m_data->effects.begin() + static_cast<std::ptrdiff_t>(index));
    // The effect's hiding flag is read again here, so the test for 0 keeps the unsigned count from
    // wrapping to 255 if the flag was set after attaching.
    if (effect->isHidingOwner() && m_ownerHidden > 0)
        --m_ownerHidden;
    onDetachEffect(effect);
    if (callLuaEvent) {
        // Without a shared owner there is no object to hand to Lua, so the script event is skipped
        // while the native hook has still run.
        if (const auto owner = self())
            effect->callLuaField("onDetach", owner->asLuaObject());
    }
}

bool AttachableObject::detachEffect(const AttachedEffectPtr& effect)
{
    if (!m_data || !effect)
        return false;
    const auto& effects = m_data->effects;
    const auto it = std::find(effects.begin(), effects.end(), effect);
    if (it == effects.end())
        return false;
    detachEffectAt(static_cast<size_t>(it - effects.begin()), true);
    return true;
}

bool AttachableObject::detachEffectById(const uint16_t id)
{
    const AttachedEffectPtr effect = getAttachedEffectById(id);
    return effect && detachEffect(effect);
}

AttachedEffectPtr AttachableObject::getAttachedEffectById(const uint16_t id) const
{
    // Ids may repeat in the list; the earliest attached effect with the id wins.
    for (const AttachedEffectPtr& effect : getAttachedEffects()) {
        if (effect->getId() == id)
            return effect;
    }
    return nullptr;
}

void AttachableObject::clearAttachedEffects(const bool ignoreLuaEvent)
{
    if (!m_data)
        return;
    // Lua events may attach new effects; those stay.
    const std::vector<AttachedEffectPtr> effects = m_data->effects;
    // Walks a copy and looks each effect up anew, since handlers may change the real list. If the
    // handler of A detaches B, B is no longer found and is passed over instead of being detached
    // twice.
    for (const AttachedEffectPtr& effect : effects) {
        const auto& current = m_data->effects;
        const auto it = std::find(current.begin(), current.end(), effect);
        if (it != current.end())
            detachEffectAt(static_cast<size_t>(it - current.begin()), !ignoreLuaEvent);
    }
}

void AttachableObject::clearTemporaryAttachedEffects()
{
    if (!m_data)
        return;
    const std::vector<AttachedEffectPtr> effects = m_data->effects;
    // Walking the copy keeps the loop valid while detachEffect erases from the real list; an
    // effect already detached by a handler is simply not found.
    for (const AttachedEffectPtr& effect : effects) {
        if (!effect->isPermanent())
            detachEffect(effect);
    }
}

void AttachableObject::clearPermanentAttachedEffects()
{
    if (!m_data)
        return;
    const std::vector<AttachedEffectPtr> effects = m_data->effects;
    for (const AttachedEffectPtr& effect : effects) {
        if (effect->isPermanent())
            detachEffect(effect);
    }
}

void AttachableObject::setAttachedEffectDirection(const uint8_t direction) const
{
    for (const AttachedEffectPtr& effect : getAttachedEffects()) {
        const ThingTypePtr& type = effect->getThingType();
        // Effects of other categories, and those drawn from a texture without a thing type, keep
        // the direction they have.
        if (type && (type->getCategory() == ThingCategoryCreature || type->getCategory() == ThingCategoryMissile))
            effect->setDirection(direction);
    }
}

const std::vector<ParticleEffectPtr>& AttachableObject::getAttachedParticlesEffects() const
{
    return m_data ? m_data->particles : NoParticles;
}

void AttachableObject::attachParticleEffect(const std::string& name)
{
    ParticleEffectPtr effect;
    // A failed creation arrives as an exception. It is caught before data() is called, so a bad
    // name neither adds a null entry nor makes the block.
    try {
        effect = g_particles.createEffect(name);
    } catch (const std::exception& e) {
        g_logger.error("Unable to attach particle effect '{}': {}", name, e.what());
        return;
    }
    data().particles.push_back(effect);
}

// Expects the effect to be off the caller's list and held by exactly one local reference. That one
// and the manager's make 2; a clone that still lists the effect makes 3, and the effect runs on.
void AttachableObject::releaseParticle(const ParticleEffectPtr& effect)
{
    // The manager keeps a live effect running until it finishes, which an endless one never does.
    // A clone lists its original's effects too: the last list to let go ends the effect.
    if (effect.use_count() <= 2)
        g_particles.removeEffect(effect);
}

bool AttachableObject::detachParticleEffectByName(const std::string& name)
{
    if (!m_data)
        return false;
    auto& particles = m_data->particles;
    const auto it = std::find_if(
        particles.begin(), particles.end(), [&](const ParticleEffectPtr& e) { return hasName(e, name); });
    if (it == particles.end())
        return false;
    // Taken before the erase, which ends the iterator; this is the one local reference that
    // releaseParticle counts on.
    const ParticleEffectPtr effect = *it;
    particles.erase(it);
    releaseParticle(effect);
    return true;
}

void AttachableObject::clearAttachedParticlesEffect()
{
    if (!m_data)
        return;
    std::vector<ParticleEffectPtr> particles = std::move(m_data->particles);
    m_data->particles.clear();
    for (ParticleEffectPtr& effect : particles) {
        // Moves the pointer out of the vector instead of copying it. A copy would leave two local
        // references, the count would be 3, and the effect would not be removed.
        const ParticleEffectPtr held = std::move(effect);
        releaseParticle(held);
    }
}

void AttachableObject::updateAttachedParticlesEffect(std::vector<std::string> names)
{
    // Collected first and detached afterwards, because detaching erases from the list being
    // walked.
    std::vector<std::string> toDetach;
    for (const ParticleEffectPtr& effect : getAttachedParticlesEffects()) {
        const std::string name = effect->getEffectType() ? effect->getEffectType()->getName() : std::string();
        // Each match uses up one listed name, so repeats are counted. With a, a, b attached and a,
        // c listed, the first a is matched, the second a and b are detached by name, and c is
        // attached.
        const auto it = std::find(names.begin(), names.end(), name);
        if (it != names.end())
            names.erase(it);
        else
            toDetach.push_back(name);
    }
    for (const std::string& name : toDetach)
        detachParticleEffectByName(name);
    for (const std::string& name : names)
        attachParticleEffect(name);
}

void AttachableObject::drawAttachedParticlesEffect(const Point& dest)
{
    if (!m_data || m_data->particles.empty())
        return;
    // The effects live on this thread; the render thread gets the frame's quads whole.
    auto batch = std::make_shared<ParticleBatch>();
    for (const ParticleEffectPtr& effect : m_data->particles)
        effect->render(*batch, dest);
    if (batch->getQuadCount() == 0)
        return;
    // Particles move with time, so a frame holding them is never the same as the last.
    const uint64_t hash = stdext::hash_combine(batch->getQuadCount(), static_cast<uint64_t>(g_clock.micros()) | 1);
    // The action shares ownership of the batch, which therefore lives until the action has been
    // run and dropped.
    g_drawPool.addAction([batch] { batch->draw(); }, hash);
}

const std::vector<UIWidgetPtr>& AttachableObject::getAttachedWidgets() const
{
    return m_data ? m_data->widgets : NoWidgets;
}

AttachableObject* AttachableObject::getWidgetOwner(const UIWidget* widget)
{
    // The pointer serves as a key and is not followed, so the lookup does not need the widget to
    // be alive.
    const auto it = widgetOwners().find(widget);
    return it == widgetOwners().end() ? nullptr : it->second;
}

void AttachableObject::setAttachedWidgetParent(const UIWidgetPtr& parent)
{
    widgetParent() = parent;
}

bool AttachableObject::attachWidget(const UIWidgetPtr& widget)
{
    if (!widget)
        return false;
    // Attaching a widget already on this list succeeds without raising onAttached again. This test
    // must precede the owner test below, which would refuse the widget.
    const auto& widgets = getAttachedWidgets();
    if (std::find(widgets.begin(), widgets.end(), widget) != widgets.end())
        return true;
    if (getWidgetOwner(widget.get())) {
        g_logger.error("Failed to attach widget {}, this widget is already attached to map.", widget->getId());
        return false;
    }

    widget->setDraggable(false);
    if (const UIWidgetPtr& parent = widgetParent())
        widget->setParent(parent);
    data().widgets.push_back(widget);
    // List and owner are entered before the script is called, so an onAttached handler can already
    // look up the widget and its owner.
    widgetOwners()[widget.get()] = this;
    if (const auto owner = self())
        widget->callLuaField("onAttached", owner->asLuaObject());
    // The widget holds this owner only weakly: the owner may go first, and then its destructor
    // takes the callback away.
    widget->addOnDestroyCallback(DestroyCallbackName, [this, weakWidget = std::weak_ptr(widget)] {
        // A strong pointer captured here would have the widget's own callback keep the widget
        // alive. The weak one breaks that cycle, and when it cannot be locked there is nothing to
        // detach by pointer.
        if (const UIWidgetPtr destroyed = weakWidget.lock())
            detachWidget(destroyed);
    });
    return true;
}

void AttachableObject::releaseWidget(const UIWidgetPtr& widget, const bool callLuaEvent)
{
    // A clone lists its original's widgets without being their owner; it leaves them pinned.
    if (const auto it = widgetOwners().find(widget.get()); it != widgetOwners().end() && it->second == this) {
        widgetOwners().erase(it);
        widget->removeOnDestroyCallback(DestroyCallbackName);
    }
    // Independent of the ownership test above: a clone that lets go of a listed widget raises
    // onDetached as well, although the pin stays with the original.
    if (callLuaEvent) {
        if (const auto owner = self())
            widget->callLuaField("onDetached", owner->asLuaObject());
    }
}

bool AttachableObject::detachWidget(const UIWidgetPtr& widget)
{
    if (!m_data || !widget)
        return false;
    auto& widgets = m_data->widgets;
    const auto it = std::find(widgets.begin(), widgets.end(), widget);
    if (it == widgets.end())
        return false;
    // The argument may refer to the very list element erased next, so a reference of our own keeps
    // the widget valid for the release.
    const UIWidgetPtr held = widget;
    widgets.erase(it);
    releaseWidget(held, true);
    return true;
}

bool AttachableObject::detachWidgetById(const std::string& id)
{
    const UIWidgetPtr widget = getAttachedWidgetById(id);
    return widget && detachWidget(widget);
}

UIWidgetPtr AttachableObject::getAttachedWidgetById(const std::string& id) const
{
    for (const UIWidgetPtr& widget : getAttachedWidgets()) {
        if (widget->getId() == id)
            return widget;
    }
    return nullptr;
}

void AttachableObject::clearAttachedWidgets(const bool callLuaEvent)
{
    if (!m_data)
        return;
    // The list is emptied before any handler runs. A handler that detaches one of these widgets
    // finds nothing, and a widget it attaches joins the fresh list and stays.
    const std::vector<UIWidgetPtr> widgets = std::move(m_data->widgets);
    m_data->widgets.clear();
    for (const UIWidgetPtr& widget : widgets)
        releaseWidget(widget, callLuaEvent);
}

void AttachableObject::copyAttachments(const AttachableObject& other)
{
    // The count goes along with the effects copied below, so that detaching a hiding effect from
    // the clone brings it back to 0.
    m_ownerHidden = other.m_ownerHidden;
    // Copies the lists but not what they point to: both objects share the same effects and
    // widgets. The owner map is left alone, so widgets still belong to the original.
    if (other.m_data)
        m_data = std::make_shared<Data>(*other.m_data);
}

void AttachableObject::drawAttachedEffect(
    const Point& dest, const Point& ownerDest, LightSink* lightView, const bool onTop)
{
    if (!m_data)
        return;
    for (const AttachedEffectPtr& effect : m_data->effects) {
        effect->draw(effect->isFollowingOwner() ? ownerDest : dest, onTop, lightView, true);
        // Its last cycle has been shown; the list must not change while it is walked.
        if (effect->getLoop() == 0) {
            // Deferred by pointer rather than by index, as the list may differ by then. Several
            // draws before the poll queue several events; the first detaches and the later ones
            // find nothing.
            if (const auto owner = self())
                g_dispatcher.addEvent([owner, effect] { owner->detachEffect(effect); });
        }
    }
}

void AttachableObject::drawAttachedLightEffect(const Point& dest, LightSink* lightView)
{
    if (!lightView || !m_data)
        return;
    // A lambda cannot name itself, so it receives itself as an argument to descend through nested
    // effects of any depth.
    const auto drawLights = [&](const auto& self, const AttachedEffectPtr& effect) -> void {
        // Passing the effect's own layer makes the layer test in draw succeed, so lights from
        // above and below the owner are both added. With drawThings false, draw does not visit
        // nested effects, hence the recursion here.
        effect->draw(dest, effect->getDirectionEntry().onTop, lightView, false);
        for (const AttachedEffectPtr& nested : effect->getEffects())
            self(self, nested);
    };
    for (const AttachedEffectPtr& effect : m_data->effects)
        drawLights(drawLights, effect);
}
