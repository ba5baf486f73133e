#include "localplayer.h"

#include <framework/luaengine/luainterface.h>

void LocalPlayer::setResourceBalance(const uint8_t type, const uint64_t amount)
{
    const uint64_t old = m_resourceBalances[type];
    if (amount == old)
        return;
    m_resourceBalances[type] = amount;
    g_lua.callGlobalField("g_game", "onResourcesBalanceChange", amount, old, type);
}
