#include "luainterface.h"

#include <lua.hpp>

#include <framework/core/logger.h>
#include <framework/platform/device.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <algorithm>
#include <charconv>

namespace {

// An integer field of the table at the top of the stack; a missing key reads as 0.
long getIntegerField(const char* key)
{
    g_lua.getField(key);
    const long value = g_lua.toInteger();
    g_lua.pop();
    return value;
}

void setIntegerField(const char* key, const long value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

// Copies the value at index to the top, so a table can be read with top-relative indices.
class ValueOnTop
{
public:
    explicit ValueOnTop(const int index) { g_lua.pushValue(index); }
    ~ValueOnTop() { g_lua.pop(); }
    ValueOnTop(const ValueOnTop&) = delete;
    ValueOnTop& operator=(const ValueOnTop&) = delete;
};

// A record's text form: the text cast must read the whole text.
template <typename T> bool castText(const int index, T& out)
{
    return stdext::cast(g_lua.toCString(index), out);
}

bool isIntegerText(const std::string_view text)
{
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    return !digits.empty()
        && std::all_of(digits.begin(), digits.end(), [](const char c) { return c >= '0' && c <= '9'; });
}

bool pushNodeValue(const QVMLNodePtr& node);

// The children of a node as a table: unique tagged children under their tag, the others under
// integer keys counting from 2. Children that give nil are left out. Returns how many were stored.
int pushNodeChildren(const QVMLNodePtr& node)
{
    const QVMLNodeList children = node->children();
    g_lua.createTable(0, static_cast<int>(children.size()));
    int stored = 0;
    int nextIndex = 2;
    for (const QVMLNodePtr& child : children) {
        if (!pushNodeValue(child))
            continue;
        if (child->isUnique() && child->hasTag())
            g_lua.setField(child->tag());
        else
            g_lua.rawSeti(nextIndex++);
        ++stored;
    }
    return stored;
}

// Pushes a child's value; pushes nothing and returns false when it gives nil.
bool pushNodeValue(const QVMLNodePtr& node)
{
    const std::string text = node->value<std::string>();
    if (text.empty()) {
        if (!node->hasChildren())
            return false;
        if (pushNodeChildren(node) == 0) {
            g_lua.pop();
            return false;
        }
        return true;
    }

    if (text == "true" || text == "false") {
        g_lua.pushBoolean(text == "true");
        return true;
    }
    if (isIntegerText(text)) {
        long integer = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), integer);
        if (ec == std::errc() && end == text.data() + text.size()) {
            g_lua.pushInteger(integer);
            return true;
        }
    }
    if (double number = 0; stdext::cast(text, number)) {
        g_lua.pushNumber(number);
        return true;
    }
    g_lua.pushString(text);
    return true;
}

// Adds the entries of the table on top of the stack to node as children.
void fillNode(const QVMLNodePtr& node)
{
    const int table = g_lua.stackSize();
    g_lua.pushNil();
    while (g_lua.next(table)) {
        // The key is read from a copy: turning a number key into text in place breaks the walk.
        std::string tag;
        if (g_lua.isString(-2)) {
            g_lua.pushValue(-2);
            tag = g_lua.popString();
        }

        if (g_lua.isTable()) {
            const QVMLNodePtr child = QVMLNode::create(tag, !tag.empty());
            fillNode(child);
            node->addChild(child);
        } else {
            std::string text;
            if (g_lua.isBoolean())
                text = g_lua.toBoolean() ? "true" : "false";
            else
                text = g_lua.toString();
            if (tag.empty())
                node->addValueChild(text);
            else
                node->addChild(QVMLNode::create(tag, text));
        }
        g_lua.pop();
    }
}

} // namespace

int push_luavalue(const QVMLNodePtr& node)
{
    if (!node) {
        g_lua.pushNil();
        return 1;
    }
    pushNodeChildren(node);
    return 1;
}

bool luavalue_cast(const int index, QVMLNodePtr& node)
{
    if (!g_lua.isTable(index))
        return false;
    node = QVMLNode::create({}, true);
    const ValueOnTop table(index);
    fillNode(node);
    return true;
}

