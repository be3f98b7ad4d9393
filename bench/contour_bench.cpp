// Speed of contouring with nesting levels on drawings of many separate, overlapping
// lines: N LINEs across a band 100 units high and N/2 units wide, each from a point
// of its foot to a point of its top chosen at random (the same for every run), so
// that most lines cross many others and the boxes of nearly all overlap. No two lines
// share an end: every line is an open contour of its own.
//   FilterDXF/DeleteRule/N   FilterDXF with one delete rule (that deletes nothing):
//                            the contours with levels are found before the first pass;
//   Contour/Chains/N         ContourDXFDrawingEx on the read drawing, without levels;
//   Contour/Levels/N         the same with levels; its counter levels_s is the time of
//                            the nesting step alone (this run's time less that of a
//                            contouring without levels, run once more outside the
//                            measured loop).
//   Contour/Squares/N        contouring with levels of N closed contours: N/2 squares
//                            of four LINEs in rows that overlap their neighbours, each
//                            with a smaller square inside; counter levels_s as above.
//   FilterDXF/ParallelApart/N and FilterDXF/ParallelClose/N
//                            FilterDXF with the delete rule on N parallel LINEs at 45
//                            degrees, 50 units long in x and y, one beside the other
//                            100 units apart (no two boxes meet) or 0.01 units apart
//                            (the boxes of nearly all overlap): no two lines meet or
//                            lie along one line, and all have the same direction.
// Each benchmark runs once and counts processor time.
//
//   contour_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <unistd.h>

#include "dxf_generator.h"
#include "halvern/contours.h"
#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/filter.h"
#include "halvern/items.h"
#include "osmark/variables.h"

