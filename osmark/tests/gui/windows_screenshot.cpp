// windows_screenshot ARTIFACTS shows Osmark windows on a real X display (Xvfb) and checks
// the screen: a titled window whose refresh function fills its port with a chequered
// pattern shows the pattern at its client area's place on the screen
// (ARTIFACTS/osmark_window.png); a super-bitmap window, covered by another and uncovered,
// is repainted from its backing bitmap without its refresh function
// (ARTIFACTS/osmark_backing.png); a window with a menu strip of two titles shows a menu
// bar above its client area (ARTIFACTS/osmark_menus.png), and a popup painted by its
// refresh function stands over that window, which stays active, until a click inside
// closes it (ARTIFACTS/osmark_popup.png). Prints a verdict per check; the exit status is
// the number of checks that failed.

#include "osmark/blits.h"
#include "osmark/menus.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QMenuBar>

#include <cstdio>
#include <string>

namespace {

using screenshot::check;
using screenshot::grab;
using screenshot::pump;
using screenshot::screen_rgb;
using screenshot::wait_for;

// Colour values as the ports take them (0x00BBGGRR) and as the screen shows them.
constexpr Colour kNavy = 0x00800000;
constexpr Colour kOrange = 0x0000A5FF;
constexpr Colour kBlue = 0x00FF0000;
constexpr Colour kRed = 0x000000FF;
// Side of each pattern square in pixels. The fill loops step by it and pattern_at divides by it,
// so every pixel of a drawn square gets the colour of the square's corner.
constexpr int kSquare = 10;

// Navy and orange squares of 10 pixels, navy at the client area's corner.
Colour pattern_at(int x, int y)
{
    // The colour is chosen by the parity of the square's column plus row. (0, 0) gives 0+0, navy;
    // (15, 5) gives 1+0, orange; (150, 100) gives 15+10=25, orange; (299, 199) gives 29+19=48,
    // navy.
    return ((x / kSquare) + (y / kSquare)) % 2 == 0 ? kNavy : kOrange;
}

// Refresh function of the titled and menu windows. It fills the whole client area square by square
// between BeginRefresh and EndRefresh. A client size that is not a multiple of kSquare leaves the
// last squares reaching past the edge; 300 by 200 fits exactly.
void fill_pattern(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    for (int y = 0; y < window->win_ClientHeight; y += kSquare) {
        for (int x = 0; x < window->win_ClientWidth; x += kSquare) {
            const RectangleBox box{x, y, x + kSquare, y + kSquare};
            RectFill(window->win_RPort, &box, pattern_at(x, y));
        }
    }
    EndRefresh(window, &area);
}

// Counts every call of fill_blue, so the backing-bitmap check can show that its repaint came
// without the refresh function.
int g_backing_refreshes = 0;

// Refresh function of the super-bitmap window: one solid fill of the port, counted.
void fill_blue(Window* window)
{
    ++g_backing_refreshes;
    RECT area{};
    BeginRefresh(window, &area);
    SetRast(window->win_RPort, kBlue);
    EndRefresh(window, &area);
}

// Screen position of client (0, 0). The checks add client offsets to it to find a client point on
// a grabbed screen image.
POINT client_origin(const Window* window)
{
    POINT origin{0, 0};
    ClientToScreen(window->win_Handle, &origin);
    return origin;
}

// Whether the grabbed image shows the colour at a screen point. A point off the image counts as
// not showing. Only the low 24 bits are compared, because the QImage pixel carries alpha in its
// top byte, and screen_rgb turns the port's 0x00BBGGRR into the screen's order.
bool shows(const QImage& image, POINT at, Colour colour)
{
    if (!image.rect().contains(at.x, at.y))
        return false;
    return (image.pixel(at.x, at.y) & 0xFFFFFF) == (screen_rgb(colour) & 0xFFFFFF);
}

void check_titled_window(const QString& artifacts)
{
    // A titled window with a close gadget at (60, 80), with a 300 by 200 client area painted by
    // fill_pattern.
    Window* window =
        OpenWindow(WA_Title, "Osmark", WA_CloseGadget, 1, WA_Left, 60, WA_Top, 80, WA_InnerWidth,
                   300, WA_InnerHeight, 200, WA_RefreshFunc, fill_pattern);
    check(window != nullptr, "the titled window opens");
    if (window == nullptr)
        return;
    check(window->win_ClientWidth == 300 && window->win_ClientHeight == 200,
          "its client area is 300 by 200");
    // Showing answers WFLG_VISIBLE once the window is visible.
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");
    const POINT origin = client_origin(window);
    // Polls until both opposite client corners show their squares. The verdicts below come from a
    // grab taken after this wait.
    wait_for([origin] {
        const QImage now = grab();
        return shows(now, origin, pattern_at(0, 0)) &&
               shows(now, POINT{origin.x + 299, origin.y + 199}, pattern_at(299, 199));
    });
    const QImage screen = grab();
    screen.save(artifacts + QStringLiteral("/osmark_window.png"));
    bool pattern = true;
    // The sample points cover both colours and both corners. (0, 0), (299, 199) and (285, 5)
    // (28+0) are navy; (15, 5), (5, 15) and (150, 100) are orange.
    for (const POINT at : {POINT{0, 0}, POINT{15, 5}, POINT{5, 15}, POINT{150, 100},
                           POINT{299, 199}, POINT{285, 5}}) {
        const POINT on_screen{origin.x + at.x, origin.y + at.y};
        if (!shows(screen, on_screen, pattern_at(at.x, at.y))) {
            pattern = false;
            // Prints the pixel found, or 0 when the point lies off the image.
            std::printf("  client (%d, %d) at screen (%d, %d) is %08X\n", static_cast<int>(at.x),
                        static_cast<int>(at.y), static_cast<int>(on_screen.x),
                        static_cast<int>(on_screen.y),
                        screen.rect().contains(on_screen.x, on_screen.y)
                            ? screen.pixel(on_screen.x, on_screen.y)
                            : 0u);
        }
    }
    check(pattern, "the screen shows the pattern at the client area's screen box");
    // One pixel past the right edge (client x 300) must be neither pattern colour: the pattern
    // ends at the client area's edge.
    check(!shows(screen, POINT{origin.x + 300, origin.y + 100}, kOrange) &&
              !shows(screen, POINT{origin.x + 300, origin.y + 100}, kNavy),
          "and not right of it");
    // Closing and pumping before the next check keeps this window off the screen that the next
    // check grabs.
    CloseWindow_(window);
    pump();
}

void check_backing_bitmap(const QString& artifacts)
{
    // A super-bitmap window at (420, 80) with a 200 by 150 client area. It reports IDCMP_Refresh,
    // so the repaint below can be read back as a message.
    Window* window =
        OpenWindow(WA_SuperBitMap, 1, WA_Left, 420, WA_Top, 80, WA_InnerWidth, 200, WA_InnerHeight,
                   150, WA_RefreshFunc, fill_blue, WA_IDCMP, IDCMP_Refresh);
    check(window != nullptr && window->win_BackingBitMap != nullptr,
          "the super-bitmap window opens with its backing bitmap");
    if (window == nullptr)
        return;
    WindowVisibleState(window, WINDOW_SHOW);
    const POINT origin = client_origin(window);
    const POINT middle{origin.x + 30, origin.y + 30};
    // Client (30, 30). It lies under the cover opened below, and inside the box damaged
    // afterwards.
    wait_for([middle] { return shows(grab(), middle, kBlue); });
    // One call so far: the refresh function drew the picture that first appears.
    check(g_backing_refreshes == 1 && shows(grab(), middle, kBlue),
          "its refresh function drew the first picture, which shows");

    // Drawn into the backing bitmap only: the screen keeps the old picture.
    SetRast(window->win_RPort, kRed);
    pump();
    check(shows(grab(), middle, kBlue), "drawing into the backing bitmap shows nothing yet");

    // A borderless cover over screen x 400 to 520 and y 60 to 160. It overlaps the window's
    // top-left corner, including client (30, 30).
    Window* cover =
        OpenWindow(WA_Borderless, 1, WA_Left, 400, WA_Top, 60, WA_Width, 120, WA_Height, 100);
    WindowVisibleState(cover, WINDOW_SHOW);
    pump();
    WindowVisibleState(cover, WINDOW_HIDE);
    CloseWindow_(cover);
    // The platform keeps every window's pixels, so uncovering repaints nothing by itself:
    // the area that the cover hid is damaged, as a window system without kept pixels
    // damages it.
    const RECT uncovered{0, 0, 520 - origin.x, 160 - origin.y};
    // Damages the uncovered box. The wait below expects the red now held in the backing bitmap to
    // reach the screen there.
    RefreshWindowArea(window, &uncovered, 0);
    wait_for([middle] { return shows(grab(), middle, kRed); });
    const QImage screen = grab();
    screen.save(artifacts + QStringLiteral("/osmark_backing.png"));
    // Still one call: the red came from the backing bitmap, not from fill_blue.
    check(g_backing_refreshes == 1, "the refresh function was not called again");
    check(shows(screen, middle, kRed), "the uncovered area shows the backing bitmap");
    // origin.x is at least 420, so client x 150 lands at screen x 570 or more. That is right of
    // the damaged box, which ends at 520, so this pixel stays blue.
    check(shows(screen, POINT{origin.x + 150, origin.y + 120}, kBlue),
          "the area not damaged keeps its pixels");
    IDCMPMsg message{};
    // Takes the refresh message of this window off the queue; its code tells how the refresh was
    // made.
    const bool reported = PeekMsg(&message, window, IDCMP_Refresh, 1) != 0;
    check(reported && message.im_Code == 1, "the refresh is reported with code 1");
    CloseWindow_(window);
}

// Refresh function of the popup: one solid red fill, distinct from both pattern colours.
void fill_red(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    SetRast(window->win_RPort, kRed);
    EndRefresh(window, &area);
}

// The platform widget's QMenuBar child, or null when the handle has no widget or the widget has no
// bar.
QMenuBar* menu_bar_of(const Window* window)
{
    QWidget* widget = platform::WidgetOf(window->win_Handle);
    return widget != nullptr ? widget->findChild<QMenuBar*>() : nullptr;
}

void check_menus_and_popup(const QString& artifacts)
{
    // Two titles, each followed by its items, ended by MENUENTRY_END. The items carry the numbers
    // 1 to 3, and "Open" has a shortcut shown with Control.
    const MenuEntry entries[] = {
        {MENUENTRY_TITLE, "File", 0, 0, 0, 0, 0},
        {MENUENTRY_ITEM, "Open", 'o', MIF_SHOWSHORTCUT | MIF_CONTROL, 1, 0, 0},
        {MENUENTRY_ITEM, "Quit", 0, 0, 2, 0, 0},
        {MENUENTRY_TITLE, "Edit", 0, 0, 0, 0, 0},
        {MENUENTRY_ITEM, "Undo", 0, 0, 3, 0, 0},
        {MENUENTRY_END, nullptr, 0, 0, 0, 0, 0},
    };
    // The bar is built before the window and handed to it through WA_MenuStrip.
    Menu* bar = CreateMenusA(MENUKIND_BAR, entries, nullptr);
    Window* window =
        OpenWindow(WA_Title, "Menus", WA_Left, 60, WA_Top, 420, WA_InnerWidth, 300, WA_InnerHeight,
                   200, WA_RefreshFunc, fill_pattern, WA_MenuStrip, bar);
    check(bar != nullptr && window != nullptr, "a window with a menu strip of two titles opens");
    if (window == nullptr)
        return;
    WindowVisibleState(window, WINDOW_SHOW);
    ActivateWindow(window);
    const POINT origin = client_origin(window);
    // Polls until the bar is visible and the client corner shows its square.
    wait_for([window, origin] {
        const QMenuBar* strip = menu_bar_of(window);
        return strip != nullptr && strip->isVisible() && shows(grab(), origin, pattern_at(0, 0));
    });
    QImage screen = grab();
    screen.save(artifacts + QStringLiteral("/osmark_menus.png"));
    const QMenuBar* shown = menu_bar_of(window);
    // Height of one menu strip. The bar must be exactly this tall.
    const int strip = GetSystemMetrics(SM_CYMENU);
    check(shown != nullptr && shown->isVisible() && shown->actions().size() == 2,
          "it shows a menu bar of two titles");
    if (shown != nullptr) {
        const QRect box(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        // A QRect's bottom is top + height - 1, so bottom + 1 equal to origin.y puts the bar's
        // last row right above the client area's first row.
        check(box.bottom() + 1 == origin.y && box.left() == origin.x && box.height() == strip,
              "the menu bar lies right above the client area");
        // Half a strip above the client area, 150 pixels across: a point on the bar itself.
        const POINT on_bar{origin.x + 150, origin.y - strip / 2};
        check(!shows(screen, on_bar, kNavy) && !shows(screen, on_bar, kOrange),
              "the strip shows the bar, not the client area's pattern");
    }
    check(shows(screen, origin, pattern_at(0, 0)), "the client area below it shows its pattern");

    // Screen box of the popup: client (40, 40) to (160, 100), 120 by 60. Client (100, 70) is its
    // middle.
    const RectangleBox box{origin.x + 40, origin.y + 40, origin.x + 160, origin.y + 100};
    // The popup is owned by the menu window and painted by fill_red.
    Window* popup = ObtainPopup(window, &box, fill_red, nullptr, 0, nullptr);
    check(popup != nullptr && ShowPopup(popup, 1) == WFLG_VISIBLE, "a popup opens over it");
    wait_for([origin] { return shows(grab(), POINT{origin.x + 100, origin.y + 70}, kRed); });
    screen = grab();
    screen.save(artifacts + QStringLiteral("/osmark_popup.png"));
    check(shows(screen, POINT{origin.x + 100, origin.y + 70}, kRed),
          "the popup's refresh function painted it over its owner");
    check(shows(screen, POINT{origin.x + 200, origin.y + 150}, pattern_at(200, 150)),
          "the owner shows beside it");
    // Both the window's own flag and the platform's active window must still name the owner.
    check((window->win_Flags & WFLG_ACTIVE) != 0 && GetActiveWindow() == window->win_Handle,
          "the owner stays active");
    if (popup != nullptr) {
        // The cursor is set to the same point as the press. Popup-local (60, 30) is client (40+60,
        // 40+30) = (100, 70), the popup's middle.
        SetCursorPos(origin.x + 100, origin.y + 70);
        platform::test::SendMouseInput(popup->win_Handle, platform::test::MouseInput::Press,
                                       POINT{60, 30}, Qt::LeftButton, Qt::LeftButton);
        // The press closes the popup; the wait polls until the popup is no longer a valid window.
        wait_for([popup] { return IsWindowValid(popup) == 0; });
        check(IsWindowValid(popup) == 0, "a click inside the popup closes it");
        wait_for([origin] {
            return shows(grab(), POINT{origin.x + 100, origin.y + 70}, pattern_at(100, 70));
        });
        check(shows(grab(), POINT{origin.x + 100, origin.y + 70}, pattern_at(100, 70)),
              "the owner shows again where the popup stood");
    }
    // The strip is taken off before the window closes, and the menu is freed only after that, so
    // the bar is not freed while a window still holds it.
    ClearMenuStrip(window);
    CloseWindow_(window);
    FreeMenu(bar);
    pump();
}

}

int main(int argc, char** argv)
{
    // Exit status 2 marks a program that could not start. Otherwise the status is the number of
    // failed checks.
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;
    const QString& artifacts = program.artifacts();
    check_titled_window(artifacts);
    check_backing_bitmap(artifacts);
    check_menus_and_popup(artifacts);
    return screenshot::failures();
}
