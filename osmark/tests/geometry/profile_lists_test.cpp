/*
 * Tests for profile lists and drawings. A list keeps profiles in order and holds them, and a
 * drawing holds lists and caller-made arrays in the same way. An insert takes the object and
 * reports 1, or refuses it with 0, and a remove gives the object back to the caller. The test
 * keeps each object either in an owner wrapper or inside a container, so it has one holder at a
 * time. Extents and point-on-edge queries are checked over one list and over a whole drawing.
 */
#include "osmark/profile_lists.h"

#include "geometry_test_support.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace profile_lists_tests {

using namespace geometry_test;

namespace {

// A list that owns the profiles, in order.
ListOwner list_of(std::initializer_list<Profile*> profiles)
{
    // An index of -1 appends, so the profiles keep the order given. The EXPECT checks report a
    // failure without stopping, so the list is returned even then.
    ListOwner list(ProfilesCreate());
    EXPECT_NE(list, nullptr);
    for (Profile* profile : profiles)
        EXPECT_EQ(ProfilesInsert(list.get(), -1, profile), 1);
    return list;
}

TEST(ProfileLists, InsertRemoveAndGet)
{
    ListOwner list(ProfilesCreate());
    ASSERT_NE(list, nullptr);
    Profile* first = ProfileCreate();
    Profile* second = ProfileCreate();
    Profile* third = ProfileCreate();
    EXPECT_EQ(ProfilesInsert(list.get(), -1, first), 1);
    EXPECT_EQ(ProfilesInsert(list.get(), -1, second), 1);
    // Index 0 puts third in front, which gives the order third, first, second checked below.
    EXPECT_EQ(ProfilesInsert(list.get(), 0, third), 1);
    ASSERT_EQ(ProfilesCount(list.get()), 3u);
    EXPECT_EQ(ProfilesProfile(list.get(), 0), third);
    EXPECT_EQ(ProfilesProfile(list.get(), 1), first);
    EXPECT_EQ(ProfilesProfile(list.get(), 2), second);
    // An index equal to the count is past the end and gives nullptr.
    EXPECT_EQ(ProfilesProfile(list.get(), 3), nullptr);
    // A null profile or a null list is refused with 0, and nothing is inserted.
    EXPECT_EQ(ProfilesInsert(list.get(), -1, nullptr), 0);
    EXPECT_EQ(ProfilesInsert(nullptr, -1, first), 0);

    // Removing hands the profile back to the caller.
    ProfilesRemove(list.get(), 1);
    // After removal the list no longer holds first, so the test takes it into an owner of its own;
    // otherwise it would have no holder.
    ProfileOwner taken(first);
    EXPECT_EQ(ProfilesProfile(list.get(), 1), second);
    ProfilesRemove(list.get(), 7); // out of range: nothing
    EXPECT_EQ(ProfilesCount(list.get()), 2u);

    ListOwner empty(ProfilesCreate());
    Profile* appended = ProfileCreate();
    // An index past the end of an empty list still inserts, at the end: 5 into a list of 0 lands
    // at index 0.
    EXPECT_EQ(ProfilesInsert(empty.get(), 5, appended), 1);
    EXPECT_EQ(ProfilesProfile(empty.get(), 0), appended);
    // Null lists read as empty, and deleting null does nothing.
    EXPECT_EQ(ProfilesCount(nullptr), 0u);
    EXPECT_EQ(ProfilesProfile(nullptr, 0), nullptr);
    ProfilesDelete(nullptr);
}

TEST(ProfileLists, ExtentsAndPointsOnEdges)
{
    // square(x, y, s) spans x..x+s, so the two squares cover (0,0)-(1,1) and (2,2)-(3,3), and
    // their union is (0,0)-(3,3).
    ListOwner list = list_of({square(0, 0, 1).release(), square(2, 2, 1).release()});
    // Extents start at (9, 9) so that an untouched rectangle can be told from a written one.
    Rectangle2DRec extents{P(9, 9), P(9, 9)};
    ASSERT_EQ(ProfilesExtents(list.get(), &extents), 1);
    EXPECT_TRUE(near_point(extents.min, P(0, 0), 0.0));
    EXPECT_TRUE(near_point(extents.max, P(3, 3), 0.0));
    // (2.5, 3) lies on the top side of the second square. (0.5, 0.5) is inside the first square
    // and on no side, so it gives 0.
    const Point2DRec on_edge = P(2.5, 3);
    const Point2DRec inside = P(0.5, 0.5);
    EXPECT_EQ(PointOnProfiles(list.get(), &on_edge), 1);
    EXPECT_EQ(PointOnProfiles(list.get(), &inside), 0);

    // Empty profiles give no extents and are passed over.
    ListOwner empties = list_of({new_profile().release()});
    extents = Rectangle2DRec{P(9, 9), P(9, 9)};
    EXPECT_EQ(ProfilesExtents(empties.get(), &extents), 0);
    EXPECT_TRUE(near_point(extents.min, P(9, 9), 0.0));

    DrawingOwner drawing(ProfileDrawingCreate());
    ASSERT_NE(drawing, nullptr);
    // A drawing with no lists also gives 0 and leaves the rectangle at (9, 9).
    EXPECT_EQ(ProfileDrawingExtents(drawing.get(), &extents), 0);
    EXPECT_TRUE(near_point(extents.max, P(9, 9), 0.0));
    // Each successful insert hands the list to the drawing, which is why the owners release it.
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), -1, empties.release()), 1);
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), -1, list.release()), 1);
    ListOwner far = list_of({square(-5, 1, 1).release()});
    // square(-5, 1, 1) spans (-5,1)-(-4,2). With the empty list passed over, the union is
    // (-5,0)-(3,3).
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), 0, far.release()), 1);
    ASSERT_EQ(ProfileDrawingExtents(drawing.get(), &extents), 1);
    EXPECT_TRUE(near_point(extents.min, P(-5, 0), 0.0));
    EXPECT_TRUE(near_point(extents.max, P(3, 3), 0.0));
    EXPECT_EQ(PointOnProfileDrawing(drawing.get(), &on_edge), 1);
    EXPECT_EQ(PointOnProfileDrawing(drawing.get(), &inside), 0);
}

