// Ticks and labels of the ruler bands, computed without pixels over linear mappings.

#include "units/ruler_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ruler_ticks_tests {

using namespace vistrel;

namespace {

// Pixel = offset + scale * coordinate.
RulerMapping linear(double offset, double scale)
{
    return [offset, scale](double coordinate) { return offset + scale * coordinate; };
}

std::vector<int> pixels(const std::vector<RulerTick>& ticks)
{
    std::vector<int> result;
    for (const RulerTick& tick : ticks)
        result.push_back(tick.pixel);
    return result;
}

std::vector<std::string> labels(const std::vector<RulerTick>& ticks)
{
    std::vector<std::string> result;
    for (const RulerTick& tick : ticks)
        if (tick.major)
            result.push_back(tick.label.toStdString() + (tick.highlight ? "!" : ""));
    return result;
}

}

// 8 pixels a character (bold ones too), 10 high.
fw::TSize measure_chars(const QString& text, bool)
{
    return fw::TSize{static_cast<LONG>(8 * text.size()), 10};
}

std::vector<RulerTick> ticks_of(const RulerBandLayout& layout, TqxUnitsType units,
                                const TUnitsDisplayManager& manager, const RulerMapping& mapping)
{
    return ComputeRulerTicks(layout, units, manager, mapping, measure_chars);
}

// Labels stand at the smallest step of 1, 2, 5 times a power of ten (inches: 1, 2, 6
// inches, 1, 2 feet, then yards) that keeps the gap between them, near the origin, far
// from it and over very large drawings; minor ticks divide the step into whole units.
TEST(RulerTicks, LabelStepsFollowOneTwoFiveAndLeaveRoomBetweenLabels)
{
    const struct {
        const char* what;
        TViewUnits display;
        TqxUnitsType units;
        double first, range, scale; // bottom band over columns 0..199
        std::vector<std::string> first_labels;
        int label_pixels; // between two labels
        int minor_pixels; // between two ticks
    } cases[] = {
        // "20" needs 22 pixels: 5 units of 10 pixels.
        {"small numbers", fMetric, qxUnitsUnknown, 0, 19.9, 10, {"0", "5", "10"}, 50, 10},
        // Seven characters: 62 pixels, 10 units.
        {"far from the origin",
         fMetric,
         qxUnitsUnknown,
         1e6,
         19.9,
         10,
         {"1000000", "1000010", "1000020"},
         100,
         10},
        {"far out to the left",
         fMetric,
         qxUnitsUnknown,
         -1000025,
         28,
         7,
         {"-1000020", "-1000010", "-1000000"},
         70,
         7},
        // 1e7 units over 200 pixels: "1000000" every 1e6 units (20 pixels) is too close.
        {"very large",
         fMetric,
         qxUnitsUnknown,
         0,
         1e7,
         2e-5,
         {"0", "5000000", "10000000"},
         100,
         10},
        // Millimetres: labels in cm every 50 mm, metres named bold where they fall.
        {"millimetres", fMetric, qxMM, 0, 199, 1, {"0M!", "5cm", "10cm"}, 50, 5},
        {"metres", fMetric, qxMM, 0, 1e5, 0.002, {"0M", "20M", "40M"}, 40, 4},
        // Inches under an imperial display: 6 inches, then feet and yards.
        {"inches", fImperial, qxInches, 0, 19.9, 10, {"0Yds!", "6In", "1Ft!"}, 60, 10},
        {"yards", fImperial, qxInches, 0, 7200, 0.02, {"0Yds", "100Yds", "200Yds"}, 72, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnitsDisplayManager manager;
        manager.SetDisplayUnits(c.display);
        const RulerBandLayout layout{RulerBand::Bottom, c.first, c.range, 0, 199};
        const std::vector<RulerTick> ticks =
            ticks_of(layout, c.units, manager, linear(-c.first * c.scale, c.scale));
        std::vector<int> majors;
        for (const RulerTick& tick : ticks)
            if (tick.major)
                majors.push_back(tick.pixel);
        ASSERT_GE(majors.size(), 3u);
        const std::vector<std::string> texts = labels(ticks);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), c.first_labels);
        EXPECT_NEAR(majors[1] - majors[0], c.label_pixels, 1);
        EXPECT_NEAR(ticks[1].pixel - ticks[0].pixel, c.minor_pixels, 1);
        // Every label is drawn: none needs leaving out.
        size_t major_count = 0;
        for (const RulerTick& tick : ticks)
            major_count += tick.major ? 1 : 0;
        EXPECT_EQ(PlaceRulerLabels(RulerBand::Bottom, ticks, 5, 16, measure_chars).size(),
                  major_count);
    }
}

