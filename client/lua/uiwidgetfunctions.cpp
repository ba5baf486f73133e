// Lua registration of the game widgets that show one thing: an item, an effect, a missile, a
// sprite or a creature, and the timed progress rectangle.
#include <memory>

#include <framework/luaengine/luabinder.h>

#include <client/core/luavaluecasts.h>
#include <client/things/thingluavaluecasts.h>
#include <client/ui/uicreature.h>
#include <client/ui/uieffect.h>
#include <client/ui/uiitem.h>
#include <client/ui/uimissile.h>
#include <client/ui/uiprogressrect.h>
#include <client/ui/uisprite.h>

#include "luaregistration.h"

namespace clientlua {

// Gives scripts six display widgets, each registered under UIWidget by its own function. Every
// function first registers its class, then binds a create that takes no arguments, then the
// members. A script makes a widget with create and fills it through further calls, which go from
// the Lua name to the C++ member on that object. The functions depend on g_lua but not on one
// another, so their order among themselves doesn't matter here.
void registerItemWidget()
{
    using I = UIItem;
    g_lua.registerClass<I, UIWidget>();
    g_lua.bindClassStaticFunction<I>("create", [] { return std::make_shared<UIItem>(); });
    // No bind in these six functions uses a cast, so each bound member must have a single
    // signature. An added overload makes its line ambiguous and stops the build until a
    // static_cast names the wanted one.
    g_lua.bindClassMemberFunction<I, &I::setItemId>("setItemId");
    g_lua.bindClassMemberFunction<I, &I::setItemCount>("setItemCount");
    g_lua.bindClassMemberFunction<I, &I::setItemSubType>("setItemSubType");
    g_lua.bindClassMemberFunction<I, &I::setItemVisible>("setItemVisible");
    // Parameters and results are converted between Lua and C++ by code generated in this unit. A
    // newly bound member with another game type therefore needs that type's conversion visible
    // through the includes.
    g_lua.bindClassMemberFunction<I, &I::setItem>("setItem");
    g_lua.bindClassMemberFunction<I, &I::setVirtual>("setVirtual");
    // The four calls from here to setDisplayCount have no reader in this class's list, unlike
    // setVirtual and setItemVisible, which pair with isVirtual and isItemVisible.
    g_lua.bindClassMemberFunction<I, &I::setShowCount>("setShowCount");
    g_lua.bindClassMemberFunction<I, &I::setShowDuration>("setShowDuration");
    g_lua.bindClassMemberFunction<I, &I::setShowCharges>("setShowCharges");
    g_lua.bindClassMemberFunction<I, &I::setDisplayCount>("setDisplayCount");
    g_lua.bindClassMemberFunction<I, &I::clearItem>("clearItem");
    g_lua.bindClassMemberFunction<I, &I::getItemId>("getItemId");
    g_lua.bindClassMemberFunction<I, &I::getItemCount>("getItemCount");
    g_lua.bindClassMemberFunction<I, &I::getItemSubType>("getItemSubType");
    g_lua.bindClassMemberFunction<I, &I::getItemCountOrSubType>("getItemCountOrSubType");
    g_lua.bindClassMemberFunction<I, &I::getItem>("getItem");
    g_lua.bindClassMemberFunction<I, &I::isVirtual>("isVirtual");
    g_lua.bindClassMemberFunction<I, &I::isItemVisible>("isItemVisible");
    g_lua.bindClassMemberFunction<I, &I::setFlipDirection>("setFlipDirection");
    g_lua.bindClassMemberFunction<I, &I::getFlipDirection>("getFlipDirection");
}

// Follows the item widget's pattern without the count, subtype and flip names. Each set name here
// has a matching get or is name, so a script can read back what it set.
void registerEffectWidget()
{
    using E = UIEffect;
    g_lua.registerClass<E, UIWidget>();
    g_lua.bindClassStaticFunction<E>("create", [] { return std::make_shared<UIEffect>(); });
    g_lua.bindClassMemberFunction<E, &E::setEffectId>("setEffectId");
    g_lua.bindClassMemberFunction<E, &E::setEffectVisible>("setEffectVisible");
    g_lua.bindClassMemberFunction<E, &E::setEffect>("setEffect");
    g_lua.bindClassMemberFunction<E, &E::setVirtual>("setVirtual");
    g_lua.bindClassMemberFunction<E, &E::clearEffect>("clearEffect");
    g_lua.bindClassMemberFunction<E, &E::getEffectId>("getEffectId");
    g_lua.bindClassMemberFunction<E, &E::getEffect>("getEffect");
    g_lua.bindClassMemberFunction<E, &E::isVirtual>("isVirtual");
    g_lua.bindClassMemberFunction<E, &E::isEffectVisible>("isEffectVisible");
}

// Repeats the effect widget's names with Missile in place of Effect and adds a direction. The
// classes are registered separately, so a name added to one has to be bound again for the other.
void registerMissileWidget()
{
    using M = UIMissile;
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMissile>(); });
    g_lua.bindClassMemberFunction<M, &M::setMissileId>("setMissileId");
    g_lua.bindClassMemberFunction<M, &M::setMissileVisible>("setMissileVisible");
    g_lua.bindClassMemberFunction<M, &M::setMissile>("setMissile");
    g_lua.bindClassMemberFunction<M, &M::setVirtual>("setVirtual");
    g_lua.bindClassMemberFunction<M, &M::clearMissile>("clearMissile");
    g_lua.bindClassMemberFunction<M, &M::getMissileId>("getMissileId");
    g_lua.bindClassMemberFunction<M, &M::getMissile>("getMissile");
    g_lua.bindClassMemberFunction<M, &M::isVirtual>("isVirtual");
    g_lua.bindClassMemberFunction<M, &M::isMissileVisible>("isMissileVisible");
    g_lua.bindClassMemberFunction<M, &M::setDirection>("setDirection");
    g_lua.bindClassMemberFunction<M, &M::getDirection>("getDirection");
}

