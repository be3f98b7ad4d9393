// dxf_floor: the floor of reading DXF files (see dxf_floor.h), for comparing a reader
// with by hand; dxf_read_bench measures it beside every read.
//   dxf_floor <file> [ascii|binary|binary8]
// Prints the time of the best of five passes, the buffer kept from one to the next.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dxf_floor.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: dxf_floor <file> [ascii|binary|binary8]\n");
        return 2;
    }
    dxf_bench::DxfForm form = dxf_bench::DxfForm::Ascii;
    if (argc == 3 && !dxf_bench::parse_dxf_form(argv[2], form)) {
        std::fprintf(stderr, "dxf_floor: unknown form %s\n", argv[2]);
        return 2;
    }
    double best = 0.0;
    dxf_bench::FloorResult result;
    std::vector<char> buffer;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        result = dxf_bench::dxf_floor(argv[1], form, buffer);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!result.ok) {
            std::fprintf(stderr, "dxf_floor: cannot read the groups of %s\n", argv[1]);
            return 1;
        }
        if (pass == 0 || took.count() < best)
            best = took.count();
    }
    std::printf("%s: %llu groups, %llu numbers, best pass %.2f ms\n", argv[1],
                static_cast<unsigned long long>(result.groups),
                static_cast<unsigned long long>(result.numbers), best * 1e3);
    return 0;
}
