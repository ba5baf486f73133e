/*
 * Drives g_http against real HTTP and HTTPS servers on the loopback address and checks what
 * reaches the Lua handlers. A call returns an operation id; the test then polls the dispatcher
 * through waitFor until the completion with that name and id has been recorded. A recorded onGet
 * or onPost reads { name, id, url, error, data }, while onDownload has the path and a checksum in
 * place of the data. Server handlers run on other threads, so what they share with a test goes
 * through the mutex, condition variable and atomic in TestServer. Teardown stops the client first
 * and the server after it.
 */
#include "httptestsupport.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <brotli/encode.h>
#include <httplib.h>
#include <zlib.h>

#include <framework/http/httpresult.h>
#include <framework/stdext/livecount.h>

namespace {

using namespace std::chrono_literals;
using httptest::HttpTest;

// Byte i is (i * 31 + seed) % 251, so both sides can compute the same body without sharing it.
// With seed 3 it starts 3, 34, 65 and wraps to 0 at i = 8 (248 + 3 = 251). The sequence repeats
// every 251 bytes, and seeds that differ by less than 251 give different bodies, which exposes
// mixed-up answers.
std::string patternBody(const size_t size, const int seed)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) % 251);
    return body;
}

// Lowercase hex without leading zeros, the form in which onDownload reports its checksum; padding
// it to eight digits would break the comparison for small values.
std::string crcText(const std::string& data)
{
    const uLong crc
        = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    return fmt::format("{:x}", crc);
}

