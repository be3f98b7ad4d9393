// Reading speed of IGES arcs placed by transformation matrices.
//
// Three files of 20000 circular arcs (type 100) each, written once into a temporary
// folder that is removed at the end: without a matrix ("Plain"), all placed by one
// matrix that turns them a quarter and moves them ("Rigid", placed point by point), and
// all by one that doubles them ("Scaled", placed as their exact image). Each benchmark
// reads its file into a new drawing.
//
//   iges_read_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "test_support/iges_writer.h"
#include "halvern/drawing.h"
#include "halvern/iges.h"

namespace {

constexpr int kArcs = 20000;

std::string g_folder;

std::string path_of(const char* name)
{
    return g_folder + "/" + name + ".igs";
}

// kArcs arcs of radius 1 to 5 on a grid, half of them whole circles, each placed by the
// matrix when one is given.
bool write_file(const char* name, const char* matrix)
{
    iges_writer::IgesFile file;
    if (matrix != nullptr)
        file.entities.push_back({124, std::string(matrix) + ";"});
    for (int i = 0; i < kArcs; ++i) {
        const double x = 20.0 * (i % 100);
        const double y = 20.0 * (i / 100);
        const double r = 1.0 + i % 5;
        char text[160];
        if (i % 2 == 0)
            std::snprintf(text, sizeof text, "0,%g,%g,%g,%g,%g,%g;", x, y, x + r, y, x + r, y);
        else
            std::snprintf(text, sizeof text, "0,%g,%g,%g,%g,%g,%g;", x, y, x + r, y, x, y + r);
        iges_writer::Entity arc{100, text};
        arc.matrix = matrix != nullptr ? iges_writer::de(0) : 0;
        file.entities.push_back(arc);
    }
    const std::string text = iges_writer::write_iges(file);
    FILE* out = std::fopen(path_of(name).c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

void remove_files()
{
    for (const char* name : {"plain", "rigid", "scaled"})
        std::remove(path_of(name).c_str());
    if (!g_folder.empty())
        rmdir(g_folder.c_str());
}

void BM_ReadIGES(benchmark::State& state, const char* name)
{
    const std::string path = path_of(name);
    int32_t items = 0;
    for (auto _ : state) {
        DXFDrawingRec drawing{};
        NewDXFDrawing(&drawing);
        const int32_t result = ReadIGES(path.c_str(), &drawing);
        items = drawing.dxf_ItemBuffer.ib_N;
        FreeDXFDrawing(&drawing);
        if (result != 0) {
            state.SkipWithError("ReadIGES failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["items"] = items;
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char folder[] = "/tmp/tarvek-iges-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "iges_read_bench: cannot make a temporary folder\n");
        return 1;
    }
    g_folder = folder;
    if (!write_file("plain", nullptr) || !write_file("rigid", "0,-1,0,7,1,0,0,3,0,0,1,0") ||
        !write_file("scaled", "2,0,0,7,0,2,0,3,0,0,1,0")) {
        std::fprintf(stderr, "iges_read_bench: cannot write the input files\n");
        remove_files();
        return 1;
    }
    benchmark::RegisterBenchmark("ReadIGES/Plain", BM_ReadIGES, "plain")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadIGES/Rigid", BM_ReadIGES, "rigid")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadIGES/Scaled", BM_ReadIGES, "scaled")
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_files();
    return 0;
}
