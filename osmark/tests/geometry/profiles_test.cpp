/*
 * Tests for single profiles: chains of line and arc entities kept in a paged store, with cached
 * area, perimeter, centre of gravity and extents. Measures are checked against closed shapes whose
 * values are known. The tests also trace when a profile counts as open, how entities are added and
 * removed, how null profiles answer, and how copying, reversal and comparison behave. Other tests
 * check how a profile meets an entity or another profile. Allocation failures are armed to check
 * that a copy either comes out whole or not at all.
 */
#include "osmark/profiles.h"

#include "geometry_test_support.h"
#include "osmark/owners.h"
#include "osmark/paged_array.h"
#include "osmark/profile_entities.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace profiles_tests {

using namespace geometry_test;

namespace {

// The corners are taken counter-clockwise, so the profile's direction is 1, its area 1 and its
// perimeter 4.
ProfileOwner unit_square_ccw()
{
    return polygon({P(0, 0), P(1, 0), P(1, 1), P(0, 1)});
}

// One row of expected measures. make builds a fresh profile for each row, so no cache carries over
// between rows.
struct Measures {
    const char* name;
    std::function<ProfileOwner()> make;
    double area;
    int32_t direction;
    Point2DRec centre;
    double perimeter;
};

TEST(Profiles, AreaDirectionCentreAndPerimeter)
{
    // 4/(3π) is the distance from the diameter to the centre of gravity of a half disc of radius
    // 1. A quarter disc of radius 2 has 8/(3π) on each axis.
    const double third = 4 / (3 * kPi);
    const Measures rows[] = {
        {"square ccw", unit_square_ccw, 1, 1, P(0.5, 0.5), 4},
        {"square cw",
         [] {
             return polygon({P(0, 0), P(0, 1), P(1, 1), P(1, 0)});
         },
         1, -1, P(0.5, 0.5), 4},
        {"circle of radius 2, one arc",
         [] {
             ProfileOwner p = new_profile();
             // ProfileAddArc takes the centre x and y, radius, start and end angle, direction and
             // user value. 0 to 2π counter-clockwise is one full circle of area 4π.
             ProfileAddArc(p.get(), 0, 0, 2, 0, 2 * kPi, 1, 0);
             return p;
         },
         4 * kPi, 1, P(0, 0), 4 * kPi},
        {"circle at (2, 1), clockwise",
         [] {
             ProfileOwner p = new_profile();
             // From 2π down to 0 clockwise is also a full turn, so the area stays positive (π) and
             // only the direction becomes -1.
             ProfileAddArc(p.get(), 2, 1, 1, 2 * kPi, 0, -1, 0);
             return p;
         },
         kPi, -1, P(2, 1), 2 * kPi},
        {"upper half disc",
         [] {
             ProfileOwner p = new_profile();
             // The diameter from (-1, 0) to (1, 0) closes the half circle. The perimeter is 2 for
             // the line plus π for the arc.
             ProfileAddLine(p.get(), -1, 0, 1, 0, 0);
             ProfileAddArc(p.get(), 0, 0, 1, 0, kPi, 1, 0);
             return p;
         },
         kPi / 2, 1, P(0, third), 2 + kPi},
        // Arcs whose path passes angle 0 count along that path.
        {"right half disc, ccw arc through 0",
         [] {
             ProfileOwner p = new_profile();
             ProfileAddLine(p.get(), 0, 1, 0, -1, 0);
             // From 1.5π counter-clockwise to π/2 the arc covers x ≥ 0. That puts the centre at
             // (4/(3π), 0) and gives an arc length of π.
             ProfileAddArc(p.get(), 0, 0, 1, 1.5 * kPi, kPi / 2, 1, 0);
             return p;
         },
         kPi / 2, 1, P(third, 0), 2 + kPi},
        {"right half disc, cw arc through 0",
         [] {
             ProfileOwner p = new_profile();
             ProfileAddLine(p.get(), 0, -1, 0, 1, 0);
             // The clockwise arc from π/2 down to 1.5π traces the same half disc, with direction
             // -1.
             ProfileAddArc(p.get(), 0, 0, 1, kPi / 2, 1.5 * kPi, -1, 0);
             return p;
         },
         kPi / 2, -1, P(third, 0), 2 + kPi},
        {"quarter disc in the fourth quadrant",
         [] {
             ProfileOwner p = new_profile();
             ProfileAddLine(p.get(), 0, 0, 0, -2, 0);
             // Down to (0, -2), along the arc from -π/2 to 0, then back to the origin: area π·4/4
             // = π and perimeter 2 + π + 2.
             ProfileAddArc(p.get(), 0, 0, 2, -kPi / 2, 0, 1, 0);
             ProfileAddLine(p.get(), 2, 0, 0, 0, 0);
             return p;
         },
         kPi, 1, P(8 / (3 * kPi), -8 / (3 * kPi)), 4 + kPi},
    };
    for (const Measures& row : rows) {
        SCOPED_TRACE(row.name);
        ProfileOwner profile = row.make();
        EXPECT_NEAR(ProfileArea(profile.get()), row.area, kClose);
        EXPECT_EQ(ProfileDir(profile.get()), row.direction);
        EXPECT_TRUE(near_point(*ProfileCentreOfGravity(profile.get()), row.centre));
        EXPECT_NEAR(ProfilePerimeter(profile.get()), row.perimeter, kClose);
        EXPECT_EQ(ProfileOpen(profile.get()), 0);
        // Only area, perimeter and centre were asked for. Those three flags are set, and the
        // extents flag is not.
        EXPECT_EQ(profile->cache_flags & ProfileCacheAll,
                  uint32_t{ProfileCacheArea | ProfileCachePerimeter | ProfileCacheCentre});
    }
}

TEST(Profiles, OpenProfilesHaveNoDirection)
{
    ProfileOwner corner = new_profile();
    ProfileAddLine(corner.get(), 0, 0, 1, 0, 0);
    ProfileAddLine(corner.get(), 1, 0, 1, 1, 0);
    // direction is set to 1 by hand to show that ProfileOpen resets it to 0 for an open chain.
    corner->direction = 1;
    EXPECT_EQ(ProfileOpen(corner.get()), 1);
    EXPECT_EQ(corner->direction, 0);
    EXPECT_EQ(ProfileDir(corner.get()), 0);
    EXPECT_NEAR(ProfileArea(corner.get()), 0, kClose);

    ProfileOwner empty = new_profile();
    EXPECT_EQ(ProfileOpen(empty.get()), 1);
    // An empty profile and a null one both count as open.
    EXPECT_EQ(ProfileOpen(nullptr), 1);
    ProfileOwner half_circle = new_profile();
    ProfileAddArc(half_circle.get(), 0, 0, 1, 0, kPi, 1, 0);
    EXPECT_EQ(ProfileOpen(half_circle.get()), 1);
    // Closed within the profile's own accuracy.
    ProfileOwner nearly = polygon({P(0, 0), P(1, 0), P(1, 1)});
    // polygon closes the triangle with a third line back to (0, 0). Moving that line's end x to
    // 0.0005 leaves a gap of 5e-4.
    ProfileEntity(nearly.get(), 2)->d3 = 0.0005;
    EXPECT_EQ(ProfileOpen(nearly.get()), 1);
    // Under the default accuracy of 1e-6 the gap opens the profile. At 1e-3 the gap is small
    // enough to count as closed.
    nearly->accuracy = 1e-3;
    EXPECT_EQ(ProfileOpen(nearly.get()), 0);
}

TEST(Profiles, EntitiesAndTheirStore)
{
    ProfileOwner profile = new_profile();
    EXPECT_EQ(profile->accuracy, 1e-6);
    // A page holds 250 records, so the 600 further lines below spread the entities over three
    // pages.
    EXPECT_EQ(profile->entities->pa_RecordsPerPage, 250u);
    // direction is reduced to its sign: 0 becomes 1, and -7 below becomes -1. user is stored as
    // given.
    ProfileAddArc(profile.get(), 0, 0, 1, 0, 1, 0, 3);
    ProfileAddArc(profile.get(), 0, 0, 1, 0, 1, -7, 4);
    EXPECT_EQ(ProfileEntity(profile.get(), 0)->direction, 1);
    EXPECT_EQ(ProfileEntity(profile.get(), 1)->direction, -1);
    EXPECT_EQ(ProfileEntity(profile.get(), 1)->user, 4u);
    ProfileEntityRec invalid{};
    invalid.type = 3;
    // Only one of the two records added here is kept. The count goes from 2 to 3, and entity 2
    // reads as EntityTypeNone.
    ProfileAdd(profile.get(), &invalid);
    ProfileEntityRec none{};
    ProfileAdd(profile.get(), &none);
    EXPECT_EQ(ProfileEntityCount(profile.get()), 3u);
    EXPECT_EQ(ProfileEntityType(profile.get(), 2), static_cast<uint32_t>(EntityTypeNone));
    // Past the end, ProfileEntityType gives EntityTypeNone and ProfileEntity gives nullptr.
    EXPECT_EQ(ProfileEntityType(profile.get(), 3), static_cast<uint32_t>(EntityTypeNone));
    EXPECT_EQ(ProfileEntity(profile.get(), 3), nullptr);

    // Addresses stay valid while entities are appended, across pages.
    ProfileEntityRec* const first = ProfileEntity(profile.get(), 0);
    for (int i = 0; i < 600; ++i)
        ProfileAddLine(profile.get(), i, 0, i + 1, 0, static_cast<uint32_t>(i));
    EXPECT_EQ(ProfileEntity(profile.get(), 0), first);
    EXPECT_EQ(ProfileEntity(profile.get(), 602)->user, 599u);

    // Removing index 1 shifts the later entities down. The none-type entity moves to index 1 and
    // the first line (user 0) to index 2, which leaves 602 entities.
    ProfileRemove(profile.get(), 1);
    EXPECT_EQ(ProfileEntityCount(profile.get()), 602u);
    EXPECT_EQ(ProfileEntityType(profile.get(), 1), static_cast<uint32_t>(EntityTypeNone));
    EXPECT_EQ(ProfileEntity(profile.get(), 2)->user, 0u);
    ProfileRemove(profile.get(), 602); // past the end: nothing
    EXPECT_EQ(ProfileEntityCount(profile.get()), 602u);
}

TEST(Profiles, NullProfilesGiveNeutralResults)
{
    // A null profile has level -1, while its ids, measures and counts read 0.
    EXPECT_EQ(ProfileLevel(nullptr), -1);
    EXPECT_EQ(ProfileID(nullptr), 0);
    EXPECT_EQ(ProfileParentID(nullptr), 0);
    EXPECT_EQ(ProfileArea(nullptr), 0.0);
    EXPECT_EQ(ProfileDir(nullptr), 0);
    EXPECT_EQ(ProfilePerimeter(nullptr), 0.0);
    EXPECT_EQ(ProfileEntityCount(nullptr), 0u);
    EXPECT_EQ(ProfileEntity(nullptr, 0), nullptr);
    EXPECT_EQ(ProfileEntityType(nullptr, 0), 0u);
    // For null, ProfileCentreOfGravity returns a shared point, not nullptr. That point is reset to
    // (0, 0) on each such call, so the (5, 5) written here does not survive.
    Point2DRec* shared = ProfileCentreOfGravity(nullptr);
    ASSERT_NE(shared, nullptr);
    *shared = P(5, 5);
    EXPECT_TRUE(near_point(*ProfileCentreOfGravity(nullptr), P(0, 0), 0.0));
    Rectangle2DRec extents{};
    EXPECT_EQ(ProfileExtents(nullptr, &extents), 0);
    EXPECT_EQ(ProfileCmp(nullptr, nullptr), 0);
    const Point2DRec point = P(0, 0);
    EXPECT_EQ(PointOnProfile(nullptr, &point), 0);
    // Calls that would change a profile do nothing on null.
    ProfileAddLine(nullptr, 0, 0, 1, 1, 0);
    ProfileAddArc(nullptr, 0, 0, 1, 0, 1, 1, 0);
    ProfileRemove(nullptr, 0);
    ProfileReverse(nullptr);
    ProfileDelete(nullptr);

    ProfileOwner profile = new_profile();
    profile->id = 5;
    profile->parent_id = -3;
    profile->level = 2;
    EXPECT_EQ(ProfileID(profile.get()), 5);
    EXPECT_EQ(ProfileParentID(profile.get()), -3);
    EXPECT_EQ(ProfileLevel(profile.get()), 2);
}

TEST(Profiles, Comparison)
{
    ProfileOwner square = unit_square_ccw();
    // The fifth entity, index 4, is an arc about (5, 5) from -π/2 to π, counter-clockwise.
    ProfileAddArc(square.get(), 5, 5, 1, -kPi / 2, kPi, 1, 0);
    ProfileOwner copy(ProfileCopy(square.get()));
    ASSERT_NE(copy, nullptr);
    // ProfileCmp returns 1 when the entity chains match and 0 when they differ.
    EXPECT_EQ(ProfileCmp(square.get(), copy.get()), 1);
    // Start angles are compared as directions, so -π/2 in one profile matches 1.5π in the other.
    ProfileEntity(copy.get(), 4)->d4 = 1.5 * kPi; // the same angle
    EXPECT_EQ(ProfileCmp(square.get(), copy.get()), 1);
    // A shift of 1e-3 in entity 1's end x is far beyond the default accuracy of 1e-6.
    ProfileEntity(copy.get(), 1)->d3 += 1e-3;
    EXPECT_EQ(ProfileCmp(square.get(), copy.get()), 0);
    square->accuracy = 1e-2; // the first profile's accuracy is the tolerance
    // At 1e-2 the same shift of 1e-3 falls within tolerance.
    EXPECT_EQ(ProfileCmp(square.get(), copy.get()), 1);
    // A reversed arc direction differs whatever the tolerance.
    ProfileEntity(copy.get(), 4)->direction = -1;
    EXPECT_EQ(ProfileCmp(square.get(), copy.get()), 0);

    ProfileOwner shorter = polygon({P(0, 0), P(1, 0), P(1, 1)});
    // Different entity counts, 5 against 3, compare unequal.
    EXPECT_EQ(ProfileCmp(square.get(), shorter.get()), 0);
    ProfileOwner empty_a = new_profile();
    ProfileOwner empty_b = new_profile();
    // Two empty profiles compare equal.
    EXPECT_EQ(ProfileCmp(empty_a.get(), empty_b.get()), 1);
}

TEST(Profiles, Extents)
{
    ProfileOwner empty = new_profile();
    Rectangle2DRec extents{P(9, 9), P(9, 9)};
    // An empty profile gives 0 and leaves the rectangle untouched. A null output pointer is
    // accepted too.
    EXPECT_EQ(ProfileExtents(empty.get(), &extents), 0);
    EXPECT_TRUE(near_point(extents.min, P(9, 9), 0.0));
    EXPECT_EQ(ProfileExtents(empty.get(), nullptr), 0);

    ProfileOwner profile = new_profile();
    ProfileAddLine(profile.get(), 0, 0, 3, 0, 0);
    // The arc about (3, 1) from 1.5π counter-clockwise to π/2 bulges out to x = 4, so the extents
    // are (0, 0)-(4, 2).
    ProfileAddArc(profile.get(), 3, 1, 1, 1.5 * kPi, kPi / 2, 1, 0);
    ProfileAddLine(profile.get(), 3, 2, 0, 0, 0);
    ASSERT_EQ(ProfileExtents(profile.get(), &extents), 1);
    EXPECT_TRUE(near_point(extents.min, P(0, 0)));
    EXPECT_TRUE(near_point(extents.max, P(4, 2)));
    EXPECT_NE(profile->cache_flags & ProfileCacheExtents, 0u);
    // Changing an entity in place leaves the cache as it was.
    ProfileEntity(profile.get(), 0)->d1 = -5;
    ASSERT_EQ(ProfileExtents(profile.get(), &extents), 1);
    EXPECT_EQ(extents.min.x, 0.0);
    ProfileAddLine(profile.get(), 0, 0, 0, 0, 0); // an addition clears it
    ASSERT_EQ(ProfileExtents(profile.get(), &extents), 1);
    // The extents are recomputed from the entities, so the minimum x now picks up the -5.
    EXPECT_EQ(extents.min.x, -5.0);
}

TEST(Profiles, CopyKeepsIdentityAndClearsTheCache)
{
    ProfileOwner square = unit_square_ccw();
    square->id = 11;
    square->parent_id = 4;
    square->level = 3;
    square->accuracy = 0.01;
    // Computing the area fills the cache. The copy's empty cache then shows that ProfileCopy does
    // not carry the cache over.
    ProfileArea(square.get());
    ProfileOwner copy(ProfileCopy(square.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 11);
    EXPECT_EQ(copy->parent_id, 4);
    EXPECT_EQ(copy->level, 3);
    EXPECT_EQ(copy->accuracy, 0.01);
    EXPECT_EQ(copy->direction, 1);
    EXPECT_EQ(copy->cache_flags & ProfileCacheAll, 0u);
    // The copy has an entity store of its own, not the source's.
    EXPECT_NE(copy->entities, square->entities);
    EXPECT_EQ(ProfileEntityCount(copy.get()), 4u);

    // Copying null still gives a new, empty profile.
    ProfileOwner from_null(ProfileCopy(nullptr));
    ASSERT_NE(from_null, nullptr);
    EXPECT_EQ(ProfileEntityCount(from_null.get()), 0u);
}

TEST(Profiles, CreateAndCopyFailCleanlyWhenMemoryRunsOut)
{
    // Enough entities for three pages, so that a copy can fail part-way.
    ProfileOwner source = new_profile();
    for (int i = 0; i < 600; ++i)
        ProfileAddLine(source.get(), i, 0, i + 1, 0, 0);
    // A copy is whole or not there at all.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<double>> {
            // A copy that comes back null yields no value. A copy that is made must match the
            // source under ProfileCmp.
            Profile* copy = arm([&] { return ProfileCopy(source.get()); });
            if (copy == nullptr)
                return std::nullopt;
            EXPECT_EQ(ProfileCmp(source.get(), copy), 1);
            // Each entity's type, coordinates and direction are flattened into one list of
            // doubles, which is this run's result.
            std::vector<double> entities;
            for (uint32_t i = 0; i < ProfileEntityCount(copy); ++i) {
                const ProfileEntityRec& e = *ProfileEntity(copy, i);
                entities.insert(entities.end(), {static_cast<double>(e.type), e.d1, e.d2, e.d3,
                                                 e.d4, e.d5, static_cast<double>(e.direction)});
            }
            // The copy is held by a raw pointer here, so it is deleted before returning.
            ProfileDelete(copy);
            return entities;
        });
}