std::string gzipped(const std::string& data)
{
    z_stream stream {};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own format, as the Content-Encoding of /gzip promises.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer has to hold the whole result, because deflate is called just once with Z_FINISH
    // and there is no loop to supply more room.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out is the number of bytes really written; the rest of the worst-case buffer would
    // otherwise follow the gzip trailer as zeros.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string brotlied(const std::string& data)
{
    size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    // size goes in as the capacity of out and comes back as the encoded length, which the resize
    // below relies on.
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
        reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

std::string percentEncoded(const std::string& text)
{
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // above 127 can give.
    for (const unsigned char c : text)
        out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    return out;
}

// A cpp-httplib server on 127.0.0.1 with the routes the tests use, on its own thread.
class TestServer
{
public:
    explicit TestServer(std::unique_ptr<httplib::Server> server, const std::string& scheme)
        : m_server(std::move(server))
        , m_scheme(scheme)
    {
        // The order counts: the routes are in place and m_port is known before the thread starts
        // to serve, since the /redirect handler calls url(), which reads m_port without a lock.
        addRoutes();
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = serveInBackground(*m_server);
    }
    ~TestServer()
    {
        // A handler still waiting in /stall would otherwise hold up the shutdown for as long as
        // five seconds. The join comes last, so the thread has ended before the members it uses
        // are destroyed.
        releaseStalls();
        m_server->stop();
        m_thread.join();
    }

    std::string url(const std::string& path) const
    {
        return fmt::format("{}://127.0.0.1:{}{}", m_scheme, m_port, path);
    }
    int port() const { return m_port; }

    // The headers of the last request the server read.
    httplib::Headers lastHeaders()
    {
        // Returns a copy made under the lock, as a handler may replace the headers from a server
        // thread at any moment.
        std::lock_guard lock(m_mutex);
        return m_lastHeaders;
    }
    // The release is permanent: m_released is never set back, so later requests to /stall are
    // answered at once. Setting the flag under the mutex keeps a handler from missing the
    // notification between its check and its wait.
    void releaseStalls()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
    }
    // The slow route's server side ends early when the client goes away.
    bool slowBroken() const { return m_slowBroken.load(); }

private:
    // Called by /hello, /echo, /gzip and /brotli but not by the redirecting routes, so after a
    // redirect through /to the stored headers are those of the final request.
    void remember(const httplib::Request& request)
    {
        std::lock_guard lock(m_mutex);
        m_lastHeaders = request.headers;
    }

    void addRoutes()
    {
        m_server->Get("/hello", [this](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.set_content("hello world", "text/plain");
        });
        m_server->Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.set_content("posted:" + request.body, "text/plain");
        });
        m_server->Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            // A 204 answer must not carry a body, so this status is sent without content.
            if (response.status != 204)
                response.set_content("missing", "text/plain");
        });
        // /redirect/N answers with N redirects before the content; odd hops give absolute URLs.
        m_server->Get(R"(/redirect/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            if (left == 0)
                return response.set_content("arrived", "text/plain");
            const std::string next = fmt::format("/redirect/{}", left - 1);
            // From /redirect/5 the hops are: 5 absolute with 302, 4 relative with 302, 3 absolute
            // with 301, 2 relative with 302, 1 absolute with 302, and then 0 answers "arrived".
            // One chain thus covers both URL forms and both status codes.
            response.set_redirect(left % 2 ? url(next) : next, left % 3 ? 302 : 301);
        });
        m_server->Get("/to", [](const httplib::Request& request, httplib::Response& response) {
            // get_param_value gives the decoded parameter, so "%2Fhello" redirects to "/hello" on
            // this server and an encoded absolute URL can lead to another one.
            response.set_redirect(request.get_param_value("url"), 302);
        });
        m_server->Get("/gzip", [this](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.set_header("Content-Encoding", "gzip");
            response.set_content(gzipped(patternBody(50000, 3)), "application/octet-stream");
        });
        m_server->Get("/brotli", [this](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.set_header("Content-Encoding", "br");
            response.set_content(brotlied(patternBody(50000, 4)), "application/octet-stream");
        });
        m_server->Get(R"(/large/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // One MiB, with the number in the path as the seed, so /large/1 and /large/2 have
            // equal sizes but different contents.
            response.set_content(patternBody(1 << 20, std::stoi(request.matches[1])), "application/octet-stream");
        });
        // 200 pieces of 1000 bytes, one every 10 ms.
        m_server->Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                200000, "application/octet-stream", [this](const size_t offset, const size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(10ms);
                    // The offset serves as the seed, so consecutive pieces differ: 0, 1000, 2000
                    // and so on.
                    const std::string piece = patternBody(1000, static_cast<int>(offset));
                    // A failed write is how the server learns that the client has gone. Returning
                    // false then ends the transfer instead of producing the remaining pieces.
                    if (!sink.write(piece.data(), piece.size())) {
                        m_slowBroken.store(true);
                        return false;
                    }
                    return true;
                });
        });
        m_server->Get("/late", [](const httplib::Request&, httplib::Response& response) {
            // Longer than the one-second time-out the test passes, yet well within the time it
            // waits for the answer.
            std::this_thread::sleep_for(1500ms);
            response.set_content("late", "text/plain");
        });
        // Holds the answer back until the test lets it go (or for five seconds).
        m_server->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_mutex);
            // The wait gives up the mutex, so remember, lastHeaders and releaseStalls can still
            // take it meanwhile. The predicate also covers a release that came before the request.
            m_release.wait_for(lock, 5s, [this] { return m_released; });
            response.set_content("late", "text/plain");
        });
    }

    std::unique_ptr<httplib::Server> m_server;
    const std::string m_scheme;
    int m_port { 0 };
    std::thread m_thread;
    // Guards m_released and m_lastHeaders; m_slowBroken is atomic and is read without it.
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released { false };
    httplib::Headers m_lastHeaders;
    std::atomic<bool> m_slowBroken { false };
};

// Gives each test its own plain HTTP server on a port picked by the system, so headers, releases
// and broken transfers of one test don't show up in the next.
class HttpServerTest : public HttpTest
{
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        m_server = std::make_unique<TestServer>(std::make_unique<httplib::Server>(), "http");
    }
    void TearDown() override
    {
        // The base class terminates g_http first, so no request is still running against the
        // server when it is destroyed.
        HttpTest::TearDown();
        m_server.reset();
    }
    std::string url(const std::string& path) const { return m_server->url(path); }

    std::unique_ptr<TestServer> m_server;
};

TEST_F(HttpServerTest, GetDeliversTheBodyOnceWithTheUserAgentAndCustomHeaders)
{
    g_http.addCustomHeader("X-Quarvel-Test", "first");
    // The same name in another case replaces the first value instead of adding a second header,
    // hence the count of one and the value "second" below.
    g_http.addCustomHeader("x-quarvel-test", "second");
    const int id = g_http.get(url("/hello"), 0);
    ASSERT_GT(id, 0);

    const auto done = waitFor("onGet", id);
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done[2], url("/hello"));
    EXPECT_EQ(done[3], "");
    EXPECT_EQ(done[4], "hello world");

    const httplib::Headers headers = m_server->lastHeaders();
    EXPECT_EQ(headers.find("User-Agent")->second, g_http.getUserAgent());
    EXPECT_EQ(headers.count("X-Quarvel-Test"), 1u);
    EXPECT_EQ(headers.find("X-Quarvel-Test")->second, "second");

    // Polls on after the completion, so that a second one delivered late would be noticed.
    pollFor(50ms);
    EXPECT_EQ(eventsOf("onGet", id).size(), 1u);
}

