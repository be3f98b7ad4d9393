// A full paint of the list-view control's film strip, 1920 by 150 pixels, and of its report
// view, 640 by 450 pixels (as many pixels), holding from 50 to 100,000 drawings: only the
// items in the paint rectangle are visited, so every count should cost about the same, at
// the start and at the far end. A report view whose focused row is as wide as a column
// held at the header's extent costs what a plain one does.

#include "framework/forms.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"

#include <benchmark/benchmark.h>

#include <limits>

using namespace fw;
using namespace vistrel::listview;

namespace {

class PaintableListview : public TLqListview {
public:
    using TCustomLqListview::DoPaintRect;
    using TLqListview::TLqListview;
};

// A film strip as the viewer fills it: one captioned item per drawing, thumbnails drawn
// by the handler.
TOwned<PaintableListview> film_strip(int items)
{
    TOwned<PaintableListview> strip(new PaintableListview(nullptr));
    strip->SetBorderStyle(bsNone);
    strip->SetBounds(0, 0, 1920, 150);
    strip->HandleNeeded();
    strip->SetView(elsFilmStrip);
    strip->OnItemThumbnailDraw = [](TObject*, TLqItem*, TCanvas* canvas, const TRect& rect,
                                    TLqAlphaBlender*, bool& do_default) {
        canvas->Brush()->SetColor(clSilver);
        canvas->FillRect(rect);
        do_default = false;
    };
    strip->BeginUpdate();
    // Numbered once at the end, not at every add.
    strip->Items()->SetReIndexDisable(true);
    for (int i = 0; i < items; ++i)
        strip->Items()->Add(nullptr)->SetCaption(QStringLiteral("drawing_%1.dxf").arg(i));
    strip->Items()->SetReIndexDisable(false);
    strip->EndUpdate(false);
    strip->Items()->Items(0)->SetSelected(true);
    return strip;
}

// A report view as a folder's details: a name, a size and a date column, the header
// shown.
TOwned<PaintableListview> report(int items)
{
    TOwned<PaintableListview> view(new PaintableListview(nullptr));
    view->SetBorderStyle(bsNone);
    view->SetBounds(0, 0, 640, 450);
    view->HandleNeeded();
    view->SetView(elsReport);
    view->BeginUpdate();
    view->Header()->Columns()->Clear(true);
    for (const int width : {260, 120, 200})
        view->Header()->Columns()->Add(nullptr)->SetWidth(width);
    view->Header()->SetVisible(true);
    view->Items()->SetReIndexDisable(true);
    for (int i = 0; i < items; ++i) {
        TLqItem* item = view->Items()->Add(nullptr);
        item->SetCaption(QStringLiteral("drawing_%1.dxf").arg(i));
        item->SetCaptions(1, QStringLiteral("%1 KB").arg(i % 4096));
        item->SetCaptions(2, QStringLiteral("2026-12-%1 10:%2").arg(1 + i % 28).arg(i % 60));
    }
    view->Items()->SetReIndexDisable(false);
    view->EndUpdate(false);
    view->Items()->Items(0)->SetSelected(true);
    return view;
}

void paint_repeatedly(benchmark::State& state, PaintableListview* strip)
{
    TBitmap buffer;
    buffer.SetPixelFormat(pf32bit);
    buffer.SetSize(strip->ClientWidth(), strip->ClientHeight());
    const TRect client{0, 0, strip->ClientWidth(), strip->ClientHeight()};
    for (auto _ : state) {
        strip->DoPaintRect(buffer.Canvas(), client, false);
        benchmark::ClobberMemory();
    }
}

void BM_FilmStripFullPaint(benchmark::State& state)
{
    TOwned<PaintableListview> strip = film_strip(static_cast<int>(state.range(0)));
    paint_repeatedly(state, strip.get());
}
BENCHMARK(BM_FilmStripFullPaint)->Arg(50)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same paint with the strip scrolled to its far end, where finding the first item in
// the rectangle must not walk every item before it.
void BM_FilmStripFullPaintScrolledToTheEnd(benchmark::State& state)
{
    TOwned<PaintableListview> strip = film_strip(static_cast<int>(state.range(0)));
    strip->Scrollbars()->SetOffsetX(strip->Scrollbars()->MaxOffsetX());
    paint_repeatedly(state, strip.get());
}
BENCHMARK(BM_FilmStripFullPaintScrolledToTheEnd)
    ->Arg(50)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

void BM_ReportFullPaint(benchmark::State& state)
{
    TOwned<PaintableListview> view = report(static_cast<int>(state.range(0)));
    paint_repeatedly(state, view.get());
}
BENCHMARK(BM_ReportFullPaint)->Arg(50)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The last column widened as far as a saved width goes (the header holds its edge at its
// extent), the first row focused with full-row selection in a focused control: the row's
// dotted focus frame reaches far beyond the window, and only what shows of it may cost.
void BM_ReportFullPaintFocusedRowAsWideAsTheHeader(benchmark::State& state)
{
    TOwned<PaintableListview> view = report(static_cast<int>(state.range(0)));
    view->Header()->Columns()->Items(2)->SetWidth(std::numeric_limits<int>::max());
    view->Selection()->SetFullRowSelect(true);
    view->SetFocus();
    view->Items()->Items(0)->SetFocused(true);
    if (!view->Focused() || !view->Items()->Items(0)->Focused()) {
        state.SkipWithError("the row or the control did not take the focus");
        return;
    }
    paint_repeatedly(state, view.get());
}
BENCHMARK(BM_ReportFullPaintFocusedRowAsWideAsTheHeader)->Arg(50)->Unit(benchmark::kMicrosecond);

// Scrolled to the last rows, where finding the first row in the rectangle must not walk
// every row above it.
void BM_ReportFullPaintScrolledToTheEnd(benchmark::State& state)
{
    TOwned<PaintableListview> view = report(static_cast<int>(state.range(0)));
    view->Scrollbars()->SetOffsetY(view->Scrollbars()->MaxOffsetY());
    paint_repeatedly(state, view.get());
}
BENCHMARK(BM_ReportFullPaintScrolledToTheEnd)
    ->Arg(50)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}
