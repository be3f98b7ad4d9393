// Items of the list-view control: the global list over the groups, the change protocol
// with its events, clearing and deleting, and item records as streams hold them.

#include "framework/classes.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/paint_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace listview_items_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

class ItemsTest : public ::testing::Test {
protected:
    // Declared first: the control's destruction still reports into it.
    std::vector<QString> heard;
    // Every test starts from an empty control created without a parent; no group exists until
    // something adds one.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // Records the item events that report a change, by name.
    void listen()
    {
        // The inner lambda takes any arguments, so one shape fits every event's signature; it
        // drops them and logs only the name, which is a string literal held by pointer.
        auto record = [this](const char* name) {
            return [this, name](auto&&...) { heard.push_back(QString::fromLatin1(name)); };
        };
        // Only the events set here are logged. Tests call listen after their set-up, so the log
        // holds just the events of the step under test.
        lv->OnItemFocusChanged = record("FocusChanged");
        lv->OnItemSelectionChanged = record("SelectionChanged");
        lv->OnItemSelectionsChanged = record("SelectionsChanged");
        lv->OnItemCheckChange = record("CheckChange");
        lv->OnItemVisibilityChanged = record("VisibilityChanged");
        lv->OnItemFreeing = record("Freeing");
    }
    // Turns literals into QStrings so that EXPECT_EQ compares the whole heard sequence, order
    // included, in one check.
    std::vector<QString> names(std::initializer_list<const char*> list)
    {
        std::vector<QString> result;
        for (const char* name : list)
            result.push_back(QString::fromLatin1(name));
        return result;
    }
};

TEST_F(ItemsTest, TheFirstAddMakesOneDefaultGroupAndClearLetsTheNextAddMakeAnother)
{
    // Adding through the control's list with no group creates one default group, and the second
    // Add reuses it rather than making another.
    TLqItem* first = lv->Items()->Add(nullptr);
    lv->Items()->Add(nullptr);
    ASSERT_EQ(lv->Groups()->Count(), 1);
    EXPECT_EQ(lv->Groups()->Groups(0)->Caption(), QStringLiteral("Default Group"));
    EXPECT_EQ(first->OwnerGroup(), lv->Groups()->Groups(0));
    EXPECT_EQ(lv->Items()->Count(), 2);
    EXPECT_EQ(first->ClassName(), QStringLiteral("TLqItemStored"));
    EXPECT_TRUE(first->Visible() && first->Enabled());

    // Clear drops the default group as well, which is why the next Add makes a fresh one.
    lv->Items()->Clear();
    EXPECT_EQ(lv->Groups()->Count(), 0);
    lv->Items()->Add(nullptr);
    ASSERT_EQ(lv->Groups()->Count(), 1);
    EXPECT_EQ(lv->Groups()->Groups(0)->Caption(), QStringLiteral("Default Group"));
}

TEST_F(ItemsTest, GlobalIndexesRunOverTheGroupsInOrder)
{
    // The empty middle group checks that global indexes skip it: globals 0–1 fall in the first
    // group and 2–4 in the third.
    const int sizes[] = {2, 0, 3};
    for (const int size : sizes) {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < size; ++i)
            group->Items()->Add(nullptr);
    }
    ASSERT_EQ(lv->Items()->Count(), 5);
    for (int i = 0; i < lv->Items()->Count(); ++i)
        EXPECT_EQ(lv->Items()->IndexOf(lv->Items()->Items(i)), i);
    // Global index 2 is the first item of the third group, so the item's own Index is 0.
    EXPECT_EQ(lv->Items()->Items(2)->Index(), 0) << "an item's own index is within its group";
    EXPECT_EQ(lv->Items()->Items(2)->OwnerGroup(), lv->Groups()->Groups(2));
    // Add goes to the last group.
    EXPECT_EQ(lv->Items()->Add(nullptr)->OwnerGroup(), lv->Groups()->Groups(2));
    // Insert at a global index goes before the item there; at Count it appends.
    TLqItem* inserted = lv->Items()->Insert(2, nullptr);
    EXPECT_EQ(lv->Items()->IndexOf(inserted), 2);
    EXPECT_EQ(inserted->OwnerGroup(), lv->Groups()->Groups(2));

    // -1 and Count sit just outside 0..Count-1, and the message carries the rejected index.
    for (const int bad : {-1, lv->Items()->Count()}) {
        try {
            lv->Items()->Items(bad);
            ADD_FAILURE() << bad;
        } catch (const EListError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
    }
    // With two items in the first group, global 0 is there and global 3 is in the third group, so
    // the exchange spans two groups.
    EXPECT_THROW(lv->Items()->Exchange(0, 3), EListError) << "items of two groups";
}