namespace {

std::string g_folder;
std::string g_output;

double cpu_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

std::string group(int code, const std::string& value)
{
    return std::to_string(code) + "\n" + value + "\n";
}

std::string real(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A fixed pseudo-random sequence in [0, 1).
class Sequence {
public:
    double next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    uint64_t m_state = 12345;
};

std::string overlapping_lines(int count)
{
    Sequence random;
    const double width = count / 2.0;
    std::string text = group(0, "SECTION") + group(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const double x1 = random.next() * width;
        const double x2 = random.next() * width;
        const double y1 = random.next() * 5.0;
        const double y2 = 100.0 - random.next() * 5.0;
        text += group(0, "LINE") + group(8, "0") + group(10, real(x1)) + group(20, real(y1)) +
                group(30, "0") + group(11, real(x2)) + group(21, real(y2)) + group(31, "0");
    }
    return text + group(0, "ENDSEC") + group(0, "EOF");
}

std::string square(double x, double y, double side)
{
    const double corners[5][2] = {
        {x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    std::string text;
    for (int k = 0; k < 4; ++k)
        text += group(0, "LINE") + group(8, "0") + group(10, real(corners[k][0])) +
                group(20, real(corners[k][1])) + group(30, "0") +
                group(11, real(corners[k + 1][0])) + group(21, real(corners[k + 1][1])) +
                group(31, "0");
    return text;
}

// count closed contours: squares of side 10 every 7 units (so that each crosses its
// neighbours), 50 to a row, each holding a square of side 2.
std::string nested_squares(int count)
{
    std::string text = group(0, "SECTION") + group(2, "ENTITIES");
    for (int i = 0; i < count / 2; ++i) {
        const double x = (i % 50) * 7.0;
        const double y = (i / 50) * 7.0;
        text += square(x, y, 10.0) + square(x + 1.0, y + 1.0, 2.0);
    }
    return text + group(0, "ENDSEC") + group(0, "EOF");
}

// count LINEs of direction (1, 1), each from a point of the line through the origin
// across them, spacing units from the one before.
std::string parallel_lines(int count, double spacing)
{
    const double step = spacing / std::sqrt(2.0);
    std::string text = group(0, "SECTION") + group(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const double x = -step * i;
        const double y = step * i;
        text += group(0, "LINE") + group(8, "0") + group(10, real(x)) + group(20, real(y)) +
                group(30, "0") + group(11, real(x + 50.0)) + group(21, real(y + 50.0)) +
                group(31, "0");
    }
    return text + group(0, "ENDSEC") + group(0, "EOF");
}

enum class Drawing {
    Lines,
    Squares,
    ParallelApart,
    ParallelClose
};

constexpr Drawing kDrawings[] = {Drawing::Lines, Drawing::Squares, Drawing::ParallelApart,
                                 Drawing::ParallelClose};

const char* file_name(Drawing drawing)
{
    switch (drawing) {
    case Drawing::Lines:
        return "/lines";
    case Drawing::Squares:
        return "/squares";
    case Drawing::ParallelApart:
        return "/parallel_apart";
    case Drawing::ParallelClose:
        return "/parallel_close";
    }
    return "/other";
}

std::string drawing_text(int count, Drawing drawing)
{
    switch (drawing) {
    case Drawing::Lines:
        return overlapping_lines(count);
    case Drawing::Squares:
        return nested_squares(count);
    case Drawing::ParallelApart:
        return parallel_lines(count, 100.0);
    case Drawing::ParallelClose:
        return parallel_lines(count, 0.01);
    }
    return {};
}

std::string input_path(int count, Drawing drawing = Drawing::Lines)
{
    const std::string path = g_folder + file_name(drawing) + std::to_string(count) + ".dxf";
    if (access(path.c_str(), R_OK) != 0)
        std::ofstream(path, std::ios::binary) << drawing_text(count, drawing);
    return path;
}

void filter_with_delete_rule(benchmark::State& state, Drawing drawing)
{
    const std::string input = input_path(static_cast<int>(state.range(0)), drawing);
    static const DXFDeleteRule rule{DXFItemLine, "x1 > 1000000"};
    const TagItem tags[] = {{DXFF_Delete, reinterpret_cast<uintptr_t>(&rule)}, {TagEnd, 0}};
    for (auto _ : state) {
        const int32_t result = FilterDXF(input.c_str(), g_output.c_str(), tags);
        if (result != 0)
            state.SkipWithError(("FilterDXF returned " + std::to_string(result)).c_str());
    }
}

void BM_FilterDeleteRule(benchmark::State& state)
{
    filter_with_delete_rule(state, Drawing::Lines);
}

void BM_FilterParallelApart(benchmark::State& state)
{
    filter_with_delete_rule(state, Drawing::ParallelApart);
}

void BM_FilterParallelClose(benchmark::State& state)
{
    filter_with_delete_rule(state, Drawing::ParallelClose);
}

// Seconds of one contouring of the drawing (read beforehand), without and with levels.
double contouring_seconds(benchmark::State& state, const std::string& input, int32_t levels,
                          int32_t& contours)
{
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    double seconds = 0.0;
    if (ReadDXF(input.c_str(), &drawing) != 0) {
        state.SkipWithError("ReadDXF failed");
    } else {
        const double start = cpu_seconds();
        ContourDXFDrawingEx(&drawing, 1e-6, 1, 0, levels, nullptr, nullptr);
        seconds = cpu_seconds() - start;
    }
    contours = drawing.dxf_ContourTable.ct_N;
    FreeDXFDrawing(&drawing);
    return seconds;
}

void run_contouring(benchmark::State& state, Drawing kind, int32_t levels)
{
    const std::string input = input_path(static_cast<int>(state.range(0)), kind);
    double seconds = 0.0;
    int32_t contours = 0;
    for (auto _ : state)
        seconds = contouring_seconds(state, input, levels, contours);
    state.counters["contours"] = contours;
    if (levels != 0)
        state.counters["levels_s"] = seconds - contouring_seconds(state, input, 0, contours);
}

void BM_ContourChains(benchmark::State& state)
{
    run_contouring(state, Drawing::Lines, 0);
}

void BM_ContourLevels(benchmark::State& state)
{
    run_contouring(state, Drawing::Lines, 1);
}

void BM_ContourSquares(benchmark::State& state)
{
    run_contouring(state, Drawing::Squares, 1);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_folder = dxf_bench::make_temp_folder("tarvek-contour-bench");
    if (g_folder.empty()) {
        std::fprintf(stderr, "contour_bench: cannot make a temporary folder\n");
        return 1;
    }
    g_output = g_folder + "/filtered.dxf";
    // The filter's own temporary files go into the same folder.
    if (SetVar("TMP", g_folder.c_str(), -1, 0) == 0) {
        std::fprintf(stderr, "contour_bench: cannot point TMP at the temporary folder\n");
        return 1;
    }
    struct Registered {
        const char* name;
        void (*function)(benchmark::State&);
        int64_t larger; // the second size
    };
    // The parallel lines go to 16,000 (a file of 1 MB), where a search that looks at
    // every line of one direction takes seconds.
    const Registered benchmarks[] = {{"FilterDXF/DeleteRule", BM_FilterDeleteRule, 4000},
                                     {"FilterDXF/ParallelApart", BM_FilterParallelApart, 16000},
                                     {"FilterDXF/ParallelClose", BM_FilterParallelClose, 16000},
                                     {"Contour/Chains", BM_ContourChains, 4000},
                                     {"Contour/Levels", BM_ContourLevels, 4000},
                                     {"Contour/Squares", BM_ContourSquares, 4000}};
    for (const Registered& registered : benchmarks)
        benchmark::RegisterBenchmark(registered.name, registered.function)
            ->Arg(2000)
            ->Arg(registered.larger)
            ->Iterations(1)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const int count : {2000, 4000, 16000})
        for (const Drawing drawing : kDrawings)
            std::remove((g_folder + file_name(drawing) + std::to_string(count) + ".dxf").c_str());
    std::remove(g_output.c_str());
    rmdir(g_folder.c_str());
    return 0;
}
