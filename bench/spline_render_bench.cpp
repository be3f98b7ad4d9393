// Drawing splines that cost far more than they cover on the screen.
//
//   Weights/<file>/view       a drawing of one SPLINE at its full view in 1920 by 1080
//                             pixels, as the viewer draws its view;
//   Weights/<file>/thumbnail  the same into 64 by 64 pixels with the viewer's thumbnail
//                             settings (monochrome, texts and points hidden);
//   FitPoints/view            a SPLINE through 50,000 fit points at its full view;
//   FitPoints/deep_zoom       the same zoomed 1e9 times into its middle, between two of
//                             its pieces (nothing is drawn there).
// The weighted files are the test fixtures render_spline_heavy_weights.dxf (a rational
// cubic of 100 control points in a zigzag, weighing 1 and 1e12 in turn) and
// render_spline_light_weight.dxf (degree 30, 40 control points, one weighing 1e-9). The
// spline through fit points is a scribble from x 0 to x 100 and back, a five-hundredth of
// a unit higher each time, so that every piece crosses the middle; it is written as DXF
// text in memory and read from there. Windows are the extents padded by a hundredth of
// their size plus one unit, as the viewer pads them.
//
// Counter "segments": the segments drawn in one call, counted at the device context's
// LineTo, which this program puts in front of the platform's own (a segment outside the
// window is culled before it gets there). It counts without any help from the library,
// so that the same program measures an older build beside a newer one.
//
//   spline_render_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/extents.h"
#include "halvern/items.h"
#include "halvern/render.h"
#include "platform/gdi.h"
#include "test_support/memory_surface.h"
#include "test_support/dxf_text.h"
#include "viewer_settings.h"

namespace {

int64_t g_segments = 0;

using LineToFunction = BOOL (*)(HDC, int, int);

LineToFunction platform_line_to()
{
    static const auto function = reinterpret_cast<LineToFunction>(dlsym(RTLD_NEXT, "LineTo"));
    return function;
}

}

// The library's calls reach this LineTo first: this program exports it (the build hides
// symbols by default), and a program's symbols come before those of its libraries.
extern "C" [[gnu::visibility("default")]] BOOL LineTo(HDC dc, int x, int y) PLATFORM_NOEXCEPT
{
    ++g_segments;
    const LineToFunction function = platform_line_to();
    return function != nullptr ? function(dc, x, y) : FALSE;
}

namespace {

// A read drawing, its window its extents padded; ok() false when it could not be read.
class SplineDrawing {
public:
    explicit SplineDrawing(const std::string& path)
    {
        NewDXFDrawing(&m_drawing);
        m_ok = ReadDXFNoWarnings(path.c_str(), &m_drawing) == 0;
        pad();
    }
    SplineDrawing(const std::string& text, const char* name)
    {
        NewDXFDrawing(&m_drawing);
        m_ok = ReadADXFFileMem(text.data(), static_cast<uint32_t>(text.size()), name, &m_drawing,
                               1) == 0;
        pad();
    }
    ~SplineDrawing() { FreeDXFDrawing(&m_drawing); }
    SplineDrawing(const SplineDrawing&) = delete;
    SplineDrawing& operator=(const SplineDrawing&) = delete;
    bool ok() const { return m_ok && m_drawing.dxf_ItemBuffer.ib_N == 1; }
    DXFDrawingRec& get() { return m_drawing; }
    const Rectangle2DRec& padded() const { return m_padded; }

private:
    void pad()
    {
        if (!m_ok)
            return;
        m_padded = viewer_settings::pad_extents(m_drawing);
    }

    DXFDrawingRec m_drawing{};
    Rectangle2DRec m_padded{};
    bool m_ok = false;
};

enum class Target {
    View,
    Thumbnail,
    DeepZoom
};

// Draws the drawing into the target again and again; the window is set before each call.
void draw(benchmark::State& state, SplineDrawing& spline, Target target)
{
    if (!spline.ok()) {
        state.SkipWithError("the drawing could not be read");
        return;
    }
    DXFDrawingRec& drawing = spline.get();
    const bool thumbnail = target == Target::Thumbnail;
    gdi_test::MemorySurface surface(thumbnail ? 64 : 1920, thumbnail ? 64 : 1080);
    if (thumbnail)
        viewer_settings::use_thumbnail_settings(drawing);
    Rectangle2DRec window = spline.padded();
    if (target == Target::DeepZoom) {
        const double half_width = (window.max.x - window.min.x) / 2.0 / 1e9;
        const double half_height = (window.max.y - window.min.y) / 2.0 / 1e9;
        // Between piece 24,999, which crosses x 50 at y 49.999, and piece 25,000.
        window = Rectangle2DRec{{50.0 - half_width, 50.0 - half_height},
                                {50.0 + half_width, 50.0 + half_height}};
    }
    RectangleRec view{0, 0, surface.width() - 1, surface.height() - 1};
    int64_t segments = 0;
    for (auto _ : state) {
        drawing.dxf_DrwgSize = window;
        const int64_t before = g_segments;
        DrawDXFDrawing(surface.dc(), &drawing, &view, nullptr, nullptr, 0.0);
        segments = g_segments - before;
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = static_cast<double>(segments);
}

void BM_Weights(benchmark::State& state, const char* file, Target target)
{
    SplineDrawing spline(std::string(TARVEK_SPLINE_DATA_DIR) + "/" + file);
    draw(state, spline, target);
}

void BM_FitPoints(benchmark::State& state, Target target)
{
    static const std::string text = dxf_text::fit_point_scribble(50000, 0.002);
    SplineDrawing spline(text, "scribble.dxf");
    draw(state, spline, target);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (platform_line_to() == nullptr) {
        std::fprintf(stderr, "spline_render_bench: the platform's LineTo is not found\n");
        return 1;
    }
    struct Weighted {
        const char* name;
        const char* file;
    };
    const Weighted files[] = {
        {"heavy_weights", "render_spline_heavy_weights.dxf"},
        {"light_weight", "render_spline_light_weight.dxf"},
    };
    for (const Weighted& weighted : files) {
        const std::string prefix = std::string("Weights/") + weighted.name;
        benchmark::RegisterBenchmark((prefix + "/view").c_str(), BM_Weights, weighted.file,
                                     Target::View)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "/thumbnail").c_str(), BM_Weights, weighted.file,
                                     Target::Thumbnail)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("FitPoints/view", BM_FitPoints, Target::View)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FitPoints/deep_zoom", BM_FitPoints, Target::DeepZoom)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
