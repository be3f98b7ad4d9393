/*
 * Tests the tag-list routines and CallHook. The routines covered are walking with NextTagItem past
 * ignore, skip and more items, cloning and refreshing, searching, filtering, mapping, bit packing
 * and change filtering. Most tests build a ControlList whose first array chains to a second array
 * through a TagMore item, so each routine meets every control item at once. The walk helper
 * collects the tags NextTagItem yields, so a whole list can be checked against one expected
 * vector.
 */
#include "osmark/hooks.h"
#include "osmark/tags.h"

#include <gtest/gtest.h>

#include <vector>

namespace tags_tests {

namespace {

// Four distinct user tags above TagUser; kD appears in no ControlList, so lookups of it fall back
// to the default.
constexpr Tag kA = TagUser + 1;
constexpr Tag kB = TagUser + 2;
constexpr Tag kC = TagUser + 3;
constexpr Tag kD = TagUser + 4;

// {Ignore, x}, {Skip, 2}, {A, 1}, {B, 2}, {More, L2} with L2 = {C, 3}, {End}.
struct ControlList {
    // The list reached through TagMore; its TagEnd ends the whole walk.
    TagItem second[2] = {{kC, 3}, {TagEnd, 0}};
    // Walked from the start, the first visible item is kB at index 3. TagIgnore is passed over,
    // and TagSkip with data 2 leaves kA unseen, as the tests below check.
    TagItem first[5] = {{TagIgnore, 99}, {TagSkip, 2}, {kA, 1}, {kB, 2}, {TagMore, 0}};

    // TagMore's data must hold the address of this object's second array, which is only known once
    // the object exists.
    ControlList() { first[4].ti_Data = reinterpret_cast<uintptr_t>(second); }
};

// Advances a local cursor copy with NextTagItem and records each tag until it returns nullptr; an
// empty vector means nothing was visible.
std::vector<Tag> walk(TagItem* list)
{
    std::vector<Tag> tags;
    TagItem* cursor = list;
    while (TagItem* item = NextTagItem(&cursor))
        tags.push_back(item->ti_Tag);
    return tags;
}

TEST(Tags, WalkObeysEveryControlItem)
{
    ControlList l;
    TagItem* cursor = l.first;
    // From first the walk yields kB, follows TagMore into second for kC, then stops at TagEnd.
    EXPECT_EQ(NextTagItem(&cursor), &l.first[3]);
    EXPECT_EQ(NextTagItem(&cursor), &l.second[0]);
    EXPECT_EQ(NextTagItem(&cursor), nullptr);
    EXPECT_EQ(NextTagItem(&cursor), nullptr) << "the cursor stays on the end";
    // Both a null cursor pointer and a cursor that is itself null end at once with nullptr.
    EXPECT_EQ(NextTagItem(nullptr), nullptr);
    TagItem* null_cursor = nullptr;
    EXPECT_EQ(NextTagItem(&null_cursor), nullptr);

    // TagMore with data 0 ends the walk as TagEnd would, so only kA is seen.
    TagItem more_to_nothing[] = {{kA, 1}, {TagMore, 0}};
    EXPECT_EQ(walk(more_to_nothing), std::vector<Tag>{kA});
}

TEST(Tags, CloneIsFlatAndRefreshFollowsTheSource)
{
    ControlList l;
    // The clone holds only the visible items in walk order, with no control items: kB, kC, then
    // TagEnd.
    TagItem* clone = CloneTagItems(l.first);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone[0].ti_Tag, kB);
    EXPECT_EQ(clone[0].ti_Data, 2u);
    EXPECT_EQ(clone[1].ti_Tag, kC);
    EXPECT_EQ(clone[1].ti_Data, 3u);
    EXPECT_EQ(clone[2].ti_Tag, static_cast<Tag>(TagEnd));

    l.second[0].ti_Data = 30;
    // The refresh picks up the new data of kC through the TagMore chain, so clone[1] becomes 30.
    RefreshTagItemClones(clone, l.first);
    EXPECT_EQ(clone[1].ti_Data, 30u);
    FreeTagItems(clone);

    // Cloning a null list still returns an allocated list holding only TagEnd, which must be
    // freed; FreeTagItems also accepts null.
    TagItem* empty = CloneTagItems(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0].ti_Tag, static_cast<Tag>(TagEnd));
    FreeTagItems(empty);
    FreeTagItems(nullptr);
}

TEST(Tags, FindAndGetData)
{
    ControlList l;
    // The item found is the real one inside the chained array, not a copy.
    EXPECT_EQ(FindTagItem(kC, l.first), &l.second[0]);
    EXPECT_EQ(FindTagItem(kA, l.first), nullptr) << "skipped items are not found";
    // GetTagData gives the item's data, or the default 77 when the tag is absent or the list is
    // null.
    EXPECT_EQ(GetTagData(kB, 77, l.first), 2u);
    EXPECT_EQ(GetTagData(kD, 77, l.first), 77u);
    EXPECT_EQ(GetTagData(kB, 77, nullptr), 77u);
    // TagInArray scans a zero-terminated array and answers 1 or 0; a null array counts as no
    // match.
    const Tag array[] = {kA, kB, 0};
    EXPECT_EQ(TagInArray(kB, array), 1);
    EXPECT_EQ(TagInArray(kC, array), 0);
    EXPECT_EQ(TagInArray(kA, nullptr), 0);
}

