// The framework's Lua API as scripts see it right after the registration: every expected name in
// place with nothing extra, and the behaviour of the script functions that live in the binding.
#include <string>

#include <gtest/gtest.h>

#include <framework/app/config.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

#include "luaapicheck.h"
#include "luaapifixture.h"

namespace {

// Each test runs Lua chunks against a freshly started framework API, and most checks are Lua
// asserts inside those chunks. A failed assert raises a Lua error, which the fixture's run turns
// into a test failure carrying its message. Results that C++ has to compare leave the chunk
// through a global variable or an object both sides hold. The first test instead compares the
// whole registration with the lists of expected names.
class LuaFunctions : public LuaApiTest
{
protected:
    // Reads a global as text, so a numeric count comes back as a string such as "33". The value is
    // copied before the pop, and the pop leaves the Lua stack as it was found.
    static std::string global(const std::string& name)
    {
        g_lua.getGlobal(name);
        std::string value = g_lua.toString(-1);
        g_lua.pop();
        return value;
    }
};

TEST_F(LuaFunctions, RegistrationHoldsEveryExpectedNameAndNothingElse)
{
    // The first inner list fills listFiles and the second notBuiltFiles, in the order the struct
    // declares them. The paths are joined as adjacent literals, so the directory macro has to be a
    // string literal.
    const LuaApiCheck check { { QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_expected.lua",
                                  QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_flexlayout.lua" },
        { QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_notbuilt.lua" } };
    const LuaApiCheck::Result result = check.run();

    // Comparing with an empty string, not just testing for emptiness, makes a failure print the
    // offending names.
    EXPECT_EQ(result.missing, "");
    EXPECT_EQ(result.surplus, "");
    EXPECT_EQ(result.stale, "");
    // Checked: every other service, then UIWidget's 351 names, the six layout classes, UIQrCode and
    // UIParticles, the 24 flex names and the text edit class's 47.
    EXPECT_EQ(result.notBuilt, 0);
    // The sum is 905. A name dropped from both the lists and the registration would leave missing
    // and surplus empty, and only this total would show it. Adding names to the lists means
    // raising the sum too.
    EXPECT_EQ(result.checked, 434 + 351 + 16 + 2 + 3 + 2 + 13 + 4 + 5 + 4 + 24 + 47);
}

TEST_F(LuaFunctions, ApplicationTableHoldsBothRunsAndKeepsLimits)
{
    // RESULT is a global because a local would be gone once the chunk ends. The frame limits are
    // set back to 0 and 60 since g_app is a C++ global that outlives the Lua state. Calling millis
    // with a colon and with a dot must give the same value, so the extra self argument may not
    // disturb it.
    run("local n = 0 for _, v in pairs(g_app) do if type(v) == 'function' then n = n + 1 end end\n"
        "RESULT = n\n"
        "g_app.setMaxFps(300) g_app.setTargetFps(0)\n"
        "assert(g_app.getMaxFps() == 300 and g_app.getTargetFps() == 0)\n"
        "g_app.setMaxFps(0) g_app.setTargetFps(60)\n"
        "assert(g_app.getOs() == 'linux' and g_app.getBuildRevision() == '0.000')\n"
        "assert(g_app.getName() == 'Quarvel - Sarvoth' and g_app.getCompactName() == 'quarvel')\n"
        "assert(not g_app.isEncrypted() and not g_app.isRunning())\n"
        "assert(g_clock:millis() == g_clock.millis())\n"
        "local d = g_platform.getDevice() assert(d.type == 1 and d.os == 2)\n"
        "assert(g_platform.isDesktop() and not g_platform.isMobile() and not g_platform.isBrowser() and not "
        "g_platform.isConsole())\n"
        "assert(g_platform.getOsShortName(2) == 'linux' and g_platform.getDeviceShortName(1) == 'desktop')\n");
    // The game view's eight display names come with the game layer's registration.
    EXPECT_EQ(global("RESULT"), "33");
}

TEST_F(LuaFunctions, TextFormsOfGeometryAndColour)
{
    // Leading blanks are accepted, but a trailing blank, a missing number, commas or empty text
    // raise the cast error. The nil colour is opaque white, whereas a table without an alpha gets
    // alpha 0, hence '#ff000000'. An alpha of 128 is written as hex 80.
    run(R"lua(
local r = torect('10 20 300 40')
assert(r.x == 10 and r.y == 20 and r.width == 300 and r.height == 40)
assert(recttostring(r) == '10 20 300 40')
assert(torect('  10 20 300 40').width == 300)
for _, bad in ipairs({ '10 20 300 40 ', '10 20 300', '10,20,300,40', '' }) do
  local ok, err = pcall(torect, bad)
  assert(not ok and tostring(err):find('failed to cast value', 1, true), bad)
end
assert(recttostring(nil) == '0 0 0 0' and recttostring({}) == '0 0 0 0')
assert(pointtostring(nil) == '0 0' and sizetostring(nil) == '0 0')
assert(colortostring(nil) == '#ffffffff')
assert(colortostring({ r = 255, g = 0, b = 0, a = 128 }) == '#ff000080')
assert(colortostring({ r = 255, g = 0, b = 0 }) == '#ff000000')
local c = tocolor('#ff000080') assert(c.r == 255 and c.g == 0 and c.b == 0 and c.a == 128)
local p = topoint('5 -7') assert(p.x == 5 and p.y == -7)
local s = tosize('64 32') assert(s.width == 64 and s.height == 32)
)lua");
}

TEST_F(LuaFunctions, AddressesWordsAndPatterns)
{
    // The first octet sits in the lowest byte: 127 + 1 * 2^24 = 16777343. A /30 around .77 keeps
    // all four addresses, .76 to .79, while a /24 leaves out .0 and .255 and gives 254. Prefixes
    // of 32 and above give the address alone. For 'abxx' with 'x*' the matches are empty at 0 and
    // 1, 'xx' at 2 and empty at the end. The count is compared as well, because no match and one
    // empty match both join to an empty string.
    run(R"lua(
assert(iptostring(16777343) == '127.0.0.1' and stringtoip('127.0.0.1') == 16777343)
assert(iptostring(nil) == '0.0.0.0' and iptostring(4294967295) == '255.255.255.255')
assert(not pcall(stringtoip, 'abc'))
local base = stringtoip('192.168.1.77')
local l30 = listSubnetAddresses(base, 30)
assert(#l30 == 4 and iptostring(l30[1]) == '192.168.1.76' and iptostring(l30[4]) == '192.168.1.79')
local l24 = listSubnetAddresses(base, 24)
assert(#l24 == 254 and iptostring(l24[1]) == '192.168.1.1' and iptostring(l24[254]) == '192.168.1.254')
local edge = stringtoip('10.0.0.255')
for _, prefix in ipairs({ 32, 40, 288 }) do
  local one = listSubnetAddresses(edge, prefix) assert(#one == 1 and one[1] == edge, prefix)
end
assert(ucwords('hello  world') == 'Hello  World' and ucwords('mIXED case') == 'MIXED Case')
assert(ucwords("a\tb\nc") == "A\tB\nC" and ucwords("o'neil") == "O'neil")
local m = regexMatch('key=value', '(\\w+)=(\\w+)')
assert(#m == 1 and m[1][1] == 'key=value' and m[1][2] == 'key' and m[1][3] == 'value')
m = regexMatch('a1 b2', '([a-z])(\\d)')
assert(#m == 2 and m[2][1] == 'b2' and m[2][2] == 'b' and m[2][3] == '2')
m = regexMatch('ab', '(x)?b') assert(#m == 1 and m[1][2] == '')
assert(#regexMatch('abc', '(') == 0 and #regexMatch('', 'a') == 0 and #regexMatch('a', '') == 0)
assert(#regexMatch('aaa', '^a') == 3)
-- A pattern that can match empty text moves on one character after an empty match, as a global
-- search does, and still finds the longer matches between.
for _, case in ipairs({ { 'abc', 'x*', { '', '', '', '' } }, { 'abxx', 'x*', { '', '', 'xx', '' } },
                        { 'a,b', '[^,]*', { 'a', '', 'b', '' } }, { 'ab', '$', { '' } } }) do
  local found = {}
  for _, entry in ipairs(regexMatch(case[1], case[2])) do found[#found + 1] = entry[1] end
  assert(table.concat(found, '|') == table.concat(case[3], '|') and #found == #case[3],
         case[1] .. ' ' .. case[2] .. ': ' .. #found .. ' ' .. table.concat(found, '|'))
end
invalidateEventCache(1, 2, 3)
)lua");
}

// A script's boolean setting is kept as the text it reads back, not lost as an empty value; a value
// with no text form is refused with the cast error and leaves the setting as it was.
TEST_F(LuaFunctions, ConfigValuesKeepBooleansAndRefuseValuesWithoutText)
{
    // C++ keeps its own reference, so the object is still there after the script clears CONFIG.
    const auto config = std::make_shared<Config>();
    g_lua.pushObject(config);
    g_lua.setGlobal("CONFIG");
    // Storing nil removes the key. pcall needs the function and its self argument passed
    // separately, and the plain flag of find stops the message text from being read as a pattern.
    // The last check on 'n' shows that the refused table and function did not overwrite 12.
    run(R"lua(
CONFIG:setValue('on', true) CONFIG:setValue('off', false) CONFIG:setValue('n', 12) CONFIG:setValue('s', 'x')
assert(CONFIG:getValue('on') == 'true' and CONFIG:getValue('off') == 'false', CONFIG:getValue('on'))
assert(CONFIG:getValue('n') == '12' and CONFIG:getValue('s') == 'x')
CONFIG:setValue('s', nil) assert(not CONFIG:exists('s'))
for _, wrong in ipairs({ {}, print }) do
  local ok, message = pcall(CONFIG.setValue, CONFIG, 'n', wrong)
  assert(not ok and message:find("attempt to cast a '" .. type(wrong) .. "' lua value to 'std::string'", 1, true),
         tostring(message))
end
assert(CONFIG:getValue('n') == '12')
CONFIG = nil
)lua");
    // Reading through the C++ pointer shows that the script changed this very object and not a
    // copy.
    EXPECT_EQ(config->getValue("on"), "true");
}

TEST_F(LuaFunctions, EventsReachScriptsAsObjectsWithTheirOwnExecution)
{
    // HOLD keeps f reachable after the chunk's locals are gone. The cycle event's one execute
    // brings COUNT to 1. The plain event is executed twice but runs f only the first time, so
    // COUNT ends at 2, not 3.
    run(R"lua(
COUNT = 0
local f = function() COUNT = COUNT + 1 end
HOLD = f
local e = g_dispatcher.cycleEvent(f, 1000)
assert(e:getClassName() == 'ScheduledEvent' and e:delay() == 1000 and e:maxCycles() == 0)
e:execute()
assert(COUNT == 1 and e:cyclesExecuted() == 1 and e:isExecuted() and not e:isCanceled())
e:cancel() assert(e:isCanceled())
local plain = g_dispatcher.addEvent(f)
assert(plain:getClassName() == 'Event')
plain:execute() plain:execute()
assert(COUNT == 2 and plain:isExecuted())
assert(Event.isExecuted(nil) == false)
)lua");
}

TEST_F(LuaFunctions, NetworkObjectsAreMadeAndUsedFromScripts)
{
    // The size of 7 is 1 byte for the U8, 2 for the U16 and 4 for the string: its two characters
    // and two bytes more. A protocol that was never connected answers nil for its connection
    // instead of raising an error.
    run(R"lua(
local out = OutputMessage.create()
out:addU8(7) out:addU16(513) out:addString('hi')
assert(out:getClassName() == 'OutputMessage' and out:getMessageSize() == 7)
assert(InputMessage.create():getClassName() == 'InputMessage')
local protocol = Protocol.create()
assert(protocol:getClassName() == 'Protocol' and not protocol:isConnected() and protocol:getConnection() == nil)
)lua");
}

} // namespace
