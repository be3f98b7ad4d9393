// Speed of the filter's rule language on long rule texts: ScanDXFFilter tries one delete
// rule of N bytes on an empty LINE. Each text must take time in proportion to N (the
// fitted complexity should read N, not N^2):
//   Open         N "(": refused at the depth limit;
//   Identifier   one identifier of N letters;
//   String       one string literal of N characters;
//   Sum          1+1+...+1;
//   Concat       'a'+'a'+...: one string grown term by term;
//   Subtract     'aa...a' - 'aa...ab' of N/2 and N/4 characters: a search that a plain
//                scan makes quadratic.
//
//   filter_expr_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "halvern/filter.h"
#include "halvern/items.h"

namespace {

std::string repeat(const std::string& part, size_t count)
{
    std::string text;
    text.reserve(part.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

enum Shape {
    Open,
    Identifier,
    String,
    Sum,
    Concat,
    Subtract
};

std::string rule_text(Shape shape, size_t n)
{
    // Appended piece by piece: g++ 12 warns falsely on a literal + std::string here.
    std::string text;
    switch (shape) {
    case Open:
        text.assign(n, '(');
        break;
    case Identifier:
        text.assign(n, 'a');
        break;
    case String:
        text.append("'").append(n, 'a').append("' = 'a'");
        break;
    case Sum:
        text.append("1").append(repeat("+1", n / 2));
        break;
    case Concat:
        text.append("'a'").append(repeat("+'a'", n / 4)).append(" = 'a'");
        break;
    case Subtract:
        text.append("'").append(n / 2, 'a').append("' - '").append(n / 4, 'a').append("b' = 'a'");
        break;
    }
    return text;
}

void BM_LongRule(benchmark::State& state, Shape shape)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string text = rule_text(shape, n);
    const DXFDeleteRule rule{DXFItemLine, text.c_str()};
    const TagItem tags[] = {{DXFF_Delete, reinterpret_cast<uintptr_t>(&rule)}, {TagEnd, 0}};
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanDXFFilter(tags));
    state.SetComplexityN(static_cast<int64_t>(n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}

#define LONG_RULE(shape)                         \
    BENCHMARK_CAPTURE(BM_LongRule, shape, shape) \
        ->RangeMultiplier(4)                     \
        ->Range(1 << 14, 1 << 22)                \
        ->Complexity()                           \
        ->Unit(benchmark::kMicrosecond)

LONG_RULE(Open);
LONG_RULE(Identifier);
LONG_RULE(String);
LONG_RULE(Sum);
LONG_RULE(Concat);
LONG_RULE(Subtract);

BENCHMARK_MAIN();