TEST_F(ItemsTest, HidingAnItemDropsFocusSelectionAndCheckFirst)
{
    // Multi-select is switched on before the item exists; the event order checked below is the one
    // for that mode.
    lv->Selection()->SetMultiSelect(true);
    TLqItem* item = lv->Items()->Add(nullptr);
    item->SetFocused(true);
    item->SetSelected(true);
    item->SetChecked(true);
    listen();
    item->SetVisible(false);
    // Focus goes first, then the selection (the plural event before the single one), then the
    // check, and visibility is reported last.
    EXPECT_EQ(heard, names({"FocusChanged", "SelectionsChanged", "SelectionChanged", "CheckChange",
                            "VisibilityChanged"}));
    EXPECT_FALSE(item->Focused() || item->Selected() || item->Checked() || item->Visible());
    EXPECT_EQ(lv->Selection()->FocusedItem(), nullptr);
    EXPECT_EQ(lv->Selection()->Count(), 0);
    EXPECT_EQ(lv->CheckManager()->Count(), 0);

    // Hidden, it takes neither focus nor selection, and no event is raised.
    heard.clear();
    // Both calls are refused silently, so the log stays empty and the selection count stays 0.
    item->SetSelected(true);
    item->SetFocused(true);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(item->Selected());
}

TEST_F(ItemsTest, HiddenItemsKeepTheirCheckWhenTheControlAllowsIt)
{
    // Without this setting, hiding clears the check, as the previous test shows.
    lv->SetAllowHiddenCheckedItems(true);
    TLqItem* item = lv->Items()->Add(nullptr);
    item->SetChecked(true);
    item->SetVisible(false);
    EXPECT_TRUE(item->Checked());
}

TEST_F(ItemsTest, AChangingHandlerCanRefuseAChange)
{
    TLqItem* item = lv->Items()->Add(nullptr);
    // Setting allow to false vetoes the change. No Changed event follows and the selection list is
    // untouched.
    lv->OnItemSelectionChanging = [](TCustomLqListview*, TLqItem*, bool& allow) { allow = false; };
    listen();
    item->SetSelected(true);
    EXPECT_FALSE(item->Selected());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(lv->Selection()->Count(), 0);
}

TEST_F(ItemsTest, ClearingASelectedFocusedItemRaisesOneSelectionsChanged)
{
    TLqItem* item = lv->Items()->Add(nullptr);
    item->SetFocused(true);
    item->SetSelected(true);
    ASSERT_EQ(lv->Selection()->FocusedItem(), item);
    listen();
    // The item's own events come out in order up to Freeing. The single SelectionsChanged comes
    // only after the item is gone.
    lv->Items()->Clear();
    EXPECT_EQ(heard, names({"FocusChanged", "SelectionChanged", "VisibilityChanged", "Freeing",
                            "SelectionsChanged"}));
    EXPECT_EQ(lv->Selection()->Count(), 0);
    EXPECT_EQ(lv->Selection()->FocusedItem(), nullptr);
}

// Clearing many laid-out items, some of them hidden, one way and the other: every item
// is reported as it goes, last first, a visible one losing its visibility just before
// it is freed, and none is left in the layout's list of visible items.
TEST_F(ItemsTest, ClearingManyLaidOutItemsReportsEveryOneInOrder)
{
    // Both ways of clearing share the same set-up and expectations; SCOPED_TRACE tells the
    // failures apart.
    const struct {
        const char* name;
        std::function<void(TLqListview*, TLqGroup*)> clear;
    } ways[] = {
        {"the group's items", [](TLqListview*, TLqGroup* group) { group->Items()->Clear(); }},
        {"the groups", [](TLqListview* control, TLqGroup*) { control->Groups()->Clear(); }},
    };
    constexpr int kCount = 3000;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TOwned<TLqListview> control{new TLqListview(nullptr)};
        // Giving the control bounds and a handle makes it lay items out, so visible items enter
        // the layout's visible list.
        control->SetBounds(0, 0, 300, 200);
        control->HandleNeeded();
        TLqGroup* group = control->Groups()->Add(nullptr);
        std::vector<TLqItem*> items;
        int visible = 0;
        // The adds are batched between BeginUpdate and EndUpdate; VisibleCount is checked only
        // once the batch has ended.
        control->BeginUpdate();
        for (int i = 0; i < kCount; ++i) {
            items.push_back(group->Items()->Add(nullptr));
            // One item in five is hidden, at i = 3, 8, 13, …, so 600 of the 3000 are hidden and
            // 2400 stay visible.
            if (i % 5 == 3)
                items.back()->SetVisible(false);
            else
                ++visible;
        }
        control->EndUpdate();
        ASSERT_EQ(group->VisibleCount(), visible);

        std::vector<std::pair<const char*, TLqItem*>> reported;
        // The handlers are installed after the build, so only events from the clearing are logged.
        // The stored pointers are only compared, never dereferenced after the item is freed.
        control->OnItemVisibilityChanged = [&reported](LV, TLqItem* item) {
            reported.emplace_back("VisibilityChanged", item);
        };
        control->OnItemFreeing = [&reported](LV, TLqItem* item) {
            reported.emplace_back("Freeing", item);
        };
        std::vector<std::pair<const char*, TLqItem*>> expected;
        // The expectation is built before clearing, while Visible() can still be read, walking
        // from the last index down to 0.
        for (int i = kCount - 1; i >= 0; --i) {
            if (items[static_cast<size_t>(i)]->Visible())
                expected.emplace_back("VisibilityChanged", items[static_cast<size_t>(i)]);
            expected.emplace_back("Freeing", items[static_cast<size_t>(i)]);
        }
        way.clear(control.get(), group);
        EXPECT_EQ(reported, expected);
        // Clearing the groups removes the group itself, so the visible list is checked only when a
        // group survives, which is the first way.
        if (control->Groups()->Count() > 0) {
            EXPECT_EQ(control->Groups()->Groups(0)->VisibleCount(), 0);
        }
    }
}

