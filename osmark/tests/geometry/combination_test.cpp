/*
 * Checks ProfileCombine's intersection, union and difference of two closed profiles against areas
 * worked out by hand, for overlapping shapes, shapes of many short lines, shapes whose boundaries
 * never cross, and refused arguments. Each table row goes through check, which wants the result
 * list to hold as many profiles as expected, in that order, each with the expected area and each a
 * closed chain. A last test sweeps allocation failures through one union.
 */
#include "osmark/combination.h"

#include "geometry_test_support.h"
#include "osmark/containment.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace combination_tests {

using namespace geometry_test;

namespace {

// Areas are in list order, so a row's expected areas must follow the order in which ProfileCombine
// lists its profiles.
std::vector<double> areas_of(const Profiles* list)
{
    std::vector<double> areas;
    for (uint32_t i = 0; i < ProfilesCount(list); ++i)
        areas.push_back(ProfileArea(ProfilesProfile(list, i)));
    return areas;
}

// Closed, with each entity starting where the one before it ends.
::testing::AssertionResult closed_chain(Profile* profile)
{
    const uint32_t count = ProfileEntityCount(profile);
    for (uint32_t i = 0; i < count; ++i) {
        const Point2DRec end = end_of(*ProfileEntity(profile, i));
        // The modulo wraps the last entity round to the first, so an outline that does not close
        // fails; a profile with no entities passes, as the loop never runs.
        const Point2DRec next = start_of(*ProfileEntity(profile, (i + 1) % count));
        if (!near_point(next, end, 1e-9))
            return ::testing::AssertionFailure() << "entity " << i << " is not followed on";
    }
    return ::testing::AssertionSuccess();
}

// One table row: the two operands, the operation code and the expected area of each resulting
// profile; an empty list of areas means the combination yields no profiles at all.
struct Case {
    const char* name;
    Profile* a;
    Profile* b;
    int32_t operation;
    std::vector<double> areas;
};

void check(const Case& row)
{
    SCOPED_TRACE(row.name);
    ListOwner list(ProfileCombine(row.a, row.b, row.operation));
    ASSERT_NE(list, nullptr);
    const std::vector<double> areas = areas_of(list.get());
    ASSERT_EQ(areas.size(), row.areas.size());
    for (size_t i = 0; i < areas.size(); ++i) {
        EXPECT_NEAR(areas[i], row.areas[i], 1e-6) << "profile " << i;
        EXPECT_TRUE(closed_chain(ProfilesProfile(list.get(), static_cast<uint32_t>(i))));
    }
}

TEST(Combination, OverlappingProfiles)
{
    ProfileOwner a = square(0, 0, 1);
    ProfileOwner b = square(0.5, 0.5, 1);
    // The same square as b, traced the other way round; the rows below expect the same areas, so
    // the winding of an operand must not change the result.
    ProfileOwner b_clockwise = polygon({P(0.5, 0.5), P(0.5, 1.5), P(1.5, 1.5), P(1.5, 0.5)});
    ProfileOwner disc = circle(0, 0, 1);
    ProfileOwner other_disc = circle(1, 0, 1);
    // Area shared by two unit discs whose centres lie 1 apart: 2·acos(0.5) − 0.5·√3, about
    // 2·1.0472 − 0.8660 = 1.2284; the union is 2π less it and the difference π less it.
    const double lens = 2 * std::acos(0.5) - 0.5 * std::sqrt(3.0);
    // Squares of side 1 offset by 0.5 overlap in a 0.5 by 0.5 square: 0.25 shared, 1 + 1 − 0.25 =
    // 1.75 together, 1 − 0.25 = 0.75 left of either.
    const Case rows[] = {
        {"squares, intersection", a.get(), b.get(), CombineIntersection, {0.25}},
        {"squares, union", a.get(), b.get(), CombineUnion, {1.75}},
        {"squares, difference", a.get(), b.get(), CombineDifference, {0.75}},
        {"the other difference", b.get(), a.get(), CombineDifference, {0.75}},
        {"a clockwise square, intersection",
         a.get(),
         b_clockwise.get(),
         CombineIntersection,
         {0.25}},
        {"a clockwise square, union", a.get(), b_clockwise.get(), CombineUnion, {1.75}},
        {"discs, intersection", disc.get(), other_disc.get(), CombineIntersection, {lens}},
        {"discs, union", disc.get(), other_disc.get(), CombineUnion, {2 * kPi - lens}},
        {"discs, difference", disc.get(), other_disc.get(), CombineDifference, {kPi - lens}},
    };
    for (const Case& row : rows)
        check(row);
    // The inputs stay as they were.
    EXPECT_EQ(ProfileEntityCount(a.get()), 4u);
    EXPECT_TRUE(near_point(end_of(*ProfileEntity(a.get(), 0)), P(1, 0), 0.0));
}

// Squares whose sides are cut into many short lines: enough entities that the pairs are
// found through the grid of boxes, which must still find every crossing and overlap.
TEST(Combination, ProfilesOfManyEntities)
{
    // Splits each side of an axis-aligned square into pieces equal lines, giving 4·pieces corners;
    // with 25 pieces that is 100 entities.
    const auto cut_square = [](double x, double y, double side, int pieces) {
        std::vector<Point2DRec> corners;
        const Point2DRec turn[] = {P(x, y), P(x + side, y), P(x + side, y + side), P(x, y + side)};
        for (int k = 0; k < 4; ++k) {
            const Point2DRec& from = turn[k];
            const Point2DRec& to = turn[(k + 1) % 4];
            for (int i = 0; i < pieces; ++i)
                corners.push_back(P(from.x + (to.x - from.x) * i / pieces,
                                    from.y + (to.y - from.y) * i / pieces));
        }
        return polygon(corners);
    };
    ProfileOwner a = cut_square(0, 0, 10, 25);
    ProfileOwner b = cut_square(5, 5, 10, 25);
    ProfileOwner small = cut_square(2, 2, 1, 10);
    // a and b overlap in a 5 by 5 square, giving 25, 175 and 75; small lies wholly inside a, so
    // the union is a alone and the difference keeps a's outline plus small's as a second profile
    // of area 1.
    const Case rows[] = {
        {"cut squares, intersection", a.get(), b.get(), CombineIntersection, {25}},
        {"cut squares, union", a.get(), b.get(), CombineUnion, {175}},
        {"cut squares, difference", a.get(), b.get(), CombineDifference, {75}},
        {"a cut square inside another, union", a.get(), small.get(), CombineUnion, {100}},
        {"a cut square inside another, difference",
         a.get(),
         small.get(),
         CombineDifference,
         {100, 1}},
    };
    for (const Case& row : rows)
        check(row);
    EXPECT_EQ(ProfileInProfile(small.get(), a.get()), ProfileFirstInside);
    EXPECT_EQ(ProfileInProfile(a.get(), b.get()), ProfilesMeet);
}

TEST(Combination, ProfilesWhoseBoundariesDoNotMeet)
{
    ProfileOwner small = square(1, 1, 1);
    ProfileOwner large = square(0, 0, 3);
    ProfileOwner far = square(10, 10, 1);
    // An L around a notch at its upper right, and a square in the notch: the square lies
    // within the L's extents but outside the L.
    ProfileOwner ell = polygon({P(0, 0), P(4, 0), P(4, 2), P(2, 2), P(2, 4), P(0, 4)});
    // Side 1 at (2.5, 2.5) reaches (3.5, 3.5), inside the notch from (2, 2) to (4, 4); the L
    // covers 16 − 4 = 12.
    ProfileOwner in_notch = square(2.5, 2.5, 1);
    // small spans (1, 1) to (2, 2) inside large's (0, 0) to (3, 3), so the hole cut from large
    // comes back as a second profile of area 1, and small without large is empty.
    const Case rows[] = {
        {"small and large, intersection", small.get(), large.get(), CombineIntersection, {1}},
        {"large and small, intersection", large.get(), small.get(), CombineIntersection, {1}},
        {"small and large, union", small.get(), large.get(), CombineUnion, {9}},
        {"large without small", large.get(), small.get(), CombineDifference, {9, 1}},
        {"small without large", small.get(), large.get(), CombineDifference, {}},
        {"far apart, intersection", small.get(), far.get(), CombineIntersection, {}},
        {"far apart, union", small.get(), far.get(), CombineUnion, {1, 1}},
        {"far apart, difference", small.get(), far.get(), CombineDifference, {1}},
        {"in the notch, intersection", ell.get(), in_notch.get(), CombineIntersection, {}},
        {"in the notch, union", ell.get(), in_notch.get(), CombineUnion, {12, 1}},
        {"in the notch, difference", ell.get(), in_notch.get(), CombineDifference, {12}},
        {"the notch's square without the L", in_notch.get(), ell.get(), CombineDifference, {1}},
    };
    for (const Case& row : rows)
        check(row);
}

TEST(Combination, SharedEdgesMergeIntoSingleLines)
{
    ProfileOwner a = square(0, 0, 1);
    for (const double x : {1.0, -1.0}) {
        SCOPED_TRACE(x);
        // b shares a whole side with a, on its right for x = 1 and on its left for x = −1, so the
        // union is a 2 by 1 rectangle.
        ProfileOwner b = square(x, 0, 1);
        ListOwner list(ProfileCombine(a.get(), b.get(), CombineUnion));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(ProfilesCount(list.get()), 1u);
        Profile* rectangle = ProfilesProfile(list.get(), 0);
        // Four entities, not six: the shared side is gone and the two collinear halves of each
        // long side become one line.
        EXPECT_EQ(ProfileEntityCount(rectangle), 4u);
        for (uint32_t i = 0; i < ProfileEntityCount(rectangle); ++i)
            EXPECT_EQ(ProfileEntityType(rectangle, i), static_cast<uint32_t>(EntityTypeLine));
        // Merged lines keep the direction of travel: the outline stays one chain.
        EXPECT_TRUE(closed_chain(rectangle));
        EXPECT_NEAR(ProfileArea(rectangle), 2, 1e-9);
    }
}

TEST(Combination, RefusedArguments)
{
    ProfileOwner a = square(0, 0, 1);
    ProfileOwner b = square(0.5, 0.5, 1);
    // Three sides of a square: open, although its line integral has an area.
    ProfileOwner open = new_profile();
    ProfileAddLine(open.get(), 0, 0, 1, 0, 0);
    ProfileAddLine(open.get(), 1, 0, 1, 1, 0);
    ProfileAddLine(open.get(), 1, 1, 0, 1, 0);
    ProfileOwner flat = polygon({P(0, 0), P(1, 0)});
    // Operation codes 4 and 0 are both refused, as are an open profile in either place, a
    // two-point polygon that encloses nothing, and a null profile.
    EXPECT_EQ(ProfileCombine(a.get(), b.get(), 4), nullptr);
    EXPECT_EQ(ProfileCombine(a.get(), b.get(), 0), nullptr);
    EXPECT_EQ(ProfileCombine(a.get(), open.get(), CombineUnion), nullptr);
    EXPECT_EQ(ProfileCombine(open.get(), a.get(), CombineUnion), nullptr);
    EXPECT_EQ(ProfileCombine(a.get(), flat.get(), CombineUnion), nullptr);
    EXPECT_EQ(ProfileCombine(nullptr, a.get(), CombineUnion), nullptr);
}

// Memory that fails anywhere, once or from there on: the union is whole or NULL, and
// nothing is left behind.
TEST(Combination, FailingMemoryLeavesNothingBehind)
{
    ProfileOwner a = square(0, 0, 1);
    ProfileOwner b = square(0.5, 0.5, 1);
    ProfilesDelete(ProfileCombine(a.get(), b.get(), CombineUnion)); // working buffers recycled
    // Each run returns the result's text when the union succeeds and nullopt when it gave NULL; a
    // run that succeeds must still give the single profile of area 1.75.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            Profiles* list = arm([&] { return ProfileCombine(a.get(), b.get(), CombineUnion); });
            if (list == nullptr)
                return std::nullopt;
            EXPECT_EQ(ProfilesCount(list), 1u);
            EXPECT_NEAR(ProfileArea(ProfilesProfile(list, 0)), 1.75, 1e-9);
            std::string text = profiles_text(list);
            ProfilesDelete(list);
            return text;
        });
    // At least one run must actually have met a failure, or the sweep proved nothing.
    EXPECT_GT(counts.failed, 0u);
}

}

}
