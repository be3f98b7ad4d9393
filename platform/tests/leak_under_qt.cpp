// Leaks two blocks of its own from code that Qt runs, and ends normally: one from a slot
// that QMetaObject::invokeMethod queues, one from a window procedure that the platform
// dispatches inside an event loop of Qt's (as inside a popup menu's). The test
// (expect_leak_report.sh) passes only when LeakSanitizer reports both leaks and names
// these functions: the suppressions of Qt's own leaks must not hide a leak of ours that
// has Qt's frames below it.

#include "platform/qt.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"
#include "test_support/hang_bound.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

QEventLoop* g_menu_loop = nullptr;

// The leaked blocks are filled, so that neither the compiler nor the allocator can
// drop them.
void leak_from_slot()
{
    char* block = new char[97];
    std::memset(block, 's', 97);
}

bool g_window_leaked = false;

void leak_from_window_procedure()
{
    g_window_leaked = true;
    char* block = new char[89];
    std::memset(block, 'w', 89);
}

LRESULT leaking_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_LBUTTONDOWN) {
        leak_from_window_procedure();
        if (g_menu_loop != nullptr)
            g_menu_loop->quit();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void pump()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Makes the leaks under the program's application, which it then ends; 0 when the
// window procedure ran (the report shows whether the slot did).
int leak_under_qt(int& argc, char** argv)
{
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = leaking_procedure;
    window_class.lpszClassName = u"LeakingWindow";
    if (RegisterClassExW(&window_class) == 0)
        return 2;
    HWND window = CreateWindowExW(0, window_class.lpszClassName, u"leak", WS_POPUP | WS_VISIBLE, 0,
                                  0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    pump();
    if (window == nullptr || platform::WidgetOf(window) == nullptr) {
        std::fprintf(stderr, "no window with a widget\n");
        return 2;
    }

    // Input that arrives while Qt runs a loop of its own is dispatched from there.
    QEventLoop menu_loop;
    g_menu_loop = &menu_loop;
    QMetaObject::invokeMethod(&application, leak_from_slot, Qt::QueuedConnection);
    QTimer::singleShot(0, &application, [window] {
        platform::test::SendMouseInput(window, platform::test::MouseInput::Press, POINT{1, 2},
                                       Qt::LeftButton, Qt::LeftButton);
    });
    // Only when the dispatch is broken: the test then fails, not hangs.
    QTimer::singleShot(test_support::kHangMilliseconds, &menu_loop, &QEventLoop::quit);
    menu_loop.exec();
    g_menu_loop = nullptr;
    const bool dispatched = g_window_leaked;
    DestroyWindow(window);
    pump();
    return dispatched ? 0 : 3;
}

// The leak check at exit scans the stack for pointers from where it runs, below main's
// frame: a copy of a leaked block's address left in that dead part by the frames that
// made the leak would count as a reference. Not instrumented, so that the array lies on
// the real stack and not among the sanitizer's frames kept for use after return.
__attribute__((noinline, no_sanitize("address"))) void clear_dead_stack()
{
    volatile char area[256 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

}

int main(int argc, char** argv)
{
    const int status = leak_under_qt(argc, argv);
    clear_dead_stack();
    return status;
}
