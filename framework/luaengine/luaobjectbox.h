// The memory of an object userdata: one shared reference, a tag that tells the box from every
// other kind of userdata (native functions, files), and the object's class, found once when the
// box is made. Lua thread only.
#pragma once

#include <cstdint>

#include "declarations.h"
#include "luastackapi.h"

struct LuaObjectBox
{
    static constexpr uint64_t Tag = 0x4f626a4c7561426fULL;
    LuaObjectPtr object;
    uint64_t tag;
    LuaClass* klass;

    // The box at a stack index; null for any other value. Only a full userdata of the box's size
    // can be one; the tag tells it from others of that size. Asking for the memory first leaves
    // out every value that is no userdata without a second question.
    static LuaObjectBox* at(lua_State* L, const int index)
    {
        void* const memory = lua_touserdata(L, index);
        if (!memory || lua_objlen(L, index) != sizeof(LuaObjectBox))
            return nullptr;
        auto* box = static_cast<LuaObjectBox*>(memory);
        return box->tag == Tag ? box : nullptr;
    }
};
