// Filling a tree gadget the way a caller reads a long list of items: every node goes
// under one collapsed parent, right after the node inserted before it. Each insertion
// should take the same time whatever the number of nodes already there, so 200,000
// nodes should take about twice as long as 100,000.
//
//   InsertAfterLast/N  N nodes inserted (the tree's creation and disposal not timed)
//
//   tree_gadget_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/list_gadgets.h"
#include "osmark/tree_gadgets.h"

#include <cstdint>

namespace {

TreeGadgetNode* insert(Object* tree, TreeGadgetNode* parent, uintptr_t position, const char* text)
{
    tmInsert message{TM_INSERT, nullptr, parent, position, reinterpret_cast<uintptr_t>(text), 0};
    return reinterpret_cast<TreeGadgetNode*>(DoMethodA(tree, reinterpret_cast<Msg*>(&message)));
}

void BM_InsertAfterLast(benchmark::State& state)
{
    const auto count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Object* tree = NewObject(nullptr, "treegclass", GA_Width, 300, GA_Height, 200, TagEnd);
        if (tree == nullptr) {
            state.SkipWithError("no tree gadget");
            return;
        }
        TreeGadgetNode* parent = insert(tree, nullptr, TREEPOS_LAST, "parent");
        state.ResumeTiming();
        TreeGadgetNode* last = insert(tree, parent, TREEPOS_LAST, "node");
        for (int64_t i = 1; i < count && last != nullptr; ++i)
            last = insert(tree, parent, reinterpret_cast<uintptr_t>(last), "node");
        state.PauseTiming();
        if (last == nullptr)
            state.SkipWithError("an insertion failed");
        DisposeObject(tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}

BENCHMARK(BM_InsertAfterLast)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
