// What widgets add to the foreground pool: the skip rules, the lower-opacity rule, clipping to the
// padding, rotation, debug boxes, and the parts (background, border, image, icon) at their rects.
#include <cmath>

#include <framework/graphics/texture.h>
#include <framework/qvml/qvmlnode.h>

#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>
#include <framework/ui/uiparticles.h>

#include "uiwidgetdrawfixture.h"

namespace {

// Each case changes one property of an otherwise visible red child, so a wrong count points to a
// single skip rule. The parent has no colour of its own, so a red quad can come only from the
// child.
TEST_F(WidgetDrawTest, ChildrenBelowTheThresholdHiddenOrOutsideAreSkipped)
{
    struct Case
    {
        const char* name;
        float opacity;
        bool visible;
        bool displayNone;
        Rect rect;
        bool drawn;
    };
    // The two opacity rows bracket the cut-off: 0.003 is skipped and 0.004 is drawn. The last row
    // lies wholly beyond the 100 by 100 parent, which has no clipping set, so the skip does not
    // depend on clipping.
    const Case cases[] = {
        { "plain", 1.0f, true, false, Rect(10, 10, 20, 20), true },
        { "opacity at the threshold", 0.003f, true, false, Rect(10, 10, 20, 20), false },
        { "opacity just above it", 0.004f, true, false, Rect(10, 10, 20, 20), true },
        { "hidden", 1.0f, false, false, Rect(10, 10, 20, 20), false },
        { "display none", 1.0f, true, true, Rect(10, 10, 20, 20), false },
        { "without a size", 1.0f, true, false, Rect(), false },
        { "outside its parent", 1.0f, true, false, Rect(200, 200, 20, 20), false },
    };
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    for (const Case& c : cases) {
        auto child = make(parent);
        child->setRect(c.rect);
        child->setBackgroundColor(Color::red);
        child->setOpacity(c.opacity);
        child->setVisible(c.visible);
        if (c.displayNone)
            child->setDisplay(UIWidget::DisplayNone);
        EXPECT_EQ(inColor(drawFrame(), Color::red).size(), c.drawn ? 1u : 0u) << c.name;
        // Without this the child of a drawn case would still be there in the next one and add its
        // own red quad to the count.
        child->destroy();
    }
}

TEST_F(WidgetDrawTest, TheLowerOpacityAppliesAndOpacitiesDoNotMultiply)
{
    // The drawn value is the smaller of the two opacities.
    struct Case
    {
        float parent;
        float child;
        float drawn;
    };
    // For 0.5 and 0.8 a product would give 0.4, and for 0.5 and 0.2 it would give 0.1, so these
    // rows tell the minimum from multiplication. The third row, with an opaque parent, gives 0.6
    // either way.
    for (const Case& c : { Case { 0.5f, 0.8f, 0.5f }, Case { 0.5f, 0.2f, 0.2f }, Case { 1.0f, 0.6f, 0.6f } }) {
        auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
        parent->setOpacity(c.parent);
        parent->setBackgroundColor(Color::blue);
        auto child = make(parent, Rect(10, 10, 20, 20));
        child->setOpacity(c.child);
        child->setBackgroundColor(Color::red);
        // Added to the root after the parent, so it is drawn once the subtree is done and would
        // show an opacity left behind by it.
        auto sibling = make(g_ui.getRootWidget(), Rect(0, 0, 5, 5));
        sibling->setBackgroundColor(Color::green);

        const auto drawn = drawFrame();
        // An assertion rather than an expectation, because the next line reads element 0 and must
        // not run on an empty list.
        ASSERT_EQ(inColor(drawn, Color::red).size(), 1u);
        EXPECT_FLOAT_EQ(inColor(drawn, Color::red)[0].opacity, c.drawn) << c.parent << " " << c.child;
        EXPECT_FLOAT_EQ(inColor(drawn, Color::blue)[0].opacity, c.parent);
        EXPECT_FLOAT_EQ(inColor(drawn, Color::green)[0].opacity, 1.0f) << "the opacity is restored after a subtree";
        // Both widgets hang on the root, so they have to go before the next case or its frame
        // would hold two red quads.
        parent->destroy();
        sibling->destroy();
    }
}

TEST_F(WidgetDrawTest, AClippingWidgetCutsItselfToItsVisibleRectAndChildrenToItsPadding)
{
    // The outer widget starts 10 pixels left of the screen and covers x from -10 to 49, of which 0
    // to 49 is visible: 50 wide. Padding of 5 leaves x from -5 to 44 and y from 5 to 54 for
    // children. The left padding is off screen, so the child clip still starts at 0. The two-point
    // Rect takes inclusive corners, hence 44 and 54.
    auto outer = make(g_ui.getRootWidget(), Rect(-10, 0, 60, 60));
    outer->setClipping(true);
    outer->setPadding(5);
    outer->setBackgroundColor(Color::blue);
    auto inner = make(outer, Rect(0, 0, 100, 100));
    inner->setBackgroundColor(Color::red);
    auto after = make(g_ui.getRootWidget(), Rect(70, 70, 5, 5));
    after->setBackgroundColor(Color::green);

    const auto drawn = drawFrame();
    // Its own parts: the part of it on the screen.
    EXPECT_EQ(inColor(drawn, Color::blue).at(0).clip, Rect(0, 0, 50, 60));
    // Its children: that part less the padding.
    EXPECT_EQ(inColor(drawn, Color::red).at(0).clip, Rect(Point(0, 5), Point(44, 54)));
    // An invalid rect stands for no clip at all.
    EXPECT_FALSE(inColor(drawn, Color::green).at(0).clip.isValid()) << "the clip is restored";

    // A widget without clipping leaves the pool's clip alone.
    outer->setClipping(false);
    EXPECT_FALSE(inColor(drawFrame(), Color::red).at(0).clip.isValid());
}

TEST_F(WidgetDrawTest, RotationTurnsAWidgetAndItsChildrenButNotItsSiblings)
{
    auto turned = make(g_ui.getRootWidget(), Rect(10, 10, 40, 40));
    turned->setRotation(90);
    turned->setBackgroundColor(Color::blue);
    auto child = make(turned, Rect(20, 20, 5, 5));
    child->setBackgroundColor(Color::red);
    // A sibling that follows the turned widget would pick up its transform if drawing did not put
    // the old one back.
    auto sibling = make(g_ui.getRootWidget(), Rect(60, 60, 5, 5));
    sibling->setBackgroundColor(Color::green);

    const auto drawn = drawFrame();
    EXPECT_TRUE(inColor(drawn, Color::blue).at(0).transformed);
    EXPECT_TRUE(inColor(drawn, Color::red).at(0).transformed);
    EXPECT_FALSE(inColor(drawn, Color::green).at(0).transformed);

    // NaN compares unequal to everything, so a check for rotation other than 0 lets it through and
    // the widget still takes the transformed path.
    turned->setRotation(std::nanf(""));
    EXPECT_TRUE(inColor(drawFrame(), Color::blue).at(0).transformed) << "NaN is not 0";
}

TEST_F(WidgetDrawTest, DebugBoxesFrameEveryChildInTheFocusOrThePlainColour)
{
    auto first = make(g_ui.getRootWidget(), Rect(0, 0, 10, 10));
    auto second = make(g_ui.getRootWidget(), Rect(20, 0, 10, 10));
    // Focus goes to the second child so that one box has the focus colour and the other the plain
    // one.
    g_ui.getRootWidget()->focusChild(second, Fw::MouseFocusReason);
    // Neither child has a colour, border or image, so what is drawn later can only be the debug
    // boxes.
    EXPECT_TRUE(drawFrame().empty());

    g_ui.setDebugBoxesDrawing(true);
    const auto drawn = drawFrame();
    // Switched off before the checks, since a failing ASSERT leaves the test at once and the flag
    // lives in the global g_ui.
    g_ui.setDebugBoxesDrawing(false);
    // Two boxes for two children: the root itself gets none.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(drawn[0].color, drawn[1].color);
    EXPECT_EQ(drawn[0].bounds, first->getRect());
    EXPECT_EQ(drawn[1].bounds, second->getRect());
}

TEST_F(WidgetDrawTest, BackgroundAndBorderSidesAtTheirRects)
{
    auto widget = make(g_ui.getRootWidget(), Rect(10, 20, 30, 40));
    // Blue with alpha 0, so the colour is set but the fill must be left out.
    widget->setBackgroundColor(Color::from8bit(0, 0, 255, 0));
    widget->setBorderWidthSide(UIWidget::SideTop, 2);
    widget->setBorderWidthSide(UIWidget::SideRight, 0);
    widget->setBorderWidthSide(UIWidget::SideBottom, 1);
    widget->setBorderWidthSide(UIWidget::SideLeft, 3);
    // Each side has its own colour, which lets the checks find it by colour. The right side gets
    // one too, to show that width 0 alone is enough to skip it.
    widget->setBorderColorSide(UIWidget::SideTop, Color::red);
    widget->setBorderColorSide(UIWidget::SideRight, Color::green);
    widget->setBorderColorSide(UIWidget::SideBottom, Color::yellow);
    widget->setBorderColorSide(UIWidget::SideLeft, Color::pink);

    auto drawn = drawFrame();
    EXPECT_EQ(drawn.size(), 3u) << "no background at alpha 0, no right side at width 0";
    // Top and bottom run the full width and the left side the full height, so they overlap in the
    // corners. The bottom one starts at 20 + 40 - 1 = 59.
    EXPECT_EQ(inColor(drawn, Color::red).at(0).bounds, Rect(10, 20, 30, 2));
    EXPECT_EQ(inColor(drawn, Color::yellow).at(0).bounds, Rect(10, 59, 30, 1));
    EXPECT_EQ(inColor(drawn, Color::pink).at(0).bounds, Rect(10, 20, 3, 40));

    // A background rect moves and sizes the fill relative to the widget; its draw order is its own.
    widget->setBackgroundColor(Color::blue);
    widget->setBackgroundRect(Rect(2, 3, 5, 6));
    widget->setDrawOrder(UIWidget::DrawBackground, 3);
    drawn = drawFrame();
    // The offset is added to the widget's position: 10 + 2 = 12 and 20 + 3 = 23.
    EXPECT_EQ(inColor(drawn, Color::blue).at(0).bounds, Rect(12, 23, 5, 6));
    EXPECT_EQ(inColor(drawn, Color::blue).at(0).order, 3);
    EXPECT_EQ(inColor(drawn, Color::red).at(0).order, 0) << "the order goes back to 0 after a part";
}

TEST_F(WidgetDrawTest, ImagesStretchTileSliceAndKeepTheirRatio)
{
    // Twice as wide as high, so in a square widget a stretched image and one that keeps its ratio
    // show different texels.
    writePng("/images/wide.png", 200, 100);
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    widget->setImageSource("/images/wide.png");
    widget->setImageColor(Color::red);

    // Stretched: one quad over the widget showing the whole texture.
    auto image = inColor(drawFrame(), Color::red).at(0);
    EXPECT_EQ(image.bounds, Rect(0, 0, 100, 100));
    EXPECT_EQ(image.texels, Rect(0, 0, 200, 100));
    // One quad is two triangles, thus 6 vertices; the later counts are multiples of this.
    EXPECT_EQ(image.vertices, 6u);

    // At the widget's ratio the middle of the texture is shown.
    widget->setImageFixedRatio(true);
    image = inColor(drawFrame(), Color::red).at(0);
    EXPECT_EQ(image.bounds, Rect(0, 0, 100, 100));
    // The largest square in 200 by 100 texels is 100 wide, and centring it leaves (200 - 100) / 2
    // = 50 on the left.
    EXPECT_EQ(image.texels, Rect(50, 0, 100, 100));
    widget->setImageFixedRatio(false);

    // Tiled: whole tiles and a cut one, in an image rect of its own.
    widget->setImageRect(Rect(10, 10, 300, 50));
    // A tile of 200 by 50 in a space of 300 by 50 fits once whole and once cut to 100, which makes
    // two quads.
    widget->setImageClip(Rect(0, 0, 200, 50));
    widget->setImageRepeated(true);
    image = inColor(drawFrame(), Color::red).at(0);
    EXPECT_EQ(image.bounds, Rect(10, 10, 300, 50));
    EXPECT_EQ(image.vertices, 12u);
    // Repeat, rect and clip go back to their defaults, or the slices below would be laid out in
    // the tiled rect.
    widget->setImageRepeated(false);
    widget->setImageRect(Rect());
    widget->setImageClip(Rect());

    // Nine slices: centre, four corners and four edges.
    widget->setImageBorder(10);
    EXPECT_EQ(inColor(drawFrame(), Color::red).at(0).vertices, 9u * 6u);
    // Borders wider than the widget leave corners and edges but no centre.
    widget->resize(15, 15);
    const auto sliced = inColor(drawFrame(), Color::red).at(0);
    // Two borders of 10 need 20 pixels but only 15 are there, on both axes, so the corners take up
    // all the space while the bounds stay inside the widget.
    EXPECT_EQ(sliced.vertices, 4u * 6u) << "the corners only: no room is left for edges or centre";
    EXPECT_EQ(sliced.bounds, Rect(0, 0, 15, 15));
}

TEST_F(WidgetDrawTest, IconsAreCentredPlacedByAlignmentOrByTheirRect)
{
    writePng("/images/icon.png", 16, 16);
    // An odd size makes the rounding visible: (41 - 16) / 2 is 12.5, and the centred icon is
    // expected at 12.
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 41, 41));
    widget->setIcon("/images/icon.png");
    widget->setIconColor(Color::red);
    poll();
    EXPECT_EQ(widget->getIconClip(), Rect(0, 0, 16, 16)) << "the whole texture without a clip of its own";

    // The expected rect is relative to the widget's top left corner; the loop shifts it to the
    // widget's position.
    struct Case
    {
        Fw::AlignmentFlag align;
        Rect rect;
        Point offset;
        Rect expected;
    };
    // Bottom right gives 41 - 16 = 25. An offset is added last, to the centred place (12 + 3, 12 -
    // 2) as well as to an icon rect (5 + 1, 6 + 1), and it leaves the size alone.
    const Case cases[] = {
        { Fw::AlignNone, Rect(), Point(), Rect(12, 12, 16, 16) },
        { Fw::AlignTopLeft, Rect(), Point(), Rect(0, 0, 16, 16) },
        { Fw::AlignBottomRight, Rect(), Point(), Rect(25, 25, 16, 16) },
        { Fw::AlignNone, Rect(), Point(3, -2), Rect(15, 10, 16, 16) },
        { Fw::AlignNone, Rect(5, 6, 8, 8), Point(1, 1), Rect(6, 7, 8, 8) },
    };
    // Away from the origin, a rect that ignored the widget's position would fail every case.
    widget->move(100, 200);
    for (const Case& c : cases) {
        // All three settings are written in each round, so nothing carries over from the case
        // before.
        widget->setIconAlign(c.align);
        widget->setIconRect(c.rect);
        widget->setIconOffset(c.offset);
        Rect expected = c.expected;
        expected.translate(100, 200);
        EXPECT_EQ(inColor(drawFrame(), Color::red).at(0).bounds, expected) << c.align;
    }
}

