#include "luaapicheck.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <framework/luaengine/luainterface.h>

namespace {

const char* const CheckChunk = R"lua(
local lists, notBuiltLists = ...
local notBuilt, known = {}, {}
local notBuiltCount = 0
for _, entries in ipairs(notBuiltLists) do
  for _, entry in ipairs(entries) do
    if not notBuilt[entry] then notBuiltCount = notBuiltCount + 1 end
    notBuilt[entry] = true
  end
end
local missing, surplus, stale, unknown, missingOwner = {}, {}, {}, {}, {}
local checked = 0
local want, bases, builtNames = {}, {}, {}
for _, list in ipairs(lists) do
  for class, base in pairs(list.bases or {}) do
    bases[class] = base
    known[class] = true
  end
  for _, row in ipairs(list) do
    local kind, owner, name = row[1], row[2], row[3]
    local key = owner .. '.' .. name
    known[key] = true
    want[owner] = want[owner] or {}
    want[owner][name] = true
    local holder = kind == 'global' and _G or rawget(_G, owner)
    local present = type(holder) == 'table' and type(rawget(holder, name)) == 'function'
    if notBuilt[key] then
      if present then stale[#stale + 1] = key end
    else
      checked = checked + 1
      builtNames[owner] = builtNames[owner] or {}
      builtNames[owner][name] = true
      if type(holder) ~= 'table' then
        if not missingOwner[owner] then
          missingOwner[owner] = true
          missing[#missing + 1] = 'owner ' .. owner
        end
      elseif not present then
        missing[#missing + 1] = key
      end
      if kind == 'class' and notBuilt[owner] then
        missing[#missing + 1] = 'registration of ' .. owner .. ' for ' .. key
      end
    end
  end
end
for class, base in pairs(bases) do
  local registered = type(rawget(_G, class)) == 'table' and type(rawget(_G, class .. '_fieldmethods')) == 'table'
  if notBuilt[class] then
    if rawget(_G, class) ~= nil then stale[#stale + 1] = class end
  elseif not registered then
    missing[#missing + 1] = 'class ' .. class
  else
    -- What every class up the chain binds itself is reachable through the chain.
    local ancestor, guard = base, 0
    while ancestor and ancestor ~= 'LuaObject' and guard < 32 do
      for name in pairs(builtNames[ancestor] or {}) do
        if _G[class][name] == nil then missing[#missing + 1] = 'inherited ' .. class .. '.' .. name end
      end
      ancestor, guard = bases[ancestor], guard + 1
    end
  end
end
for owner, names in pairs(want) do
  if owner ~= '_G' then
    for key, value in pairs(rawget(_G, owner) or {}) do
      if type(value) == 'function' and not names[key] then surplus[#surplus + 1] = owner .. '.' .. tostring(key) end
    end
  end
end
for entry in pairs(notBuilt) do
  if not known[entry] then unknown[#unknown + 1] = entry end
end
table.sort(missing)
table.sort(surplus)
table.sort(stale)
table.sort(unknown)
return checked, notBuiltCount, table.concat(missing, ' '), table.concat(surplus, ' '), table.concat(stale, ' '),
  table.concat(unknown, ' ')
)lua";

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("unable to read " + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a file's chunk and leaves the value it returns on the stack.
void pushFileValue(const std::string& path)
{
    g_lua.loadBuffer(readFile(path), path);
    if (g_lua.safeCall(0, 1) != 1)
        throw std::runtime_error(path + " returns no value");
}

} // namespace

LuaApiCheck::Result LuaApiCheck::run() const
{
    g_lua.loadBuffer(CheckChunk, "completeness check");
    g_lua.newTable();
    int index = 1;
    for (const std::string& file : listFiles) {
        pushFileValue(file);
        g_lua.rawSeti(index++);
    }
    g_lua.newTable();
    index = 1;
    for (const std::string& file : notBuiltFiles) {
        pushFileValue(file);
        g_lua.rawSeti(index++);
    }
    if (g_lua.safeCall(2, 6) != 6)
        throw std::runtime_error("the completeness check failed");

    Result result;
    result.unknown = g_lua.popString();
    result.stale = g_lua.popString();
    result.surplus = g_lua.popString();
    result.missing = g_lua.popString();
    result.notBuilt = g_lua.popInteger();
    result.checked = g_lua.popInteger();
    return result;
}
