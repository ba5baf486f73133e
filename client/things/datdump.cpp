/*
 * Turns a thing-type file into one JSON document, driven from the command line. parseOptions takes
 * the dump options out of the argument list, and run acts on them: it brings up the Lua state and
 * the type manager, applies the client version, loads the file into g_things and writes what
 * buildDocument makes of it. The version and its features are global state and are set before the
 * load, and the document is built while the manager is still up. Bad arguments and a failed load
 * leave as exceptions.
 */
#include "datdump.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

#include <framework/luaengine/luainterface.h>

#include <client/core/gamefeatures.h>

#include "thingtype.h"
#include "thingtypemanager.h"

namespace {

constexpr std::string_view DumpOption = "--dump-dat-to-json";
constexpr std::string_view OutputOption = "--dump-dat-output";
constexpr std::string_view CompactOption = "--dump-dat-compact";

// buildDocument indexes this by category value, so the order has to follow ThingCategory.
constexpr std::array<const char*, ThingLastCategory> CategoryNames = { "items", "creatures", "effects", "missiles" };

struct FlagKey
{
    const char* key;
    int attr;
};

// The flags an item reports, by the name each attribute goes by.
constexpr std::array<FlagKey, 45> FlagKeys = { {
    { "floorChange", ThingAttrFloorChange },
    { "ground", ThingAttrGround },
    { "groundBorder", ThingAttrGroundBorder },
    { "onTop", ThingAttrOnTop },
    { "onBottom", ThingAttrOnBottom },
    { "fullGround", ThingAttrFullGround },
    { "notWalkable", ThingAttrNotWalkable },
    { "notPathable", ThingAttrNotPathable },
    { "blockProjectile", ThingAttrBlockProjectile },
    { "container", ThingAttrContainer },
    { "stackable", ThingAttrStackable },
    { "forceUse", ThingAttrForceUse },
    { "multiUse", ThingAttrMultiUse },
    { "writable", ThingAttrWritable },
    { "writableOnce", ThingAttrWritableOnce },
    { "chargeable", ThingAttrChargeable },
    { "fluidContainer", ThingAttrFluidContainer },
    { "splash", ThingAttrSplash },
    { "hasElevation", ThingAttrElevation },
    { "hasDisplacement", ThingAttrDisplacement },
    { "hasLight", ThingAttrLight },
    { "notMoveable", ThingAttrNotMoveable },
    { "pickupable", ThingAttrPickupable },
    { "hangable", ThingAttrHangable },
    { "hookSouth", ThingAttrHookSouth },
    { "hookEast", ThingAttrHookEast },
    { "rotateable", ThingAttrRotateable },
    { "dontHide", ThingAttrDontHide },
    { "translucent", ThingAttrTranslucent },
    { "lyingCorpse", ThingAttrLyingCorpse },
    { "animateAlways", ThingAttrAnimateAlways },
    { "ignoreLook", ThingAttrLook },
    { "cloth", ThingAttrCloth },
    { "market", ThingAttrMarket },
    { "usable", ThingAttrUsable },
    { "wrapable", ThingAttrWrapable },
    { "unwrapable", ThingAttrUnwrapable },
    { "wearOut", ThingAttrWearOut },
    { "clockExpire", ThingAttrClockExpire },
    { "expire", ThingAttrExpire },
    { "expireStop", ThingAttrExpireStop },
    { "podium", ThingAttrPodium },
    { "topEffect", ThingAttrTopEffect },
    { "defaultAction", ThingAttrDefaultAction },
    { "decoKit", ThingAttrDecoKit },
} };

// Starting the backward search at 0 lets it match only at the front, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const std::string_view prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The value of an option given as "--name=value" or as "--name value"; the separate value is
// taken out of the list. False when the option carries no value.
bool takeValue(std::vector<std::string>& args, const size_t index, const std::string_view name, std::string& value)
{
    const std::string& arg = args[index];
    if (arg.size() > name.size() && startsWith(arg, name) && arg[name.size()] == '=') {
        // Nothing after the equals sign still counts as a value, an empty one: run rejects it as a
        // file path, and for the output option it selects the stream passed to run.
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg == name && index + 1 < args.size()) {
        value = args[index + 1];
        // Just the value goes; the option itself stays at index for the caller to erase.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        return true;
    }
    return false;
}

// The string "none" takes the place of an absent property, so its key is there in either case. The
// caller evaluates the value even when it is then dropped.
nlohmann::json orNone(const bool present, nlohmann::json value)
{
    return present ? std::move(value) : "none";
}

nlohmann::json thingToJson(const ThingType& type, const char* categoryName)
{
    nlohmann::json thing;
    thing["id"] = type.getId();
    thing["category"] = categoryName;
    thing["name"] = type.getName();
    if (!type.getDescription().empty())
        thing["description"] = type.getDescription();
    thing["size"] = { { "width", type.getWidth() }, { "height", type.getHeight() }, { "layers", type.getLayers() } };
    thing["patterns"]
        = { { "x", type.getNumPatternX() }, { "y", type.getNumPatternY() }, { "z", type.getNumPatternZ() } };
    thing["animationPhases"] = type.getAnimationPhases();
    thing["displacement"]
        = orNone(type.hasDisplacement(), { { "x", type.getDisplacementX() }, { "y", type.getDisplacementY() } });

    // Other categories end here, so they carry neither the keys below nor a flags object.
    if (type.getCategory() != ThingCategoryItem)
        return thing;

    thing["groundSpeed"] = orNone(type.isGround(), type.getGroundSpeed());
    thing["elevation"] = orNone(type.hasElevation(), type.getElevation());
    thing["light"]
        = orNone(type.hasLight(), { { "intensity", type.getLight().intensity }, { "color", type.getLight().color } });
    thing["minimapColor"] = orNone(type.hasMiniMapColor(), type.getMinimapColor());
    thing["lensHelp"] = orNone(type.hasLensHelp(), type.getLensHelp());

    nlohmann::json flags = nlohmann::json::object();
    // A flag is either true or "none", never false.
    for (const auto& [key, attr] : FlagKeys)
        flags[key] = orNone(type.hasAttribute(attr), true);
    thing["flags"] = std::move(flags);
    return thing;
}

// The Lua state (the loader raises a script event) and the manager for the length of the dump,
// released on every way out of it.
struct ManagerScope
{
    ManagerScope()
    {
        g_lua.init();
        g_things.init();
    }
    ~ManagerScope()
    {
        // The reverse of the constructor's order, so the Lua state outlasts the manager.
        g_things.terminate();
        g_lua.terminate();
    }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;
};

} // namespace

