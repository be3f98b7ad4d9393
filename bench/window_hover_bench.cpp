// The pointer's update over a window of custom gadgets, as every mouse move over it
// makes one: each gadget is asked whether it takes the pointer, and the gadget beneath
// the mouse is drawn for its hover as the mouse goes from one gadget to the next. A few
// other windows are open beside it, as a program's are.
//
//   PointerUpdate/N  one update (WM_SETCURSOR) over a window with N custom gadgets
//
//   window_hover_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kSide = 20;
constexpr int32_t kColumns = 8;

// Takes the pointer when it is over the gadget; draws nothing.
uintptr_t bench_gadget_dispatch(Class* /*cl*/, Object* /*object*/, Msg* message)
{
    if (message->MethodID != GM_POINTERTEST)
        return 0;
    return reinterpret_cast<const gpPointerTest*>(message)->gppt_Flags == 0 ? GMR_POINTERTAKEN : 0;
}

Class* bench_gadget_class()
{
    static Class* made = [] {
        Class* cl = MakeClass("hoverbenchgadget", "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = bench_gadget_dispatch;
        return cl;
    }();
    return made;
}

POINT centre_of(int32_t index)
{
    return POINT{(index % kColumns) * kSide + kSide / 2, (index / kColumns) * kSide + kSide / 2};
}

void PointerUpdate(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    std::vector<Gadget> gadgets(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Gadget& gadget = gadgets[static_cast<size_t>(i)];
        gadget.gg_LeftEdge = (i % kColumns) * kSide;
        gadget.gg_TopEdge = (i / kColumns) * kSide;
        gadget.gg_Width = kSide - 2;
        gadget.gg_Height = kSide - 2;
        gadget.gg_GadgetType = GTYP_CUSTOMGADGET;
        gadget.gg_Activation = GACT_RELVERIFY;
        gadget.gg_Class = bench_gadget_class();
        if (i + 1 < count)
            gadget.gg_NextGadget = &gadgets[static_cast<size_t>(i) + 1];
    }
    std::vector<Window*> others;
    for (int i = 0; i < 8; ++i)
        others.push_back(OpenWindowTagList(nullptr));
    Window* window = OpenWindow(WA_Gadgets, gadgets.data(), WA_Borderless, 1, WA_InnerWidth,
                                kColumns * kSide, WA_InnerHeight, (count / kColumns + 1) * kSide);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    WindowVisibleState(window, WINDOW_SHOW);
    // The mouse goes back and forth between the first two gadgets.
    POINT screen[2] = {centre_of(0), centre_of(1)};
    for (POINT& point : screen)
        ClientToScreen(window->win_Handle, &point);
    const auto cursor = reinterpret_cast<WPARAM>(window->win_Handle);
    const LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    int turn = 0;
    for (auto _ : state) {
        SetCursorPos(screen[turn].x, screen[turn].y);
        benchmark::DoNotOptimize(
            SendMessageW(window->win_Handle, WM_SETCURSOR, cursor, over_client));
        turn ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * count);
    CloseWindow_(window);
    for (Window* other : others)
        CloseWindow_(other);
}

}

BENCHMARK(PointerUpdate)->Arg(8)->Arg(64);

BENCHMARK_MAIN();
