// What the programs that drive the viewer's windows on a real display wait for: the
// display's events (a window shown, input through the X test extension) and what the
// program does in answer come when the machine gets to them, so these waits run the
// message loop until the thing itself happened, up to the bound that only a hang reaches.
#ifndef VISTREL_TESTS_SCREENSHOT_WAITS_H
#define VISTREL_TESTS_SCREENSHOT_WAITS_H

#include "framework/forms.h"
#include "test_support/hang_bound.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace screenshot_checks {

// Pumps until the condition holds; false when it did not within the hang bound.
template <typename Condition>
bool pump_until(Condition condition, int wait_milliseconds = test_support::kHangMilliseconds)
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

// Whether the display shows the widget's window: the pointer of the display finds it
// only then.
inline bool exposed(const QWidget* widget)
{
    const QWindow* window = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    return window != nullptr && window->isExposed();
}

}

#endif
