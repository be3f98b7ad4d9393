// A program that tests start as a child process to see Osmark's start-up and
// shut-down from outside: the argument string, the program folder and the report at
// unload, also after point buffers were left in use and on the free list, windows
// left open or stale, windows left open after a click or with a button held, the
// platform's thread state asked for by the library's clean-up, waits for messages in an
// exit handler, threads of the program's that post messages while it exits, and the
// classes expunged by the program itself.

#include "osmark/classes.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/point_buffers.h"
#include "osmark/windows.h"
#include "platform/handles.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "test_support/hang_bound.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

// Asks the platform for the thread's input state and queue as code on the library's exit
// list may, when the thread's own queue was taken down already; prints what it answered.
void ask_the_platform_at_exit()
{
    MSG message{};
    std::printf("capture %d focus %d active %d key %d peek %d post %d\n",
                GetCapture() != nullptr ? 1 : 0, GetFocus() != nullptr ? 1 : 0,
                GetActiveWindow() != nullptr ? 1 : 0, GetKeyState(VK_LBUTTON) != 0 ? 1 : 0,
                PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE ? 1 : 0,
                PostMessageW(nullptr, WM_USER, 0, 0) != FALSE ? 1 : 0);
    std::fflush(stdout);
}

// A program's own exit handler that asks for a window and looks at its messages (a "save
// before you go?" dialog): it runs after the platform took the thread's queue down.
void open_a_window_at_exit()
{
    Window* window = OpenWindowTagList(nullptr);
    ProcessMsgs();
    std::printf("opened %d\n", window != nullptr ? 1 : 0);
    std::fflush(stdout);
    CloseWindow_(window);
}

// The wait that the program's exit handler runs, and the window it waits on, left open.
const char* g_wait_at_exit = "";
Window* g_awaited = nullptr;

// A hook that lets the first look go by and ends the wait at the next.
uintptr_t end_at_second_look(Hook* hook, void* /*window*/, void* /*mask*/)
{
    return hook->h_Data++ > 0 ? 1 : 0;
}

// A program's own exit handler that waits for a message after the platform took the
// thread's queue down: nothing can come any more, so each wait ends at once, saying so.
// A wait that went on would go on for ever: the watchdog then ends the program by its
// signal, past the bound that only a hang reaches.
void wait_at_exit()
{
    alarm(test_support::kHangMilliseconds / 1000);
    const char* wait = g_wait_at_exit;
    MSG platform_message{};
    IDCMPMsg message{};
    message.im_Class = IDCMP_MouseButton;
    message.im_Window = g_awaited;
    if (std::strcmp(wait, "WaitMsg") == 0) {
        std::printf("answered %d\n", static_cast<int>(WaitMsg(g_awaited, 0, nullptr)));
    } else if (std::strcmp(wait, "WaitMsg with a hook") == 0) {
        Hook hook{{nullptr, nullptr}, end_at_second_look, nullptr, 0};
        std::printf("answered %d\n", static_cast<int>(WaitMsg(g_awaited, 0, &hook)));
    } else if (std::strcmp(wait, "GetMsg") == 0) {
        GetMsg(&message, g_awaited);
        std::printf("class %u window %d\n", message.im_Class, message.im_Window != nullptr);
    } else if (std::strcmp(wait, "GetMsg of the thread") == 0) {
        GetMsg(&message, nullptr);
        std::printf("class %u window %d\n", message.im_Class, message.im_Window != nullptr);
    } else if (std::strcmp(wait, "GetMessageW") == 0) {
        const BOOL posted = PostMessageW(nullptr, WM_USER, 0, 0);
        const BOOL got = GetMessageW(&platform_message, nullptr, 0, 0);
        std::printf("post %d get %d quit %d\n", posted, got,
                    platform_message.message == WM_QUIT ? 1 : 0);
    } else if (std::strcmp(wait, "GetMessageW after a timer") == 0) {
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, nullptr);
        const BOOL got = GetMessageW(&platform_message, nullptr, 0, 0);
        std::printf("timer %d get %d\n", timer != 0 ? 1 : 0, got);
    } else if (std::strcmp(wait, "GetMessageW after a key translated") == 0) {
        MSG key{};
        key.message = WM_KEYDOWN;
        key.wParam = 'A';
        const BOOL translated = TranslateMessage(&key);
        const BOOL got = GetMessageW(&platform_message, nullptr, 0, 0);
        std::printf("translated %d get %d\n", translated, got);
    } else if (std::strcmp(wait, "EasyRequest") == 0) {
        // Asked of the user on standard error, or refused its window: either way it ends.
        EasyRequest(g_awaited, "At exit", "Save first?", "Yes|No");
        std::printf("ended\n");
    } else if (std::strcmp(wait, "WaitMessage") == 0) {
        std::printf("answered %d\n", WaitMessage());
    } else if (std::strcmp(wait, "MsgWaitForMultipleObjects") == 0) {
        const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        std::printf("failed %d\n", woke == WAIT_FAILED ? 1 : 0);
    } else {
        std::printf("no such wait\n");
    }
    std::fflush(stdout);
    alarm(0);
}