TEST(Profiles, ReverseRunsTheOtherWayAndClearsTheCache)
{
    ProfileOwner square = unit_square_ccw();
    // The last entity is copied by value, so the old one survives the reversal for comparison.
    const ProfileEntityRec last = *ProfileEntity(square.get(), 3);
    ASSERT_EQ(ProfileDir(square.get()), 1);
    ProfileReverse(square.get());
    const ProfileEntityRec& first = *ProfileEntity(square.get(), 0);
    // The old last side (0,1)→(0,0) becomes the first side, run the other way: its start is the
    // old end, and its end is the old start.
    EXPECT_EQ(first.d1, last.d3);
    EXPECT_EQ(first.d2, last.d4);
    EXPECT_EQ(first.d3, last.d1);
    EXPECT_EQ(first.d4, last.d2);
    EXPECT_EQ(first.user, last.user);
    EXPECT_EQ(ProfileDir(square.get()), -1);
    // Area is reported as a positive size whichever way the profile runs; the direction carries
    // the sign.
    EXPECT_NEAR(ProfileArea(square.get()), 1, kClose);
    EXPECT_EQ(ProfileOpen(square.get()), 0);

    ProfileOwner disc = new_profile();
    ProfileAddLine(disc.get(), -1, 0, 1, 0, 0);
    ProfileAddArc(disc.get(), 0, 0, 1, 0, kPi, 1, 0);
    // The centre is computed before reversing, so a cached value exists. The half disc's centre
    // (0, 4/(3π)) is the same either way.
    ProfileCentreOfGravity(disc.get());
    ProfileReverse(disc.get());
    EXPECT_EQ(ProfileDir(disc.get()), -1);
    EXPECT_TRUE(near_point(*ProfileCentreOfGravity(disc.get()), P(0, 4 / (3 * kPi))));
}