TEST(Tags, FilterKeepsOrDropsByTheArray)
{
    struct Row {
        uint32_t logic;
        const Tag* array;
        uint32_t kept;
        std::vector<Tag> left;
    };
    const Tag ab[] = {kA, kB, 0};
    const Tag none[] = {0};
    // Logic 0 keeps only the tags in the array (kA and kB, count 2), and logic 1 removes them
    // (only kC, count 1). A null array keeps nothing under 0 and everything under 1, and logic 2
    // leaves all three.
    const Row rows[] = {
        {0, ab, 2, {kA, kB}},
        {1, ab, 1, {kC}},
        {0, none, 0, {}},
        {0, nullptr, 0, {}},
        {1, nullptr, 3, {kA, kB, kC}},
        {2, none, 3, {kA, kB, kC}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logic);
        // A fresh list for each row, because FilterTagItems changes the list so the walk no longer
        // yields the dropped items.
        TagItem list[] = {{kA, 1}, {kB, 2}, {kC, 3}, {TagEnd, 0}};
        EXPECT_EQ(FilterTagItems(list, row.array, row.logic), row.kept);
        EXPECT_EQ(walk(list), row.left);
    }
    // A null list filters nothing and returns 0.
    EXPECT_EQ(FilterTagItems(nullptr, ab, 0), 0u);
}

TEST(Tags, MapRenamesAndDropsUnmappedUnlessKept)
{
    // Each map item pairs a source tag with its new tag in ti_Data: kA becomes kC and kB becomes
    // kD.
    const TagItem map[] = {{kA, kC}, {kB, kD}, {TagEnd, 0}};
    TagItem dropped[] = {{kA, 1}, {kB, 2}, {kC, 3}, {TagEnd, 0}};
    // With 0, kC has no map entry and is dropped, so only the renamed kC and kD remain.
    MapTags(dropped, map, 0);
    EXPECT_EQ(walk(dropped), (std::vector<Tag>{kC, kD}));
    TagItem kept[] = {{kA, 1}, {kC, 3}, {TagEnd, 0}};
    // With 1, the unmapped kC stays, so the renamed kA shows up as a second kC.
    MapTags(kept, map, 1);
    EXPECT_EQ(walk(kept), (std::vector<Tag>{kC, kC}));
}

TEST(Tags, PackBoolTagsSetsAndClearsMappedBits)
{
    // Each map entry gives the bits its boolean tag controls: 0x1 for kA, 0x6 for kB.
    const TagItem map[] = {{kA, 0x1}, {kB, 0x6}, {TagEnd, 0}};
    const TagItem list[] = {{kA, 1}, {kB, 0}, {kC, 1}, {TagEnd, 0}};
    // Starting from 0x4, kA being true sets 0x1 to give 0x5. kB being false then clears 0x6 to
    // give 0x1. kC is not in the map and changes nothing.
    EXPECT_EQ(PackBoolTags(0x4, list, map), 0x1u);
    // With a null list the starting flags come back unchanged.
    EXPECT_EQ(PackBoolTags(0x8, nullptr, map), 0x8u);
}

TEST(Tags, FilterTagChangesNeutralisesItemsThatChangeNothing)
{
    TagItem reference[] = {{kA, 1}, {kB, 2}, {TagEnd, 0}};
    TagItem changes[] = {{kA, 1}, {kB, 5}, {kC, 3}, {TagEnd, 0}};
    // kA already has data 1 in the reference, so it is neutralised and the walk yields kB and kC;
    // with 0 the reference keeps its old data.
    FilterTagChanges(changes, reference, 0);
    EXPECT_EQ(walk(changes), (std::vector<Tag>{kB, kC}));
    EXPECT_EQ(reference[1].ti_Data, 2u);
    // With 1 the reference takes the changed data, so kB's 2 becomes 5.
    FilterTagChanges(changes, reference, 1);
    EXPECT_EQ(reference[1].ti_Data, 5u);
}

// Adds h_Data, the object pointer as a number and the first two message words, so the sum shows
// that each argument arrived.
uintptr_t sum_entry(Hook* hook, void* object, void* message)
{
    const auto* words = static_cast<const uintptr_t*>(message);
    return hook->h_Data + reinterpret_cast<uintptr_t>(object) + words[0] + words[1];
}

TEST(Hooks, CallHookPassesTheInlineWordsAsTheMessage)
{
    Hook hook{};
    hook.h_Entry = sum_entry;
    hook.h_Data = 1000;
    // 1000 + 200 + 30 + 4 = 1234: CallHook passes its trailing 30 and 4 to the entry as a word
    // array.
    EXPECT_EQ(CallHook(&hook, reinterpret_cast<void*>(200), 30, 4), 1234u);
    Hook no_entry{};
    // A hook with no entry, or no hook at all, yields all bits set.
    EXPECT_EQ(CallHookA(&no_entry, nullptr, nullptr), static_cast<uintptr_t>(-1));
    EXPECT_EQ(CallHookA(nullptr, nullptr, nullptr), static_cast<uintptr_t>(-1));
}

}

}
