// Test programs that drive a real display wait for what another program or the display
// does: this runs the thread's messages, and Qt's events with them, until it happens. The
// wait is over only when the hang bound is (hang_bound.h).
#ifndef TARVEK_TEST_SUPPORT_RUN_UNTIL_H
#define TARVEK_TEST_SUPPORT_RUN_UNTIL_H

#include "platform/user_messages.h"
#include "test_support/hang_bound.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <functional>

namespace x_pointer {

// False when the condition did not come true within the wait.
inline bool run_until(const std::function<bool()>& condition,
                      int wait_milliseconds = test_support::kHangMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > wait_milliseconds)
            return false;
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}

#endif