TEST(Profiles, PointOnProfile)
{
    ProfileOwner square = unit_square_ccw();
    const Point2DRec on = P(1, 0.5);
    const Point2DRec inside = P(0.5, 0.5);
    // On means on the boundary. (1, 0.5) lies on the right side, while the interior point (0.5,
    // 0.5) gives 0.
    EXPECT_EQ(PointOnProfile(square.get(), &on), 1);
    EXPECT_EQ(PointOnProfile(square.get(), &inside), 0);
}

TEST(Profiles, ProfileAgainstAnEntity)
{
    ProfileOwner square = unit_square_ccw();
    ProfileEntityRec across{};
    across.type = EntityTypeLine;
    across.d1 = -1;
    across.d2 = 0.5;
    across.d3 = 2;
    // across runs along y = 0.5 from x = -1 to 2. It meets the right side at (1, 0.5) and then the
    // left side at (0, 0.5), in the profile's side order.
    across.d4 = 0.5;
    // The diagonal meets the square at two corners, one of them its own start.
    ProfileEntityRec diagonal{};
    diagonal.type = EntityTypeLine;
    // diagonal runs from (0, 0) to (2, 2). It meets the bottom side at that side's start, the
    // right side at its end, the top side at its start and the left side at its end.
    diagonal.d3 = 2;
    diagonal.d4 = 2;
    const struct {
        const ProfileEntityRec& entity;
        int32_t exclude_ends;
        std::vector<Point2DRec> points;
    } rows[] = {
        {across, 0, {P(1, 0.5), P(0, 0.5)}},
        {diagonal, 0, {P(0, 0), P(1, 1), P(1, 1), P(0, 0)}},
        // The bottom side meets it only at its start and does not count; from the
        // right side on, every side that meets it counts.
        {diagonal, 1, {P(1, 1), P(1, 1), P(0, 0)}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Buffer buffer;
        // A third argument of 1 collects every point into the buffer and returns their count.
        EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), &rows[i].entity, 1,
                                                rows[i].exclude_ends, buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        EXPECT_TRUE(near_points(buffer.points(), rows[i].points));
        // With 0 the result is 1 for each of these rows, however many points there are.
        EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), &rows[i].entity, 0,
                                                rows[i].exclude_ends, buffer),
                  1);
        // Without a buffer the result is also 1.
        EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), &rows[i].entity, 1,
                                                rows[i].exclude_ends, nullptr),
                  1);
    }
    ProfileEntityRec inside_end{};
    inside_end.type = EntityTypeLine;
    inside_end.d1 = 0.5;
    inside_end.d2 = 0;
    inside_end.d3 = 0.5;
    inside_end.d4 = 0.5;
    // inside_end runs up from (0.5, 0) on the bottom side, and that end is its only contact.
    // Excluding ends gives 0, and counting them gives 1.
    EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), &inside_end, 1, 1, nullptr), 0);
    EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), &inside_end, 1, 0, nullptr), 1);
    // A null profile or a null entity gives 0.
    EXPECT_EQ(ProfileProfileEntityIntersect(nullptr, &across, 1, 0, nullptr), 0);
    EXPECT_EQ(ProfileProfileEntityIntersect(square.get(), nullptr, 1, 0, nullptr), 0);
}

TEST(Profiles, ProfileAgainstAProfile)
{
    ProfileOwner square = unit_square_ccw();
    ProfileOwner shifted = polygon({P(0.5, 0.5), P(1.5, 0.5), P(1.5, 1.5), P(0.5, 1.5)});
    ProfileOwner apart = polygon({P(5, 5), P(6, 5), P(6, 6)});
    Buffer buffer;
    // The squares cross at (1, 0.5) and (0.5, 1). With flag 0 the result only says that they meet.
    EXPECT_EQ(ProfileProfileIntersect(square.get(), shifted.get(), 1, buffer), 2);
    EXPECT_TRUE(near_points(buffer.points(), {P(1, 0.5), P(0.5, 1)}));
    EXPECT_EQ(ProfileProfileIntersect(square.get(), shifted.get(), 0, buffer), 1);
    // Disjoint profiles and a null profile give 0.
    EXPECT_EQ(ProfileProfileIntersect(square.get(), apart.get(), 1, buffer), 0);
    EXPECT_EQ(ProfileProfileIntersect(square.get(), nullptr, 1, buffer), 0);
}

}

}
