// Loads the input as the static-data catalogue of an asset folder: the races either all load, one
// for each monster and boss in order, or the races loaded before stay.
#include <nlohmann/json.hpp>

#include <client/things/thingtypemanager.h>
#include <staticdata.pb.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        const auto& scratch = fuzz::ScratchFolder::get();
        std::filesystem::create_directories(scratch.path() / "static");
        const nlohmann::json catalogue = { { { "type", "staticdata" }, { "file", "staticdata.dat" } } };
        scratch.write("static/catalog-content.json", catalogue.dump());
        g_things.init();
        return true;
    }();
    (void)ready;

    fuzz::ScratchFolder::get().write("static/staticdata.dat", fuzz::asText(data, size));
    const std::vector<RaceType> before = g_things.getRacesByName("");
    if (!g_things.loadStaticData("/static/")) {
        fuzz::check(g_things.getRacesByName("").size() == before.size());
        return 0;
    }
    quarvel::protobuf::staticdata::Staticdata parsed;
    fuzz::check(parsed.ParseFromArray(data, static_cast<int>(size))
        && g_things.getRacesByName("").size() == static_cast<size_t>(parsed.monsters_size() + parsed.bosses_size()));
    return 0;
}