// The scalar conversions below are on the path of every bound call: they speak to the current
// state directly.

int push_luavalue(const bool b)
{
    lua_pushboolean(g_lua.getState(), b);
    return 1;
}

bool luavalue_cast(const int index, bool& b)
{
    b = lua_toboolean(g_lua.getState(), index) != 0;
    return true;
}

int push_luavalue(const double d)
{
    lua_pushnumber(g_lua.getState(), d);
    return 1;
}

int push_luavalue(const float f)
{
    lua_pushnumber(g_lua.getState(), f);
    return 1;
}

namespace {

// A number, a numeric string or nil reads (nil as 0); a slot beyond the top of the stack reads as
// nil. Anything else fails. A value other than 0 can only have come from a number.
bool readsAsNumber(lua_State* L, const int index)
{
    return lua_isnumber(L, index) || lua_type(L, index) <= LUA_TNIL;
}

} // namespace

bool luavalue_cast(const int index, double& d)
{
    lua_State* L = g_lua.getState();
    d = lua_tonumber(L, index);
    return d != 0.0 || readsAsNumber(L, index);
}

bool luavalue_cast(const int index, float& f)
{
    lua_State* L = g_lua.getState();
    f = static_cast<float>(lua_tonumber(L, index));
    return f != 0.0f || readsAsNumber(L, index);
}

bool luavalue_cast_integer(const int index, long& v)
{
    lua_State* L = g_lua.getState();
    v = static_cast<long>(lua_tointeger(L, index));
    return v != 0 || readsAsNumber(L, index);
}

bool luavalue_cast_unsigned32(const int index, uint32_t& v)
{
    // Read through the number type so that values above 2^31 keep their meaning; the cast
    // through a 64-bit integer truncates toward zero and wraps negative values.
    lua_State* L = g_lua.getState();
    v = static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, index)));
    return v != 0 || readsAsNumber(L, index);
}

bool luavalue_is_nil(const int index)
{
    return lua_type(g_lua.getState(), index) <= LUA_TNIL;
}

int push_luavalue(const std::string_view str)
{
    lua_pushlstring(g_lua.getState(), str.data(), str.size());
    return 1;
}

int push_luavalue(const std::string& str)
{
    lua_pushlstring(g_lua.getState(), str.data(), str.size());
    return 1;
}

int push_luavalue(const char* cstr)
{
    if (cstr)
        lua_pushstring(g_lua.getState(), cstr);
    else
        lua_pushnil(g_lua.getState());
    return 1;
}

bool luavalue_cast(const int index, std::string& str)
{
    size_t length = 0;
    const char* text = lua_tolstring(g_lua.getState(), index, &length);
    if (text)
        str.assign(text, length);
    else
        str.clear();
    return true;
}

int push_luavalue(const Color& color)
{
    g_lua.createTable(0, 4);
    setIntegerField("r", color.r8());
    setIntegerField("g", color.g8());
    setIntegerField("b", color.b8());
    setIntegerField("a", color.a8());
    return 1;
}

bool luavalue_cast(const int index, Color& color)
{
    if (g_lua.isTable(index)) {
        const ValueOnTop table(index);
        color.setRed(static_cast<uint8_t>(getIntegerField("r")));
        color.setGreen(static_cast<uint8_t>(getIntegerField("g")));
        color.setBlue(static_cast<uint8_t>(getIntegerField("b")));
        color.setAlpha(static_cast<uint8_t>(getIntegerField("a")));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, color);
    if (g_lua.isNil(index)) {
        color = Color::white;
        return true;
    }
    return false;
}

int push_luavalue(const TRect<int>& rect)
{
    g_lua.createTable(0, 4);
    setIntegerField("x", rect.x());
    setIntegerField("y", rect.y());
    setIntegerField("width", rect.width());
    setIntegerField("height", rect.height());
    return 1;
}

