// The Qt side of waiting for messages on the Qt application's thread.

#include "qt/qt_pump.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <limits>

namespace platform::user {

// Returns false before a Qt application exists and after it is gone, since there is then no
// application thread to compare with.
bool is_qt_thread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->thread() == QThread::currentThread();
}

void qt_process_pending()
{
    if (is_qt_thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Returns at once off the Qt thread, so Qt is only run from its own thread.
void qt_wait(std::optional<uint64_t> milliseconds)
{
    if (!is_qt_thread())
        return;
    // A timer of our own ends the wait when the next platform timer is due.
    static thread_local QTimer* deadline = nullptr;
    if (milliseconds.has_value()) {
        if (deadline == nullptr) {
            deadline = new QTimer;
            deadline->setSingleShot(true);
            // The timer is deleted with the application; a later call then creates a fresh one.
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
                delete deadline;
                deadline = nullptr;
            });
        }
        // QTimer::start takes an int, so a longer wait is cut to INT_MAX milliseconds, about 24.8
        // days, and the wait simply ends early.
        const uint64_t limit = std::numeric_limits<int>::max();
        deadline->start(static_cast<int>(std::min(*milliseconds, limit)));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Stopped so that a later wait with no limit is not ended by this timer.
    if (deadline != nullptr)
        deadline->stop();
}

void qt_wake()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    // Wakes the dispatcher of the application's thread, not the caller's, which is what lets any
    // thread call this.
    if (QAbstractEventDispatcher* dispatcher =
            QAbstractEventDispatcher::instance(application->thread()))
        dispatcher->wakeUp();
}

}
