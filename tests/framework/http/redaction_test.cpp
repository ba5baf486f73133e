#include <framework/http/httplog.h>
#include <framework/http/redaction.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

TEST(RedactionTest, HeadersAreMaskedByWholeName)
{
    EXPECT_EQ(redactHeaderValue("Authorization", "Bearer abc"), "***");
    EXPECT_EQ(redactHeaderValue("SET-COOKIE", "id=1"), "***");
    EXPECT_EQ(redactHeaderValue("proxy-authorization", "x"), "***");
    EXPECT_EQ(redactHeaderValue("X-Auth-Token-Extra", "keep"), "keep");
    EXPECT_EQ(redactHeaderValue("Content-Type", "application/json"), "application/json");
}

struct BodyCase
{
    const char* body;
    bool isRequest;
    const char* logged;
};

TEST(RedactionTest, JsonBodiesAreMaskedByKey)
{
    const BodyCase cases[] = {
        { R"({"email":"a@b.c","password":"hunter2","stayloggedin":true})", true,
            R"({"email":"a@b.c","password":"***","stayloggedin":true})" },
        { R"({"Password":"x","userPassword":"y","name":"n"})", true,
            R"({"Password":"***","name":"n","userPassword":"***"})" },
        { R"({"list":[{"token":"t1"},{"inner":[{"authToken":5}]}]})", true,
            R"({"list":[{"token":"***"},{"inner":[{"authToken":"***"}]}]})" },
        // In a reply a long secret keeps its ends; a short one, a number or an object does not.
        { R"({"session":"0123456789abcdefghijklmnopqrstuv"})", false, R"({"session":"0123...stuv"})" },
        { R"({"sessionKey":"12345678"})", false, R"({"sessionKey":"***"})" },
        { R"({"token":42,"cookieJar":{"a":1},"password":"visible"})", false,
            R"({"cookieJar":"***","password":"visible","token":"***"})" },
        // Cookies are secret only in replies.
        { R"({"cookie":"c"})", true, R"({"cookie":"c"})" },
        { "", true, "" },
        { "hello", true, "[unparsed-body] hello" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactBodyForLog(c.body, c.isRequest), c.logged) << c.body;
}

TEST(RedactionTest, BodiesThatAreNotJsonAreCut)
{
    const std::string body(3000, 'x');
    EXPECT_EQ(redactBodyForLog(body, false), "[unparsed-body] " + std::string(2048, 'x') + "...");
    EXPECT_EQ(truncateBodyForLog(std::string(2048, 'y')), std::string(2048, 'y'));

    // Nesting deep enough to exhaust the stack while masking is logged as text, not walked.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(redactBodyForLog(deep, true).substr(0, 16), "[unparsed-body] ");

    // Invalid UTF-8 inside a JSON string cannot be written back.
    EXPECT_EQ(redactBodyForLog("{\"a\":\"\xff\"}", true), "[unparsed-body] {\"a\":\"\xff\"}");
}

TEST(RedactionTest, ExchangeBlockHasItsFixedLines)
{
    httplib::Request request;
    request.method = "POST";
    request.path = "/login";
    request.headers = { { "Authorization", "Basic abc" }, { "Accept", "*/*" } };
    httplib::Response response;
    response.version = "HTTP/1.1";
    response.status = 200;
    response.reason = "OK";
    response.body = R"({"sessionkey":"abcdefghijkl"})";
    response.headers = { { "Set-Cookie", "s=1" }, { "Server", "test" }, { "Date", "now" } };

    const auto lines = formatHttpExchange(request, response);
    ASSERT_EQ(lines.size(), 17u);
    const std::vector<std::string> expected = {
        "======= HTTP LOG =======",
        "-- REQUEST --",
        "POST",
        "/login",
        "",
        "Accept\t*/*",
        "Authorization\t***",
        "-- RESPONSE --",
        "HTTP/1.1",
        "200",
        "OK",
        R"({"sessionkey":"abcd...ijkl"})",
        "",
        "Date\tnow",
        "Server\ttest",
        "Set-Cookie\t***",
        "=========",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
