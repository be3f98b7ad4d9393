// Opening a screen's inspector at its warnings. The screen file holds strings and a
// picture table in which one picture in ten is missing, each a warning; the inspector
// has about N entries. ShowTreeWarnings visits every entry once, so 20,000 entries
// should take about twice as long as 10,000 (under 2.5 times).
//
//   ShowTreeWarnings/N  one call on N entries (the inspector's creation not timed)
//
//   inspector_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/memory.h"
#include "osmark/tree.h"
#include "screens/inspector_tree.h"

#include <cstdint>
#include <vector>

namespace {

struct Inspected {
    std::vector<void*> strings;
    std::vector<void*> pictures;
    QXScreenTable string_table{};
    QXScreenTable picture_table{};
    QXScreenFile file{};
    QXScreenRec screen{};

    explicit Inspected(int64_t entries)
    {
        static char text[] = "string";
        const int64_t missing = entries / 10;
        strings.assign(static_cast<size_t>(entries - missing), text);
        pictures.assign(static_cast<size_t>(missing), nullptr);
        string_table = QXScreenTable{static_cast<int32_t>(strings.size()), strings.data()};
        picture_table = QXScreenTable{static_cast<int32_t>(pictures.size()), pictures.data()};
        file.sf_Strings = &string_table;
        file.sf_Pictures = &picture_table;
        NewTree(&screen.sc_Inspector);
        screen.sc_NodePool = CreatePool(2048, 2048);
        screen.sc_File = &file;
        trennic::CreateInspector(&screen);
    }
    ~Inspected()
    {
        trennic::FreeInspector(&screen);
        DeletePool(screen.sc_NodePool);
    }
    Inspected(const Inspected&) = delete;
    Inspected& operator=(const Inspected&) = delete;
};

void BM_ShowTreeWarnings(benchmark::State& state)
{
    Inspected inspected(state.range(0));
    if (inspected.screen.sc_TreeGadget == nullptr) {
        state.SkipWithError("no inspector");
        return;
    }
    for (auto _ : state)
        ShowTreeWarnings(nullptr, &inspected.screen);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}

BENCHMARK(BM_ShowTreeWarnings)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