// A refused call returns -1 and uses up no id. If the first get is given 7, the download after the
// refused post gets 8, and the first get after terminate and init gets 9, because a restart
// doesn't reset the counter.
TEST_F(HttpServerTest, RefusedCallsTakeNoIdAndEmptyPostsAreRefusedWithAMessage)
{
    const int first = g_http.get(url("/hello"), 0);
    EXPECT_EQ(g_http.post(url("/echo"), "", 0, false, false), -1);
    EXPECT_TRUE(logged("Invalid post request for " + url("/echo") + ", empty data, use get instead"));
    const int second = g_http.download(url("/hello"), "a.txt", 0);
    EXPECT_EQ(second, first + 1);

    g_http.terminate();
    EXPECT_EQ(g_http.get(url("/hello"), 0), -1);
    EXPECT_TRUE(logged("Http::get called while the client is not running (" + url("/hello") + ")"));
    EXPECT_EQ(g_http.post(url("/echo"), "x", 0, false, false), -1);
    EXPECT_TRUE(logged("Http::post called while the client is not running (" + url("/echo") + ")"));
    EXPECT_EQ(g_http.download(url("/hello"), "a", 0), -1);
    EXPECT_TRUE(logged("Http::download called while the client is not running (" + url("/hello") + ")"));
    // An empty post is refused in the stopped state too.
    EXPECT_EQ(g_http.post(url("/echo"), "", 0, false, false), -1);

    g_http.init();
    EXPECT_EQ(g_http.get(url("/hello"), 0), second + 1);
}

TEST_F(HttpServerTest, PostSendsItsOwnHeadersOverCustomHeadersOfTheSameName)
{
    // The names differ in case from those post sets itself, so a comparison that respects case
    // would send two headers and fail the count of Content-Type.
    g_http.addCustomHeader("content-type", "text/evil");
    g_http.addCustomHeader("ACCEPT", "nothing");
    g_http.addCustomHeader("Connection", "keep-alive");

    struct Case
    {
        bool json;
        const char* contentType;
    };
    for (const Case& c : { Case { true, "application/json" }, Case { false, "application/x-www-form-urlencoded" } }) {
        // The fourth argument picks the content type; the body is the same in both cases, so the
        // header is what tells them apart.
        const int id = g_http.post(url("/echo"), R"({"a":1})", 0, c.json, true);
        const auto done = waitFor("onPost", id);
        ASSERT_EQ(done.size(), 5u) << c.contentType;
        EXPECT_EQ(done[3], "");
        EXPECT_EQ(done[4], R"(posted:{"a":1})");
        const httplib::Headers headers = m_server->lastHeaders();
        EXPECT_EQ(headers.count("Content-Type"), 1u);
        EXPECT_EQ(headers.find("Content-Type")->second, c.contentType);
        EXPECT_EQ(headers.find("Accept")->second, "*/*");
        EXPECT_EQ(headers.find("Connection")->second, "close");
    }
}

TEST_F(HttpServerTest, StatusCodesAndTransportFailuresBecomeTheErrorTexts)
{
    // Nothing is expected to listen on this port, so the connection attempt fails without waiting
    // for a time-out.
    const uint16_t closedPort = freeLoopbackPort();
    struct Case
    {
        std::string url;
        std::string error;
        std::string data;
    };
    // An HTTP error status still delivers the body, while a transport failure or a URL that can't
    // be parsed leaves the data empty. 204 counts as success. Even the ftp URL gets an id and
    // reports its failure through onGet.
    const Case cases[] = {
        { url("/status/404"), "http_status::404", "missing" },
        { url("/status/500"), "http_status::500", "missing" },
        { url("/status/204"), "", "" },
        { fmt::format("http://127.0.0.1:{}/", closedPort), "Could not establish connection", "" },
        { "ftp://127.0.0.1/file", "Cannot parse url: ftp://127.0.0.1/file", "" },
    };
    for (const Case& c : cases) {
        const int id = g_http.get(c.url, 0);
        const auto done = waitFor("onGet", id);
        ASSERT_EQ(done.size(), 5u) << c.url;
        EXPECT_EQ(done[3], c.error) << c.url;
        EXPECT_EQ(done[4], c.data) << c.url;
    }
}

