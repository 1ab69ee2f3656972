// The window magnet's geometry on plain rectangles standing for windows:
// snapping ranges, the half-overlap rule, resize steps, clusters that follow
// the main window, undocking, Ctrl, the screen's work area.
#include "desktop/magnet.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

namespace {

class MagnetTest : public ::testing::Test {
protected:
    struct Win {
        TMagnetRect bounds;
        bool isMain = false;
        std::unique_ptr<TMagnet2> magnet;
    };

    TMagnetRegistry registry;
    TMagnetRect workArea{0, 0, 1600, 1000};
    int monitors = 1;
    bool ctrl = false;
    std::list<Win> wins; // stable addresses

    // A window with the program's settings for the main or a secondary window.
    Win& Add(TMagnetRect bounds, bool isMain = false) {
        Win& w = wins.emplace_back();
        w.bounds = bounds;
        w.isMain = isMain;
        TMagnetWindow h;
        h.bounds = [&w] { return w.bounds; };
        h.setBounds = [&w](const TMagnetRect& r) { w.bounds = r; };
        h.clientArea = [&w] { return w.bounds; };
        h.workArea = [this] { return workArea; };
        h.monitorCount = [this] { return monitors; };
        h.isMainWindow = [&w] { return w.isMain; };
        h.ctrlHeld = [this] { return ctrl; };
        w.magnet = std::make_unique<TMagnet2>(registry, h);
        TMagnet2& m = *w.magnet;
        m.Range = 20;
        m.ResizeXStep = m.ResizeYStep = 10;
        m.ResizeMinWidth = 400;
        m.ResizeMinHeight = 170;
        m.SetSnapOptions(TMagnet2::soMagnet);
        m.ImmediateCluster = isMain;
        m.SetActive(true);
        return w;
    }

    // One drag of the title bar through the given top-left corners, then release.
    static void Drag(Win& w, std::initializer_list<TMagnetPoint> path) {
        w.magnet->MoveSizeStarted();
        for (const TMagnetPoint& p : path) {
            TWindowPos pos{p.x, p.y, w.bounds.Width(), w.bounds.Height()};
            pos.noSize = true;
            w.magnet->PositionChanging(pos);
            w.bounds = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        }
        w.magnet->MoveSizeEnded();
    }

