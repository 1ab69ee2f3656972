// Pictures put into an X window during a frame tick reach the server
// together when the tick ends, not one write each: while a put batch is
// open nothing is sent, and closing the outermost one sends everything.
// What the server shows is read over a second connection of the test's own,
// so looking never flushes the application's.
#include "app/ui/frame_clock.h"
#include "app/ui/xcb_blit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "support/qt_application.h"
#include "support/x_screen.h"

namespace {
// The colour of one pixel of `window` as the server has it now.
class TServerView {
public:
    TServerView() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~TServerView() { xcb_disconnect(m_c); }
    bool Ok() const { return xcb_connection_has_error(m_c) == 0; }
    uint32_t Pixel(uint32_t window, int x, int y) const {
        xcb_get_image_reply_t* r =
            xcb_get_image_reply(m_c,
                                xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x),
                                              int16_t(y), 1, 1, ~0u),
                                nullptr);
        if (!r)
            return 0;
        uint32_t v = 0;
        if (xcb_get_image_data_length(r) >= 4)
            v = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(r)) & 0xffffff;
        std::free(r);
        return v;
    }
    // Waits (without running the application's event loop) until the pixel
    // has `rgb`.
    bool Shows(uint32_t window, int x, int y, uint32_t rgb) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) {
            if (Pixel(window, x, y) == rgb)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    xcb_connection_t* m_c;
};

QImage Filled(const TXcbBlit& blit, QRgb colour) {
    QImage picture(8, 8, blit.Format());
    picture.fill(colour);
    return picture;
}

struct TXWindow {
    QWidget window;
    std::unique_ptr<TXcbBlit> blit;
};

bool ShowWindow(TXWindow& w) {
    QPalette black = w.window.palette();
    black.setColor(QPalette::Window, Qt::black);
    w.window.setPalette(black);
    w.window.setAutoFillBackground(true);
    w.window.resize(60, 40);
    if (!ShowOnX(w.window))
        return false;
    QGuiApplication::sync();
    w.blit = TXcbBlit::For(&w.window);
    return w.blit != nullptr;
}
} // namespace

// A shown window with its blit, and a view of the server of the test's own.
class PutBatchOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnXServer())
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        ASSERT_TRUE(server.Ok());
        ASSERT_TRUE(ShowWindow(w));
        win = w.blit->Window();
    }
    const bool application = (EnsureQApplication(), true); // before the window
    TServerView server;
    TXWindow w;
    uint32_t win = 0;
};

TEST_F(PutBatchOnX, NestedBatchesSendOnceTheOutermostEnds) {
    ASSERT_TRUE(server.Shows(win, 2, 2, 0x000000));

    {
        const TXcbPutBatch outer;
        w.blit->Put(Filled(*w.blit, qRgb(255, 0, 0)), QPoint(0, 0));
        {
            const TXcbPutBatch inner;
            w.blit->Put(Filled(*w.blit, qRgb(0, 0, 255)), QPoint(20, 0));
        }
        // Queued in this process: no wait makes the server see it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server.Pixel(win, 2, 2), 0x000000u);
        EXPECT_EQ(server.Pixel(win, 22, 2), 0x000000u);
    }
    EXPECT_TRUE(server.Shows(win, 2, 2, 0xff0000));
    EXPECT_TRUE(server.Shows(win, 22, 2, 0x0000ff));

    // Outside a batch a put is sent at once, as before.
    w.blit->Put(Filled(*w.blit, qRgb(0, 255, 0)), QPoint(40, 0));
    EXPECT_TRUE(server.Shows(win, 42, 2, 0x00ff00));
}

// The frame clock holds a batch over each tick: what every animation of the
// tick puts goes out together after the last one has drawn.
TEST_F(PutBatchOnX, AFrameTickSendsItsPutsTogetherAtItsEnd) {

    TFrameTimer first, second;
    int ticks = 0;
    uint32_t seenByFirst = 1, seenBySecond = 1;
    QObject::connect(&first, &TFrameTimer::timeout, [&] {
        w.blit->Put(Filled(*w.blit, qRgb(255, 255, 0)), QPoint(0, 20));
        seenByFirst = server.Pixel(win, 2, 22);
    });
    QObject::connect(&second, &TFrameTimer::timeout, [&] {
        w.blit->Put(Filled(*w.blit, qRgb(0, 255, 255)), QPoint(20, 20));
        seenBySecond = server.Pixel(win, 2, 22);
        // Stopped inside the tick, before the event loop could flush.
        first.stop();
        ++ticks;
    });
    first.start();
    second.start();
    QElapsedTimer t;
    t.start();
    while (ticks == 0 && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    second.stop();
    ASSERT_GE(ticks, 1);
    EXPECT_EQ(seenByFirst, 0x000000u);
    EXPECT_EQ(seenBySecond, 0x000000u) << "the first animation's put went out mid-tick";
    EXPECT_TRUE(server.Shows(win, 2, 22, 0xffff00));
    EXPECT_TRUE(server.Shows(win, 22, 22, 0x00ffff));
}