// The path's number equals the redirects needed, so 5 and 6 sit on either side of the limit.
TEST_F(HttpServerTest, FiveRedirectsAreFollowedAndASixthIsRefused)
{
    const int five = g_http.get(url("/redirect/5"), 0);
    const int six = g_http.get(url("/redirect/6"), 0);
    const auto arrived = waitFor("onGet", five);
    ASSERT_EQ(arrived.size(), 5u);
    EXPECT_EQ(arrived[3], "");
    EXPECT_EQ(arrived[4], "arrived");
    const auto refused = waitFor("onGet", six);
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[3], "Too many redirects");
}

TEST_F(HttpServerTest, TheScriptsHeadersFollowRedirectsWithinTheOriginOnly)
{
    g_http.addCustomHeader("X-Quarvel-Token", "secret");
    // A relative target stays on the same server. /to doesn't record headers, so the check below
    // sees those of the request that followed the redirect.
    const int same = g_http.get(url("/to?url=%2Fhello"), 0);
    // at() throws when waitFor returned an empty event, so a missing completion fails the test
    // instead of reading out of bounds.
    ASSERT_EQ(waitFor("onGet", same).at(4), "hello world");
    EXPECT_EQ(m_server->lastHeaders().count("X-Quarvel-Token"), 1u);

    // This server differs from the first by its port alone, which is enough to make it another
    // origin. The script's header must stay behind, while the client's User-Agent still goes
    // along.
    TestServer other(std::make_unique<httplib::Server>(), "http");
    const int elsewhere = g_http.get(url("/to?url=") + percentEncoded(other.url("/hello")), 0);
    ASSERT_EQ(waitFor("onGet", elsewhere).at(4), "hello world");
    const httplib::Headers headers = other.lastHeaders();
    EXPECT_EQ(headers.count("X-Quarvel-Token"), 0u);
    EXPECT_EQ(headers.find("User-Agent")->second, g_http.getUserAgent());
}

TEST_F(HttpServerTest, GzipAndBrotliBodiesArriveDecoded)
{
    // The seeds must match the ones the two routes pass to patternBody.
    const std::pair<const char*, int> routes[] = { { "/gzip", 3 }, { "/brotli", 4 } };
    for (const auto& [route, seed] : routes) {
        const int id = g_http.get(url(route), 0);
        const auto done = waitFor("onGet", id);
        ASSERT_EQ(done.size(), 5u) << route;
        EXPECT_EQ(done[3], "") << route;
        // Compares inside EXPECT_TRUE so that a mismatch prints the size rather than 50000 binary
        // bytes.
        EXPECT_TRUE(done[4] == patternBody(50000, seed)) << route << " gave " << done[4].size() << " bytes";
        const std::string offered = m_server->lastHeaders().find("Accept-Encoding")->second;
        EXPECT_NE(offered.find("gzip"), std::string::npos);
        EXPECT_NE(offered.find("br"), std::string::npos);
    }
}

TEST_F(HttpServerTest, DownloadsStayInMemoryUnderTheirPathAndAreServedAsFiles)
{
    const int first = g_http.download(url("/large/1"), "/maps/world.bin", 0);
    const auto done = waitFor("onDownload", first);
    ASSERT_EQ(done.size(), 6u);
    EXPECT_EQ(done[3], "");
    EXPECT_EQ(done[4], "/maps/world.bin");
    EXPECT_EQ(done[5], crcText(patternBody(1 << 20, 1)));

    const auto progress = eventsOf("onDownloadProgress", first);
    // Reports that arrive after the completion are dropped; over loopback that may be all of them.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(std::stoi(progress[i - 1][3]), std::stoi(progress[i][3]));
    for (const auto& report : progress)
        EXPECT_LE(std::stoi(report[3]), 100);

    // The leading slash makes no difference to the lookup: both spellings name the same download.
    for (const char* path : { "/maps/world.bin", "maps/world.bin" }) {
        const HttpResultPtr file = g_http.getFile(path);
        ASSERT_TRUE(file) << path;
        EXPECT_TRUE(file->response == patternBody(1 << 20, 1));
    }
    EXPECT_TRUE(g_resources.fileExists("/downloads/maps/world.bin"));
    EXPECT_TRUE(g_resources.readFileContents("/downloads/maps/world.bin") == patternBody(1 << 20, 1));

    // The same path without its slash replaces the earlier download, which the changed seed makes
    // visible although the size is equal.
    const int second = g_http.download(url("/large/2"), "maps/world.bin", 0);
    ASSERT_EQ(waitFor("onDownload", second).at(3), "");
    EXPECT_TRUE(g_http.getFile("/maps/world.bin")->response == patternBody(1 << 20, 2));

    const int missing = g_http.download(url("/status/404"), "gone.txt", 0);
    const auto notFound = waitFor("onDownload", missing);
    ASSERT_EQ(notFound.size(), 6u);
    EXPECT_EQ(notFound[3], "http_status::404");
    // The checksum covers the body of the error answer, yet a failed download is kept neither in
    // memory nor as a file.
    EXPECT_EQ(notFound[5], crcText("missing"));
    EXPECT_FALSE(g_http.getFile("gone.txt"));
    EXPECT_FALSE(g_resources.fileExists("/downloads/gone.txt"));
}

