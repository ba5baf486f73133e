// The QR code widget: its picture decodes back to its text with a QR reader, its style keys apply in
// the order they are written, an empty code removes the picture and a widget without a size takes
// the picture's.
#include <sys/wait.h>

#include <spawn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uiqrcode.h>

#include "uiwidgetdrawfixture.h"

extern char** environ;

namespace {

using QrCodeTest = WidgetDrawTest;

QVMLNodePtr styleOf(const std::vector<std::pair<std::string, std::string>>& keys)
{
    QVMLNodePtr style = QVMLNode::create("QrCode");
    for (const auto& [key, value] : keys)
        style->addChild(QVMLNode::create(key, value));
    return style;
}

// What zbarimg reads from the picture file, or the reason it read nothing.
std::string decode(const std::string& file)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::vector<std::string> args { "zbarimg", "--quiet", "--raw", "-Sbinary", file };
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string out;
    std::array<char, 4096> buffer {};
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(pipe[0], buffer.data(), buffer.size())) > 0)
        out.append(buffer.data(), static_cast<size_t>(got));
    ::close(pipe[0]);
    if (spawned != 0)
        return "zbarimg could not be started (install zbar-tools)";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "zbarimg found no code";
    return out;
}

std::string longText()
{
    std::string text;
    for (int i = 0; text.size() < 900; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox; ";
    return text;
}

TEST_F(QrCodeTest, ThePictureDecodesBackToTheText)
{
    struct Case
    {
        const char* name;
        std::string code;
        int border;
    };
    const Case cases[] = {
        { "short", "HELLO 123", 4 },
        { "a web address", "https://example.org/account?id=42&x=%20", 2 },
        { "long", longText(), 4 },
        { "non-ASCII", "Grüße, κόσμε, 世界 ✓", 4 },
        { "a NUL inside", std::string("a\0b", 3), 4 },
    };
    const std::filesystem::path file = m_root / "qr.png";
    for (const Case& c : cases) {
        auto widget = std::make_shared<UIQrCode>();
        g_ui.getRootWidget()->addChild(widget);
        widget->setCode(c.code, c.border);
        ASSERT_TRUE(widget->getImageTexture()) << c.name;
        const ImagePtr& image = widget->getImageTexture()->getPendingImage();
        ASSERT_TRUE(image) << c.name;
        // A widget without a size takes the picture's, a whole number of modules with the border.
        EXPECT_EQ(widget->getSize(), image->getSize()) << c.name;
        EXPECT_EQ(image->getWidth() % Image::QRModulePixels, 0) << c.name;
        // The quiet zone is light, the finder pattern's corner dark.
        const int quiet = c.border * Image::QRModulePixels;
        EXPECT_EQ(image->getPixel(0, 0), 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(image->getPixel(quiet, quiet), 0xFF000000u) << c.name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << image->encodePNG();
        EXPECT_EQ(decode(file.string()), c.code) << c.name;
        widget->destroy();
    }
}

TEST_F(QrCodeTest, StyleKeysApplyInTheirOrder)
{
    const int moduleSide = 21 * Image::QRModulePixels;
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        const char* code;
        int border;
        int width;
    };
    const Case cases[] = {
        // The border finds no code yet and leaves no picture; the code then uses that border.
        { "border first", { { "code-border", "2" }, { "code", "A" } }, "A", 2, moduleSide + 16 },
        { "code first", { { "code", "A" }, { "code-border", "3" } }, "A", 3, moduleSide + 24 },
        { "no border", { { "code", "A" } }, "A", 0, moduleSide },
        { "border alone", { { "code-border", "1" } }, "", 1, 0 },
    };
    for (const Case& c : cases) {
        auto widget = std::make_shared<UIQrCode>();
        g_ui.getRootWidget()->addChild(widget);
        widget->applyStyle(styleOf(c.keys));
        EXPECT_EQ(widget->getCode(), c.code) << c.name;
        EXPECT_EQ(widget->getCodeBorder(), c.border) << c.name;
        EXPECT_EQ(widget->getImageTextureWidth(), c.width) << c.name;
        widget->destroy();
    }
}

TEST_F(QrCodeTest, AnEmptyCodeRemovesThePictureAndABorderLeavesItRemoved)
{
    auto widget = std::make_shared<UIQrCode>();
    g_ui.getRootWidget()->addChild(widget);
    widget->setRect(Rect(0, 0, 50, 60));
    widget->setCode("first", 1);
    ASSERT_TRUE(widget->getImageTexture());
    // A widget with a size of its own keeps it.
    EXPECT_EQ(widget->getSize(), Size(50, 60));
    widget->setCode("", 1);
    EXPECT_FALSE(widget->getImageTexture());
    EXPECT_EQ(widget->getCode(), "");
    widget->setCodeBorder(2);
    EXPECT_FALSE(widget->getImageTexture());
    EXPECT_EQ(widget->getCodeBorder(), 2);

    // With auto-resize the widget follows the picture.
    widget->setImageAutoResize(true);
    widget->setCode("second", 0);
    EXPECT_EQ(widget->getSize(), Size(21 * Image::QRModulePixels, 21 * Image::QRModulePixels));
}

TEST_F(QrCodeTest, ATextNoCodeHoldsIsLoggedAndShowsNothing)
{
    auto widget = std::make_shared<UIQrCode>();
    g_ui.getRootWidget()->addChild(widget);
    widget->setId("qr");
    widget->setCode("old", 0);
    ASSERT_TRUE(widget->getImageTexture());
    widget->setCode(std::string(4000, '\xE9'), 0);
    EXPECT_FALSE(widget->getImageTexture());
    EXPECT_TRUE(logged("unable to make the QR code of widget 'qr': a text of 4000 bytes is too long for a QR code"));
    // A border no picture can hold is refused the same way.
    widget->setCode("fine", 1 << 30);
    EXPECT_FALSE(widget->getImageTexture());
    EXPECT_TRUE(logged("makes the picture too large"));
}

TEST_F(QrCodeTest, ScriptsMakeAndSetTheWidget)
{
    run("local qr = UIQrCode.create()\n"
        "qr:setCode('from lua', 2)\n"
        "assert(qr:getCode() == 'from lua' and qr:getCodeBorder() == 2)\n"
        "qr:setCodeBorder(3)\n"
        "assert(qr:getCodeBorder() == 3 and qr:getImageTextureWidth() > 0)\n"
        "WIDTH = qr:getImageTextureWidth()\n");
    EXPECT_EQ(eval("WIDTH"), std::to_string((21 + 6) * Image::QRModulePixels));
}

} // namespace
