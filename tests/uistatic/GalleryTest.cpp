// The gallery of the static controls in their states, saved as screenshots
// for people to look at.
#include "Gallery.h"
#include <gtest/gtest.h>

namespace {

// Every screenshot of this test is filed under this name, and other tests pass the same string to
// ExpectShot.
constexpr wchar_t kTest[] = L"StaticGallery";

TEST(StaticGallery, EveryControlInEveryState)
{
    Gallery g;
    ASSERT_NE(g.Window(), nullptr);
    // ExpectShot takes the capture, the test name, the item and the state name.
    uitest::ExpectShot(uitest::CaptureClient(g.Window()), kTest, L"gallery", L"normal");

    uitest::Hover(g.link.Handle());
    // The hover state follows mouse messages, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.link.Hovered(); }));
    uitest::ExpectShot(uitest::CaptureControl(g.link.Handle()), kTest, L"label-link", L"hover");
    uitest::Hover(g.plain.Handle());
    // Moving onto the plain label must also take the hover off the link, so that the link's next
    // shot shows it back in its normal look.
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.plain.Hovered() && !g.link.Hovered(); }));
    uitest::ExpectShot(uitest::CaptureControl(g.plain.Handle()), kTest, L"label-notify", L"hover");
    uitest::ExpectShot(uitest::CaptureControl(g.link.Handle()), kTest, L"label-link", L"normal");
    // Moves the mouse off the dialog so that the remaining shots show no hover.
    uitest::MoveAway();

    const struct {
        CLabel* label;
        const wchar_t* name;
    } labels[] = {{&g.center, L"label-center"},     {&g.right, L"label-right"},
                  {&g.shadow, L"label-shadow"},     {&g.baseline, L"label-baseline"},
                  {&g.disabled, L"label-disabled"}, {&g.coloured, L"label-coloured"},
                  {&g.centerImage, L"label-centerimage"}};
    // One normal-state shot for each label not already captured above.
    for (const auto& l : labels)
        uitest::ExpectShot(uitest::CaptureControl(l.label->Handle()), kTest, l.name, L"normal");

    uitest::ExpectShot(uitest::CaptureControl(g.logo.Handle()), kTest, L"image", L"normal");
    uitest::ExpectShot(uitest::CaptureControl(g.enabledImage.Handle()), kTest, L"imagelabel", L"enabled");
    uitest::ExpectShot(uitest::CaptureControl(g.grayImage.Handle()), kTest, L"imagelabel", L"disabled-gray");
    uitest::ExpectShot(uitest::CaptureControl(g.disabledImage.Handle()), kTest, L"imagelabel", L"disabled-image");
    uitest::ExpectShot(uitest::CaptureControl(g.transparentImage.Handle()), kTest, L"imagelabel", L"transparent");
    uitest::ExpectShot(uitest::CaptureControl(g.icon.Handle()), kTest, L"icon", L"normal");

    // The animation, frame by frame.
    for (int frame = 0; frame < 3; ++frame) {
        // Each pass restarts the animation and sends `frame` WM_TIMER messages with the frame
        // timer id. This steps the frames by hand instead of waiting on real time. The shot's name
        // counts those ticks, and StopAnimation holds the picture still for the capture.
        g.picture.StartAnimation();
        for (int i = 0; i < frame; ++i)
            ::SendMessageW(g.picture.Handle(), WM_TIMER, IFrameClock::kFrameTimerId, 0);
        g.picture.StopAnimation();
        uitest::ExpectShot(uitest::CaptureControl(g.picture.Handle()), kTest, L"picture",
                           L"frame" + std::to_wstring(frame));
    }
}

} // namespace
