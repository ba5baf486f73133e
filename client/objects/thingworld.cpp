/*
 * Lets things reach the map, the game and the application through callbacks instead of depending
 * on them directly. The setters store the callbacks, and the other methods forward to them. While
 * a callback is not set, requests do nothing and queries return a default, so things also work
 * without a running game. The effect and missile alphas and the central position are plain values
 * kept here as well.
 */
#include "thingworld.h"

#include <array>
#include <utility>

namespace {

// This and the accessors below keep their value in a function-local static. It is built on first
// use, so a setter may run during the start-up of another source file without depending on
// initialisation order.
ThingWorld::TileFlags& tileFlags()
{
    static ThingWorld::TileFlags flags;
    return flags;
}

ThingWorld::TypeChange& typeChange()
{
    static ThingWorld::TypeChange change;
    return change;
}

ThingWorld::OpenContainer& openContainer()
{
    static ThingWorld::OpenContainer container;
    return container;
}

ThingWorld::Application& application()
{
    static ThingWorld::Application app;
    return app;
}

struct Removals
{
    ThingWorld::RemoveThing thing;
    ThingWorld::RemoveStaticText staticText;
    ThingWorld::RemoveAnimatedText animatedText;
};

Removals& removals()
{
    static Removals value;
    return value;
}

struct AttachedWidgets
{
    ThingWorld::AttachWidget attach;
    ThingWorld::DetachWidget detach;
};

AttachedWidgets& attachedWidgets()
{
    static AttachedWidgets value;
    return value;
}

ThingWorld::SendTyping& typingSender()
{
    static ThingWorld::SendTyping send;
    return send;
}

Position& centralPosition()
{
    static Position position;
    return position;
}

// Source kinds 0 to 4, then the missiles.
std::array<float, ThingWorld::EffectKinds + 1>& alphas()
{
    // The values are written out because std::array fills missing ones with 0: a larger
    // EffectKinds without another 1.0f here would make the last slot, the missiles', fully
    // transparent.
    static std::array<float, ThingWorld::EffectKinds + 1> values { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    return values;
}

} // namespace

void ThingWorld::setTileFlags(TileFlags flags)
{
    tileFlags() = std::move(flags);
}

void ThingWorld::setTypeChanges(TypeChange change)
{
    typeChange() = std::move(change);
}

void ThingWorld::typeChanged(const Thing& thing)
{
    if (typeChange())
        typeChange()(thing);
}

void ThingWorld::setOpenContainer(OpenContainer container)
{
    openContainer() = std::move(container);
}

uint32_t ThingWorld::getTileFlags(const Position& position)
{
    // Without a callback no flag is set for any position.
    return tileFlags() ? tileFlags()(position) : 0;
}

ContainerPtr ThingWorld::getOpenContainer(const int id)
{
    return openContainer() ? openContainer()(id) : nullptr;
}

void ThingWorld::setApplication(Application app)
{
    application() = std::move(app);
}

ThingWorld::FrameLoad ThingWorld::getFrameLoad()
{
    return application() ? application()() : FrameLoad {};
}

bool ThingWorld::isUnderLoad()
{
    const FrameLoad load = getFrameLoad();
    // An optimized application at 45 fps with a maximum of 60 is under load; at 58 it is not, nor
    // at 50 with a maximum of 30. StaticText halves the time of new messages while this holds.
    return load.optimized && load.fps < 58 && load.fps <= load.maxFps;
}

float ThingWorld::getEffectAlpha(const int kind)
{
    return kind >= 0 && kind < EffectKinds ? alphas()[static_cast<size_t>(kind)] : 1.0f;
}

void ThingWorld::setEffectAlpha(const int kind, const float alpha)
{
    // Kinds out of range are ignored. Without the upper bound, kind 5 would overwrite the
    // missiles' alpha, which shares the array.
    if (kind >= 0 && kind < EffectKinds)
        alphas()[static_cast<size_t>(kind)] = alpha;
}

float ThingWorld::getMissileAlpha()
{
    return alphas()[EffectKinds];
}

void ThingWorld::setMissileAlpha(const float alpha)
{
    alphas()[EffectKinds] = alpha;
}

void ThingWorld::setRemovals(RemoveThing thing, RemoveStaticText staticText, RemoveAnimatedText animatedText)
{
    // Replaces all three together, so an empty argument switches that removal off rather than
    // keeping the earlier callback.
    removals() = { std::move(thing), std::move(staticText), std::move(animatedText) };
}

void ThingWorld::removeThing(const ThingPtr& thing)
{
    if (removals().thing)
        removals().thing(thing);
}

// An emptied StaticText calls this from an event on the map dispatcher, so the callback runs there
// and not inside the bubble's own update.
void ThingWorld::removeStaticText(const StaticTextPtr& text)
{
    if (removals().staticText)
        removals().staticText(text);
}

void ThingWorld::removeAnimatedText(const AnimatedTextPtr& text)
{
    if (removals().animatedText)
        removals().animatedText(text);
}

void ThingWorld::setAttachedWidgets(AttachWidget attach, DetachWidget detach)
{
    // Both are replaced as a pair, so widgets are attached and detached by callbacks set together.
    attachedWidgets() = { std::move(attach), std::move(detach) };
}

void ThingWorld::addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& object)
{
    if (attachedWidgets().attach)
        attachedWidgets().attach(widget, object);
}

void ThingWorld::removeAttachedWidget(const UIWidgetPtr& widget)
{
    if (attachedWidgets().detach)
        attachedWidgets().detach(widget);
}

void ThingWorld::setSendTyping(SendTyping send)
{
    typingSender() = std::move(send);
}

void ThingWorld::sendTyping(const bool typing)
{
    if (typingSender())
        typingSender()(typing);
}

void ThingWorld::setCentralPosition(const Position& position)
{
    centralPosition() = position;
}

// The reference is to the stored value itself and follows later calls of setCentralPosition; copy
// it to keep a position.
const Position& ThingWorld::getCentralPosition()
{
    return centralPosition();
}
