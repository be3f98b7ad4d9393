// Passing announcements through models and sliders, and taking objects in and out of
// lists: the paths that a dragged slider knob runs on every pointer move.
//
//   ModelNotify/N      one announcement passed through a model of N interconnection
//                      members, each to a notification function that does nothing
//   SliderLevel/Span   a slider's level set back and forth (the model clamps and
//                      announces it to the number field, the knob and the target);
//                      Span 0 a range of 100 levels, 1 the whole 32 bits
//   AddAndRemove       one object added at the end of a list and taken out again
//
//   model_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/lists.h"
#include "osmark/notify_classes.h"
#include "osmark/prop_gadgets.h"

#include <cstdint>

namespace {

uintptr_t hear_nothing(Object*, TagItem*, uintptr_t)
{
    return 0;
}

void BM_ModelNotify(benchmark::State& state)
{
    const auto count = state.range(0);
    Object* listener = NewObject(nullptr, "notifyclass", NTFA_Function, hear_nothing);
    Object* model = NewObject(nullptr, "modelclass");
    if (listener == nullptr || model == nullptr) {
        state.SkipWithError("no model");
        return;
    }
    for (int64_t i = 0; i < count; ++i)
        DoMethod(model, OM_ADDMEMBER, NewObject(nullptr, "icclass", ICNA_Target, listener));
    TagItem tags[] = {{GA_ID, 1}, {SLIDERA_Level, 5}, {TagEnd, 0}};
    for (auto _ : state) {
        UpdateMsg notify{OM_NOTIFY, tags, nullptr, 0};
        benchmark::DoNotOptimize(DoMethodA(model, reinterpret_cast<Msg*>(&notify)));
    }
    state.SetItemsProcessed(state.iterations() * count);
    DisposeObject(model);
    DisposeObject(listener);
}
BENCHMARK(BM_ModelNotify)->Arg(2)->Arg(64);

void BM_SliderLevel(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    const auto minimum = static_cast<uintptr_t>(static_cast<intptr_t>(whole ? INT32_MIN : 0));
    const uintptr_t maximum = whole ? INT32_MAX : 100;
    Object* slider = NewObject(nullptr, "slidergclass", SLIDERA_NumberWidth, 40, SLIDERA_Min,
                               minimum, SLIDERA_Max, maximum);
    if (slider == nullptr) {
        state.SkipWithError("no slider");
        return;
    }
    uintptr_t level = 0;
    for (auto _ : state) {
        level = level == 10 ? 90 : 10;
        TagItem tags[] = {{SLIDERA_Level, level}, {TagEnd, 0}};
        SetMsg set{OM_SET, tags, nullptr};
        benchmark::DoNotOptimize(DoMethodA(slider, reinterpret_cast<Msg*>(&set)));
    }
    DisposeObject(slider);
}
BENCHMARK(BM_SliderLevel)->Arg(0)->Arg(1);

void BM_AddAndRemove(benchmark::State& state)
{
    List list;
    NewList(&list);
    Object* object = NewObject(nullptr, "rootclass");
    if (object == nullptr) {
        state.SkipWithError("no object");
        return;
    }
    for (auto _ : state) {
        DoMethod(object, OM_ADDTAIL, &list);
        DoMethod(object, OM_REMOVE);
    }
    DisposeObject(object);
}
BENCHMARK(BM_AddAndRemove);

}

BENCHMARK_MAIN();