TEST_F(WidgetDrawTest, AnUnchangedTreeIsNotHandedOverAgain)
{
    // The clock stands still: the pool's periodic refresh would hand over an unchanged frame too.
    g_clock.set(g_clock.micros());
    DrawPool* pool = g_drawPool.get(FOREGROUND);
    writePng("/images/a.png", 8, 8);
    auto widget = make(g_ui.getRootWidget(), Rect(10, 10, 50, 50));
    widget->setBackgroundColor(Color::red);
    widget->setImageSource("/images/a.png");
    // Renders, takes the frame and returns the running count of published frames, so an unchanged
    // count means the render published nothing new.
    const auto frame = [pool] {
        g_ui.render(FOREGROUND);
        pool->takeFrame();
        return pool->getPublishedFrames();
    };
    // Later checks compare with this value, not with a fixed number, so frames published earlier
    // do not matter.
    const uint64_t first = frame();
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(frame(), first);
    widget->setBackgroundColor(Color::green);
    EXPECT_EQ(frame(), first + 1);
    widget->hide();
    EXPECT_EQ(frame(), first + 2);
    // Hiding counts as one change; the next render of the now empty tree is again unchanged.
    EXPECT_EQ(frame(), first + 2);
}

TEST_F(WidgetDrawTest, ParticleWidgetsDrawTheirEffectsAfterTheirOwnParts)
{
    writeFile("/particles/fx.qvps",
        "Particle\n  name: dot\n  velocity: 0\n  acceleration: 0\n  duration: 100\n  random-size-multiplier: 1\n"
        "  size: 4 4\n  colors: #ff0000ff\n"
        "Effect\n  name: fx\n  description: fx\n  System\n    Emitter\n      particle-type: dot\n"
        "      burst-count: 3\n      burst-rate: 0\n");
    ASSERT_TRUE(g_particles.importParticle("/particles/fx"));
    // Created directly because the test calls addEffect and clearEffects on the UIParticles type
    // itself.
    const auto particles = std::make_shared<UIParticles>();
    g_ui.getRootWidget()->addChild(particles);
    particles->setRect(Rect(10, 10, 20, 20));
    particles->setBackgroundColor(Color::blue);
    particles->addEffect("fx");
    // The clock moves on by two particle steps before the poll, so the system has time to simulate
    // before it is drawn.
    g_clock.set(g_clock.micros() + 2 * ParticleSystem::StepMicros);
    g_particles.poll();

    DrawPool* pool = g_drawPool.get(FOREGROUND);
    // Counts the records that carry an action, over all draw orders, so one that landed in another
    // order would be noticed.
    const auto actions = [pool] {
        size_t count = 0;
        for (uint8_t order = 0; order < DrawPool::DrawOrders; ++order) {
            for (const DrawPool::DrawObject& object : pool->getRecords(order))
                count += object.action ? 1 : 0;
        }
        return count;
    };
    {
        // The records are read before the frame is published, so this block draws the root itself
        // instead of calling drawFrame. The selection lasts until the block ends.
        const DrawPoolSelection selection(FOREGROUND);
        pool->resetState();
        g_ui.getRootWidget()->draw(g_ui.getRootWidget()->getRect(), FOREGROUND);
        EXPECT_EQ(pool->getRecords(0).size(), 2u) << "the background, then the effect's draw";
        // The whole effect is one action, although its burst is set to 3 particles.
        EXPECT_EQ(actions(), 1u);
        pool->publishFrame();
    }
    pool->takeFrame();

    particles->clearEffects();
    EXPECT_EQ(inColor(drawFrame(), Color::blue).size(), 1u);
    particles->destroy();
    // The particle manager is global, so the imported definitions are dropped here, after the
    // widget that used them.
    g_particles.terminate();
}

} // namespace
