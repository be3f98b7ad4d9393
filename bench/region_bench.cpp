// Regions as clipping and shape building use them.
//
//   UniteBoxes           60 disjoint boxes united into a new Region one at a time
//   UniteRegion          a Region of 60 disjoint boxes united into one of 1 box
//   PushAndPopClip       a clip box pushed on a bitmap port and popped again, the clip
//                        installed on the device each time (the port has an origin)
//   OffsetRegion         a Region of 60 boxes moved and moved back
//   OutlineRegion        the outline of a Region of 60 boxes in two rows that touch,
//                        drawn on a bitmap port
//
//   region_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include "osmark/bitmaps.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"

#include <cstdint>

namespace {

constexpr int32_t kBoxes = 60;

Region* sixty_boxes()
{
    Region* region = NewRegion();
    for (int32_t i = 0; i < kBoxes; ++i) {
        const RectangleBox box{i * 3, 0, i * 3 + 2, 2};
        CombineRectRegion(region, &box, RegionOpUnion);
    }
    return region;
}

void UniteBoxes(benchmark::State& state)
{
    for (auto _ : state) {
        Region* region = sixty_boxes();
        benchmark::DoNotOptimize(region->rg_Bounds);
        DisposeRegion(region);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(UniteBoxes);

void UniteRegion(benchmark::State& state)
{
    Region* source = sixty_boxes();
    for (auto _ : state) {
        Region* region = NewRegion();
        const RectangleBox box{0, 10, 2, 12};
        CombineRectRegion(region, &box, RegionOpUnion);
        benchmark::DoNotOptimize(CombineRegionRegion(region, source, RegionOpUnion));
        DisposeRegion(region);
    }
    DisposeRegion(source);
}
BENCHMARK(UniteRegion);

void PushAndPopClip(benchmark::State& state)
{
    BitMap* bitmap = AllocBitMap(64, 64, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    SetRastPortOrigin(rp, 4, 4);
    const RectangleBox outer{0, 0, 48, 48};
    (void)InstallClipRect(rp, &outer, RegionOpReplace);
    const RectangleBox inner{8, 8, 40, 40};
    for (auto _ : state) {
        (void)PushClipRect(rp, &inner, RegionOpIntersection);
        benchmark::DoNotOptimize(PopClipRegion(rp));
    }
    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
}
BENCHMARK(PushAndPopClip);

void OffsetRegion(benchmark::State& state)
{
    Region* region = sixty_boxes();
    for (auto _ : state) {
        ::OffsetRegion(region, 7, -3);
        ::OffsetRegion(region, -7, 3);
        benchmark::DoNotOptimize(region->rg_Bounds);
    }
    DisposeRegion(region);
}
BENCHMARK(OffsetRegion);

void OutlineRegion(benchmark::State& state)
{
    BitMap* bitmap = AllocBitMap(200, 8, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    SetAPen(rp, 0);
    Region* region = NewRegion();
    for (int32_t i = 0; i < kBoxes / 2; ++i) {
        const RectangleBox top{i * 6, 0, i * 6 + 4, 3};
        const RectangleBox bottom{i * 6 + 2, 3, i * 6 + 6, 6};
        CombineRectRegion(region, &top, RegionOpUnion);
        CombineRectRegion(region, &bottom, RegionOpUnion);
    }
    for (auto _ : state)
        DrawRegion(rp, region);
    DisposeRegion(region);
    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
}
BENCHMARK(OutlineRegion);

}

BENCHMARK_MAIN();