// Works with sprite ids alone: no call here takes or returns a whole object, as getItem and
// getEffect do for their widgets, and no virtual or visible switch is bound.
void registerSpriteWidget()
{
    using S = UISprite;
    g_lua.registerClass<S, UIWidget>();
    g_lua.bindClassStaticFunction<S>("create", [] { return std::make_shared<UISprite>(); });
    g_lua.bindClassMemberFunction<S, &S::setSpriteId>("setSpriteId");
    g_lua.bindClassMemberFunction<S, &S::clearSprite>("clearSprite");
    g_lua.bindClassMemberFunction<S, &S::getSpriteId>("getSpriteId");
    // The colour can be set but not read back through these binds; only the id and hasSprite
    // report on the widget's sprite.
    g_lua.bindClassMemberFunction<S, &S::setSpriteColor>("setSpriteColor");
    g_lua.bindClassMemberFunction<S, &S::hasSprite>("hasSprite");
}

void registerCreatureWidget()
{
    using C = UICreature;
    g_lua.registerClass<C, UIWidget>();
    g_lua.bindClassStaticFunction<C>("create", [] { return std::make_shared<UICreature>(); });
    g_lua.bindClassMemberFunction<C, &C::setCreature>("setCreature");
    // No getOutfit is bound on the widget. The creature itself is reachable through getCreature.
    g_lua.bindClassMemberFunction<C, &C::setOutfit>("setOutfit");
    g_lua.bindClassMemberFunction<C, &C::setCreatureSize>("setCreatureSize");
    g_lua.bindClassMemberFunction<C, &C::getCreature>("getCreature");
    g_lua.bindClassMemberFunction<C, &C::getCreatureSize>("getCreatureSize");
    g_lua.bindClassMemberFunction<C, &C::getDirection>("getDirection");
    g_lua.bindClassMemberFunction<C, &C::setDirection>("setDirection");
    // Its reader is isCentered, not getCenter or isCenter, so the name can't be derived from the
    // setter as it can for setDirection and getDirection.
    g_lua.bindClassMemberFunction<C, &C::setCenter>("setCenter");
    g_lua.bindClassMemberFunction<C, &C::isCentered>("isCentered");
}

void registerProgressRectWidget()
{
    using P = UIProgressRect;
    g_lua.registerClass<P, UIWidget>();
    // No percent or duration is passed at creation. A script gives them through setPercent and
    // setDuration, and start is a call of its own.
    g_lua.bindClassStaticFunction<P>("create", [] { return std::make_shared<UIProgressRect>(); });
    g_lua.bindClassMemberFunction<P, &P::setPercent>("setPercent");
    g_lua.bindClassMemberFunction<P, &P::getPercent>("getPercent");
    // Short names like stop and start are kept apart by the class they are bound to, so they don't
    // clash with the same name on another widget. On a progress rectangle they are found before a
    // UIWidget name of the same spelling.
    g_lua.bindClassMemberFunction<P, &P::stop>("stop");
    g_lua.bindClassMemberFunction<P, &P::setDuration>("setDuration");
    g_lua.bindClassMemberFunction<P, &P::start>("start");
    g_lua.bindClassMemberFunction<P, &P::showTime>("showTime");
    g_lua.bindClassMemberFunction<P, &P::showProgress>("showProgress");
    g_lua.bindClassMemberFunction<P, &P::getTimeElapsed>("getTimeElapsed");
    g_lua.bindClassMemberFunction<P, &P::getDuration>("getDuration");
    g_lua.bindClassMemberFunction<P, &P::setPercentReverse>("setPercentReverse");
    g_lua.bindClassMemberFunction<P, &P::isPercentReverse>("isPercentReverse");
}

} // namespace clientlua
