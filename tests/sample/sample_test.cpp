// The sample work directory as a user meets it: its generated assets are the ones our maker
// writes, and the program started on it shows the showcase window, plays the button's click into
// the wave writer's file and keeps its widgets anchored when the window is resized.
#include <filesystem>
#include <fstream>
#include <regex>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <tools/fixturemaker/imagewriter.h>
#include <tools/fixturemaker/sampleassets.h>

#include "framework/sound/waveoutput.h"
#include "programrun.h"
#include "xpeer.h"

namespace fs = std::filesystem;

namespace {

const fs::path SampleDir = fs::path(QUARVEL_SOURCE_DIR) / "sample";
const fs::path SampleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string Title = "Quarvel - Sarvoth";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(SampleAssets, AreTheOnesOurMakerWrites)
{
    if (!fs::exists(SampleFont))
        GTEST_SKIP() << "needs the system's DejaVu font";
    const auto assets = fixtures::sampleAssets(SampleFont);
    ASSERT_FALSE(assets.empty());
    for (const auto& file : assets) {
        SCOPED_TRACE(file.path.string());
        EXPECT_FALSE(file.bytes.empty());
        EXPECT_TRUE(readFile(SampleDir / file.path) == file.bytes)
            << "run: quarvel_fixtures --sample sample " << SampleFont.string();
    }
}

// The colour of an emblem quarter as the window shows it.
long rgbOf(const uint32_t rgba)
{
    return static_cast<long>((rgba & 0xFF) << 16 | (rgba >> 8 & 0xFF) << 8 | (rgba >> 16 & 0xFF));
}

class SampleProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarvel-sample-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::copy(SampleDir, m_root / "work", fs::copy_options::recursive);
        fs::create_directories(m_root / "home");
        ASSERT_TRUE(fs::exists(ProgramPath)) << ProgramPath;
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    fs::path m_root;
};

// The loudest fiftieth of a second in the wave file written so far; 0 when there is none yet.
float loudestIn(const fs::path& wave)
{
    const auto audio = readWave(wave);
    float loudest = 0;
    if (audio && audio->rate > 0) {
        for (const float level : audio->windowRms(static_cast<size_t>(audio->rate / 50)))
            loudest = std::max(loudest, level);
    }
    return loudest;
}

// Whether some pixel of the rectangle is much brighter than the window's dark background: the ink
// of a light text.
bool hasInk(const Peer& peer, const ::Window window, const int x, const int y, const int width, const int height)
{
    const std::vector<uint8_t> pixels = peer.capture(window, x, y, width, height);
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i] > 0x90 && pixels[i + 1] > 0x90 && pixels[i + 2] > 0x90)
            return true;
    }
    return false;
}