TEST_F(HttpServerTest, ProgressEventsAreThrottledAndCancelEndsASlowDownloadOnce)
{
    const auto start = std::chrono::steady_clock::now();
    const int id = g_http.download(url("/slow"), "slow.bin", 0);
    ASSERT_TRUE(pollUntil([&] { return eventsOf("onDownloadProgress", id).size() >= 3; }, 5s));
    EXPECT_TRUE(g_http.cancel(id));
    // Cancelling again before the completion has been polled also succeeds, and must not cause a
    // second completion.
    EXPECT_TRUE(g_http.cancel(id));

    const auto done = waitFor("onDownload", id);
    ASSERT_EQ(done.size(), 6u);
    EXPECT_EQ(done[3], "canceled");
    // 200 pieces 10 ms apart would take two seconds; three throttled reports come after about 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    // Gives stray progress events or a second completion time to arrive before the events are
    // examined.
    pollFor(100ms);

    const auto all = events();
    bool finished = false;
    int progressCount = 0;
    // Walks through the events in arrival order, so a progress report behind the completion is
    // caught by the finished flag.
    for (const auto& event : all) {
        if (event[1] != std::to_string(id))
            continue;
        if (event[0] == "onDownload")
            finished = true;
        else if (event[0] == "onDownloadProgress") {
            EXPECT_FALSE(finished) << "a progress event came after the completion";
            ++progressCount;
            EXPECT_LT(std::stoi(event[3]), 100);
            // About 100 kB/s arrive; the first report may come before the first speed sample.
            const long speed = std::stol(event[4]);
            if (progressCount > 1) {
                EXPECT_GT(speed, 20000) << "bytes per second";
                EXPECT_LT(speed, 1000000) << "bytes per second";
            }
        }
    }
    // Three reports were awaited before the cancel, and the bound leaves room for a few more.
    // Without throttling, the 1000-byte pieces could bring a report about every 10 ms.
    EXPECT_LE(progressCount, 6);
    EXPECT_EQ(eventsOf("onDownload", id).size(), 1u);
    EXPECT_FALSE(g_http.getFile("slow.bin"));
    // The server notices the broken connection at its next write, which may come after the
    // client's completion, so this is polled for.
    EXPECT_TRUE(pollUntil([&] { return m_server->slowBroken(); }, 2s));
}

TEST_F(HttpServerTest, RequestsRunOneAtATimeInQueueOrderAndAQueuedOneCanBeCanceled)
{
    const int slow = g_http.get(url("/slow"), 0);
    const int queued = g_http.get(url("/hello"), 0);
    const int last = g_http.get(url("/hello"), 0);
    // The slow transfer takes at least two seconds, so this request is still waiting in the queue.
    // Its completion nevertheless comes in its turn, after slow and before last.
    g_http.cancel(queued);
    ASSERT_EQ(waitFor("onGet", last).size(), 5u);

    std::vector<int> order;
    for (const auto& event : events())
        if (event[0] == "onGet")
            order.push_back(std::stoi(event[1]));
    EXPECT_EQ(order, (std::vector<int> { slow, queued, last }));
    EXPECT_EQ(eventsOf("onGet", slow).at(0).at(3), "");
    // The full 200 pieces of 1000 bytes show that cancelling a queued request doesn't disturb the
    // running one.
    EXPECT_EQ(eventsOf("onGet", slow).at(0).at(4).size(), 200000u);
    EXPECT_EQ(eventsOf("onGet", queued).at(0).at(3), "canceled");
    EXPECT_EQ(eventsOf("onGet", last).at(0).at(4), "hello world");
}