// Messages that the program's own threads put on the queue, and how many.
std::atomic<unsigned> g_posted{0};

// A thread of the program's that puts messages on the queue for as long as the process
// lives: on through the main thread's exit and the library's clean-ups.
void post_for_ever()
{
    for (;;) {
        IDCMPMsg message{};
        message.im_Class = IDCMP_GadgetPressed;
        PutMsg(&message);
        g_posted.fetch_add(1, std::memory_order_relaxed);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "argstr") == 0) {
        std::printf("[%s]", GetArgStr());
        return 0;
    }
    if (std::strcmp(mode, "progdir") == 0) {
        char folder[512];
        if (!GetProgramDir(folder, sizeof folder))
            return 1;
        std::printf("%s", folder);
        return 0;
    }
    if (std::strcmp(mode, "report") == 0 && argc == 3) {
        DebugOn(DebugAllocations);
        const int blocks = std::atoi(argv[2]);
        for (int i = 0; i < blocks; ++i)
            FreeVec(AllocVec(16));
        return 0;
    }
    if (std::strcmp(mode, "pointbuffers") == 0) {
        DebugOn(DebugAllocations);
        PointBuffer deleted = PointBufferCreate();
        PointBuffer grown = PointBufferCreate();
        PointBuffer kept = PointBufferCreate();
        if (deleted == nullptr || grown == nullptr || kept == nullptr)
            return 1;
        PointBufferSetCount(grown, 500);
        PointBufferDelete(deleted);
        return 0; // grown and kept stay in use until unload
    }
    if (std::strcmp(mode, "windows") == 0) {
        DebugOn(DebugAllocations | DebugWindows);
        Window* owner = OpenWindow(WA_Title, "left open");
        Window* owned = OpenWindow(WA_Owner, owner);
        Window* kept = OpenWindowTagList(nullptr);
        if (owner == nullptr || owned == nullptr || kept == nullptr)
            return 1;
        CloseWindow_(owner);
        return 0; // owned stays stale and kept open until unload
    }
    if (std::strcmp(mode, "clicked") == 0 && argc == 3) {
        // A window pressed on, the button released or still held, left open until unload.
        const char* how = argv[2];
        Window* window =
            OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60, WA_IDCMP, IDCMP_MouseButton);
        if (window == nullptr)
            return 1;
        WindowVisibleState(window, WINDOW_SHOW);
        const LPARAM at = MAKELPARAM(20, 20);
        if (std::strcmp(how, "right") == 0) {
            SendMessageW(window->win_Handle, WM_RBUTTONDOWN, MK_RBUTTON, at);
            return 0;
        }
        if (std::strcmp(how, "middle") == 0) {
            SendMessageW(window->win_Handle, WM_MBUTTONDOWN, MK_MBUTTON, at);
            return 0;
        }
        platform::test::SetKeyState(VK_LBUTTON, true);
        SendMessageW(window->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (std::strcmp(how, "released") == 0) {
            platform::test::SetKeyState(VK_LBUTTON, false);
            SendMessageW(window->win_Handle, WM_LBUTTONUP, 0, at);
        }
        return 0;
    }
    if (std::strcmp(mode, "queue_at_exit") == 0) {
        // A window with the focus and the mouse captured, left open: its thread's queue is
        // taken down at exit before the library's clean-up runs.
        Window* window = OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60);
        if (window == nullptr)
            return 1;
        WindowVisibleState(window, WINDOW_SHOW);
        SetCapture(window->win_Handle);
        AddExitProc(&LibraryExitList, ask_the_platform_at_exit);
        return 0;
    }
    if (std::strcmp(mode, "open_at_exit") == 0) {
        std::atexit(open_a_window_at_exit);
        return 0;
    }
    if (std::strcmp(mode, "wait_at_exit") == 0 && argc == 3) {
        g_wait_at_exit = argv[2];
        g_awaited = OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60, WA_IDCMP,
                               IDCMP_MouseButton | IDCMP_CloseRequest);
        if (g_awaited == nullptr)
            return 1;
        WindowVisibleState(g_awaited, WINDOW_SHOW);
        std::atexit(wait_at_exit);
        return 0;
    }
    if (std::strcmp(mode, "post_while_exiting") == 0) {
        // The queue is full and turning over (the oldest record goes for each new one)
        // before the main thread returns.
        constexpr unsigned kThreads = 4;
        for (unsigned i = 0; i < kThreads; ++i)
            std::thread(post_for_ever).detach();
        while (g_posted.load(std::memory_order_relaxed) < kThreads * 1000)
            std::this_thread::yield();
        return 0;
    }
    if (std::strcmp(mode, "expunge") == 0) {
        // Objects of the classes whose set-ups leave clean-ups of their own.
        for (const char* name : {"slidergclass", "listgclass", "treegclass", "frameiclass"}) {
            Object* object = NewObject(nullptr, name, TagEnd);
            if (object == nullptr)
                return 1;
            DisposeObject(object);
        }
        ExpungeClasses();
        ExpungeClasses();
        return 0; // the unload cleans up after the program's own expunge
    }
    return 2;
}
