/*
 * Turns JSON into the steps and reply rules of a scenario, and builds the same steps from code.
 * Scenario::fromJson hands each entry of "steps" to Step::fromJson, which picks a factory by the
 * key present and then lays the optional timing fields over what the factory set. Unknown step
 * kinds, cut names and compression names throw std::invalid_argument while reading, before there
 * is a scenario to run. Step::describe goes the other way, from a step to a short JSON summary.
 */
#include "scenario.h"

#include <set>
#include <stdexcept>

namespace gameserver {

Step Step::send(std::vector<std::string> what)
{
    return { .kind = Kind::Send, .what = std::move(what) };
}

Step Step::raw(Bytes message)
{
    return { .kind = Kind::Raw, .bytes = std::move(message) };
}

Step Step::catalogue()
{
    return { .kind = Kind::Catalogue };
}

Step Step::expect(std::string name, const int within)
{
    return { .kind = Kind::Expect, .what = { std::move(name) }, .within = within };
}

Step Step::ping(const int within)
{
    return { .kind = Kind::Ping, .within = within };
}

Step Step::wait(const int milliseconds)
{
    return { .kind = Kind::Wait, .milliseconds = milliseconds };
}

Step Step::fault(std::string kind, const int milliseconds)
{
    return { .kind = Kind::Fault, .what = { std::move(kind) }, .milliseconds = milliseconds };
}

Step Step::fromJson(const nlohmann::json& json)
{
    // A single string counts as a list of one, so "send": "0xA0" and "send": ["0xA0"] build the
    // same step.
    auto names = [](const nlohmann::json& value) {
        std::vector<std::string> out;
        if (value.is_array())
            for (const auto& item : value)
                out.push_back(item.get<std::string>());
        else
            out.push_back(value.get<std::string>());
        return out;
    };
    Step step;
    // The first key found in this order decides the kind: an object with both "send" and "wait"
    // becomes a Send step and its "wait" is not read.
    if (json.contains("send")) {
        step = send(names(json["send"]));
    } else if (json.contains("raw")) {
        step = raw(fromHex(json["raw"].get<std::string>()));
    } else if (json.contains("catalogue")) {
        step = catalogue();
        // The key's presence alone selects the kind; an object as its value can also name bodies
        // to leave out.
        if (json["catalogue"].is_object())
            step.skip = json["catalogue"].value("skip", std::vector<std::string> {});
    } else if (json.contains("expect")) {
        step = expect(json["expect"].get<std::string>());
    } else if (json.contains("ping")) {
        step = ping();
    } else if (json.contains("wait")) {
        step = wait(json["wait"].get<int>());
    } else if (json.contains("fault")) {
        step = fault(json["fault"].get<std::string>(), json.value("ms", 5000));
        // The opcode becomes the second entry of what, after the fault's kind at index 0.
        if (json.contains("opcode"))
            step.what.push_back(json["opcode"].get<std::string>());
    } else {
        throw std::invalid_argument(
            "a step is one of send, raw, catalogue, expect, ping, wait and fault: " + json.dump());
    }
    // Read last, because the branches above replace the whole step. The defaults are the values
    // already in the step, so an absent key changes nothing.
    step.within = json.value("within", step.within);
    step.answerWithin = json.value("answerWithin", step.answerWithin);
    step.pingAfter = json.value("pingAfter", step.pingAfter);
    return step;
}

nlohmann::json Step::describe() const
{
    // Indexed by the enum's value, so the names must keep the order of Step::Kind.
    static constexpr const char* kinds[] = { "send", "raw", "catalogue", "expect", "ping", "wait", "fault" };
    nlohmann::json out { { "kind", kinds[static_cast<int>(kind)] } };
    if (!what.empty())
        out["what"] = what;
    if (kind == Kind::Raw)
        out["bytes"] = hex(bytes);
    if (milliseconds)
        out["ms"] = milliseconds;
    return out;
}

Scenario Scenario::fromJson(const nlohmann::json& description)
{
    Scenario scenario;
    for (const auto& step : description.value("steps", nlohmann::json::array()))
        scenario.steps.push_back(Step::fromJson(step));
    if (const auto replies = description.find("replies"); replies != description.end()) {
        scenario.replies.walks = replies->value("walks", std::vector<std::string> {});
        scenario.replies.pings = replies->value("pings", true);
        scenario.replies.talk = replies->value("talk", true);
        scenario.replies.containers = replies->value("containers", true);
        scenario.replies.trade = replies->value("trade", true);
    }
    scenario.limit = description.value("limit", scenario.limit);
    scenario.closeWhenDone = description.value("closeWhenDone", scenario.closeWhenDone);
    scenario.compression = description.value("compression", scenario.compression);
    scenario.loginCut = description.value("loginCut", scenario.loginCut);
    // The accepted names are compared exactly, case included, so a misspelt cut stops the load
    // instead of being carried into the run.
    static const std::set<std::string> cuts { "", "beforeLoginReply", "resetBeforeLoginReply", "insideLoginReply",
        "insideMapDescription" };
    if (!cuts.contains(scenario.loginCut))
        throw std::invalid_argument(
            "loginCut is beforeLoginReply, resetBeforeLoginReply, insideLoginReply or insideMapDescription");
    scenario.compressAbove = description.value("compressAbove", scenario.compressAbove);
    if (scenario.compression != "none" && scenario.compression != "each" && scenario.compression != "stream")
        throw std::invalid_argument("compression is none, each or stream");
    return scenario;
}

} // namespace gameserver
