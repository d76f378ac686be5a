// The animated picture in a real dialog: loading from the program's images,
// frame durations through a recording clock, disposal on screen, stopping.
#include "Gallery.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using uitest::Scaled;

// Records the intervals asked for; the test delivers the ticks.
class RecordingClock : public IFrameClock {
public:
    // Each arming appends its interval, so one vector holds the whole sequence of frame durations
    // asked for.
    void Arm(HWND, UINT milliseconds) override { armed.push_back(milliseconds); }
    void Disarm(HWND) override { ++disarmed; }
    std::vector<UINT> armed;
    int disarmed = 0;
};

// Delivers one frame tick by hand with the timer id the picture uses, and returns only once the
// picture has handled it, since SendMessageW is synchronous.
void Tick(CPictureEx& picture)
{
    ::SendMessageW(picture.Handle(), WM_TIMER, IFrameClock::kFrameTimerId, 0);
}

TEST(PictureEx, PlaysTheFramesForTheirDelaysWithTheirDisposal)
{
    Gallery g;
    RecordingClock clock;
    // With this clock set, StartAnimation and each handled tick arm it, so their intervals can be
    // compared below.
    g.picture.SetFrameClock(&clock);
    ASSERT_EQ(g.picture.Frames().FrameCount(), 3u);
    RECT r{};
    ::GetClientRect(g.picture.Handle(), &r);
    EXPECT_EQ(r.right, Scaled(24));
    EXPECT_EQ(r.bottom, Scaled(24));

    // Delays 0, 4 and 5 hundredths: 100, 100 and 50 ms, then the loop again.
    g.picture.StartAnimation();
    EXPECT_TRUE(g.picture.Playing());
    auto at = [&](int x, int y) { return uitest::CaptureControl(g.picture.Handle()).At(Scaled(x), Scaled(y)); };
    // StartAnimation already shows frame 0, white in the middle; each Tick then shows the next
    // frame.
    EXPECT_EQ(at(12, 12), RGB(255, 255, 255));
    Tick(g.picture);
    EXPECT_EQ(at(12, 12), RGB(255, 0, 0));
    EXPECT_EQ(at(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(at(2, 2), RGB(255, 255, 255));
    Tick(g.picture);
    EXPECT_EQ(at(12, 12), RGB(0, 0, 255));
    EXPECT_EQ(at(5, 5), ::GetSysColor(COLOR_BTNFACE)) << "the red frame's area went back to the background";
    EXPECT_EQ(at(2, 2), RGB(255, 255, 255));
    Tick(g.picture);
    // One interval from StartAnimation and one per tick: 100, 100 and 50 for frames 0 to 2, then
    // 100 again because the third tick wrapped round to frame 0.
    EXPECT_EQ(clock.armed, (std::vector<UINT>{100, 100, 50, 100}));

    g.picture.StopAnimation();
    EXPECT_FALSE(g.picture.Playing());
    // Stopping disarms the clock exactly once.
    EXPECT_EQ(clock.disarmed, 1);
    Tick(g.picture);
    EXPECT_EQ(clock.armed.size(), 4u) << "a stopped picture ignores a late tick";
}

TEST(PictureEx, TheWindowTimerAdvancesTheFrames)
{
    Gallery g;
    g.picture.StartAnimation();
    // Without a recording clock the window's own timer drives the frames; the 5000 ms limit is far
    // above frame 0's 100 ms.
    EXPECT_TRUE(uitest::WaitUntil([&] { return g.picture.Frames().CurrentFrame() == 1; }, 5000));
    g.picture.StopAnimation();
}

TEST(PictureEx, MissingResourceUnloadAndDestroy)
{
    Gallery g;
    RecordingClock clock;
    g.picture.SetFrameClock(&clock);
    // A failed load leaves the picture empty, and StartAnimation on an empty picture does not
    // start playback.
    EXPECT_FALSE(g.picture.LoadFromResource(4399));
    EXPECT_TRUE(g.picture.Frames().Empty());
    g.picture.StartAnimation();
    EXPECT_FALSE(g.picture.Playing());

    ASSERT_TRUE(g.picture.LoadFromResource(IDR_TEST_ANIMATION));
    g.picture.StartAnimation();
    // Unload drops the frames and also stops an animation that is playing.
    g.picture.Unload();
    EXPECT_TRUE(g.picture.Frames().Empty());
    EXPECT_FALSE(g.picture.Playing());

    ASSERT_TRUE(g.picture.LoadFromResource(IDR_TEST_ANIMATION));
    g.picture.StartAnimation();
    ::DestroyWindow(g.picture.Handle());
    EXPECT_TRUE(g.picture.Frames().Empty());
    EXPECT_FALSE(g.picture.Playing());
    EXPECT_EQ(clock.disarmed, 2);
}

} // namespace
