// prop_gadgets_screenshot ARTIFACTS shows a window with a horizontal scroller and a
// slider with a number field on a real X display (Xvfb) and works them as a user does,
// through the X test extension: a click on the scroller's forward arrow steps it one
// unit; the slider's knob dragged from its start to the far end takes the slider to its
// maximum, and the number field shows that level (ARTIFACTS/osmark_prop_gadgets.png).
// Prints a verdict per check; the exit status is the number of checks that failed, 77
// when the display has no test extension.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"
#include "osmark/prop_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/string_gadgets.h"
#include "osmark/windows.h"
#include "screenshot_pointer.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>

namespace {

using screenshot::check;
using screenshot::on_screen;
using screenshot::wait_for;

intptr_t attribute(Object* object, uint32_t id)
{
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return static_cast<intptr_t>(value);
}

Gadget& gadget(Object* object)
{
    return *reinterpret_cast<Gadget*>(object);
}

bool shows_background(const Window* window)
{
    return screenshot::window_shows(window, 300, 150, screenshot::background_rgb());
}

void play(screenshot::PointerScript& script, const char* what)
{
    script.start();
    check(wait_for([&script] { return script.finished(); }), what);
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;
    screenshot::PointerScript probe;
    if (!probe.available()) {
        std::printf("skipped: the display has no test extension\n");
        return 77;
    }
    Object* scroller =
        NewObject(nullptr, "scrollgclass", GA_Left, 20, GA_Top, 20, GA_Width, 240, GA_Height, 20,
                  PGA_Freedom, PROP_FREEHORIZ, PGA_Total, 50, PGA_Visible, 10, GA_ID, 5);
    Object* slider = NewObject(nullptr, "slidergclass", GA_Left, 20, GA_Top, 70, GA_Width, 240,
                               GA_Height, 22, PGA_Freedom, PROP_FREEHORIZ, SLIDERA_NumberDigits, 3,
                               SLIDERA_Min, 0, SLIDERA_Max, 9, GA_ID, 6);
    check(scroller != nullptr && slider != nullptr, "the scroller and the slider are made");
    if (scroller == nullptr || slider == nullptr)
        return screenshot::failures();
    gadget(scroller).gg_NextGadget = &gadget(slider);
    Window* window =
        OpenWindow(WA_Title, "Proportional gadgets", WA_Left, 40, WA_Top, 60, WA_InnerWidth, 320,
                   WA_InnerHeight, 170, WA_Gadgets, &gadget(scroller), WA_IDCMP,
                   IDCMP_GadgetPressed | IDCMP_GadgetReleased, WA_RefreshFunc,
                   screenshot::draw_window, WA_BackFill, screenshot::background());
    check(window != nullptr, "the window opens");
    if (window == nullptr)
        return screenshot::failures();
    WindowVisibleState(window, WINDOW_SHOW);
    check(wait_for([window] { return shows_background(window); }), "the window shows");

    // The scroller's forward arrow is its last part: a click there steps it.
    const Gadget& bar = gadget(scroller);
    const POINT arrow = on_screen(window, bar.gg_LeftEdge + bar.gg_Width - 8, bar.gg_TopEdge + 10);
    screenshot::PointerScript click;
    click.move(arrow.x, arrow.y);
    // In one go: a press held long enough would step on by itself.
    click.click();
    play(click, "the click on the forward arrow is played");
    check(wait_for([scroller] { return attribute(scroller, PGA_Top) == 1; }),
          "the forward arrow steps the scroller one unit");

    // The knob starts at level 0, at the left of its container.
    Object* knob = reinterpret_cast<Object*>(attribute(slider, SLIDERA_PropObject));
    Object* number = reinterpret_cast<Object*>(attribute(slider, SLIDERA_NumberObject));
    check(knob != nullptr, "the slider has its knob");
    if (knob == nullptr)
        return screenshot::failures();
    const Gadget& track = gadget(knob);
    const PropSpecial& info = *static_cast<PropSpecial*>(track.gg_SpecialInfo);
    const int32_t y = track.gg_TopEdge + track.gg_Height / 2;
    const POINT from = on_screen(window, track.gg_LeftEdge + info.LeftBorder + 3, y);
    const POINT to = on_screen(window, track.gg_LeftEdge + track.gg_Width + 20, y);
    const QImage before_drag = screenshot::grab();
    screenshot::PointerScript drag;
    drag.move(from.x, from.y);
    drag.press();
    drag.glide(from.x, from.y, to.x, to.y, 20);
    drag.release();
    play(drag, "the knob drag is played");
    check(wait_for([slider] { return attribute(slider, SLIDERA_Level) == 9; }),
          "the dragged knob takes the slider to its maximum");
    check(number != nullptr &&
              wait_for([number] { return attribute(number, STRINGA_LongVal) == 9; }),
          "the number field shows the level");
    // What the gadgets draw in answer to input reaches the screen without a repaint.
    check(wait_for([&before_drag] { return screenshot::grab() != before_drag; }),
          "the moved knob shows without a repaint");
    screenshot::settled_grab().save(program.artifacts() +
                                    QStringLiteral("/osmark_prop_gadgets.png"));

    CloseWindow_(window);
    DisposeObject(scroller);
    DisposeObject(slider);
    return screenshot::failures();
}