TEST_F(ItemsTest, SelectingWithoutMultiSelectClearsTheOthersAndFocuses)
{
    // Multi-select stays at its default here. Selecting b clears a, and focus moves to b.
    TLqItem* a = lv->Items()->Add(nullptr);
    TLqItem* b = lv->Items()->Add(nullptr);
    a->SetSelected(true);
    b->SetSelected(true);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(lv->Selection()->Count(), 1);
    EXPECT_EQ(lv->Selection()->FocusedItem(), b);
    EXPECT_FALSE(a->Focused());
}

TEST_F(ItemsTest, DeletingTheFocusedItemMovesTheFocusOnOrBack)
{
    // All three items go into the single default group, at globals 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        lv->Items()->Add(nullptr);
    TLqItem* second = lv->Items()->Items(1);
    TLqItem* third = lv->Items()->Items(2);
    second->SetFocused(true);
    // Deleting the focused middle item passes focus to the next one, third, which now sits at
    // index 1.
    lv->Items()->Delete(1);
    EXPECT_TRUE(third->Focused());
    EXPECT_EQ(lv->Selection()->FocusedItem(), third);
    // third is now last, so deleting it moves focus back to the previous item, the only one left.
    lv->Items()->Delete(1);
    EXPECT_TRUE(lv->Items()->Items(0)->Focused()) << "the last item hands the focus back";
    EXPECT_EQ(lv->Items()->Count(), 1);
}

TEST_F(ItemsTest, StoredDataReadsItsDefaultsBeyondWhatWasSet)
{
    // Add creates TLqItemStored, as the first test checks, so this cast holds.
    auto* item = static_cast<TLqItemStored*>(lv->Items()->Add(nullptr));
    // Reading past the stored data returns defaults: an empty caption, -1 image indexes and 0xFFFF
    // group keys.
    EXPECT_EQ(item->GetCaptions(5), QString());
    EXPECT_EQ(item->ImageIndex(), -1);
    EXPECT_EQ(item->StateImageIndex(), -1);
    EXPECT_EQ(item->GetGroupKey(3), 0xFFFFu);
    item->SetCaptions(5, QStringLiteral("five"));
    // Setting caption 5 grows the captions to six; the ones below it read empty.
    EXPECT_EQ(item->DataHelper()->CaptionCount(), 6);
    EXPECT_EQ(item->GetCaptions(4), QString());
    // A negative border reads back as 0, and the control's shared paint information reports that
    // same border.
    item->SetBorder(-3);
    EXPECT_EQ(item->Border(), 0);
    EXPECT_EQ(lv->GetPaintInfoItem()->Border(), 0) << "the shared paint information changed";
}

// Item records as another writer lays them out.
class ItemRecords : public ItemsTest {
public:
    // The helpers write little-endian values into this stream. read() rewinds it before parsing.
    TMemoryStream stream;
    // Each of the four bytes goes low byte first; the uint32 cast makes the shift of a negative
    // value well defined. For example, 0x41 becomes 41 00 00 00.
    void i32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u8(uint8_t value) { stream.WriteBuffer(&value, 1); }
    // A 32-bit byte count followed by the bytes themselves, with no terminator.
    void text(const char* ascii)
    {
        i32(static_cast<int32_t>(std::strlen(ascii)));
        stream.WriteBuffer(ascii, static_cast<int32_t>(std::strlen(ascii)));
    }
    // A 32-bit count of UTF-16 units, then each unit as a little-endian u16.
    void wide(const char16_t* units, int count)
    {
        i32(count);
        for (int i = 0; i < count; ++i)
            u16(static_cast<uint16_t>(units[i]));
    }
    // Each call adds another group and reads into that group's items.
    TLqItems* read()
    {
        TLqItems* items = lv->Groups()->Add(nullptr)->Items();
        stream.SetPosition(0);
        items->ReadItems(&stream);
        return items;
    }
};

