// A window with no platform behind it: every platform operation does nothing, so a test fake
// overrides only what it records. The key state and mouse bits are the base's own.
#pragma once

#include <string>

#include <framework/platform/platformwindow.h>

class NullWindow : public PlatformWindow
{
public:
    void init() override { }
    void terminate() override { }
    void move(const Point&) override { }
    void resize(const Size&) override { }
    void show() override { }
    void hide() override { }
    void maximize() override { }
    void poll() override { }
    void swapBuffers() override { }
    void showMouse() override { }
    void hideMouse() override { }
    void setMouseCursor(int) override { }
    void restoreMouseCursor() override { }
    void setTitle(const std::string&) override { }
    void setMinimumSize(const Size&) override { }
    void setFullscreen(bool) override { }
    void setVerticalSync(bool) override { }
    void setIcon(const WindowImagePtr&, const std::string&) override { }
    void setClipboardText(const std::string&) override { }
    Size getDisplaySize() override { return { 1, 1 }; }
    std::string getClipboardText() override { return {}; }
    std::string getPlatformType() override { return "test"; }

protected:
    int createMouseCursor(const WindowImage&, const Point&) override { return -1; }
};
