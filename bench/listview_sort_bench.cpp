// SortAll of one group of 10,000 or 100,000 items captioned at random, with the quick and
// the merge sorter, under an ascending column: ten times the items should cost about
// twelve times as much (n log n, not n squared). Each run starts from the order in which
// the items were made; the time includes the layout that follows the sort. The sorter
// alone is measured too.

#include "framework/forms.h"
#include "listview/control/listview.h"
#include "listview/control/managers.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace fw;
using namespace vistrel::listview;

namespace {

// Captions of eight letters in both cases, so that the comparison folds case.
QString random_caption(std::mt19937& random)
{
    static const QString letters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString caption;
    caption.reserve(8);
    for (int i = 0; i < 8; ++i)
        caption += letters[static_cast<int>(random() % 52u)];
    return caption;
}

// A control with one ascending column and one group of items captioned at random, in
// the order they were made.
struct SortFixture {
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    TLqColumn* column = nullptr;
    TLqGroup* group = nullptr;
    std::vector<TLqItem*> shuffled;

    SortFixture(TLqSortAlgorithm algorithm, int count)
    {
        lv->SetBounds(0, 0, 800, 600);
        lv->HandleNeeded();
        // One column in place of the one the control made itself at its first size change.
        lv->BeginUpdate();
        lv->Header()->Columns()->Clear(true);
        column = lv->Header()->Columns()->Add(nullptr);
        lv->EndUpdate();
        column->SetSortDirection(esdAscending);
        lv->Selection()->SetFocusedColumn(column);
        lv->Sort()->SetAlgorithm(algorithm);
        group = lv->Groups()->Add(nullptr);
        std::mt19937 random(12345);
        // Numbering the list after every Add would make filling it quadratic.
        lv->BeginUpdate();
        lv->Items()->SetReIndexDisable(true);
        for (int i = 0; i < count; ++i)
            group->Items()->Add(nullptr)->SetCaption(random_caption(random));
        lv->Items()->SetReIndexDisable(false);
        lv->EndUpdate(false);
        for (int i = 0; i < count; ++i)
            shuffled.push_back(group->Item(i));
    }
    void unsort()
    {
        for (size_t i = 0; i < shuffled.size(); ++i)
            group->Items()->SetItems(static_cast<int>(i), shuffled[i]);
    }
};

// Pushes the items out of the processor's caches: a click on a column meets them cold,
// whereas a run of SortAll finds a small list still cached from the run before.
void evict_caches()
{
    static std::vector<char> sweep(64u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::DoNotOptimize(sweep.data());
}

enum class SortRun {
    SortAll,          // the sort with the layout after it
    SortAllColdCache, // the same from cold caches, as a click on a column starts it
    SorterOnly        // the sorter alone on the same items: its share of SortAll
};

template <SortRun run>
void sort_benchmark(benchmark::State& state)
{
    SortFixture fixture(static_cast<TLqSortAlgorithm>(state.range(0)),
                        static_cast<int>(state.range(1)));
    TLqItems* items = fixture.group->Items();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.unsort();
        if constexpr (run == SortRun::SortAllColdCache)
            evict_caches();
        state.ResumeTiming();
        if constexpr (run == SortRun::SorterOnly)
            fixture.lv->Sort()->Sorter()->Sort(fixture.column, items, 0, items->Count() - 1,
                                               nullptr, nullptr, false);
        else
            fixture.lv->Sort()->SortAll(false);
        benchmark::ClobberMemory();
    }
}

void sort_cases(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"algorithm", "items"})
        ->Args({esaQuickSort, 10000})
        ->Args({esaQuickSort, 100000})
        ->Args({esaMergeSort, 10000})
        ->Args({esaMergeSort, 100000})
        ->Unit(benchmark::kMillisecond);
}

void BM_SortAll(benchmark::State& state)
{
    sort_benchmark<SortRun::SortAll>(state);
}
BENCHMARK(BM_SortAll)->Apply(sort_cases);

void BM_SortAllColdCache(benchmark::State& state)
{
    sort_benchmark<SortRun::SortAllColdCache>(state);
}
BENCHMARK(BM_SortAllColdCache)->Apply(sort_cases);

void BM_SorterOnly(benchmark::State& state)
{
    sort_benchmark<SortRun::SorterOnly>(state);
}
BENCHMARK(BM_SorterOnly)->Apply(sort_cases);

// Clearing a laid-out group of 10,000 or 100,000 items: ten times the items should cost
// about ten times as much.
void BM_ClearItems(benchmark::State& state)
{
    std::unique_ptr<SortFixture> fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        fixture = std::make_unique<SortFixture>(esaMergeSort, static_cast<int>(state.range(0)));
        // Laid out, so that the group lists its visible items.
        fixture->lv->Sort()->SortAll(false);
        state.ResumeTiming();
        fixture->group->Items()->Clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearItems)
    ->ArgNames({"items"})
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
}