TEST(ProfileLists, DrawingsOwnTheirListsAndArrays)
{
    DrawingOwner drawing(ProfileDrawingCreate());
    ASSERT_NE(drawing, nullptr);
    Profiles* first = list_of({square(0, 0, 1).release()}).release();
    Profiles* second = list_of({}).release();
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), -1, first), 1);
    // Inserting second at index 0 gives the order second, first.
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), 0, second), 1);
    EXPECT_EQ(ProfileDrawingInsertProfiles(drawing.get(), -1, nullptr), 0);
    // A null list or a null drawing is refused with 0. first is already held by the drawing and
    // stays there.
    EXPECT_EQ(ProfileDrawingInsertProfiles(nullptr, -1, first), 0);
    ASSERT_EQ(ProfileDrawingGetProfilesCount(drawing.get()), 2u);
    EXPECT_EQ(ProfileDrawingGetProfiles(drawing.get(), 0), second);
    EXPECT_EQ(ProfileDrawingGetProfiles(drawing.get(), 1), first);
    EXPECT_EQ(ProfileDrawingGetProfiles(drawing.get(), 2), nullptr);
    ProfileDrawingRemoveProfiles(drawing.get(), 0);
    // Removal hands second back to the caller, who must free it.
    ListOwner taken(second);
    EXPECT_EQ(ProfileDrawingGetProfilesCount(drawing.get()), 1u);

    // Osmark makes no arrays; one of the caller's own is released by the drawing.
    EXPECT_EQ(ProfilesArrayCreate(), nullptr);
    // The array lives on the stack. Only its profiles list goes to the drawing, which is given the
    // array's address.
    ProfilesArray array{list_of({square(5, 5, 1).release()}).release()};
    EXPECT_EQ(ProfileDrawingInsertArray(drawing.get(), -1, &array), 1);
    EXPECT_EQ(ProfileDrawingGetArrayCount(drawing.get()), 1u);
    EXPECT_EQ(ProfileDrawingGetArray(drawing.get(), 0), &array);
    EXPECT_EQ(ProfileDrawingGetArray(drawing.get(), 1), nullptr);
    // Deleting the drawing frees the array's list and sets its profiles field to null. The array
    // itself stays with the caller.
    drawing.reset();
    EXPECT_EQ(array.profiles, nullptr);

    ProfilesArray loose{list_of({}).release()};
    // ProfilesArrayDelete frees the list and clears the field.
    ProfilesArrayDelete(&loose);
    EXPECT_EQ(loose.profiles, nullptr);
    ProfilesArrayDelete(&loose); // nothing left to delete
    ProfilesArrayDelete(nullptr);
    EXPECT_EQ(ProfileDrawingGetProfilesCount(nullptr), 0u);
    EXPECT_EQ(ProfileDrawingGetArrayCount(nullptr), 0u);
    ProfileDrawingDelete(nullptr);
}

TEST(ProfileLists, ADrawingIsWholeOrNotMade)
{
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<bool> {
            // Any allocation inside the armed call may fail. A failed create yields no value, and
            // a drawing that was made must still be able to take a list.
            DrawingOwner drawing(arm([] { return ProfileDrawingCreate(); }));
            if (drawing == nullptr)
                return std::nullopt;
            // A drawing without its lists would lose what is inserted into it.
            Profiles* list = list_of({}).release();
            const bool inserted = ProfileDrawingInsertProfiles(drawing.get(), -1, list) == 1 &&
                                  ProfileDrawingGetProfiles(drawing.get(), 0) == list;
            // After a failed insert the list still belongs to the test, so it is freed here.
            if (!inserted)
                ProfilesDelete(list);
            return inserted;
        });
}

}

}
