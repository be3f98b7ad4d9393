// gadgets_screenshot ARTIFACTS shows a window of gadgets on a real X display (Xvfb) and
// checks the screen (ARTIFACTS/osmark_gadgets.png). The window's refresh function draws
// through the refresh bracket, which draws its gadgets: a selected boolean with a select
// Border, a disabled boolean, a proportional gadget (pots 0x7FFFFFFF, bodies
// 0x40000000) and a string gadget; then the function draws frame images of frame 2 in
// the looks 0, 10, 20 and 40. Checked: the knob lies at its computed box inside the
// container frame, the dot grid lies over the disabled gadget, and the look-20 frame
// shows only black and white. Prints a verdict per check; the exit status is the number
// of checks that failed.

#include "osmark/classes.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/user_paint.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using screenshot::check;
using screenshot::ClientView;
using screenshot::screen_rgb;

constexpr Colour kRed = 0x000000FF;
constexpr double kRange = 4294967295.0;
constexpr uint32_t kHalfPot = 0x7FFFFFFF;
constexpr uint32_t kQuarterBody = 0x40000000;
constexpr int32_t kLooks[] = {0, 10, 20, 40};
constexpr int32_t kFrameTop = 150;
constexpr int32_t kFrameSize = 60;
constexpr int32_t kFrameStep = 80;

// The gadgets of the window.
struct Gadgets {
    std::array<int32_t, 10> box{0, 0, 59, 0, 59, 19, 0, 19, 0, 0};
    Border normal{0, 0, 0, 0, 1, DrawModeTransparent, 5, box.data(), nullptr};
    Border selected{0, 0, kRed, 0, 3, DrawModeTransparent, 5, box.data(), nullptr};
    Gadget chosen{};
    Gadget disabled{};
    PropSpecial prop{};
    Image knob{};
    Gadget scroller{};
    char text[32] = "Osmark gadgets";
    StringSpecial info{};
    Gadget string{};
    std::array<Object*, std::size(kLooks)> frames{};
};
Gadgets g_gadgets;

Gadget boolean_at(int32_t left, int32_t top, uint32_t flags)
{
    Gadget gadget{};
    gadget.gg_LeftEdge = left;
    gadget.gg_TopEdge = top;
    gadget.gg_Width = 60;
    gadget.gg_Height = 20;
    gadget.gg_GadgetType = GTYP_BOOLGADGET;
    gadget.gg_Flags = flags;
    gadget.gg_GadgetRender = &g_gadgets.normal;
    gadget.gg_SelectRender = &g_gadgets.selected;
    return gadget;
}

void make_gadgets()
{
    Gadgets& g = g_gadgets;
    g.chosen = boolean_at(20, 20, GFLG_GADGHIMAGE | GFLG_SELECTED);
    g.disabled = boolean_at(100, 20, GFLG_DISABLED);
    g.prop.Flags = PROP_AUTOKNOB | PROP_FREEHORIZ | PROP_FREEVERT;
    g.prop.HorizPot = kHalfPot;
    g.prop.VertPot = kHalfPot;
    g.prop.HorizBody = kQuarterBody;
    g.prop.VertBody = kQuarterBody;
    g.prop.LeftBorder = 2;
    g.prop.TopBorder = 2;
    g.prop.CWidth = 96;
    g.prop.CHeight = 76;
    g.scroller.gg_LeftEdge = 200;
    g.scroller.gg_TopEdge = 20;
    g.scroller.gg_Width = 100;
    g.scroller.gg_Height = 80;
    g.scroller.gg_GadgetType = GTYP_PROPGADGET;
    g.scroller.gg_SpecialInfo = &g.prop;
    g.scroller.gg_GadgetRender = &g.knob;
    g.info.Buffer = g.text;
    g.info.MaxChars = sizeof g.text;
    g.info.NumChars = static_cast<uint16_t>(std::strlen(g.text));
    g.info.MarginX = 3;
    g.info.MarginY = 2;
    g.info.TextColour = 0;
    g.info.BackColour = 0xFFFFFF;
    g.string.gg_LeftEdge = 20;
    g.string.gg_TopEdge = 60;
    g.string.gg_Width = 140;
    g.string.gg_Height = 22;
    g.string.gg_GadgetType = GTYP_STRGADGET;
    g.string.gg_SpecialInfo = &g.info;
    g.chosen.gg_NextGadget = &g.disabled;
    g.disabled.gg_NextGadget = &g.scroller;
    g.scroller.gg_NextGadget = &g.string;
}

// The frame images come with the frame image class; without it their places stay empty.
void make_frames()
{
    for (Object*& frame : g_gadgets.frames)
        frame = NewObject(nullptr, "frameiclass", IA_FrameType, 2, IA_Width, kFrameSize, IA_Height,
                          kFrameSize, TagEnd);
}

void draw_window(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    for (size_t i = 0; i < g_gadgets.frames.size(); ++i) {
        Object* frame = g_gadgets.frames[i];
        if (frame == nullptr)
            continue;
        ImageDrawMsg draw{
            IM_DRAWFRAME, window->win_RPort, 20 + static_cast<intptr_t>(i) * kFrameStep,
            kFrameTop,    ImageStateNormal,  kLooks[i],
            kFrameSize,   kFrameSize};
        DoMethodA(frame, reinterpret_cast<Msg*>(&draw));
    }
    EndRefresh(window, &area);
}