// What zbarimg reads in a PNG of that rectangle; empty when it finds no code.
std::string decodeQr(const Peer& peer, const ::Window window, const fs::path& folder, const int x, const int y,
    const int width, const int height)
{
    const std::vector<uint8_t> pixels = peer.capture(window, x, y, width, height);
    if (pixels.empty())
        return {};
    const fs::path picture = folder / "qr.png";
    const std::vector<uint8_t> png = fixtures::encodePng(width, height, pixels);
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const std::string command = "zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe))
        text += buffer;
    pclose(pipe);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The emblem's four quarters at the window's top-right corner, 16 pixels in from both edges.
bool emblemAt(const Peer& peer, const ::Window window, const int windowWidth)
{
    const int left = windowWidth - 16 - fixtures::EmblemSize;
    const int top = 16;
    const int quarter = fixtures::EmblemSize / 4;
    return peer.pixel(window, left + quarter, top + quarter) == rgbOf(fixtures::EmblemColors::TopLeft)
        && peer.pixel(window, left + 3 * quarter, top + quarter) == rgbOf(fixtures::EmblemColors::TopRight)
        && peer.pixel(window, left + quarter, top + 3 * quarter) == rgbOf(fixtures::EmblemColors::BottomLeft)
        && peer.pixel(window, left + 3 * quarter, top + 3 * quarter) == rgbOf(fixtures::EmblemColors::BottomRight);
}

TEST_F(SampleProgramTest, ShowsPlaysAndFollowsTheWindow)
{
    PrivateDisplay display;
    if (display.missing())
        GTEST_SKIP() << "needs Xvfb to give the program a display";
    ASSERT_FALSE(display.name().empty()) << display.failure();

    const fs::path wave = m_root / "out.wav";
    std::ofstream(m_root / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    ProgramRun run(m_root / "work", { "--user-dir=" + (m_root / "user").string() }, m_root / "home", display.name(),
        false, { { "ALSOFT_DRIVERS", "wave" }, { "ALSOFT_CONF", (m_root / "alsoft.conf").string() } });
    ASSERT_TRUE(run.waitFor("showcase: ready")) << run.output();
    ASSERT_TRUE(run.waitFor("frame loop running")) << run.output();

    Peer peer(display.name());
    ASSERT_NE(peer.get(), nullptr);
    const ::Window window = peer.waitForWindow(Title, 800, 600);
    ASSERT_NE(window, 0u) << run.output();
    constexpr auto Settle = std::chrono::seconds(120);

    // The picture, the footer along the bottom edge and the button at the bottom-left corner.
    ASSERT_TRUE(Peer::waitUntil([&] { return emblemAt(peer, window, 800); }, Settle)) << run.output();
    EXPECT_EQ(peer.pixel(window, 400, 597), 0x3a5a80);
    EXPECT_EQ(peer.pixel(window, 24, 556), 0x3a5a80);

    // The title in the TrueType font at the top-left corner, the line in the bitmap font under it
    // and the button's caption; the space between the title and the sparks holds no text.
    EXPECT_TRUE(Peer::waitUntil([&] { return hasInk(peer, window, 16, 16, 240, 28); }, Settle)) << "no title";
    EXPECT_TRUE(hasInk(peer, window, 16, 44, 400, 24)) << "no bitmap-font line";
    EXPECT_TRUE(hasInk(peer, window, 30, 558, 112, 20)) << "no caption on the button";
    EXPECT_FALSE(hasInk(peer, window, 16, 120, 260, 80));

    // The QR code under the emblem reads back as its text.
    if (system("command -v zbarimg > /dev/null 2>&1") == 0)
        EXPECT_EQ(decodeQr(peer, window, m_root, 800 - 16 - 140, 16 + 64 + 8, 140, 140), "quarvel showcase");
    else
        ADD_FAILURE() << "zbarimg (zbar-tools) is not installed";

    // The HTML page: 260 wide with its background, its table's two text cells sharing 240.
    EXPECT_TRUE(run.waitFor("showcase: page laid out 260 wide, cells 120 and 120")) << run.output();
    EXPECT_TRUE(Peer::waitUntil([&] { return peer.pixel(window, 40, 330) == 0x243040; }, Settle));
    // Each cell's word on one line of the 14 pixel font: ink in the cell's first line, none under it.
    ASSERT_TRUE(run.waitFor(", as placed")) << run.output();
    std::smatch cells;
    const std::string output = run.output();
    ASSERT_TRUE(
        std::regex_search(output, cells, std::regex("showcase: cells at (\\d+) (\\d+) and (\\d+) (\\d+), as placed")))
        << output;
    for (const int first : { 1, 3 }) {
        const int x = std::stoi(cells[first]);
        const int y = std::stoi(cells[first + 1]);
        SCOPED_TRACE(testing::Message() << "cell at " << x << " " << y);
        EXPECT_TRUE(Peer::waitUntil([&] { return hasInk(peer, window, x, y, 120, 14); }, Settle));
        EXPECT_FALSE(hasInk(peer, window, x, y + 14, 120, 14));
    }

    // The sparks light up their box, whose background is dark.
    const int boxLeft = (800 - 200) / 2;
    const int boxTop = (600 - 150) / 2;
    EXPECT_TRUE(Peer::waitUntil(
        [&] {
            for (int y = boxTop + 10; y < boxTop + 75; y += 3) {
                const long value = peer.pixel(window, boxLeft + 100, y);
                if (value >= 0 && (value >> 16) > 0x90)
                    return true;
            }
            return false;
        },
        Settle))
        << "no spark was seen";

    // Hovering lightens the button; a click plays its sound.
    peer.moveTo(window, 86, 568);
    EXPECT_TRUE(Peer::waitUntil([&] { return peer.pixel(window, 24, 556) == 0x4a70a0; }, Settle));
    peer.click();
    ASSERT_TRUE(run.waitFor("showcase: the button was clicked")) << run.output();
    // The wave writer renders as the sound plays: the click is in the file a moment later.
    EXPECT_TRUE(Peer::waitUntil([&] { return loudestIn(wave) > 0.05f; }, Settle)) << "the click was not heard";

    // A click into the note focuses it, and what is typed there reaches the module's script.
    peer.moveTo(window, 40, 80);
    peer.click();
    peer.key(XK_h);
    peer.key(XK_i);
    EXPECT_TRUE(run.waitFor("showcase: typed hi")) << run.output();

    // A larger window, moved to the screen's corner so that all of it can be read: the anchored
    // widgets go with its edges.
    peer.moveResize(window, 0, 0, 1000, 700);
    EXPECT_TRUE(Peer::waitUntil([&] { return emblemAt(peer, window, 1000); }, Settle)) << run.output();
    EXPECT_TRUE(Peer::waitUntil([&] { return peer.pixel(window, 900, 697) == 0x3a5a80; }, Settle));

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), 0) << run.output();
}

} // namespace