TEST_F(HttpServerTest, CancelBreaksOffARequestWhoseServerSendsNothing)
{
    const int id = g_http.get(url("/stall"), 0);
    // Lets the request get as far as the server's wait, so that the cancel meets an open
    // connection with no data arriving.
    pollFor(200ms);
    const auto start = std::chrono::steady_clock::now();
    g_http.cancel(id);
    const auto done = waitFor("onGet", id, 3s);
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done[3], "canceled");
    // Far below the five seconds after which /stall would answer by itself, so the cancel must
    // have ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(HttpServerTest, TheOperationTimeOutLimitsTheWholeTransferOnlyWhenAsked)
{
    g_http.setEnableTimeOutOnReadWrite(true);
    auto start = std::chrono::steady_clock::now();
    // The time-out of 1 is in seconds; with the setting on it also covers the wait for an answer.
    const int limited = g_http.get(url("/stall"), 1);
    const auto timedOut = waitFor("onGet", limited, 4s);
    ASSERT_EQ(timedOut.size(), 5u);
    EXPECT_EQ(timedOut[3], "Request timed out");
    // Well before the server's five seconds, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);

    // Without the setting the same time-out bounds the connect only, so a late answer still counts.
    // The stalled handler is let go first: the test server is not checked with two requests at once.
    m_server->releaseStalls();
    // Leaves the released handler a moment to finish before the next request comes in.
    pollFor(50ms);
    g_http.setEnableTimeOutOnReadWrite(false);
    // The answer takes 1.5 seconds and so exceeds the time-out of one second, but the connection
    // itself is made at once.
    const int unlimited = g_http.get(url("/late"), 1);
    const auto late = waitFor("onGet", unlimited, 4s);
    ASSERT_EQ(late.size(), 5u);
    EXPECT_EQ(late[3], "");
    EXPECT_EQ(late[4], "late");
}

TEST_F(HttpServerTest, TerminateEndsStalledAndQueuedRequestsWithoutWaitingForTheServer)
{
    const int stalled = g_http.get(url("/stall"), 0);
    // Waits behind the stalled request, so terminate has to end one operation on the wire and one
    // that never started.
    const int queued = g_http.download(url("/hello"), "h.txt", 0);
    pollFor(200ms);
    const auto start = std::chrono::steady_clock::now();
    g_http.terminate();
    // The server would hold its answer for five seconds; a terminate that waited for it would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(g_http.getFile("h.txt"));
    // Both end as canceled; a dispatcher that is still running delivers that.
    EXPECT_EQ(waitFor("onGet", stalled, 1s).at(3), "canceled");
    EXPECT_EQ(waitFor("onDownload", queued, 1s).at(3), "canceled");
}

TEST_F(HttpServerTest, EveryOperationFreesItsRecordsOnceItHasEnded)
{
    const auto liveRequests = [] { return stdext::live_count<HttpRequest>::live(); };
    const auto liveResults = [] { return stdext::live_count<HttpResult>::live(); };
    // The counters cover the whole process, so the test compares with the values at its start and
    // not with zero.
    const int64_t requestsBefore = liveRequests();
    const int64_t resultsBefore = liveResults();

    // Every way an operation ends: answered, posted, refused by the server, unreachable, cancelled
    // while queued, and downloaded.
    constexpr int Rounds = 10;
    const std::string unreachable = fmt::format("http://127.0.0.1:{}/", freeLoopbackPort());
    int last = 0;
    for (int round = 0; round < Rounds; ++round) {
        g_http.get(url("/hello"), 0);
        g_http.post(url("/echo"), "data", 0, false);
        g_http.get(url("/status/404"), 0);
        g_http.get(unreachable, 0);
        // The requests queued just before it normally keep this one waiting, so the cancel reaches
        // it before it runs.
        g_http.cancel(g_http.get(url("/hello"), 0));
        // Each round uses its own file name, because a repeated path would replace the earlier
        // result and the count would not grow by Rounds. Requests run in queue order, so waiting
        // for the last download covers the operations before it.
        last = g_http.download(url("/hello"), fmt::format("kept{}.txt", round), 0);
    }
    ASSERT_EQ(waitFor("onDownload", last).size(), 6u);
    // The worker lets go of an operation just after posting its completion.
    EXPECT_TRUE(pollUntil([&] { return liveRequests() == requestsBefore; }, 5s)) << liveRequests() - requestsBefore;
    // Finished downloads stay in memory to be served as files; nothing else does.
    EXPECT_TRUE(pollUntil([&] { return liveResults() == resultsBefore + Rounds; }, 5s))
        << liveResults() - resultsBefore;

    // An operation still on the wire and the kept downloads go when the facility stops.
    g_http.get(url("/stall"), 0);
    // Stops with a request on the wire and ten finished downloads in memory; both counters must
    // return to their starting values.
    g_http.terminate();
    EXPECT_TRUE(pollUntil([&] { return liveRequests() == requestsBefore && liveResults() == resultsBefore; }, 5s))
        << liveRequests() - requestsBefore << " requests, " << liveResults() - resultsBefore << " results";
}

