/*
 * Drives the Lua interface through g_lua and checks what a caller can observe: the values left on
 * the stack, the count returned, and the exception or log line that comes out. Every test starts
 * from the fixture's fresh state and file tree, so stack index 1 is the first value a test pushes.
 * Scripts often report back by writing globals, which eval turns into text. Because stack checks
 * use absolute indices and total sizes, a step has to pop or clear what it leaves before the next
 * one starts.
 */
#include <thread>

#include <framework/luaengine/luabinder.h>
#include <framework/stdext/threadid.h>

#include <gtest/gtest.h>

#include "luafixture.h"

namespace {

class LuaInterfaceTest : public LuaTest
{
};

// Pushes a function that returns n values 1..n.
void pushReturning(const int n)
{
    // The doubled braces come out of fmt as an empty Lua table, and only the single pair takes n:
    // for n = 3 the loop reads "for i = 1, 3". Arguments are ignored, so the function can be
    // called with any number of them.
    g_lua.loadFunction(
        fmt::format("function(...) local t = {{}} for i = 1, {} do t[i] = i end return unpack(t) end", n));
}

TEST_F(LuaInterfaceTest, PcallCutsOrPadsResults)
{
    // One result against three wanted: slots 2 and 3 are filled with nil, and the count returned
    // is the wanted one, not the one the function produced.
    pushReturning(1);
    EXPECT_EQ(g_lua.pcall(0, 3), 3);
    ASSERT_EQ(g_lua.stackSize(), 3);
    EXPECT_EQ(g_lua.toInteger(1), 1);
    EXPECT_TRUE(g_lua.isNil(2));
    EXPECT_TRUE(g_lua.isNil(3));
    g_lua.clearStack();

    // Cutting keeps the first results. Of 1 to 5 the values 1, 2, 3 stay; keeping the last three
    // would put 3 at index 1.
    pushReturning(5);
    EXPECT_EQ(g_lua.pcall(0, 3), 3);
    ASSERT_EQ(g_lua.stackSize(), 3);
    EXPECT_EQ(g_lua.toInteger(1), 1);
    EXPECT_EQ(g_lua.toInteger(3), 3);
    g_lua.clearStack();

    // A wanted count of -1 means no cutting and no padding, so the return value is the only way to
    // learn how many results there are.
    pushReturning(4);
    EXPECT_EQ(g_lua.pcall(0, -1), 4);
    EXPECT_EQ(g_lua.stackSize(), 4);
    g_lua.clearStack();

    // Values below the function are untouched.
    g_lua.pushInteger(42);
    // The stack now holds 42, the function and the argument 7. The call takes the upper two and,
    // with 0 results wanted, drops both returned values, which leaves 42 alone at index 1.
    pushReturning(2);
    g_lua.pushInteger(7);
    EXPECT_EQ(g_lua.pcall(1, 0), 0);
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.toInteger(1), 42);
}

