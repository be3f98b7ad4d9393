// TTimer on the platform's timers: each timer has a hidden window of its own that
// receives its WM_TIMER messages.

#include "framework/forms.h"
#include "forms/guarded_call.h"
#include "framework/stdctrls.h"
#include "platform/kernel.h"
#include "platform/user_input.h"

namespace fw {
namespace {

// Each timer has a window of its own, so one fixed id is enough.
constexpr UINT_PTR kTimerId = 1;
constexpr const char16_t* kTimerWindowClass = u"FwTimerWindow";

void register_timer_class()
{
    // The class is registered at most once per process.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = fw_timer_window_procedure;
    window_class.lpszClassName = kTimerWindowClass;
    // A class that already exists counts as registered.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
    registered = true;
}

}

// Only WM_TIMER is handled here; every other message goes to the default procedure.
LRESULT fw_timer_window_procedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) noexcept
{
    if (msg != WM_TIMER)
        return DefWindowProcW(window, msg, wparam, lparam);
    // The user data holds the TTimer that update_timer stored; the destructor sets it back to 0.
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (timer == nullptr)
        return 0;
    // The handler may free the timer: nothing below touches it.
    forms::guarded_call(nullptr, [timer] { timer->Timer(); });
    FreeDeviceContexts();
    return 0;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    // update_timer makes a window only when the timer is enabled with a nonzero interval.
    update_timer();
}

TTimer::~TTimer()
{
    // The timer is stopped and the user data cleared before the window is destroyed, so a WM_TIMER
    // already queued finds no timer.
    if (m_window != nullptr) {
        KillTimer(m_window, kTimerId);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void TTimer::SetEnabled(bool enabled)
{
    // Setting the same value again does nothing; a real change restarts the count from zero, since
    // update_timer kills the running timer first.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update_timer();
}

void TTimer::SetInterval(UINT milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    update_timer();
}

void TTimer::update_timer()
{
    if (m_window != nullptr)
        KillTimer(m_window, kTimerId);
    // A disabled timer or one with interval 0 keeps its window but has no running timer; the
    // window is reused when the timer starts again.
    if (!m_enabled || m_interval == 0)
        return;
    if (m_window == nullptr) {
        register_timer_class();
        m_window = CreateWindowExW(0, kTimerWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        if (m_window == nullptr)
            throw EOutOfResources(QStringLiteral("Not enough timers available"));
        // The window procedure finds the timer through this value.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (SetTimer(m_window, kTimerId, m_interval, nullptr) == 0)
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
}

void TTimer::Timer()
{
    if (OnTimer)
        OnTimer(this);
}

}
