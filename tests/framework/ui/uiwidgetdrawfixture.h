// Widgets over the draw pools without a GL context: a frame of the widget tree is built into the
// foreground pool and its records are read back as plain draws (colour, opacity, clip, texture,
// the rect their vertices cover), so tests can say what a widget draws without a screen.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/texturemanager.h>

#include "../graphics/drawpoolfixture.h"
#include "../graphics/imagefixtures.h"
#include "uifixture.h"

struct DrawnRecord
{
    Color color;
    float opacity { 1.0f };
    Rect clip;
    const Texture* texture { nullptr };
    bool transformed { false };
    uint8_t order { 0 };
    // The pixels the vertices cover, and the texels their texture coordinates span.
    Rect bounds;
    Rect texels;
    size_t vertices { 0 };
};

class WidgetDrawTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_textures.init();
        m_pools.emplace();
    }

    void TearDown() override
    {
        m_pools.reset();
        g_textures.terminate();
        g_clock.update();
        UITest::TearDown();
    }

    // The records of one frame of the whole tree, in the order they would be drawn.
    static std::vector<DrawnRecord> drawFrame()
    {
        DrawPool* pool = g_drawPool.get(FOREGROUND);
        std::vector<DrawnRecord> drawn;
        {
            const DrawPoolSelection selection(FOREGROUND);
            pool->resetState();
            const UIWidgetPtr& root = g_ui.getRootWidget();
            root->draw(root->getRect(), FOREGROUND);
            for (uint8_t order = 0; order < DrawPool::DrawOrders; ++order) {
                for (const DrawPool::DrawObject& object : pool->getRecords(order)) {
                    if (object.coords)
                        drawn.push_back(describe(object, order));
                }
            }
            // The frame goes the whole way, so the next one starts from a clean pool.
            pool->publishFrame();
        }
        pool->takeFrame();
        return drawn;
    }

    // The records in one colour.
    static std::vector<DrawnRecord> inColor(const std::vector<DrawnRecord>& drawn, const Color& color)
    {
        std::vector<DrawnRecord> found;
        std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(found),
            [&color](const DrawnRecord& record) { return record.color == color; });
        return found;
    }

    // A PNG file of one colour in the virtual file system.
    void writePng(const std::string& path, const int width, const int height, const uint32_t rgba = 0xFF0000FF) const
    {
        writeFile(path, pngBytes(width, height, rgba));
    }

    static std::string pngBytes(const int width, const int height, const uint32_t rgba = 0xFF0000FF)
    {
        return imagefixtures::encodePng(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
            imagefixtures::solid(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgba));
    }

private:
    static Rect spanOf(const std::vector<float>& values)
    {
        if (values.empty())
            return Rect();
        float minX = values[0], maxX = values[0], minY = values[1], maxY = values[1];
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            minX = std::min(minX, values[i]);
            maxX = std::max(maxX, values[i]);
            minY = std::min(minY, values[i + 1]);
            maxY = std::max(maxY, values[i + 1]);
        }
        return Rect(Point(static_cast<int>(minX), static_cast<int>(minY)),
            Point(static_cast<int>(maxX) - 1, static_cast<int>(maxY) - 1));
    }

    static DrawnRecord describe(const DrawPool::DrawObject& object, const uint8_t order)
    {
        DrawnRecord record;
        record.color = object.state.color;
        record.opacity = object.state.opacity;
        record.clip = object.state.clipRect;
        record.texture = object.state.texture.get();
        record.transformed = !object.state.transform.isIdentity();
        record.order = order;
        record.bounds = spanOf(object.coords->vertices());
        record.texels = spanOf(object.coords->textureCoords());
        record.vertices = object.coords->getVertexCount();
        return record;
    }

    std::optional<ScopedDrawPools> m_pools;
};