TEST_F(LuaInterfaceTest, PcallErrorIsLoggedAndThrownWithItsTraceback)
{
    // A value below the function, so that the later check for an empty stack shows that everything
    // goes, not just what belonged to the failed call.
    g_lua.pushInteger(1);
    g_lua.loadFunction("function() error('boom') end");
    try {
        g_lua.pcall(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("LUA ERROR:\n")) << what;
        EXPECT_NE(what.find("boom"), std::string::npos);
        EXPECT_NE(what.find("stack traceback:"), std::string::npos);
        EXPECT_TRUE(e.isReported());
    }
    EXPECT_TRUE(logged("Lua exception: "));
    // Building the exception empties the stack.
    EXPECT_EQ(g_lua.stackSize(), 0);

    // A message that already carries a traceback passes the handler unchanged.
    g_lua.loadFunction("function() error(debug.traceback('mine', 1), 0) end");
    // The 0 given to error keeps Lua from putting a position in front of the message, so the
    // handler sees exactly the script's own text.
    try {
        g_lua.pcall(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string what = e.what();
        // Searches again from one character past the first hit; a second hit would mean that
        // another traceback had been appended to the script's own.
        const auto first = what.find("stack traceback:");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(what.find("stack traceback:", first + 1), std::string::npos) << what;
    }
}

TEST_F(LuaInterfaceTest, SafeCallOnTablesNilAndOtherValues)
{
    // The second handler returns true, which ends the walk, so 'third:x' must not turn up in
    // calls.
    run("calls = {} "
        "handlers = { function(a) table.insert(calls, 'first:' .. a) end, "
        "             function(a) table.insert(calls, 'second:' .. a) return true end, "
        "             function(a) table.insert(calls, 'third:' .. a) end }");
    // Array part walks in order with next.
    g_lua.getGlobal("handlers");
    g_lua.pushString("x");
    // The table stands where a function would. Table and argument are consumed, and a single
    // boolean remains that tells whether a handler answered true.
    EXPECT_EQ(g_lua.safeCall(1, 1), 1);
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_EQ(eval("table.concat(calls, ',')"), "first:x,second:x");

    // Nothing answered true: false, and with numRets 0 nothing is left.
    run("calls = {} quiet = { function(a, b) table.insert(calls, a .. b) end, function(a, b) table.insert(calls, b .. "
        "a) end }");
    g_lua.getGlobal("quiet");
    g_lua.pushString("a");
    g_lua.pushString("b");
    // Neither handler returns a value, so both run, and both receive the two arguments: a .. b
    // gives "ab", b .. a gives "ba". Even with -1 wanted, the one boolean comes back.
    EXPECT_EQ(g_lua.safeCall(2, -1), 1);
    EXPECT_FALSE(g_lua.popBoolean());
    EXPECT_EQ(eval("table.concat(calls, ',')"), "ab,ba");
    g_lua.getGlobal("quiet");
    g_lua.pushString("a");
    g_lua.pushString("b");
    EXPECT_EQ(g_lua.safeCall(2, 0), 0);
    EXPECT_EQ(g_lua.stackSize(), 0);

    // nil calls nothing and is padded.
    g_lua.pushNil();
    g_lua.pushInteger(3);
    // The argument 3 is dropped together with the nil, so the two slots hold nothing but padding.
    EXPECT_EQ(g_lua.safeCall(1, 2), 2);
    ASSERT_EQ(g_lua.stackSize(), 2);
    EXPECT_TRUE(g_lua.isNil(1));
    EXPECT_TRUE(g_lua.isNil(2));
    g_lua.clearStack();

    // One failing call: setup assigns the global v that is then called, and error is a fragment
    // the exception text has to contain.
    struct Case
    {
        const char* setup;
        int numRets;
        const char* error;
    };
    // The number of results matters in both forms. A handler in a table that returns 2 values
    // fails even with -1 wanted, and a plain function that returns 2 fails when 1 is wanted, where
    // pcall would cut the surplus.
    const Case cases[] = {
        { "v = 5", -1, "attempt to call a non function value" },
        { "v = { 5 }", -1, "attempt to call a non function" },
        { "v = { function() return 1, 2 end }", -1, "function call didn't return the expected number of results" },
        { "v = function() return 1, 2 end", 1, "function call didn't return the expected number of results" },
    };
    for (const auto& c : cases) {
        run(c.setup);
        g_lua.getGlobal("v");
        try {
            g_lua.safeCall(0, c.numRets);
            // ADD_FAILURE does not return from the test as FAIL would, so the remaining cases
            // still run.
            ADD_FAILURE() << c.setup;
        } catch (const LuaException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.setup << ": " << e.what();
        }
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(LuaInterfaceTest, ScriptPathsResolveFromTheRunningChunk)
{
    // b.lua names its neighbour as plain 'c'. The trail reaches "bc" only if the folder is taken
    // from the running chunk and the extension is added.
    writeFile("/a/b.lua", "trail = (trail or '') .. 'b' dofile('c')");
    writeFile("/a/c.lua", "trail = trail .. 'c' return 1");
    writeFile("/a/sub/d.lua", "trail = trail .. 'd'");
    writeFile("/a/e", "trail = 'no extension'");

    g_lua.runScript("/a/b");
    EXPECT_EQ(eval("trail"), "bc");

    // Relative to the chunk, nested folders included; folder paths are kept from the chunk name.
    writeFile("/a/f.lua", "dofile('sub/d.lua') where = debug.getinfo(1, 'S').source");
    // The global trail is still "bc" from the run above, so d.lua makes it "bcd".
    g_lua.runScript("/a/f.lua");
    EXPECT_EQ(eval("trail"), "bcd");
    EXPECT_EQ(eval("where"), "@/a/f.lua");

    // A name that already ends in ".lua" is kept.
    writeFile("/x.lua", "trail = 'kept'");
    g_lua.runScript("/x.lua");
    EXPECT_EQ(eval("trail"), "kept");

    // From native code with no chunk running, a relative name is taken from the root.
    writeFile("/top.lua", "trail = 'top'");
    g_lua.runScript("top");
    EXPECT_EQ(eval("trail"), "top");
}

TEST_F(LuaInterfaceTest, ScriptLoadersFromLua)
{
    // The two failing loads are caught inside the script, so init.lua runs to its end and
    // safeRunScript can answer true. dofile is called through pcall here, yet 'missing' must still
    // resolve against /m. loadfile hands back the chunk without running it, hence the check of its
    // type.
    writeFile("/m/init.lua",
        "local mod = require('helper') result = mod.value "
        "local chunk = loadfile('helper') loaded = type(chunk) "
        "local ok, err = pcall(dofile, 'missing') missingError = err "
        "local ok2, err2 = pcall(require, 'nowhere') requireError = err2");
    writeFile("/m/helper.lua", "return { value = 'from helper' }");
    EXPECT_TRUE(g_lua.safeRunScript("/m/init.lua"));
    EXPECT_EQ(eval("result"), "from helper");
    EXPECT_EQ(eval("loaded"), "function");
    EXPECT_NE(eval("missingError").find("/m/missing.lua"), std::string::npos) << eval("missingError");
    // The module loader's message joins the others that require collects.
    EXPECT_NE(eval("requireError").find("\n\tLUA ERROR: "), std::string::npos) << eval("requireError");

    // dofile hands back every result of the chunk.
    writeFile("/m/three.lua", "return 1, 2, 3");
    EXPECT_EQ(eval("select('#', dofile('/m/three.lua'))"), "3");

    // dofiles runs .lua files of a folder, recursively, filtered by name.
    writeFile("/d/one.lua", "seen = (seen or '') .. 'one '");
    writeFile("/d/two.lua", "seen = (seen or '') .. 'two '");
    // Raises an error if it is ever run, so a folder walk that ignores extensions would fail the
    // test.
    writeFile("/d/notes.txt", "error('not a script')");
    writeFile("/d/deep/three_one.lua", "seen = (seen or '') .. 'three '");
    // Without the second argument the walk stays in /d itself, and the script in /d/deep is left
    // out.
    run("dofiles('/d')");
    EXPECT_EQ(eval("seen"), "one two ");
    // The filter matches part of a name: one.lua and three_one.lua pass, two.lua does not. The
    // expected text also fixes the order, with the subfolder's script ahead of the folder's own.
    run("seen = '' dofiles('/d', true, 'one')");
    EXPECT_EQ(eval("seen"), "three one ");

    // A script that fails to load or run gives false and the log line.
    writeFile("/bad.lua", "this is not lua");
    EXPECT_FALSE(g_lua.safeRunScript("/bad.lua"));
    EXPECT_TRUE(logged("Failed to load script '/bad.lua': "));
    EXPECT_FALSE(g_lua.safeRunScript("/absent.lua"));
    EXPECT_TRUE(logged("Failed to load script '/absent.lua': "));
}

TEST_F(LuaInterfaceTest, BytecodeIsNeverLoaded)
{
    // string.dump itself still works in this state, which provides real bytecode to try on every
    // loader below.
    run("dumped = string.dump(function() return 7 end)");
    g_lua.getGlobal("dumped");
    const std::string bytecode = g_lua.popString();
    ASSERT_FALSE(bytecode.empty());

    EXPECT_THROW(g_lua.loadBuffer(bytecode, "=bytes"), LuaException);
    writeFile("/compiled.lua", bytecode);
    EXPECT_FALSE(g_lua.safeRunScript("/compiled.lua"));
    // loadstring and load report the refusal as nil plus a message instead of raising. The last
    // two lines are the counterpart: source text still loads, and load's fourth argument becomes
    // the chunk's environment, so x is 'from env' and not a global.
    run("local f, err = loadstring(dumped) viaLoadstring = tostring(f) .. ' ' .. tostring(err) "
        "local g, err2 = load(dumped) viaLoad = tostring(g) "
        "local h = loadstring('return 5') text = h() "
        "local e = load('return x', 'env', 't', { x = 'from env' }) withEnv = e()");
    EXPECT_TRUE(eval("viaLoadstring").starts_with("nil ")) << eval("viaLoadstring");
    EXPECT_EQ(eval("viaLoad"), "nil");
    EXPECT_EQ(eval("text"), "5");
    EXPECT_EQ(eval("withEnv"), "from env");

    // Finished downloads are data only, text or not.
    EXPECT_FALSE(g_lua.safeRunScript("/downloads/update.lua"));
    // Nothing was written at this path, so false alone would prove little; the log line shows that
    // the path itself was turned down.
    EXPECT_TRUE(logged("refusing to load script '/downloads/update.lua' from the download store"));
}

TEST_F(LuaInterfaceTest, LoadFunctionAndEvaluateExpressionLeaveNoGlobals)
{
    // A bare body is accepted as well as a whole function. Its first argument is called self, so 4
    // gives 4 + 1 = 5.
    g_lua.loadFunction("return self + 1");
    g_lua.pushInteger(4);
    g_lua.call(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 5);

    g_lua.loadFunction("function(a, b) return a * b end");
    g_lua.pushInteger(6);
    g_lua.pushInteger(7);
    g_lua.call(2, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);

    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    g_lua.evaluateExpression("2 + 3");
    EXPECT_EQ(g_lua.popInteger(), 5);
    EXPECT_EQ(eval("tostring(__func) .. tostring(__exp)"), "nilnil");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaInterfaceTest, WeakReferencesAndRegistryReferences)
{
    run("kept = function() end");
    g_lua.getGlobal("kept");
    // weakRef takes the function off the stack. Left there, the stack would keep it alive, and the
    // second function below could not be collected.
    const int keptKey = g_lua.weakRef();
    g_lua.loadFunction("function() end");
    const int droppedKey = g_lua.weakRef();
    EXPECT_NE(keptKey, droppedKey);
    g_lua.collectGarbage();
    g_lua.getWeakRef(keptKey);
    EXPECT_TRUE(g_lua.isFunction());
    // The key of a collected value reads as nil but still pushes a slot, so two values have to be
    // popped.
    g_lua.getWeakRef(droppedKey);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);

    g_lua.pushString("held");
    // Unlike a weak key, this reference keeps its value through a collection, and reading it does
    // not release it; unref does.
    const int ref = g_lua.ref();
    g_lua.collectGarbage();
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "held");
    g_lua.unref(ref);
    g_lua.unref(-1);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaInterfaceTest, SandboxEnvironments)
{
    run("shared = 'globals'");
    // The result is a registry reference and not a stack value, which is why getRef can bring the
    // same table back after the reset.
    const int env = g_lua.newSandboxEnv();
    g_lua.setGlobalEnvironment(env);
    // Chunks loaded now see the globals through the sandbox and write into it.
    run("seenShared = shared leaked = true");
    // Reading a global follows the switch as well: seenShared was written into the sandbox and is
    // found there.
    g_lua.getGlobal("seenShared");
    EXPECT_EQ(g_lua.popString(), "globals");
    g_lua.resetGlobalEnvironment();
    EXPECT_EQ(eval("tostring(leaked)"), "nil");
    g_lua.getRef(env);
    // getField leaves the table in place. After popBoolean the table is on top again for
    // clearTable(-1), and the final pop removes the second result and the table.
    g_lua.getField("leaked");
    EXPECT_TRUE(g_lua.popBoolean());
    g_lua.clearTable(-1);
    g_lua.getField("leaked");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);
}

