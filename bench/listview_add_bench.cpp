// Filling the list-view control's film strip the way the viewer fills it after listing a
// folder: the items cleared, then one item added and captioned per drawing, with no
// update held, so that every Add lays the strip out and repaints what it must. 2,000,
// 4,000, 8,000 and 16,000 drawings: the time an item (counter "per_item") should stay
// about the same at every count. The same fill in the icon view (the vertical flow) and
// the report view (the rows under the header) lays out in the other two ways.
//
// The film strip's window is 1920 by 150 pixels, as in the main window, the other views'
// 640 by 450; the benchmark needs a Qt platform (QT_QPA_PLATFORM=offscreen without a
// display).

#include "framework/forms.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/model/items.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fw;
using namespace vistrel::listview;

namespace {

TOwned<TLqListview> control(TLqListStyle view)
{
    TOwned<TLqListview> control(new TLqListview(nullptr));
    control->SetBorderStyle(bsNone);
    if (view == elsFilmStrip)
        control->SetBounds(0, 0, 1920, 150);
    else
        control->SetBounds(0, 0, 640, 450);
    control->HandleNeeded();
    control->SetView(view);
    control->Selection()->SetMultiSelect(true);
    return control;
}

void add_one_by_one(benchmark::State& state, TLqListStyle view)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<QString> captions;
    captions.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        captions.push_back(QStringLiteral("drawing_%1.dxf").arg(i));
    TOwned<TLqListview> list = control(view);
    for (auto _ : state) {
        state.PauseTiming();
        list->Items()->Clear();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            list->Items()->Add(nullptr)->SetCaption(captions[static_cast<size_t>(i)]);
        benchmark::ClobberMemory();
    }
    // Seconds per item: the whole fill's time over the count of items.
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void counts(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"items"})->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(
        benchmark::kMillisecond);
}

void BM_FilmStripAddOneByOne(benchmark::State& state)
{
    add_one_by_one(state, elsFilmStrip);
}
BENCHMARK(BM_FilmStripAddOneByOne)->Apply(counts);

void BM_IconViewAddOneByOne(benchmark::State& state)
{
    add_one_by_one(state, elsIcon);
}
BENCHMARK(BM_IconViewAddOneByOne)->Apply(counts);

void BM_ReportAddOneByOne(benchmark::State& state)
{
    add_one_by_one(state, elsReport);
}
BENCHMARK(BM_ReportAddOneByOne)->Apply(counts);

}