// At every zoom of a drawing far from the origin, in both bands, the labels' text
// rectangles keep the gap between them and none is left out.
TEST(RulerTicks, LabelsNeverOverlapAtAnyZoom)
{
    TUnitsDisplayManager manager;
    for (double range = 0.5; range < 1e9; range *= 3.7) {
        for (RulerBand band : {RulerBand::Bottom, RulerBand::Left}) {
            SCOPED_TRACE(testing::Message() << "range " << range << ", band " << int(band));
            const double scale = 400 / range;
            const RulerBandLayout layout{band, 1e6, range, 0, 400};
            const RulerMapping mapping = band == RulerBand::Bottom
                                             ? linear(-1e6 * scale, scale)
                                             : linear(400 + 1e6 * scale, -scale);
            const std::vector<RulerTick> ticks = ticks_of(layout, qxUnitsUnknown, manager, mapping);
            const std::vector<PlacedLabel> placed =
                PlaceRulerLabels(band, ticks, band == RulerBand::Bottom ? 5 : 2,
                                 band == RulerBand::Bottom ? 16 : 34, measure_chars);
            size_t major_count = 0;
            for (const RulerTick& tick : ticks)
                major_count += tick.major ? 1 : 0;
            EXPECT_EQ(placed.size(), major_count);
            for (size_t i = 1; i < placed.size(); ++i) {
                const auto box = [&](size_t k) {
                    const RulerTick& tick = ticks[static_cast<size_t>(placed[k].tick)];
                    return RulerLabelBox(band, placed[k].anchor, measure_chars(tick.label, false));
                };
                const fw::TRect a = box(i - 1);
                const fw::TRect b = box(i);
                const int apart = band == RulerBand::Bottom ? b.Left - a.Right : a.Top - b.Bottom;
                EXPECT_GE(apart, kRulerLabelGap) << ticks[placed[i].tick].label.toStdString();
            }
        }
    }
}

TEST(RulerTicks, StartOneWholeStepBeforeTheFirstPixel)
{
    TUnitsDisplayManager manager;
    const RulerBandLayout layout{RulerBand::Bottom, 3.7, 9.9, 0, 99};
    // Ticks every unit from 2 (one step before 3.7); 2 maps to -17, not shown. Labels
    // every 5 units ("10" needs 22 pixels).
    const std::vector<RulerTick> ticks = ticks_of(layout, qxUnitsUnknown, manager, linear(-37, 10));
    EXPECT_EQ(pixels(ticks), (std::vector<int>{3, 13, 23, 33, 43, 53, 63, 73, 83, 93}));
    EXPECT_EQ(labels(ticks), (std::vector<std::string>{"5", "10"}));
}

// The bottom band takes a tick at ARect.Right + 1 and ends after it; the left band
// leaves out a tick on row ARect.Bottom and ends after row 0.
TEST(RulerTicks, EndsOfTheBands)
{
    TUnitsDisplayManager manager;
    const RulerBandLayout bottom{RulerBand::Bottom, 0, 9.9, 0, 99};
    const std::vector<RulerTick> x_ticks = ticks_of(bottom, qxUnitsUnknown, manager, linear(0, 10));
    EXPECT_EQ(x_ticks.back().pixel, 100);

    const RulerBandLayout left{RulerBand::Left, 0, 10, 0, 100};
    const std::vector<RulerTick> y_ticks =
        ticks_of(left, qxUnitsUnknown, manager, linear(100, -10));
    EXPECT_EQ(pixels(y_ticks), (std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));

    // A band that begins right of column 0 leaves out the ticks left of it.
    const RulerBandLayout offset{RulerBand::Bottom, 0, 9.9, 35, 99};
    EXPECT_EQ(pixels(ticks_of(offset, qxUnitsUnknown, manager, linear(0, 10))).front(), 40);
}

