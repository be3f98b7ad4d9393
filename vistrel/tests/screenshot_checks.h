// What the programs that check the viewer's windows on a real display share: a check
// that prints its verdict and counts failures, colours as the pictures hold them, the
// message loop pumped for some rounds (what the program does by itself, its messages and
// their paints, with nothing to wait for: screenshot_waits.h waits for the display), and
// a window's picture.
#ifndef VISTREL_TESTS_SCREENSHOT_CHECKS_H
#define VISTREL_TESTS_SCREENSHOT_CHECKS_H

#include "framework/forms.h"
#include "framework/graphics.h"

#include <QtCore/QCoreApplication>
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

// Runs the program's messages and Qt's events that are there, without waiting for more.
inline void pump(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        fw::Application->ProcessMessages();
        QCoreApplication::processEvents();
    }
}

inline QImage picture(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}

#endif
