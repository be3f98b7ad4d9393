// The steps of the geometry conversions, text joining, contour edits and INSERT
// explosion and flattening: when each runs, and the reads, contouring and writes
// around its pass.

#include "filter/filter_passes.h"
#include "filter/filter_run.h"

#include "edit/chain_internal.h"
#include "halvern/contours.h"
#include "model/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"

namespace halvern {

namespace {

// True when any one of the fourteen open or closed contour options is set. FilterContourEditStep
// uses it to skip the contouring, joining and pass entirely when none is.
bool any_contour_option(const DXFFilterOptions& o) noexcept
{
    return o.open_contours || o.closed_contours || o.open_as_polyline || o.closed_as_polyline ||
           o.open_flatten_arcs || o.closed_flatten_arcs || o.open_fit_arcs || o.closed_fit_arcs ||
           o.open_simplify || o.closed_simplify || o.open_fillet || o.closed_fillet ||
           o.open_min_length || o.closed_min_length;
}

// Reads the count for one item kind, indexing the counters array by the enum's integer value.
int32_t counter(const DXFFilterContext& context, FilterCounter which) noexcept
{
    return context.counters[static_cast<int32_t>(which)];
}

}

int32_t FilterConversionSteps(FilterRun& run)
{
    DXFFilterContext& c = run.context();
    const DXFFilterOptions& o = c.options;
    struct Conversion {
        uint32_t flags;
        FilterCounter counter;
        DXFFilterPass pass;
    };
    // A kind's pass runs after every kind listed above it. Items that an earlier pass writes of a
    // later kind are therefore still counted and converted when that kind's turn comes. Items of a
    // kind already passed are not revisited.
    const Conversion conversions[] = {
        {o.spline_flags, FilterCounter::Spline, FilterSplinePass},
        {o.ellipse_flags, FilterCounter::Ellipse, FilterEllipsePass},
        {o.polyline_flags, FilterCounter::Polyline, FilterPolylinePass},
        {o.arc_flags, FilterCounter::Arc, FilterArcPass},
        {o.line_flags, FilterCounter::Line, FilterLinePass}};
    // Each pass raises the counters of what it writes, so the later conditions are read
    // when their turn comes.
    for (const Conversion& conversion : conversions) {
        // A kind with no conversion flags, or with no items counted, costs no stream pass.
        if (conversion.flags == 0 || counter(c, conversion.counter) <= 0)
            continue;
        // The first nonzero result stops the remaining conversions and is returned as it is.
        if (const int32_t result = run.stream_pass(FilterStepGroup, conversion.pass); result != 0)
            return result;
    }
    return 0;
}

int32_t FilterJoinTextsStep(FilterRun& run)
{
    if (!run.context().options.join_texts)
        return 0;
    return run.with_current_drawing([&] {
        // FilterJoinTexts fails only when memory runs out. Texts joined before that stay inserted,
        // but the drawing is not written.
        if (!FilterJoinTexts(run.context()))
            return make_error(IoErrNoMemory);
        return run.write_drawing();
    });
}

int32_t FilterContourEditStep(FilterRun& run)
{
    DXFFilterContext& c = run.context();
    const DXFFilterOptions& o = c.options;
    if (!any_contour_option(o))
        return 0;
    return run.with_current_drawing([&] {
        // The chains are rewritten here as the edits want them: reversed and snapped.
        const DXFChainOutcome contours =
            DXFContourDrawing(&c.drawing, o.contour_tolerance, 1, o.contour_option, 0,
                              ContourItems::AsChained, c.progress, c.progress_user);
        // A cancel is only noted here: the join and the pass below still run.
        run.note_cancel(contours.cancel);
        const DXFChainOutcome joined =
            DXFJoinContours(&c.drawing, o.contour_tolerance, 1, 1, 1, c.progress, c.progress_user);
        run.note_cancel(joined.cancel);
        // Because of short-circuiting, the joined table is built only when neither chain call ran
        // out of memory. Any of the three failures returns before the pass streams.
        if (contours.out_of_memory || joined.out_of_memory || !FilterBuildJoinedTable(c))
            return make_error(IoErrNoMemory);
        return run.stream_pass(FilterStepGroup, FilterContourEditPass);
    });
}

int32_t FilterExplodeNestedInsertsStep(FilterRun& run)
{
    DXFFilterContext& c = run.context();
    if (!c.options.explode_nested_inserts)
        return 0;
    return run.with_current_drawing([&] {
        // With no block identifiers there is nothing to explode, so 0 is returned without a pass.
        if (c.drawing.dxf_BlockIdentifierBuffer.bib_N < 1)
            return 0;
        // The pass always starts with in_blocks at 0 and after_section false, whatever an earlier
        // pass left there.
        c.in_blocks = 0;
        c.after_section = false;
        return run.stream_pass(FilterStepInsideBlocks, FilterExplodePass);
    });
}

int32_t FilterExplodeInsertsStep(FilterRun& run)
{
    DXFFilterContext& c = run.context();
    if (!c.options.explode_inserts)
        return 0;
    return run.with_current_drawing([&] {
        if (c.drawing.dxf_BlockIdentifierBuffer.bib_N < 1)
            return 0;
        // Same pass as the nested case, but streamed outside the blocks, with section_held cleared
        // instead.
        c.in_blocks = 0;
        c.section_held = false;
        return run.stream_pass(FilterStepOutsideBlocks, FilterExplodePass);
    });
}

int32_t FilterFlattenInsertsStep(FilterRun& run)
{
    DXFFilterContext& c = run.context();
    if (!c.options.flatten_inserts)
        return 0;
    return run.with_current_drawing([&] {
        if (c.drawing.dxf_BlockIdentifierBuffer.bib_N < 1)
            return 0;
        // A false result from flattening is reported as out of memory, and the drawing is then not
        // written.
        if (!FilterFlattenInserts(c))
            return make_error(IoErrNoMemory);
        return run.write_drawing();
    });
}

}