TEST_F(LuaInterfaceTest, CollectGarbageCalledDuringACollectionReturnsAtOnce)
{
    // Called from a finalizer, this asks for a collection while the outer one is still running.
    g_lua.bindGlobalFunction("collectAgain", [] {
        g_lua.collectGarbage();
        return true;
    });
    // newproxy(true) gives a userdata with a metatable of its own, which can carry __gc. Each p is
    // local to its round, so nothing refers to it afterwards.
    run("collectedInside = 0 "
        "for i = 1, 10 do local p = newproxy(true) getmetatable(p).__gc = function() "
        "  if collectAgain() then collectedInside = collectedInside + 1 end end end");
    g_lua.collectGarbage();
    EXPECT_EQ(eval("collectedInside"), "10");
}

TEST_F(LuaInterfaceTest, CurrentSourcePathAndSource)
{
    g_lua.bindGlobalFunction("sourcePath", [] { return g_lua.getCurrentSourcePath(); });
    g_lua.bindGlobalFunction("source", [] { return g_lua.getSource(1); });
    // The line break puts source() on the second line, which is the ":2" expected below.
    writeFile("/mods/x/y.lua", "path = sourcePath()\nwhere = source()");
    g_lua.runScript("/mods/x/y.lua");
    EXPECT_EQ(eval("path"), "/mods/x");
    EXPECT_EQ(eval("where"), "/mods/x/y.lua:2");
    // Chunks that are no files have no folder.
    run("path = sourcePath()");
    EXPECT_EQ(eval("path"), "");
}

