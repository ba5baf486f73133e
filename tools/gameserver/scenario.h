// A scenario: the steps a stand-in runs once the client is in the game (messages to send, client messages to
// wait for, faults to play), the rules by which it answers the client meanwhile, and its time limit. Read
// from JSON for the program, or built by a test.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"

namespace gameserver {

struct Step
{
    enum class Kind
    {
        Send, // catalogue bodies by opcode (and variant), one server message each
        Raw, // a server message given as bytes
        Catalogue, // every catalogue body of the profile, one server message each
        Expect, // a client message by name or opcode
        Ping, // a ping, and its answer
        Wait, // a pause while the server keeps answering
        Fault, // a broken message, silence, or the end of the connection
    };
    Kind kind { Kind::Send };
    // Send: "0xA0" or "0xAA/channel"; Expect: a message name or "0x96"; Fault: its kind.
    std::vector<std::string> what {};
    Bytes bytes {};
    int within { 5000 }; // milliseconds for an answer or an expected message
    // Milliseconds a catalogue body that answers a client ping waits for one; a client that never pings has none.
    int answerWithin { 3000 };
    int milliseconds { 0 }; // of a wait or a silence
    bool pingAfter { true }; // each message followed by a ping whose answer shows the client went on
    std::vector<std::string> skip {}; // catalogue bodies left out

    static Step send(std::vector<std::string> what);
    static Step raw(Bytes message);
    static Step catalogue();
    static Step expect(std::string name, int within = 5000);
    static Step ping(int within = 5000);
    static Step wait(int milliseconds);
    // unknownOpcode, truncated, thingIdZero, oversizedCount, zAbove15, awareZero, silence, close, reset
    static Step fault(std::string kind, int milliseconds = 5000);
    static Step fromJson(const nlohmann::json& step);
    nlohmann::json describe() const;
};

struct Replies
{
    // The answers to walks in turn, "confirm", "refuse" or "ignore" (no answer at all); once used up every
    // walk onto a free tile is confirmed. A walk onto a tile it cannot enter is refused whatever the list
    // says, unless it is ignored.
    std::vector<std::string> walks;
    bool pings { true };
    bool talk { true }; // echoed
    bool containers { true }; // a container used is opened, one closed is closed
    bool trade { true }; // a trade request gets both offers, accepting or rejecting closes it
};

struct Scenario
{
    std::vector<Step> steps;
    Replies replies;
    int limit { 60000 }; // milliseconds for the whole run
    bool closeWhenDone { false }; // end the connection after the last step instead of serving on
    // Where the connection ends before the game starts, for a client's login failure: "" (never),
    // "beforeLoginReply" (the login read, nothing answered), "resetBeforeLoginReply" (the same with a
    // reset), "insideLoginReply" or "insideMapDescription" (that message's frame sent in part, cut
    // within those bytes).
    std::string loginCut {};
    std::string compression { "stream" }; // "none", "each" (whole deflate streams) or "stream" (one stream)
    size_t compressAbove { 64 }; // sequenced messages of more bytes go compressed

    static Scenario fromJson(const nlohmann::json& description);
};

} // namespace gameserver
