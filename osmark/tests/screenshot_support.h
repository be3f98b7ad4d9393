// What Osmark's screenshot programs share: a verdict line per check with a count of the
// failed ones, the pumping that lets windows paint and Qt show them, the grab of the
// screen, and colours as the screen shows them.
#ifndef OSMARK_TESTS_SCREENSHOT_SUPPORT_H
#define OSMARK_TESTS_SCREENSHOT_SUPPORT_H

#include "osmark/messages.h"
#include "osmark/raster_ports.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <cstdio>
#include <string>

namespace screenshot {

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

// Lets the windows handle their messages and Qt put their pixels on the screen.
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

}

#endif