int32_t share(int32_t length, uint32_t value)
{
    return static_cast<int32_t>(std::floor(length * static_cast<double>(value) / kRange));
}

void check_knob(const ClientView& view)
{
    const Gadgets& g = g_gadgets;
    const int32_t width = share(g.prop.CWidth, kQuarterBody);
    const int32_t height = share(g.prop.CHeight, kQuarterBody);
    const int32_t left = share(g.prop.CWidth - width, kHalfPot);
    const int32_t top = share(g.prop.CHeight - height, kHalfPot);
    check(g.knob.im_Left == left && g.knob.im_Top == top && g.knob.im_Width == width &&
              g.knob.im_Height == height,
          "the knob is laid out at its computed box");
    // Inside the container frame: the knob's face is one colour, the container around
    // it the checkerboard.
    const int32_t x = g.scroller.gg_LeftEdge + g.prop.LeftBorder + left;
    const int32_t y = g.scroller.gg_TopEdge + g.prop.TopBorder + top;
    const QRgb face = view.at(x + width / 2, y + height / 2);
    const bool flat = view.at(x + width / 2 + 1, y + height / 2) == face &&
                      view.at(x + width / 2, y + height / 2 + 1) == face;
    check(flat, "the knob's face is flat at the middle of its computed box");
    const int32_t cx = x - 5;
    const int32_t cy = y + height / 2;
    check(view.at(cx, cy) != view.at(cx + 1, cy) && view.at(cx, cy) == view.at(cx + 1, cy + 1),
          "the container left of the knob is a checkerboard");
    const int32_t bx = x + width / 2;
    const int32_t by = y + height + 5;
    check(view.at(bx, by) != view.at(bx, by + 1), "the container below the knob too");
}

void check_ghost(const ClientView& view)
{
    const Gadget& gadget = g_gadgets.disabled;
    int black = 0;
    int total = 0;
    for (int32_t y = gadget.gg_TopEdge + 4; y < gadget.gg_TopEdge + 16; ++y) {
        for (int32_t x = gadget.gg_LeftEdge + 4; x < gadget.gg_LeftEdge + 56; ++x) {
            black += view.at(x, y) == 0 ? 1 : 0;
            ++total;
        }
    }
    check(black * 4 == total, "the dot grid covers one pixel in four over the disabled gadget");
    check(view.at(gadget.gg_LeftEdge + 30, gadget.gg_TopEdge) == 0 ||
              view.at(gadget.gg_LeftEdge + 31, gadget.gg_TopEdge) == 0,
          "its render is drawn under the grid");
}

void check_selected(const ClientView& view)
{
    const Gadget& gadget = g_gadgets.chosen;
    check(view.at(gadget.gg_LeftEdge + 30, gadget.gg_TopEdge) == (screen_rgb(kRed) & 0xFFFFFF),
          "the selected boolean shows its select border");
}

void check_frames(const ClientView& view)
{
    if (g_gadgets.frames[2] == nullptr) {
        std::printf("skipped: the frame image class is not built; the frames stay empty\n");
        return;
    }
    bool two_tone = true;
    const int32_t left = 20 + 2 * kFrameStep;
    for (int32_t y = kFrameTop; y < kFrameTop + kFrameSize; ++y) {
        for (int32_t x = left; x < left + kFrameSize; ++x) {
            const QRgb rgb = view.at(x, y);
            // The frame's face may be left unfilled: the window's background shows there.
            if (rgb != 0 && rgb != 0xFFFFFF && rgb != screenshot::background_rgb())
                two_tone = false;
        }
    }
    check(two_tone, "the look-20 frame shows only black and white");
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;
    make_gadgets();
    make_frames();
    Window* window = OpenWindow(WA_Title, "Gadgets", WA_Left, 40, WA_Top, 60, WA_InnerWidth, 360,
                                WA_InnerHeight, 240, WA_Gadgets, &g_gadgets.chosen, WA_RefreshFunc,
                                draw_window, WA_BackFill, screenshot::background());
    check(window != nullptr, "the window opens");
    if (window == nullptr)
        return screenshot::failures();
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");
    // The back-fill beside the frames tells that the window is on the screen; the
    // gadgets and frames have been drawn once the screen stops changing.
    check(screenshot::wait_for([window] {
              return screenshot::window_shows(window, 350, 230, screenshot::background_rgb());
          }),
          "the window's background shows");
    const QImage screen = screenshot::settled_grab();
    screen.save(program.artifacts() + QStringLiteral("/osmark_gadgets.png"));
    const ClientView view(screen, window);
    check_selected(view);
    check_ghost(view);
    check_knob(view);
    check_frames(view);
    CloseWindow_(window);
    for (Object* frame : g_gadgets.frames)
        DisposeObject(frame);
    FreeBitMap(g_gadgets.knob.im_BitMap);
    return screenshot::failures();
}
