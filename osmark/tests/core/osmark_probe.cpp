// A program that tests start as a child process to see Osmark's start-up and
// shut-down from outside: the argument string, the program folder and the report at
// unload, also after point buffers were left in use and on the free list, windows
// left open or stale, windows left open after a click or with a button held, the
// platform's thread state asked for by the library's clean-up, and the classes expunged by
// the program itself.

#include "osmark/classes.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/point_buffers.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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
