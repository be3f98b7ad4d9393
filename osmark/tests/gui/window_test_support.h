// What the tests of Osmark's windows share: windows closed at the end of a test, the
// queue emptied before it, the mouse and the left button put where a test wants them,
// and a gadget class that records the methods it is sent.
#ifndef OSMARK_TESTS_WINDOW_TEST_SUPPORT_H
#define OSMARK_TESTS_WINDOW_TEST_SUPPORT_H

#include "osmark/classes.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace window_test {

// A window that the test closes at its end, whatever happens; a window closed before
// (CloseWindow_ leaves pointers it does not know alone) is no harm.
class OpenWindowGuard {
public:
    explicit OpenWindowGuard(Window* window) : m_window(window) {}
    ~OpenWindowGuard() { CloseWindow_(m_window); }
    OpenWindowGuard(const OpenWindowGuard&) = delete;
    OpenWindowGuard& operator=(const OpenWindowGuard&) = delete;
    Window* get() const { return m_window; }
    Window* operator->() const { return m_window; }

private:
    Window* m_window;
};

// Takes every message the calling thread posted off the queue.
inline int drain()
{
    int count = 0;
    IDCMPMsg message{};
    while (PeekMsg(&message, nullptr, 0, 1) != 0)
        ++count;
    return count;
}

// The messages of the window now pending, oldest first, left queued.
inline std::vector<IDCMPMsg> pending_of(const Window* window)
{
    struct Collect {
        const Window* window;
        std::vector<IDCMPMsg> found;
    } collect{window, {}};
    WalkMsgs(
        [](IDCMPMsg* message, void* data) {
            auto& into = *static_cast<Collect*>(data);
            if (message->im_Window == into.window)
                into.found.push_back(*message);
            return 0;
        },
        &collect);
    return collect.found;
}

// The mouse at a client point of the window, the left button held or not, as the window
// procedure reads them when a mouse message comes.
inline void put_mouse(const Window* window, POINT client, bool left_down)
{
    POINT screen = client;
    ClientToScreen(window->win_Handle, &screen);
    SetCursorPos(screen.x, screen.y);
    platform::test::SetKeyState(VK_LBUTTON, left_down);
}

inline LPARAM client_lparam(POINT client)
{
    return MAKELPARAM(client.x, client.y);
}

// A left press, a held move and a release at a client point of the window, as the
// platform delivers them.
inline void press_left(Window* window, POINT at)
{
    put_mouse(window, at, true);
    SendMessageW(window->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, client_lparam(at));
}

inline void move_mouse(Window* window, POINT at, bool held)
{
    put_mouse(window, at, held);
    SendMessageW(window->win_Handle, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, client_lparam(at));
}

inline void release_left(Window* window, POINT at)
{
    put_mouse(window, at, false);
    SendMessageW(window->win_Handle, WM_LBUTTONUP, 0, client_lparam(at));
}

// A gadget class whose dispatcher records the gadget methods it is sent.
struct GadgetCall {
    Gadget* gadget;
    uintptr_t method;
    uintptr_t word; // the third word of the message (the layout's initial flag, ...)
    GadgetContext context;
};

inline std::vector<GadgetCall>& gadget_calls()
{
    static std::vector<GadgetCall> calls;
    return calls;
}

inline uintptr_t record_gadget_method(Class* /*cl*/, Object* object, Msg* message)
{
    const auto* words = reinterpret_cast<const uintptr_t*>(message);
    GadgetCall call{reinterpret_cast<Gadget*>(object), message->MethodID, words[2], {}};
    if (const auto* context = reinterpret_cast<const GadgetContext*>(words[1]); context != nullptr)
        call.context = *context;
    gadget_calls().push_back(call);
    return 0;
}

// The recording class, made once and never freed (gadgets of it are plain records).
inline Class* recording_gadget_class()
{
    static Class* made = [] {
        Class* cl = MakeClass("recordinggadget", "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = record_gadget_method;
        return cl;
    }();
    return made;
}

// A custom gadget of the recording class at the box.
inline Gadget custom_gadget(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Gadget gadget{};
    gadget.gg_LeftEdge = left;
    gadget.gg_TopEdge = top;
    gadget.gg_Width = width;
    gadget.gg_Height = height;
    gadget.gg_GadgetType = GTYP_CUSTOMGADGET;
    gadget.gg_Activation = GACT_RELVERIFY;
    gadget.gg_Class = recording_gadget_class();
    return gadget;
}

inline size_t calls_of(uintptr_t method)
{
    size_t count = 0;
    for (const GadgetCall& call : gadget_calls()) {
        if (call.method == method)
            ++count;
    }
    return count;
}

}

#endif
