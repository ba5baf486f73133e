// Lua registration of the game widgets that show one thing: an item, an effect, a missile, a
// sprite or a creature, and the timed progress rectangle.
#include <memory>

#include <framework/luaengine/luainterface.h>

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

void registerItemWidget()
{
    using I = UIItem;
    g_lua.registerClass<I, UIWidget>();
    g_lua.bindClassStaticFunction<I>("create", [] { return std::make_shared<UIItem>(); });
    g_lua.bindClassMemberFunction<I>("setItemId", &I::setItemId);
    g_lua.bindClassMemberFunction<I>("setItemCount", &I::setItemCount);
    g_lua.bindClassMemberFunction<I>("setItemSubType", &I::setItemSubType);
    g_lua.bindClassMemberFunction<I>("setItemVisible", &I::setItemVisible);
    g_lua.bindClassMemberFunction<I>("setItem", &I::setItem);
    g_lua.bindClassMemberFunction<I>("setVirtual", &I::setVirtual);
    g_lua.bindClassMemberFunction<I>("setShowCount", &I::setShowCount);
    g_lua.bindClassMemberFunction<I>("setShowDuration", &I::setShowDuration);
    g_lua.bindClassMemberFunction<I>("setShowCharges", &I::setShowCharges);
    g_lua.bindClassMemberFunction<I>("setDisplayCount", &I::setDisplayCount);
    g_lua.bindClassMemberFunction<I>("clearItem", &I::clearItem);
    g_lua.bindClassMemberFunction<I>("getItemId", &I::getItemId);
    g_lua.bindClassMemberFunction<I>("getItemCount", &I::getItemCount);
    g_lua.bindClassMemberFunction<I>("getItemSubType", &I::getItemSubType);
    g_lua.bindClassMemberFunction<I>("getItemCountOrSubType", &I::getItemCountOrSubType);
    g_lua.bindClassMemberFunction<I>("getItem", &I::getItem);
    g_lua.bindClassMemberFunction<I>("isVirtual", &I::isVirtual);
    g_lua.bindClassMemberFunction<I>("isItemVisible", &I::isItemVisible);
    g_lua.bindClassMemberFunction<I>("setFlipDirection", &I::setFlipDirection);
    g_lua.bindClassMemberFunction<I>("getFlipDirection", &I::getFlipDirection);
}

void registerEffectWidget()
{
    using E = UIEffect;
    g_lua.registerClass<E, UIWidget>();
    g_lua.bindClassStaticFunction<E>("create", [] { return std::make_shared<UIEffect>(); });
    g_lua.bindClassMemberFunction<E>("setEffectId", &E::setEffectId);
    g_lua.bindClassMemberFunction<E>("setEffectVisible", &E::setEffectVisible);
    g_lua.bindClassMemberFunction<E>("setEffect", &E::setEffect);
    g_lua.bindClassMemberFunction<E>("setVirtual", &E::setVirtual);
    g_lua.bindClassMemberFunction<E>("clearEffect", &E::clearEffect);
    g_lua.bindClassMemberFunction<E>("getEffectId", &E::getEffectId);
    g_lua.bindClassMemberFunction<E>("getEffect", &E::getEffect);
    g_lua.bindClassMemberFunction<E>("isVirtual", &E::isVirtual);
    g_lua.bindClassMemberFunction<E>("isEffectVisible", &E::isEffectVisible);
}

void registerMissileWidget()
{
    using M = UIMissile;
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMissile>(); });
    g_lua.bindClassMemberFunction<M>("setMissileId", &M::setMissileId);
    g_lua.bindClassMemberFunction<M>("setMissileVisible", &M::setMissileVisible);
    g_lua.bindClassMemberFunction<M>("setMissile", &M::setMissile);
    g_lua.bindClassMemberFunction<M>("setVirtual", &M::setVirtual);
    g_lua.bindClassMemberFunction<M>("clearMissile", &M::clearMissile);
    g_lua.bindClassMemberFunction<M>("getMissileId", &M::getMissileId);
    g_lua.bindClassMemberFunction<M>("getMissile", &M::getMissile);
    g_lua.bindClassMemberFunction<M>("isVirtual", &M::isVirtual);
    g_lua.bindClassMemberFunction<M>("isMissileVisible", &M::isMissileVisible);
    g_lua.bindClassMemberFunction<M>("setDirection", &M::setDirection);
    g_lua.bindClassMemberFunction<M>("getDirection", &M::getDirection);
}

void registerSpriteWidget()
{
    using S = UISprite;
    g_lua.registerClass<S, UIWidget>();
    g_lua.bindClassStaticFunction<S>("create", [] { return std::make_shared<UISprite>(); });
    g_lua.bindClassMemberFunction<S>("setSpriteId", &S::setSpriteId);
    g_lua.bindClassMemberFunction<S>("clearSprite", &S::clearSprite);
    g_lua.bindClassMemberFunction<S>("getSpriteId", &S::getSpriteId);
    g_lua.bindClassMemberFunction<S>("setSpriteColor", &S::setSpriteColor);
    g_lua.bindClassMemberFunction<S>("hasSprite", &S::hasSprite);
}

void registerCreatureWidget()
{
    using C = UICreature;
    g_lua.registerClass<C, UIWidget>();
    g_lua.bindClassStaticFunction<C>("create", [] { return std::make_shared<UICreature>(); });
    g_lua.bindClassMemberFunction<C>("setCreature", &C::setCreature);
    g_lua.bindClassMemberFunction<C>("setOutfit", &C::setOutfit);
    g_lua.bindClassMemberFunction<C>("setCreatureSize", &C::setCreatureSize);
    g_lua.bindClassMemberFunction<C>("getCreature", &C::getCreature);
    g_lua.bindClassMemberFunction<C>("getCreatureSize", &C::getCreatureSize);
    g_lua.bindClassMemberFunction<C>("getDirection", &C::getDirection);
    g_lua.bindClassMemberFunction<C>("setDirection", &C::setDirection);
    g_lua.bindClassMemberFunction<C>("setCenter", &C::setCenter);
    g_lua.bindClassMemberFunction<C>("isCentered", &C::isCentered);
}

void registerProgressRectWidget()
{
    using P = UIProgressRect;
    g_lua.registerClass<P, UIWidget>();
    g_lua.bindClassStaticFunction<P>("create", [] { return std::make_shared<UIProgressRect>(); });
    g_lua.bindClassMemberFunction<P>("setPercent", &P::setPercent);
    g_lua.bindClassMemberFunction<P>("getPercent", &P::getPercent);
    g_lua.bindClassMemberFunction<P>("stop", &P::stop);
    g_lua.bindClassMemberFunction<P>("setDuration", &P::setDuration);
    g_lua.bindClassMemberFunction<P>("start", &P::start);
    g_lua.bindClassMemberFunction<P>("showTime", &P::showTime);
    g_lua.bindClassMemberFunction<P>("showProgress", &P::showProgress);
    g_lua.bindClassMemberFunction<P>("getTimeElapsed", &P::getTimeElapsed);
    g_lua.bindClassMemberFunction<P>("getDuration", &P::getDuration);
    g_lua.bindClassMemberFunction<P>("setPercentReverse", &P::setPercentReverse);
    g_lua.bindClassMemberFunction<P>("isPercentReverse", &P::isPercentReverse);
}

} // namespace clientlua
