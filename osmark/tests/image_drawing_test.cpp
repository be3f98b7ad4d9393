/*
 * Tests how looks are grouped into base looks, and checks that changing the system look notifies
 * gadgets and repaints windows. It reads the GUI call counters exposed by the testing header. The
 * second test restores the original look at its end, so later tests see it unchanged.
 */
#include "osmark/image_drawing.h"
#include "osmark/gui_services.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <climits>

namespace image_drawing_tests {

namespace {

// Snapshot of the call counters; comparing two snapshots shows how many broadcasts and repaints a
// call caused.
OsmarkGuiCounters counters()
{
    OsmarkGuiCounters now{};
    osmark_testing_gui_counters(&now);
    return now;
}

TEST(GetBaseLook, GroupsLooksByTens)
{
    struct Row {
        int32_t look;
        int32_t base;
    };
    // Looks 1 to 9 and all negatives map to 1, and each band of ten maps to its start. Everything
    // from 40 up maps to 40, e.g. 400 and INT32_MAX both give 40.
    const Row rows[] = {
        {0, 0},   {1, 1},   {5, 1},   {9, 1},   {10, 10},  {19, 10},      {20, 20},
        {29, 20}, {30, 30}, {39, 30}, {40, 40}, {400, 40}, {INT32_MAX, 40}, {-5, 1},
        {INT32_MIN, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.look);
        EXPECT_EQ(GetBaseLook(row.look), row.base);
    }
}

TEST(SetSystemLook, OnlyAChangeIsBroadcastAndRepainted)
{
    const int32_t before = GetSystemLook();
    const OsmarkGuiCounters start = counters();
    // Setting the current look again must leave both counters unchanged.
    SetSystemLook(before);
    EXPECT_EQ(counters().broadcast_gadget_change, start.broadcast_gadget_change);
    EXPECT_EQ(counters().refresh_all_windows, start.refresh_all_windows);

    // Adding 20 gives a different look, so exactly one GadgetChangeLook broadcast and one refresh
    // must follow.
    SetSystemLook(before + 20);
    EXPECT_EQ(GetSystemLook(), before + 20);
    const OsmarkGuiCounters changed = counters();
    EXPECT_EQ(changed.broadcast_gadget_change, start.broadcast_gadget_change + 1);
    EXPECT_EQ(changed.last_gadget_change, static_cast<uint32_t>(GadgetChangeLook));
    EXPECT_EQ(changed.refresh_all_windows, start.refresh_all_windows + 1);

    SetSystemLook(before);
    EXPECT_EQ(GetSystemLook(), before);
}

}

}