namespace DatDump {

DatDumpOptions parseOptions(std::vector<std::string>& args)
{
    DatDumpOptions options;
    // The program path in front is skipped; the test for an empty list keeps the start from
    // passing the end.
    const auto found = std::find_if(args.begin() + (args.empty() ? 0 : 1), args.end(),
        [](const std::string& arg) { return startsWith(arg, DumpOption); });
    if (found == args.end())
        return options;

    const auto index = static_cast<size_t>(found - args.begin());
    std::string value;
    if (!takeValue(args, index, DumpOption, value))
        throw std::runtime_error("--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)");

    // A value that begins with a number is a client version, whose file lies under data/things;
    // anything else is the path of the file itself, read with the client version left alone.
    try {
        // std::stoi reads the leading digits: 1098 gives version 1098 and
        // data/things/1098/Vorlen.dat. A number beyond int raises std::out_of_range, which is not
        // caught here and reaches the caller.
        options.clientVersion = std::stoi(value);
        options.datPath = "data/things/" + value + "/Vorlen.dat";
    } catch (const std::invalid_argument&) {
        options.clientVersion = 0;
        options.datPath = value;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(index));

    // In a dump run everything left besides the program path must be a dump option, including
    // arguments that stood before the one found above. Each pass handles args[1] and then erases
    // it, so the list shrinks to the path.
    while (args.size() > 1) {
        const std::string arg = args[1];
        std::string output;
        if (startsWith(arg, OutputOption) && takeValue(args, 1, OutputOption, output))
            options.outputPath = output;
        else if (arg == CompactOption)
            options.compact = true;
        else
            throw std::runtime_error("unknown datdump argument: " + arg);
        args.erase(args.begin() + 1);
    }

    options.present = true;
    return options;
}

nlohmann::json buildDocument()
{
    nlohmann::json document;
    document["datSignature"] = g_things.getDatSignature();
    document["contentRevision"] = g_things.getContentRevision();
    document["clientVersion"] = g_gameFeatures.getClientVersion();

    nlohmann::json categories = nlohmann::json::object();
    for (int category = 0; category < ThingLastCategory; ++category) {
        const auto& types = g_things.getThingTypes(static_cast<ThingCategory>(category));
        const std::string name = CategoryNames[category];
        // Index 0 is not an entry, so 65536 slots hold ids 1 to 65535, the most that 16 bits can
        // number.
        if (types.size() > 65536)
            throw std::runtime_error("thing list for category " + name + " exceeds uint16_t range ("
                + std::to_string(types.size() - 1) + " entries)");
        nlohmann::json list = nlohmann::json::array();
        for (size_t id = 1; id < types.size(); ++id) {
            const auto& type = types[id];
            // Gaps are left out, so a position in the list is not an id; readers have to use the
            // id field.
            if (!type || type->isNull())
                continue;
            list.push_back(thingToJson(*type, CategoryNames[category]));
        }
        categories[name] = std::move(list);
    }
    document["categories"] = std::move(categories);
    return document;
}

bool run(const DatDumpOptions& options, std::ostream& out)
{
    if (options.datPath.empty())
        throw std::invalid_argument(
            "--dump-dat-to-json requires a DAT file path (e.g. --dump-dat-to-json=data/Vorlen.dat)");

    // Lives to the end of the function because buildDocument reads g_things; the path check above
    // needs no set-up and comes first.
    ManagerScope manager;

    if (options.clientVersion > 0) {
        // Checked before the cast, which would turn 65536 into 0.
        if (options.clientVersion > UINT16_MAX)
            throw std::out_of_range("client version " + std::to_string(options.clientVersion) + " out of range");
        const auto version = static_cast<uint16_t>(options.clientVersion);
        // The dump reads the version it is told to, below the session's guard against versions
        // it does not support.
        g_gameFeatures.setClientVersion(version);
        // The steps add up: 1050 switches on the first two features and 1057 all three.
        if (version >= 960)
            g_gameFeatures.enableFeature(Qrv::GameSpritesU32);
        if (version >= 1050)
            g_gameFeatures.enableFeature(Qrv::GameEnhancedAnimations);
        if (version >= 1057)
            g_gameFeatures.enableFeature(Qrv::GameIdleAnimations);
    }

    if (!g_things.loadDat(options.datPath))
        throw std::runtime_error("unable to load DAT file: " + options.datPath);

    // Built in full before the output file is opened, so a failed load or an invalid string does
    // not truncate an existing file. An indent of -1 puts everything on one line, and strict
    // handling throws on text that is not valid UTF-8.
    const std::string text
        = buildDocument().dump(options.compact ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::strict);

    if (options.outputPath.empty()) {
        out << text << '\n';
        out.flush();
    } else {
        // Binary mode keeps the line ends as single newlines on Windows too.
        std::ofstream file(options.outputPath, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!file)
            throw std::runtime_error("unable to open output file: " + options.outputPath);
        file << text << '\n';
        // Flushing here brings a write error to light while it can still be thrown; the stream's
        // destructor would drop it.
        if (!file.flush())
            throw std::runtime_error("unable to write output file: " + options.outputPath);
    }
    return true;
}

} // namespace DatDump
