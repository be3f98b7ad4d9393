// The editor's `find` of a pattern that the text does not hold: the search visits every
// line once with the skip table, so 200,000 lines should take about twice as long as
// 100,000 (the ratio is the figure to watch, the time per line its cause).
//
//   Absent/N  one `find` of an 8-character pattern over N lines of 60 characters (the
//             editor's creation and filling not timed)
//
//   editor_find_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "gui/classes/editor/editor_internal.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"

#include <cstdint>
#include <string>

namespace {

namespace ed = osmark::editor;

// A line of 60 characters of words whose letters vary with the line, none of which
// makes the pattern.
std::string line_text(int64_t index)
{
    std::string text;
    text.reserve(60);
    for (int64_t k = 0; text.size() < 60; ++k)
        text += (k % 7 == 6) ? ' ' : static_cast<char>('a' + (index * 3 + k) % 23);
    return text;
}

void BM_Absent(benchmark::State& state)
{
    const auto count = state.range(0);
    Object* editor = NewObject(ed::edit_class(), nullptr, GA_Width, 600, GA_Height, 400, TagEnd);
    if (editor == nullptr) {
        state.SkipWithError("no editor");
        return;
    }
    ed::EditData& data = *ed::edit_data(editor);
    data.undo_levels = 0;
    for (int64_t i = 0; i < count; ++i) {
        const std::string text = line_text(i);
        ed::insert_line(editor, data, static_cast<int32_t>(i), text.c_str());
    }
    for (auto _ : state) {
        ed::go_to(editor, data, 0, 0);
        data.flags &= ~ed::kError;
        const int32_t result = ed::run_command(editor, data, "find", {"zyxwvuts"});
        benchmark::DoNotOptimize(result);
        if (result != -1)
            state.SkipWithError("the pattern was found");
    }
    state.SetItemsProcessed(state.iterations() * count);
    DisposeObject(editor);
}

}

BENCHMARK(BM_Absent)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
