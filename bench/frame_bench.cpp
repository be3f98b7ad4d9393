// Drawing a frame read from a frame file whose dashed line runs across the whole
// coordinate range, into a small bitmap port.
//
//   DashedFrameLine/longest  a horizontal dashed line from 2^31 left of the box to the
//                            end of the coordinate range on its right (the longest a
//                            frame file can ask for), then a vertical one as long:
//                            2 x (2^32 - 9) points, of which 2 x 64 lie on the 64 x 64
//                            port;
//   DashedFrameLine/short    the same lines 100 pixels beyond the box on each side.
//
//   frame_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/bitmaps.h"
#include "osmark/frames.h"
#include "osmark/raster_ports.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The lines reach `low` and `high` beyond the box's left and right middles, and its top
// and bottom middles.
Frame* frame_with_lines(const std::string& low, const std::string& high)
{
    const std::string text = "$VER: dash 1.0\nT1 dash\n#PALETTE\n0\n0xFF\n#NORMAL\n"
                             "DM -2\nDP 0xF0F0F0F0\nAP 0\nBP 1\n"
                             "M 0 6 " +
                             low + " 0 0\nPD\nM 0 8 " + high +
                             " 0 0\n"
                             "PU\nM 0 7 0 " +
                             low + " 0\nPD\nM 0 9 0 " + high + " 0\n";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("frame_bench_" + std::to_string(static_cast<long>(std::rand())) + ".txt");
    std::ofstream(path, std::ios::binary) << text;
    Frame* frame = LoadFrame(path.string().c_str());
    std::filesystem::remove(path);
    return frame;
}

void dashed_frame_line(benchmark::State& state, const char* low, const char* high)
{
    Frame* frame = frame_with_lines(low, high);
    if (frame == nullptr) {
        state.SkipWithError("the frame file was not read");
        return;
    }
    BitMap* bitmap = AllocBitMap(64, 64, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    const SizeBox box{8, 8, 48, 48};
    for (auto _ : state) {
        DrawFrame(rp, &box, frame, 0, 0x000F);
        FlushRastPort(rp);
    }
    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
    // Added and removed, the catalogue frees the loaded frame.
    frame->fr_ID = 0xBE4C0001u;
    if (AddFrame(frame) == 0)
        state.SkipWithError("the catalogue did not take the frame");
    RemoveFrame(frame->fr_ID);
}

// 56 + 2147483591 is 2^31 - 1: the ends stay in range whether or not sums are held to it.
BENCHMARK_CAPTURE(dashed_frame_line, longest, "-2147483648", "2147483591")
    ->Name("DashedFrameLine/longest")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dashed_frame_line, short, "-100", "100")
    ->Name("DashedFrameLine/short")
    ->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
