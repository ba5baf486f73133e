// The framework's global script functions and the cryptography service, as scripts see them.
// Main thread, during start-up.
#include "luaapi.h"

#include <regex>
#include <sstream>

#include <framework/luaengine/luabinder.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/net.h>
#include <framework/stdext/string.h>
#include <framework/util/color.h>
#include <framework/util/crypt.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

namespace {

// Gives scripts converters between text and native values, a repeated regular-expression search
// and the table of the cryptography service. Converters from text first cut their input with
// untilZero, and those for geometry and color print through toText. The lambdas' parameter and
// result types tell the binder what to convert, so a body starts with finished native values.
std::string_view untilZero(const std::string& text)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text; "12\0ab" gives
    // "12". The view points into text, which must outlive it.
    return std::string_view(text).substr(0, text.find('\0'));
}

template <typename T> std::string toText(const T& value)
{
    std::ostringstream out;
    // A new stream starts with the global locale, which could print 1000 as "1,000"; this has to
    // be set before the value is written.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Lists the matches from left to right, each as the whole match followed by its groups. Pattern
// "([a-z])([0-9])" on "a1b2" gives {"a1", "a", "1"} and {"b2", "b", "2"}.
std::vector<std::vector<std::string>> regexMatch(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> entries;
    if (text.empty() || pattern.empty())
        return entries;
    try {
        const std::regex expression(pattern, std::regex::ECMAScript);
        std::string remaining = text;
        // Caps the list at 10000 entries; text after the last of them is not searched.
        for (int pass = 0; pass < 10000; ++pass) {
            std::smatch match;
            // A fresh copy each time: anchors match at the start of what is left.
            const std::string subject = remaining;
            // The match holds iterators into subject, and length(0) below still reads them after
            // remaining has been replaced. Searching remaining itself would leave them dangling.
            if (!std::regex_search(subject, match, expression))
                break;
            std::vector<std::string> entry;
            entry.reserve(match.size());
            // A group that took no part still gets an empty entry, so positions stay fixed:
            // "(a)|(b)" on "b" gives {"b", "", "b"}.
            for (size_t group = 0; group < match.size(); ++group)
                entry.push_back(match[group].matched ? match[group].str() : std::string());
            entries.push_back(std::move(entry));
            remaining = match.suffix().str();
            // An empty match would be found again at the same place: step over one character, as
            // a global search does, and end once nothing is left to step over.
            if (match.length(0) == 0) {
                // Pattern "x*" on "ab" thus gives three empty matches: before a, before b and at
                // the end.
                if (remaining.empty())
                    break;
                remaining.erase(0, 1);
            }
        }
    } catch (const std::exception&) {
        // A pattern that does not compile or a search that gives up ends the list as it is.
    }
    return entries;
}

} // namespace

void registerGlobalFunctions()
{
    g_lua.bindGlobalFunction("invalidateEventCache", [] { LuaInterface::invalidateEventCache(); });
    g_lua.bindGlobalFunction(
        "torect", [](const std::string& text) { return stdext::safe_cast<Rect>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "topoint", [](const std::string& text) { return stdext::safe_cast<Point>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "tocolor", [](const std::string& text) { return stdext::safe_cast<Color>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "tosize", [](const std::string& text) { return stdext::safe_cast<Size>(untilZero(text)); });
    g_lua.bindGlobalFunction("recttostring", [](const Rect& rect) { return toText(rect); });
    g_lua.bindGlobalFunction("pointtostring", [](const Point& point) { return toText(point); });
    g_lua.bindGlobalFunction("colortostring", [](const Color& color) { return toText(color); });
    g_lua.bindGlobalFunction("sizetostring", [](const Size& size) { return toText(size); });
    g_lua.bindGlobalFunction("iptostring", [](const uint32_t address) { return stdext::ip_to_string(address); });
    g_lua.bindGlobalFunction(
        "stringtoip", [](const std::string& text) { return uint32_t(stdext::string_to_ip(untilZero(text))); });
    g_lua.bindGlobalFunction("listSubnetAddresses", [](const uint32_t address, const uint8_t prefixLength) {
        std::vector<uint32_t> addresses;
        for (const auto value : stdext::listSubnetAddresses(address, prefixLength))
            addresses.push_back(value);
        return addresses;
    });
    // Takes its own copy, since ucwords changes the text in place; the script's string stays as it
    // was.
    g_lua.bindGlobalFunction("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    g_lua.bindGlobalFunction("regexMatch", &regexMatch);
}

void registerCrypt()
{
    // The entries carry the address of g_crypt, so scripts call them with a dot and pass no
    // object.
    g_lua.registerSingletonTable("g_crypt");
    g_lua.bindSingletonMethod("g_crypt", "genUUID", &Crypt::genUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "setMachineUUID", &Crypt::setMachineUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "getMachineUUID", &Crypt::getMachineUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "encrypt", &Crypt::encrypt, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "decrypt", &Crypt::decrypt, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaSetPublicKey", &Crypt::rsaSetPublicKey, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "crc32", &Crypt::crc32, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "sha256", &Crypt::sha256, &g_crypt);
}
