// System metrics, system colours, system parameters and device capabilities, from one
// fixed table at 96 dots per inch.

#include "gdi/gdi_objects.h"
#include "kernel/locale_answers.h"
#include "kernel/make_win32_error.h"
#include "qt/qt_pump.h"
#include "user/user_state.h"
#include "platform/system_metrics.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <array>
#include <atomic>
#include <utility>

namespace platform::user {
namespace {

// Used only when no positive size has been set through set_desktop_size and no usable Qt screen
// size can be read.
constexpr int kDefaultDesktopWidth = 1920;
constexpr int kDefaultDesktopHeight = 1080;
constexpr int kDotsPerInch = 96;

// Zero means unset. Width and height are stored and loaded as two separate atomics, not as one
// pair.
std::atomic<int> g_desktop_width{0};
std::atomic<int> g_desktop_height{0};

// One row of the metrics table. GetSystemMetrics scans the rows in order, and an index with no row
// yields 0.
struct Metric {
    int index;
    int value;
};

// The classic desktop's sizes at 96 dots per inch.
constexpr std::array kMetrics{
    Metric{SM_CXVSCROLL, 17},
    Metric{SM_CYHSCROLL, 17},
    Metric{SM_CYCAPTION, 22},
    Metric{SM_CXBORDER, 1},
    Metric{SM_CYBORDER, 1},
    Metric{SM_CXDLGFRAME, 3},
    Metric{SM_CYDLGFRAME, 3},
    Metric{SM_CYVTHUMB, 17},
    Metric{SM_CXHTHUMB, 17},
    Metric{SM_CXICON, 32},
    Metric{SM_CYICON, 32},
    Metric{SM_CXCURSOR, 32},
    Metric{SM_CYCURSOR, 32},
    Metric{SM_CYMENU, 19},
    Metric{SM_CYVSCROLL, 17},
    Metric{SM_CXHSCROLL, 17},
    Metric{SM_SWAPBUTTON, 0},
    Metric{SM_CXMIN, 112},
    Metric{SM_CYMIN, 27},
    Metric{SM_CXSIZE, 18},
    Metric{SM_CYSIZE, 18},
    Metric{SM_CXFRAME, 4},
    Metric{SM_CYFRAME, 4},
    Metric{SM_CXMINTRACK, 112},
    Metric{SM_CYMINTRACK, 27},
    Metric{SM_CXDOUBLECLK, 4},
    Metric{SM_CYDOUBLECLK, 4},
    Metric{SM_CMOUSEBUTTONS, 3},
    Metric{SM_CXEDGE, 2},
    Metric{SM_CYEDGE, 2},
    Metric{SM_CXSMICON, 16},
    Metric{SM_CYSMICON, 16},
    Metric{SM_CXDRAG, 4},
    Metric{SM_CYDRAG, 4},
    Metric{SM_MOUSEWHEELPRESENT, 1},
    Metric{SM_CMONITORS, 1},
    Metric{SM_CXFOCUSBORDER, 1},
    Metric{SM_CYFOCUSBORDER, 1},
};

// The classic desktop's colours, 0x00BBGGRR.
constexpr std::array<COLORREF, COLOR_MENUBAR + 1> kColours{
    RGB(200, 200, 200), // COLOR_SCROLLBAR
    RGB(0, 0, 0),       // COLOR_BACKGROUND
    RGB(153, 180, 209), // COLOR_ACTIVECAPTION
    RGB(191, 205, 219), // COLOR_INACTIVECAPTION
    RGB(240, 240, 240), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(100, 100, 100), // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(180, 180, 180), // COLOR_ACTIVEBORDER
    RGB(244, 247, 252), // COLOR_INACTIVEBORDER
    RGB(171, 171, 171), // COLOR_APPWORKSPACE
    RGB(51, 153, 255),  // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240), // COLOR_BTNFACE
    RGB(160, 160, 160), // COLOR_BTNSHADOW
    RGB(109, 109, 109), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(67, 78, 84),    // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105), // COLOR_3DDKSHADOW
    RGB(227, 227, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(0, 0, 0),       // 25: none
    RGB(0, 102, 204),   // COLOR_HOTLIGHT
    RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),  // COLOR_MENUHILIGHT
    RGB(240, 240, 240), // COLOR_MENUBAR
};

// Size in pixels that desktop_size gives back to GetSystemMetrics.
struct DesktopSize {
    int width;
    int height;
};

// What tests set, else the screens of the program's Qt application (read on its thread
// only), else a common desktop.
DesktopSize desktop_size(bool virtual_desktop)
{
    // Both values must be positive for the override to apply. For example, set_desktop_size(1280,
    // 0) is ignored and the Qt screen or the default is used instead.
    const int width = g_desktop_width.load();
    const int height = g_desktop_height.load();
    if (width > 0 && height > 0)
        return DesktopSize{width, height};
    // Qt is asked only on its own thread. It is also asked only when the application is a
    // QGuiApplication, since a plain QCoreApplication casts to null.
    if (is_qt_thread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
            // With virtual_desktop set, this reads the primary screen's virtual desktop size from
            // Qt. Otherwise it reads that screen's own size.
            const QSize size = virtual_desktop ? screen->virtualSize() : screen->size();
            // An empty Qt size falls through to the 1920 by 1080 default.
            if (!size.isEmpty())
                return DesktopSize{size.width(), size.height()};
        }
    }
    return DesktopSize{kDefaultDesktopWidth, kDefaultDesktopHeight};
}

}

