// A fixture for the Lua forms of the game's records: the game layer's Lua API, a record set as a global
// through its own conversion, and keys(t), a table's keys sorted and joined by blanks.
#pragma once

#include <gtest/gtest.h>

#include <client/game/client.h>

#include "client/game/sessionstate.h"
#include "framework/lua/luaapifixture.h"

class LuaRecordTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        run(R"lua(
            function keys(t)
              local list = {}
              for k in pairs(t) do list[#list + 1] = tostring(k) end
              table.sort(list)
              return table.concat(list, ' ')
            end
        )lua");
    }

    // Each conversion leaves exactly one value on the stack.
    template <typename T> static void setGlobal(const char* name, const T& value)
    {
        const int top = g_lua.stackSize();
        EXPECT_EQ(push_luavalue(value), 1);
        EXPECT_EQ(g_lua.stackSize(), top + 1);
        g_lua.setGlobal(name);
    }

    SavedSessionState m_saved;
};