    // Drags the grip at the bottom-right to the given size.
    static void Resize(Win& w, int width, int height) {
        w.magnet->MoveSizeStarted();
        TWindowPos pos{w.bounds.left, w.bounds.top, width, height};
        w.magnet->PositionChanging(pos);
        w.bounds = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        w.magnet->MoveSizeEnded();
    }
};

TEST_F(MagnetTest, ADraggedWindowSnapsToANeighbourOnlyWithinRange) {
    Add({100, 100, 500, 290}, true); // main window 400 x 190
    // Taller than the main window by more than the range, so only its top edge lines up.
    Win& playlist = Add({900, 600, 1300, 900});
    const struct {
        TMagnetPoint to;
        TMagnetPoint expected;
    } cases[] = {
        {{519, 100}, {500, 100}}, // left edge 19 px right of the main window's right edge
        {{520, 100}, {520, 100}}, // exactly 20 px: stays
        {{481, 100}, {500, 100}}, // 19 px over it from the left
        {{100, 309}, {100, 290}}, // top 19 px below the main window's bottom
        {{112, 305}, {100, 290}}, // near a corner: both edges line up
        {{100, 600}, {100, 600}}, // far away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        Drag(playlist, {{c.to.x, c.to.y}});
        EXPECT_EQ(playlist.bounds.left, c.expected.x);
        EXPECT_EQ(playlist.bounds.top, c.expected.y);
        Drag(playlist, {{900, 600}}); // away again
    }
}

TEST_F(MagnetTest, AWindowLaidHalfOverAnotherStaysWhereItIsDropped) {
    Win& eq = Add({100, 100, 500, 300});
    Win& playlist = Add({900, 600, 1300, 800});
    // 400 x 200 window: 10 px to the right covers 390/400 of it; 205 px covers less than half.
    Drag(playlist, {{110, 110}});
    EXPECT_EQ(playlist.bounds.left, 110);
    EXPECT_EQ(playlist.bounds.top, 110);
    EXPECT_FALSE(playlist.magnet->Clustered());
    Drag(playlist, {{100, 195}}); // covers 105 of 200 rows: half or more, stays
    EXPECT_EQ(playlist.bounds.top, 195);
    Drag(playlist, {{100, 285}}); // covers 15 rows: less than half, pulled below it
    EXPECT_EQ(playlist.bounds.top, 300);
    (void)eq;
}

TEST_F(MagnetTest, ResizedSizesFollowTheStepsAndTheMinimum) {
    Win& library = Add({100, 100, 600, 400});
    // Halves go to the even multiple of the step: 41.5 → 42, 42.5 → 42.
    const struct {
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {404, 174, 400, 170}, {396, 166, 400, 170}, {415, 185, 420, 180},
        {425, 195, 420, 200}, {436, 206, 440, 210},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Resize(library, c.width, c.height);
        EXPECT_EQ(library.bounds.Width(), c.expectedWidth);
        EXPECT_EQ(library.bounds.Height(), c.expectedHeight);
        EXPECT_EQ(library.bounds.left, 100); // the grip moves the right and bottom edges only
    }
}

TEST_F(MagnetTest, TheMainWindowCarriesItsClusterAndADraggedMemberUndocks) {
    Win& main = Add({100, 100, 500, 290}, true);
    Win& playlist = Add({900, 600, 1300, 800});
    Win& eq = Add({1000, 100, 1400, 290});
    Drag(playlist, {{105, 300}}); // dropped against the main window's bottom
    Drag(eq, {{510, 110}});       // against its right edge
    ASSERT_EQ(playlist.bounds, (TMagnetRect{100, 290, 500, 490}));
    ASSERT_EQ(eq.bounds, (TMagnetRect{500, 100, 900, 290}));
    EXPECT_EQ(main.magnet->Cluster().size(), 3u);

    Drag(main, {{120, 110}, {150, 140}});
    EXPECT_EQ(playlist.bounds, (TMagnetRect{150, 330, 550, 530}));
    EXPECT_EQ(eq.bounds, (TMagnetRect{550, 140, 950, 330}));

    // The playlist alone is dragged away: it leaves; the equalizer stays with the main window.
    Drag(playlist, {{900, 700}});
    EXPECT_FALSE(playlist.magnet->Clustered());
    EXPECT_EQ(main.magnet->Cluster().size(), 2u);
    Drag(main, {{160, 140}});
    EXPECT_EQ(eq.bounds.left, 560);
    EXPECT_EQ(playlist.bounds.left, 900);
}

TEST_F(MagnetTest, AChainOfWindowsSplitsWhereTheMiddleOneLeaves) {
    Win& main = Add({100, 100, 500, 290}, true);
    Win& playlist = Add({100, 290, 500, 490});
    Win& eq = Add({100, 490, 500, 690});
    main.magnet->Recluster(); // windows left edge to edge form one cluster
    ASSERT_EQ(main.magnet->Cluster().size(), 3u);
    Drag(playlist, {{900, 290}});
    // The equalizer touched only the playlist: it no longer belongs to the main window.
    EXPECT_EQ(main.magnet->Cluster().size(), 1u);
    EXPECT_EQ(eq.magnet->Cluster().size(), 1u);
}

TEST_F(MagnetTest, HoldingCtrlMovesFreelyAndLeavesTheCluster) {
    Win& main = Add({100, 100, 500, 290}, true);
    Win& playlist = Add({100, 290, 500, 490});
    main.magnet->Recluster();
    ASSERT_TRUE(main.magnet->Clustered());
    ctrl = true;
    Drag(main, {{115, 100}});
    EXPECT_EQ(main.bounds.left, 115); // not pulled back to the playlist's edge
    EXPECT_EQ(playlist.bounds.left, 100);
    EXPECT_FALSE(main.magnet->Clustered());
}

TEST_F(MagnetTest, TheMiniWindowStaysInsideTheWorkAreaOfASingleMonitor) {
    Win& mini = Add({300, 300, 592, 369}, true);
    mini.magnet->SetSnapOptions(TMagnet2::soInScreen);
    const struct {
        int monitors;
        TMagnetPoint to, expected;
    } cases[] = {
        {1, {-50, 10}, {0, 0}},        // pushed back in, and close edges touch
        {1, {1400, 990}, {1308, 931}}, // right and bottom edges of 1600 x 1000
        {1, {30, 500}, {30, 500}},     // 30 px from the edge: free
        {2, {-50, 500}, {-50, 500}},   // two monitors: it may cross the shared edge
        {2, {-290, 500}, {-292, 500}}, // its right edge is pulled to the monitor's left edge
        {2, {10, 500}, {0, 500}},      // still pulled to an edge within range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.monitors << " " << c.to.x << "," << c.to.y);
        monitors = c.monitors;
        Drag(mini, {{c.to.x, c.to.y}});
        EXPECT_EQ(mini.bounds.left, c.expected.x);
        EXPECT_EQ(mini.bounds.top, c.expected.y);
    }
}

TEST_F(MagnetTest, SwitchedOffWindowsNeitherAttractNorFollow) {
    Win& main = Add({100, 100, 500, 290}, true);
    Win& playlist = Add({100, 290, 500, 490});
    Win& eq = Add({900, 600, 1300, 800});
    main.magnet->Recluster();
    playlist.magnet->SetActive(false); // hidden
    EXPECT_FALSE(main.magnet->Clustered());
    Drag(main, {{150, 100}});
    EXPECT_EQ(playlist.bounds.left, 100);
    Drag(eq, {{150, 305}}); // where the hidden playlist's top edge is: only the main window counts
    EXPECT_EQ(eq.bounds.top, 290);

    registry.SetSnappingEnabled(false); // the options window's switch
    Drag(eq, {{900, 600}});
    Drag(eq, {{555, 105}});
    EXPECT_EQ(eq.bounds.left, 555);
}

TEST(MagnetRects, TouchingMeansEdgeToEdgeWithoutOverlap) {
    const TMagnetRect a{0, 0, 100, 100};
    const struct {
        TMagnetRect b;
        bool touching;
    } cases[] = {
        {{100, 0, 200, 100}, true},   // right neighbour
        {{100, 100, 200, 200}, true}, // corner
        {{101, 0, 200, 100}, false},  // one pixel gap
        {{99, 0, 200, 100}, false},   // overlap
        {{0, -50, 100, 0}, true},     // above
    };
    for (const auto& c : cases)
        EXPECT_EQ(Touching(a, c.b), c.touching) << c.b.left << "," << c.b.top;
}

} // namespace
