#include "units/ruler_ticks.h"

#include "framework/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vistrel {

namespace {

// More ticks than this cannot show apart on any screen; it bounds the stepping.
constexpr int64_t kMaxSteps = 1000000;

struct Units {
    bool known;
    TqxUnitsType file;
    TqxUnitsType base;

    double to_base(double value) const { return known ? ConvertUnits(file, base, value) : value; }
    double to_file(double value) const { return known ? ConvertUnits(base, file, value) : value; }
};

// The tick's pixel lies where the band draws ticks.
bool is_visible(const RulerBandLayout& layout, int64_t pixel)
{
    if (layout.band == RulerBand::Bottom)
        return layout.start <= pixel && pixel <= int64_t{layout.end} + 1;
    return 0 <= pixel && pixel < layout.end;
}

// Stepping goes on after a tick at that pixel.
bool continues_after(const RulerBandLayout& layout, int64_t pixel)
{
    if (layout.band == RulerBand::Bottom)
        return pixel < int64_t{layout.end} + 1;
    return pixel > 0;
}

// The mapping carries growing coordinates towards the band's end: along x to the right,
// along y upwards (towards row 0).
bool mapping_advances(const RulerBandLayout& layout, const RulerMapping& to_pixel)
{
    if (!std::isfinite(layout.range) || layout.range <= 0)
        return false;
    const double advance = to_pixel(layout.first + layout.range) - to_pixel(layout.first);
    const double towards_end = layout.band == RulerBand::Bottom ? advance : -advance;
    return std::isfinite(towards_end) && towards_end > 0;
}

bool boxes_meet(const fw::TRect& a, const fw::TRect& b)
{
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// Minor ticks closer than this run together.
constexpr double kMinorTickPixels = 4;
// Labels are never closer than this, whatever their size: it bounds the labels
// measured for one step.
constexpr double kLeastLabelPixels = 8;
// No label step is larger: a drawing cannot be larger than this in any unit.
constexpr double kLargestStep = 1e15;

// One step of the series: labels every `step` base units, written in `display`.
struct LabelStep {
    double step;
    TqxUnitsType display;
};

// The series in ascending order, from the step at index 0 on: metric (and unknown
// units) 1, 2, 5 times a power of ten, in mm, cm or metres as the step is whole in
// them; inches 1, 2, 6 in inches, 12, 24 in feet, then yards 1, 2, 5 times a power of
// ten.
LabelStep label_step(bool imperial, int index)
{
    static constexpr double kMantissas[] = {1, 2, 5};
    if (imperial) {
        static constexpr LabelStep kSmall[] = {
            {1, qxInches}, {2, qxInches}, {6, qxInches}, {12, qxFt}, {24, qxFt}};
        if (index < 5)
            return kSmall[index];
        index -= 5;
        return {36 * kMantissas[index % 3] * std::pow(10.0, index / 3), qxYds};
    }
    const double step = kMantissas[index % 3] * std::pow(10.0, index / 3);
    if (std::fmod(step, 1000) == 0)
        return {step, qxMeters};
    if (std::fmod(step, 10) == 0)
        return {step, qxCM};
    return {step, qxMM};
}

// The number of minor steps in a label step: whole base units each, at least
// kMinorTickPixels apart, as many as that allows of 10, 12, 6, 5, 4, 3, 2.
int64_t minor_divisions(double step, double pixels_per_unit)
{
    for (const int64_t divisions : {10, 12, 6, 5, 4, 3, 2}) {
        const double minor = step / static_cast<double>(divisions);
        if (std::fmod(step, static_cast<double>(divisions)) == 0 &&
            minor * pixels_per_unit >= kMinorTickPixels)
            return divisions;
    }
    return 1;
}

struct Labeller {
    bool known;
    TqxUnitsType base;
    const TUnitsDisplayManager& manager;

    QString operator()(double value, TqxUnitsType display, bool& highlight) const
    {
        highlight = false;
        return known ? manager.RulerUnitsStr(value, base, display, highlight)
                     : manager.RulerUnitsStrSimple(value);
    }
};

// Every label of the step that the band shows keeps the gap from the next.
bool labels_fit(const RulerBandLayout& layout, const LabelStep& step, double first_unit,
                double pixels_per_unit, const Labeller& label, const LabelMeasure& measure)
{
    const double spacing = step.step * pixels_per_unit;
    if (spacing < kLeastLabelPixels)
        return false;
    const double first = std::floor(first_unit / step.step) - 1;
    // The band's own pixels, not the mapping's idea of them, bound the labels.
    const double band_pixels = layout.end + 1 - layout.start;
    const double count = std::ceil(band_pixels / spacing) + 3;
    for (double i = 0; i < count; ++i) {
        bool highlight = false;
        const QString text = label((first + i) * step.step, step.display, highlight);
        const fw::TSize size = measure(text, highlight);
        const double needed =
            (layout.band == RulerBand::Bottom ? size.cx : size.cy) + double{kRulerLabelGap};
        if (spacing < needed)
            return false;
    }
    return true;
}
}

std::vector<RulerTick> ComputeRulerTicks(const RulerBandLayout& layout, TqxUnitsType file_units,
                                         const TUnitsDisplayManager& manager,
                                         const RulerMapping& to_pixel, const LabelMeasure& measure)
{
    const bool known = file_units == qxMM || file_units == qxInches;
    const TqxUnitsType base = manager.DisplayUnits() == fImperial ? qxInches : qxMM;
    const Units units{known, file_units, base};
    const bool imperial = known && base == qxInches;
    const Labeller label{known, base, manager};
    if (!mapping_advances(layout, to_pixel))
        return {};

    // The band in base units and its pixels per unit.
    const double first_unit = units.to_base(layout.first);
    const double last_unit = units.to_base(layout.first + layout.range);
    const double band_units = last_unit - first_unit;
    const double pixels_per_unit =
        std::abs(to_pixel(layout.first + layout.range) - to_pixel(layout.first)) / band_units;
    if (!std::isfinite(first_unit) || !std::isfinite(pixels_per_unit) || !(pixels_per_unit > 0))
        return {};

    LabelStep step = label_step(imperial, 0);
    for (int index = 1; step.step < kLargestStep; ++index) {
        if (labels_fit(layout, step, first_unit, pixels_per_unit, label, measure))
            break;
        step = label_step(imperial, index);
    }
    const int64_t divisions = minor_divisions(step.step, pixels_per_unit);
    const double minor = step.step / static_cast<double>(divisions);

    // Whole multiples of the minor step, from one before the band's first pixel. Far
    // beyond what whole 64-bit numbers hold there is nothing to count in.
    const double first_index = std::floor(first_unit / minor) - 1;
    if (!(std::abs(first_index) < 1e15))
        return {};
    std::vector<RulerTick> ticks;
    for (int64_t i = static_cast<int64_t>(first_index), steps = 0; steps < kMaxSteps;
         ++i, ++steps) {
        const double value = static_cast<double>(i) * minor;
        const double pixel_position = to_pixel(units.to_file(value));
        if (!std::isfinite(pixel_position))
            break;
        const int64_t pixel = fw::RoundHalfEven(pixel_position);
        if (is_visible(layout, pixel)) {
            RulerTick tick;
            tick.pixel = static_cast<int>(pixel);
            tick.major = i % divisions == 0;
            if (tick.major)
                tick.label = label(value, step.display, tick.highlight);
            ticks.push_back(std::move(tick));
        }
        if (!continues_after(layout, pixel))
            break;
    }
    return ticks;
}

fw::TRect RulerLabelBox(RulerBand band, const fw::TRect& anchor, fw::TSize size)
{
    if (band == RulerBand::Bottom) {
        const int left = anchor.Left - size.cx / 2;
        const int top = anchor.Top + (anchor.Height() - size.cy) / 2;
        return fw::Rect(left, top, left + size.cx, top + size.cy);
    }
    const int top = anchor.Top - size.cy / 2;
    return fw::Rect(anchor.Right - size.cx, top, anchor.Right, top + size.cy);
}

std::vector<PlacedLabel> PlaceRulerLabels(RulerBand band, const std::vector<RulerTick>& ticks,
                                          int label_first, int label_last,
                                          const LabelMeasure& measure)
{
    std::vector<PlacedLabel> placed;
    // Empty and far away, so that the first label is always drawn.
    fw::TRect last_box = fw::Rect(100000, 100000, 100000, 100000);
    constexpr int half_gap = kRulerLabelGap / 2;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const RulerTick& tick = ticks[i];
        if (!tick.major || tick.label.isEmpty())
            continue;
        const fw::TRect anchor = band == RulerBand::Bottom
                                     ? fw::Rect(tick.pixel, label_first, tick.pixel, label_last)
                                     : fw::Rect(label_first, tick.pixel, label_last, tick.pixel);
        fw::TRect box = RulerLabelBox(band, anchor, measure(tick.label, tick.highlight));
        if (band == RulerBand::Bottom) {
            box.Left -= half_gap;
            box.Right += half_gap;
        } else {
            box.Top -= half_gap;
            box.Bottom += half_gap;
        }
        if (boxes_meet(box, last_box))
            continue;
        placed.push_back({static_cast<int>(i), anchor});
        last_box = box;
    }
    return placed;
}

double RepositionTextHeight(double y_scale)
{
    double height = 25 * y_scale;
    if (!(std::abs(height) >= 8))
        height = 8;
    if (std::abs(height) > 20)
        height = 20;
    return height;
}

}