bool luavalue_cast(const int index, TRect<int>& rect)
{
    if (g_lua.isTable(index)) {
        const ValueOnTop table(index);
        // Each part is held to a quarter of the int range, so that the corners the rectangle adds
        // up from them cannot overflow; whoever takes the rectangle keeps to a narrower range.
        const auto part = [](const char* key) {
            constexpr int64_t Limit = int64_t { 1 } << 29;
            return static_cast<int>(std::clamp<int64_t>(getIntegerField(key), -Limit, Limit));
        };
        rect.setRect(part("x"), part("y"), part("width"), part("height"));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, rect);
    if (g_lua.isNil(index)) {
        rect = TRect<int>();
        return true;
    }
    return false;
}

int push_luavalue(const TPoint<int>& point)
{
    g_lua.createTable(0, 2);
    setIntegerField("x", point.x);
    setIntegerField("y", point.y);
    return 1;
}

bool luavalue_cast(const int index, TPoint<int>& point)
{
    if (g_lua.isTable(index)) {
        const ValueOnTop table(index);
        point.x = static_cast<int>(getIntegerField("x"));
        point.y = static_cast<int>(getIntegerField("y"));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, point);
    if (g_lua.isNil(index)) {
        point = TPoint<int>();
        return true;
    }
    return false;
}

int push_luavalue(const TSize<int>& size)
{
    g_lua.createTable(0, 2);
    setIntegerField("width", size.width());
    setIntegerField("height", size.height());
    return 1;
}

bool luavalue_cast(const int index, TSize<int>& size)
{
    if (g_lua.isTable(index)) {
        const ValueOnTop table(index);
        size.resize(static_cast<int>(getIntegerField("width")), static_cast<int>(getIntegerField("height")));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, size);
    if (g_lua.isNil(index)) {
        size.resize(0, 0);
        return true;
    }
    return false;
}

int push_luavalue(const Device& device)
{
    g_lua.createTable(0, 2);
    setIntegerField("type", device.type);
    setIntegerField("os", device.os);
    return 1;
}

bool luavalue_cast(const int index, Device& device)
{
    if (g_lua.isTable(index)) {
        const ValueOnTop table(index);
        device.type = static_cast<Device::DeviceType>(getIntegerField("type"));
        device.os = static_cast<Device::OperatingSystem>(getIntegerField("os"));
        return true;
    }
    if (g_lua.isNil(index)) {
        device = Device(Device::DeviceUnknown, Device::OsUnknown);
        return true;
    }
    return false;
}

int push_luavalue(const LuaCppFunction& func)
{
    g_lua.pushCppFunction(func);
    return 1;
}

bool luavalue_cast(const int index, LuaObjectPtr& obj)
{
    if (const LuaObjectPtr* holder = g_lua.toObjectRef(index)) {
        obj = *holder;
        return true;
    }
    if (luavalue_is_nil(index)) {
        obj = nullptr;
        return true;
    }
    return false;
}

void callWeakLuaFunction(
    const uint32_t stateSerial, const int weakKey, int (*pushArgs)(const void* args), const void* args)
{
    if (!LuaInterface::isInLuaThread()) {
        g_logger.warning("Lua function callback is being called outside the context of the lua call.");
        return;
    }
    static constexpr std::string_view Expired = "attempt to call an expired lua function from C++,"
                                                "did you forget to hold a reference for that function?";
    if (!g_lua.hasState() || g_lua.getStateSerial() != stateSerial) {
        g_logger.error("Lua function callback failed: {}", Expired);
        return;
    }
    lua_State* L = g_lua.getState();
    const int floor = lua_gettop(L);
    const LuaInterface::StackFloorGuard floorGuard(g_lua, floor);
    try {
        // stack: error handler, weak table, function; the table stays below the function, out of
        // the call's way, until the stack goes back to the floor.
        g_lua.pushErrorHandler();
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.getWeakTableRef());
        lua_rawgeti(L, -1, weakKey);
        if (lua_type(L, -1) != LUA_TFUNCTION) [[unlikely]]
            throw LuaException(Expired, 0);
        if (lua_pcall(L, pushArgs(args), 0, floor + 1) != 0) [[unlikely]]
            g_lua.throwProtectedCallError();
        lua_settop(L, floor);
    } catch (const LuaException& e) {
        g_logger.error("Lua function callback failed: {}", e.what());
    }
}
