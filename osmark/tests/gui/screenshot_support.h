// What Osmark's screenshot programs share: their start, a verdict line per check with a
// count of the failed ones, the window's back-fill and refresh, the waits for the windows
// to paint and Qt to show them, the grab of the screen, and colours and points as the
// screen shows them.
#ifndef OSMARK_TESTS_SCREENSHOT_SUPPORT_H
#define OSMARK_TESTS_SCREENSHOT_SUPPORT_H

#include "osmark/hooks.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/user_paint.h"
#include "test_support/run_until.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace screenshot {

// A light grey on which black and white both show.
constexpr Colour kBackground = 0x00E0E0E0;
// What a pixel off the screen reads as: no colour of the screen's.
constexpr QRgb kOffScreen = 0x1000000u;

// The start of a program: called with the artifacts folder alone, it runs Qt's
// application in the C locale (Qt's start sets the locale from the environment) and
// makes the folder; otherwise it prints the usage and is false.
class Program {
public:
    Program(int& argc, char** argv)
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s ARTIFACTS\n", argv[0]);
            return;
        }
        m_application.emplace(argc, argv);
        std::setlocale(LC_ALL, "C");
        m_artifacts = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(m_artifacts);
    }
    explicit operator bool() const { return m_application.has_value(); }
    const QString& artifacts() const { return m_artifacts; }

private:
    std::optional<QApplication> m_application;
    QString m_artifacts;
};

// The number of checks that failed: the program's exit status.
inline int& failures()
{
    static int count = 0;
    return count;
}

inline void check(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++failures();
}

// A colour as the ports take it (0x00BBGGRR) as the screen shows it.
inline QRgb screen_rgb(Colour colour)
{
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// The background as a pixel of the grab reads it, without its alpha.
inline QRgb background_rgb()
{
    return screen_rgb(kBackground) & 0xFFFFFF;
}

inline uintptr_t fill_background(Hook* /*hook*/, void* object, void* message)
{
    RectFill(static_cast<RastPort*>(object), static_cast<const RectangleBox*>(message),
             kBackground);
    return 0;
}

// The window back-fill that paints the background.
inline Hook* background()
{
    static Hook hook{{nullptr, nullptr}, fill_background, nullptr, 0};
    return &hook;
}

// A window's refresh function: the refresh bracket fills the background and draws the
// gadgets.
inline void draw_window(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    EndRefresh(window, &area);
}

// Runs the windows' messages, the thread's and Qt's events until the condition holds;
// false when it did not within the wait, by default the bound that only a hang reaches.
inline bool wait_for(const std::function<bool()>& condition,
                     int wait_milliseconds = test_support::kHangMilliseconds)
{
    return x_pointer::run_until(
        [&condition] {
            ProcessMsgs();
            return condition();
        },
        wait_milliseconds);
}

// Lets the windows handle the messages that are there and Qt the events that are there,
// for some rounds, without waiting for anything: only where nothing afterwards depends on
// it (what is checked next is waited for, or must not have happened).
inline void pump()
{
    for (int round = 0; round < 20; ++round) {
        ProcessMsgs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

inline QImage grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QImage();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The grab once the screen stayed the same over a whole round of the windows' messages
// and Qt's events (what was still to be painted or shown is then on it), or the last one
// when the wait is over.
inline QImage settled_grab()
{
    QImage shown;
    wait_for([&shown] {
        QImage next = grab();
        const bool settled = !shown.isNull() && next == shown;
        shown = std::move(next);
        return settled;
    });
    return shown;
}

// The screen's colour at a point without its alpha, kOffScreen off the screen.
inline QRgb pixel(const QImage& screen, int x, int y)
{
    return screen.rect().contains(x, y) ? screen.pixel(x, y) & 0xFFFFFF : kOffScreen;
}

// A point of the window's client area on the screen.
inline POINT on_screen(const Window* window, int32_t x, int32_t y)
{
    POINT point{x, y};
    ClientToScreen(window->win_Handle, &point);
    return point;
}

// A view of a grab in the window's client coordinates.
class ClientView {
public:
    ClientView(QImage image, const Window* window)
        : m_image(std::move(image)), m_origin(on_screen(window, 0, 0))
    {
    }
    QRgb at(int32_t x, int32_t y) const { return pixel(m_image, m_origin.x + x, m_origin.y + y); }

private:
    QImage m_image;
    POINT m_origin{0, 0};
};

// Whether the screen shows the colour (without its alpha) at a client point of the window.
inline bool window_shows(const Window* window, int32_t x, int32_t y, QRgb rgb)
{
    return ClientView(grab(), window).at(x, y) == rgb;
}

}

#endif
