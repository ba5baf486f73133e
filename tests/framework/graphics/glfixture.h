// The graphics tests' set-up: the program's window, made once per process and never mapped (an
// unmapped window takes nothing from the other tests on the display), with g_graphics brought up
// on its context for each test, the render dispatcher that graphics code posts to, and a virtual
// file system over a temporary folder. The test's own thread is the render thread.
#pragma once

#include <cstdlib>
#include <vector>

#include <GL/glew.h>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/shadermanager.h>
#include <framework/platform/x11window.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "../core/vfsfixture.h"

// The rectangle in the colour with the painter's current state.
inline void fillRect(const Rect& rect, const Color& color)
{
    CoordsBuffer buffer;
    buffer.addRect(rect);
    g_painter->setColor(color);
    g_painter->drawCoords(buffer);
}

class GraphicsTest : public VfsTest
{
protected:
    static constexpr Size Target { 64, 48 };

    void SetUp() override
    {
        VfsTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(window());
        // A window test of the same process may have made its own window's context current.
        ASSERT_TRUE(g_x11Window.makeContextCurrent());
        g_renderDispatcher.init(4);
        g_graphics.init();
        g_painter->setResolution(Target);
        m_graphicsUp = true;
    }

    void TearDown() override
    {
        if (m_graphicsUp) {
            g_shaders.clear();
            g_graphics.terminate();
            g_renderDispatcher.shutdown();
        }
        VfsTest::TearDown();
    }

    // Runs what graphics code posted to the render thread.
    static void pollRenderThread() { g_renderDispatcher.poll(); }

    // The RGBA pixel at (x, y) of the bound target, y counted from the top as the painter does.
    static uint32_t pixelAt(const int x, const int y, const int height = Target.height())
    {
        uint8_t pixel[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return Color(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | static_cast<uint32_t>(pixel[3]) << 24).rgba();
    }

    // Every pixel of the bound target, rows from the top.
    static std::vector<uint32_t> pixels(const Size& size = Target)
    {
        std::vector<uint32_t> rows(static_cast<size_t>(size.width()) * size.height());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint32_t> top(rows.size());
        for (int y = 0; y < size.height(); ++y)
            std::copy_n(rows.begin() + static_cast<ptrdiff_t>(size.height() - 1 - y) * size.width(), size.width(),
                top.begin() + static_cast<ptrdiff_t>(y) * size.width());
        return top;
    }

private:
    // Mesa's software renderer keeps what its first context sets up until the process ends.
    static bool window()
    {
        static const bool created = [] {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();
#endif
            g_window.init();
            // Mesa's software driver also sets up state of its own at the first draw of the
            // process, which it never frees either; one draw is made here, with the leak checker
            // told to ignore it.
            if (g_x11Window.isCreated()) {
                g_graphics.init();
                fillRect(Rect(0, 0, 2, 2), Color::white);
                glFinish();
                g_graphics.terminate();
            }
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
#endif
            std::atexit([] { g_window.terminate(); });
            return g_x11Window.isCreated();
        }();
        return created;
    }

    bool m_graphicsUp { false };
};