TEST_F(LuaInterfaceTest, TheStateBelongsToItsThread)
{
    // The creating thread owns the state from the start.
    EXPECT_EQ(LuaInterface::getLuaThreadId(), std::this_thread::get_id());

    std::string seen = "unset";
    // Joining before seen is read keeps the two threads from using it at the same time.
    std::thread([&] { seen = g_lua.getCurrentSourcePath(); }).join();
    EXPECT_EQ(seen, "");
    EXPECT_TRUE(logged("GetCurrentSourcePath is being called outside the context of the lua call."));

    // A logic task claims it and gives it back to the creating thread, never to nobody.
    std::thread([] {
        // Between claim and release this thread counts as the owner. The join makes sure the
        // release has happened before the creating thread looks at the id.
        g_lua.claimLuaThread();
        EXPECT_TRUE(LuaInterface::isInLuaThread());
        g_lua.releaseLuaThread();
    }).join();
    EXPECT_EQ(LuaInterface::getLuaThreadId(), std::this_thread::get_id());
    EXPECT_TRUE(LuaInterface::isInLuaThread());
}

TEST_F(LuaInterfaceTest, ErrorRaisesInsideCallsAndThrowsOutside)
{
    // No Lua call is running here that could receive the error, so it arrives as a C++ exception.
    // Raised from a bound function, the same call becomes a Lua error that the script's pcall
    // catches with its text unchanged.
    EXPECT_THROW(g_lua.error("outside"), stdext::exception);
    g_lua.bindGlobalFunction("fail", [] { g_lua.error("inside"); });
    run("ok, err = pcall(fail)");
    EXPECT_EQ(eval("tostring(ok) .. ':' .. err"), "false:inside");
    // The error leaves the native function early, and the depth count must still return to 0.
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}

} // namespace