// A positive width and height together override every desktop-size lookup. Storing zero or a
// negative value in either restores the Qt or default size.
void set_desktop_size(int width, int height)
{
    g_desktop_width.store(width);
    g_desktop_height.store(height);
}

}

using namespace platform::user;

extern "C" {

// The full-screen and maximized sizes return the whole desktop size, with nothing taken off for a
// taskbar. The virtual screen's origin is always 0, 0.
PLATFORM_API int GetSystemMetrics(int index) noexcept
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
        return desktop_size(false).width;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED:
        return desktop_size(false).height;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_DBCSENABLED: {
        // With no injected locale answers, double-byte support reads as off (0).
        const PlatformLocaleAnswers* answers = platform::injected_locale();
        return answers != nullptr && answers->dbcs_enabled != 0 ? 1 : 0;
    }
    case SM_CXVIRTUALSCREEN:
        return desktop_size(true).width;
    case SM_CYVIRTUALSCREEN:
        return desktop_size(true).height;
    default:
        // Every index not handled above is looked up in kMetrics; an unknown index gives 0.
        for (const Metric& metric : kMetrics) {
            if (metric.index == index)
                return metric.value;
        }
        return 0;
    }
}

PLATFORM_API DWORD GetSysColor(int index) noexcept
{
    // Valid indexes run from 0 through COLOR_MENUBAR. Anything outside that range gives 0, the
    // same value as black.
    if (index < 0 || static_cast<size_t>(index) >= kColours.size())
        return 0;
    return kColours[static_cast<size_t>(index)];
}

PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT /*parameter*/, LPVOID value,
                                        UINT /*win_ini*/) noexcept
{
    // A null output pointer fails before any action is checked, even for an unknown action.
    if (value == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each helper writes through value as the type its action expects, so the caller's buffer must
    // be a UINT or a BOOL to match. The parameter and win_ini arguments are ignored.
    const auto answer_uint = [&](UINT answer) {
        *static_cast<UINT*>(value) = answer;
        return TRUE;
    };
    const auto answer_bool = [&](BOOL answer) {
        *static_cast<BOOL*>(value) = answer;
        return TRUE;
    };
    switch (action) {
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
        return answer_uint(3);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        return answer_uint(4);
    case SPI_GETMOUSEHOVERTIME:
        return answer_uint(400);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT:
        return answer_uint(1);
    case SPI_GETDRAGFULLWINDOWS:
        return answer_bool(TRUE);
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU:
        return answer_bool(FALSE);
    // The work area is the full desktop size read through GetSystemMetrics, so a test override
    // applies here too.
    case SPI_GETWORKAREA:
        *static_cast<RECT*>(value) =
            RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    default:
        // An unknown action fails with the same error as a null pointer and leaves *value
        // untouched.
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

PLATFORM_API int GetDeviceCaps(HDC hdc, int index) noexcept
{
    // A handle that does not resolve to a DeviceContext makes every capability 0.
    const auto* dc = platform::gdi::object_of_kind<platform::gdi::DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    bool screen = false;
    {
        // The user lock is held only while the handle is checked as a screen DC.
        const UserLock lock(user_mutex());
        screen = is_screen_dc(hdc);
    }
    // Screen DCs report the desktop size, while other DCs report their own surface size.
    const int width = screen ? GetSystemMetrics(SM_CXSCREEN) : dc->read_surface().width;
    const int height = screen ? GetSystemMetrics(SM_CYSCREEN) : dc->read_surface().height;
    constexpr double kMillimetresPerInch = 25.4;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case HORZSIZE:
        // The size is converted to millimetres at 96 dots per inch and rounded. For example, 1920
        // × 25.4 / 96 = 508.0 gives 508, and 1080 pixels gives 285.75 + 0.5, truncated to 286.
        return static_cast<int>(width * kMillimetresPerInch / kDotsPerInch + 0.5);
    case VERTSIZE:
        return static_cast<int>(height * kMillimetresPerInch / kDotsPerInch + 0.5);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY:
        // The answer is always 96, whatever the real screen's density, and HORZSIZE and VERTSIZE
        // use the same figure.
        return kDotsPerInch;
    // Square pixels, in the proportions of a display.
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // 51 is the diagonal of a 36 by 36 pixel, since √(36² + 36²) ≈ 50.9, rounded.
        return 51;
    default:
        // Unknown capability indexes give 0.
        return 0;
    }
}
}
