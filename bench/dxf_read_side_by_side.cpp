// dxf_read_side_by_side: one DXF file read by several builds of libhalvern.so loaded into
// one process, in turn, with a pass of the floor (dxf_floor.h) beside each round. On a
// machine shared with other work two benchmark runs differ by more than a change of a
// few per cent; reads that take turns within one process meet the same bursts of other
// work, so the ratio of their times shows such a change.
//   dxf_read_side_by_side <file> <rounds> <libhalvern.so> [<libhalvern.so>...]
// Every round reads the file once with each build, the order turning round by round.
// Prints each build's median and fastest read (processor time of the thread), the median
// of its ratio to the first build's read of the same round, and the floor's median
// against its median read. The builds share the libraries the first one loads (Osmark,
// the platform) and must agree on DXFDrawingRec: they are builds of nearby commits.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <time.h>

#include "dxf_floor.h"
#include "halvern/drawing.h"

namespace {

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Build {
    const char* path = nullptr;
    void (*make)(DXFDrawingRec*) = nullptr;
    int32_t (*read)(const char*, DXFDrawingRec*) = nullptr;
    void (*release)(DXFDrawingRec*) = nullptr;
    std::vector<double> seconds;
};

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool load(Build& build)
{
    // Local, so that each build's calls stay within its own library.
    void* library = dlopen(build.path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dxf_read_side_by_side: %s\n", dlerror());
        return false;
    }
    if (!find(library, "NewDXFDrawing", build.make) || !find(library, "ReadDXF", build.read) ||
        !find(library, "FreeDXFDrawing", build.release)) {
        std::fprintf(stderr, "dxf_read_side_by_side: %s lacks the reading calls\n", build.path);
        return false;
    }
    return true;
}

// Processor seconds of one read of path; a negative value when the read failed.
double read_once(const Build& build, const char* path)
{
    DXFDrawingRec drawing{};
    build.make(&drawing);
    const double start = thread_seconds();
    const int32_t result = build.read(path, &drawing);
    const double took = thread_seconds() - start;
    build.release(&drawing);
    return result == 0 ? took : -1.0;
}

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: dxf_read_side_by_side <file> <rounds> <libhalvern.so>...\n");
        return 2;
    }
    const char* path = argv[1];
    const int rounds = std::atoi(argv[2]);
    if (rounds < 1) {
        std::fprintf(stderr, "dxf_read_side_by_side: rounds must be 1 or more\n");
        return 2;
    }
    std::vector<Build> builds(static_cast<size_t>(argc - 3));
    for (size_t i = 0; i < builds.size(); ++i) {
        builds[i].path = argv[i + 3];
        if (!load(builds[i]))
            return 1;
    }
    // Two reads each first: the memory a thread keeps for its next read is then there.
    for (const Build& build : builds) {
        for (int warm = 0; warm < 2; ++warm) {
            if (read_once(build, path) < 0.0) {
                std::fprintf(stderr, "dxf_read_side_by_side: %s cannot read %s\n", build.path,
                             path);
                return 1;
            }
        }
    }
    std::vector<char> floor_buffer;
    std::vector<double> floors;
    for (int round = 0; round < rounds; ++round) {
        const double start = thread_seconds();
        const dxf_bench::FloorResult floor =
            dxf_bench::dxf_floor(path, dxf_bench::DxfForm::Ascii, floor_buffer);
        const double took = thread_seconds() - start;
        if (!floor.ok) {
            std::fprintf(stderr, "dxf_read_side_by_side: the floor cannot read %s\n", path);
            return 1;
        }
        // The floor's first pass touches its buffer's memory for the first time.
        if (round > 0 || rounds == 1)
            floors.push_back(took);
        for (size_t turn = 0; turn < builds.size(); ++turn) {
            Build& build = builds[(turn + static_cast<size_t>(round)) % builds.size()];
            const double seconds = read_once(build, path);
            if (seconds < 0.0)
                return 1;
            build.seconds.push_back(seconds);
        }
    }
    const double floor = median(floors);
    std::printf("floor: median %.3f ms\n", floor * 1e3);
    for (const Build& build : builds) {
        std::vector<double> ratios;
        for (size_t round = 0; round < build.seconds.size(); ++round)
            ratios.push_back(build.seconds[round] / builds[0].seconds[round]);
        const double read = median(build.seconds);
        std::printf("%s: median %.3f ms, fastest %.3f ms, to the first %.4f, floor ratio %.3f\n",
                    build.path, read * 1e3,
                    *std::min_element(build.seconds.begin(), build.seconds.end()) * 1e3,
                    median(ratios), floor / read);
    }
    return 0;
}
