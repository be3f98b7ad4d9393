// What the programs that check the viewer's windows on a real display share: a check
// that prints its verdict and counts failures, colours as the pictures hold them, the
// message loop pumped (for some rounds, or until something happens), and a window's
// picture.
#ifndef VISTREL_TESTS_SCREENSHOT_CHECKS_H
#define VISTREL_TESTS_SCREENSHOT_CHECKS_H

#include "framework/forms.h"
#include "framework/graphics.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <string>

namespace screenshot_checks {

// The number of checks that failed so far; the program's exit status follows it.
inline int& Failures()
{
    static int failures = 0;
    return failures;
}

inline void check(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++Failures();
}

inline QRgb rgb_of(fw::TColor colour)
{
    const fw::TColor rgb = fw::ColorToRGB(colour);
    return qRgb(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

inline bool same(QRgb pixel, QRgb colour)
{
    return (pixel & 0xFFFFFF) == (colour & 0xFFFFFF);
}

inline void pump(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        fw::Application->ProcessMessages();
        QCoreApplication::processEvents();
    }
}

// Pumps until the condition holds or the wait is over, by the clock rather than by rounds:
// on a loaded machine the display's events and the program's timers come in late.
template <typename Condition>
bool pump_until(Condition condition, int wait_milliseconds = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > wait_milliseconds)
            return false;
        fw::Application->ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

inline QImage picture(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}

#endif