// Makes the certificates afresh for each test and leaves starting the server to the test, which
// picks the certificate through serve.
class HttpsTest : public HttpTest
{
protected:
    void SetUp() override
    {
        // The base class creates m_folder, into which the certificates are written, so it has to
        // run first.
        HttpTest::SetUp();
        m_trusted = httptest::makeCertificate(m_folder, "trusted");
        m_other = httptest::makeCertificate(m_folder, "other");
        m_elsewhere = httptest::makeCertificate(m_folder, "elsewhere", "DNS:elsewhere.invalid");
    }
    void TearDown() override
    {
        HttpTest::TearDown();
        m_server.reset();
    }
    void serve(const httptest::Certificate& certificate)
    {
        // On a repeated call the new server is running before the assignment destroys the old one.
        m_server = std::make_unique<TestServer>(
            std::make_unique<httplib::SSLServer>(certificate.certFile.c_str(), certificate.keyFile.c_str()), "https");
    }

    httptest::Certificate m_trusted;
    httptest::Certificate m_other;
    httptest::Certificate m_elsewhere;
    std::unique_ptr<TestServer> m_server;
};

TEST_F(HttpsTest, ATrustedCertificateIsAcceptedAndAnyOtherRefused)
{
    struct Case
    {
        const char* name;
        const httptest::Certificate* served;
        std::string caFile;
        std::string error;
    };
    // Each certificate is self-signed, so naming its own file as the CA file makes it trusted. An
    // empty caFile leaves the system roots, which can't know a key made during this run. The last
    // case passes the trust check and fails on the host name.
    const Case cases[] = {
        { "trusted", &m_trusted, m_trusted.certFile, "" },
        { "unknown to the trusted file", &m_other, m_trusted.certFile, "TLS certificate verification failed" },
        { "unknown to the system roots", &m_trusted, "", "TLS certificate verification failed" },
        { "trusted but for another host", &m_elsewhere, m_elsewhere.certFile, "TLS certificate verification failed" },
    };
    for (const Case& c : cases) {
        serve(*c.served);
        g_http.setCaFile(c.caFile);
        const int id = g_http.get(m_server->url("/hello"), 0);
        const auto done = waitFor("onGet", id);
        ASSERT_EQ(done.size(), 5u) << c.name;
        EXPECT_EQ(done[3], c.error) << c.name;
        // A refused certificate must yield no data at all, since the request may not go out over
        // that connection.
        EXPECT_EQ(done[4], c.error.empty() ? "hello world" : "") << c.name;
        m_server.reset();
    }
}

TEST_F(HttpsTest, ARedirectFromHttpsToPlainHttpIsRefused)
{
    serve(m_trusted);
    // The certificate is trusted here so that the redirect, and not the handshake, is what gets
    // refused.
    g_http.setCaFile(m_trusted.certFile);
    TestServer plain(std::make_unique<httplib::Server>(), "http");
    const int id = g_http.get(m_server->url("/to?url=") + percentEncoded(plain.url("/hello")), 0);
    const auto done = waitFor("onGet", id);
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done[3], "Redirect from HTTPS to plain HTTP refused");
    // /hello records the headers of whoever asks, so an empty set shows that no request reached
    // the plain server.
    EXPECT_TRUE(plain.lastHeaders().empty());
}

} // namespace