// A mapping that does not carry the ticks towards the band's end (a zero, reversed or
// not finite scale, an empty range) ends the stepping instead of looping for ever.
TEST(RulerTicks, EndsWhenStepsDoNotAdvance)
{
    TUnitsDisplayManager manager;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double first, range, offset, scale;
    } cases[] = {
        {"zero scale", 0, 0, 50, 0},         {"zero scale, some range", 0, 10, 50, 0},
        {"negative scale", 0, -10, 50, -10}, {"negative scale, positive range", 0, 10, 50, -10},
        {"not a number", nan, nan, 50, nan}, {"infinite scale", 0, 10, 0, inf},
        {"infinite range", 0, inf, 0, 10},   {"huge coordinates", 1e300, 1e300, -1e300, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (RulerBand band : {RulerBand::Bottom, RulerBand::Left}) {
            const RulerBandLayout layout{band, c.first, c.range, 0, 100};
            // The left band's rows grow as drawing y falls.
            const RulerMapping mapping =
                linear(c.offset, band == RulerBand::Bottom ? c.scale : -c.scale);
            for (TqxUnitsType units : {qxUnitsUnknown, qxMM, qxInches})
                EXPECT_LE(ticks_of(layout, units, manager, mapping).size(), 1u);
        }
    }
}

// A label is left out when its text, where it is drawn, would come closer than the gap
// to the last label drawn; its tick stays.
TEST(RulerTicks, OverlappingLabelsAreLeftOutTheirTicksStay)
{
    std::vector<RulerTick> ticks(5);
    const int at[] = {0, 20, 30, 40, 60};
    for (size_t i = 0; i < ticks.size(); ++i) {
        ticks[i].pixel = at[i];
        ticks[i].major = i != 2;
        ticks[i].label = ticks[i].major ? QStringLiteral("100") : QString();
    }

    // Bottom band: 24 pixels wide, centred on the column: 30 needed between columns.
    std::vector<int> drawn;
    for (const PlacedLabel& label :
         PlaceRulerLabels(RulerBand::Bottom, ticks, 5, 16, measure_chars)) {
        drawn.push_back(label.tick);
        EXPECT_EQ(label.anchor, fw::Rect(ticks[label.tick].pixel, 5, ticks[label.tick].pixel, 16));
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 3}));

    // Left band: 10 high, centred on the row: 16 needed between rows.
    ticks[1].pixel = 15;
    drawn.clear();
    for (const PlacedLabel& label :
         PlaceRulerLabels(RulerBand::Left, ticks, 2, 34, measure_chars)) {
        drawn.push_back(label.tick);
        EXPECT_EQ(label.anchor, fw::Rect(2, ticks[label.tick].pixel, 34, ticks[label.tick].pixel));
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 3, 4}));

    // Where the text goes: centred below the column, right-aligned beside the row.
    EXPECT_EQ(RulerLabelBox(RulerBand::Bottom, fw::Rect(50, 5, 50, 17), fw::TSize{24, 10}),
              fw::Rect(38, 6, 62, 16));
    EXPECT_EQ(RulerLabelBox(RulerBand::Left, fw::Rect(2, 50, 34, 50), fw::TSize{24, 10}),
              fw::Rect(10, 45, 34, 55));
}

TEST(RulerTicks, RepositionTextHeightIsKeptWithinEightToTwenty)
{
    const struct {
        double scale, height;
    } cases[] = {
        {0, 8},
        {0.1, 8},
        {0.32, 8},
        {0.5, 12.5},
        {0.8, 20},
        {1, 20},
        {-0.1, 8},
        {-0.5, -12.5},
        {-2, 20},
        {std::nan(""), 8},
        {std::numeric_limits<double>::infinity(), 20},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RepositionTextHeight(c.scale), c.height) << c.scale;
}

}