TEST_F(ItemRecords, AMarkedRecordLoadsItsStoredStatesAndArrays)
{
    // The collection version is 6, followed by one record, then the class name, the marker bytes
    // and another 6.
    i32(6);
    i32(1);
    text("TLqItemStored");
    u8(0xFF), u8(0xFE), u8(0xCE), u8(0x00);
    i32(6);
    // Checked, enabled, visible, bold, and focused, which a record does not keep.
    u16(0x2881 | 0x0100);
    // The caption count is followed by each caption; the first one is what Caption() returns.
    i32(2); // captions
    wide(u"Hi", 2);
    wide(u"Dwg", 3);
    // Each array is written as a count followed by that many 32-bit values.
    i32(1), i32(42);        // details
    i32(1), i32(3);         // image indexes
    i32(0);                 // overlay indexes
    i32(1), i32(0x41);      // group keys
    i32(2), i32(7), i32(8); // state images
    TLqItems* items = read();
    ASSERT_EQ(items->Count(), 1);
    auto* item = static_cast<TLqItemStored*>(items->Items(0));
    // Position equal to Size shows the reader consumed exactly the bytes written, no more and no
    // fewer.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_TRUE(item->Checked() && item->Enabled() && item->Visible() && item->Bold());
    EXPECT_FALSE(item->Focused());
    EXPECT_EQ(item->Caption(), QStringLiteral("Hi"));
    EXPECT_EQ(item->GetCaptions(1), QStringLiteral("Dwg"));
    EXPECT_EQ(item->GetDetails(0), 42);
    EXPECT_EQ(item->ImageIndex(), 3);
    EXPECT_EQ(item->GetGroupKey(0), 0x41u);
    EXPECT_EQ(item->GetStateImageIndexes(1), 8);
}

TEST_F(ItemRecords, ARecordWithoutMarkerIsReadAsVersionTwo)
{
    // A version 2 record has no class name or marker, so the state flags come straight after the
    // count.
    i32(2); // collection version before class names were written
    i32(1);
    u16(0x0C80); // selected, enabled, visible
    i32(1);
    wide(u"Old", 3);
    // Four empty arrays. Ending here with no state-image array still consumes the whole stream.
    i32(0), i32(0), i32(0), i32(0); // details, images, overlays, group keys; no state images
    TLqItems* items = read();
    ASSERT_EQ(items->Count(), 1);
    TLqItem* item = items->Items(0);
    EXPECT_EQ(item->Caption(), QStringLiteral("Old"));
    EXPECT_TRUE(item->Selected());
    EXPECT_EQ(stream.Position(), stream.Size());
}

// Each case writes a header whose count or length is negative or larger than the bytes that
// follow, and reading must throw EReadError.
TEST_F(ItemRecords, CountsAndLengthsBeyondTheStreamAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(ItemRecords&)> write;
    };
    const Case cases[] = {
        {"object count", [](ItemRecords& t) { t.i32(6), t.i32(1000000); }},
        {"class name length", [](ItemRecords& t) { t.i32(6), t.i32(1), t.i32(0x7FFFFFF0); }},
        {"caption count",
         [](ItemRecords& t) {
             t.i32(6), t.i32(1), t.text("TLqItemStored"), t.i32(0x00CEFEFF), t.i32(6),
                 t.u16(0x0880), t.i32(-5);
         }},
        {"caption length",
         [](ItemRecords& t) {
             t.i32(6), t.i32(1), t.text("TLqItemStored"), t.i32(0x00CEFEFF), t.i32(6),
                 t.u16(0x0880), t.i32(1), t.i32(0x40000000);
         }},
        {"details count",
         [](ItemRecords& t) {
             t.i32(6), t.i32(1), t.text("TLqItemStored"), t.i32(0x00CEFEFF), t.i32(6),
                 t.u16(0x0880), t.i32(0), t.i32(300);
         }},
    };
    // The stream is emptied before each case, so earlier bytes never leak into the next one.
    for (const Case& c : cases) {
        stream.Clear();
        c.write(*this);
        EXPECT_THROW(read(), EReadError) << c.name;
    }
}

TEST_F(ItemRecords, AClassOfAnotherKindOrUnknownNameIsRefused)
{
    i32(6);
    i32(1);
    // A name of another kind is refused with EReadError, while an unknown name fails with
    // EAssertionFailed instead.
    text("TLqGroupStored");
    EXPECT_THROW(read(), EReadError);
    stream.Clear();
    i32(6);
    i32(1);
    text("TNoSuchItem");
    EXPECT_THROW(read(), EAssertionFailed);
}

}

}
