// Reading the list-view control's saved state: each list takes only objects of its own
// kind, and a stream refused part-way leaves the control as it was.

#include "framework/classes.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace listview_streams_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// All that a read of the saved state could change: the view, the very objects of the
// lists with their states and captions, the classes the lists make, the selection.
struct Picture {
    TLqListStyle view = elsIcon;
    // Pointers are compared by identity, so a read that swapped in new objects with equal captions
    // and states would still show as a change.
    std::vector<TLqCollectionItem*> objects;
    std::vector<uint16_t> states;
    std::vector<QString> captions;
    // Filled in walk order: the groups list's class, then each group's items class after that
    // group, then the columns list's class last.
    std::vector<TLqCollectionItemClass> classes;
    int selected = 0;
    TLqItem* focused = nullptr;

    // The defaulted comparison checks every field, so one differing state bit, caption, class,
    // count or focus pointer fails the comparison.
    bool operator==(const Picture&) const = default;
};

// Google Test calls this to print a Picture when an EXPECT_EQ on two pictures fails; states are
// printed in hex so single bits are easy to compare.
void PrintTo(const Picture& p, std::ostream* os)
{
    *os << "view " << static_cast<int>(p.view) << " selected " << p.selected << " focused "
        << p.focused << "\n";
    for (size_t i = 0; i < p.objects.size(); ++i)
        *os << "  " << p.objects[i] << " " << std::hex << p.states[i] << std::dec << " "
            << p.captions[i].toStdString() << "\n";
    for (auto c : p.classes)
        *os << "  class " << (c ? c->ClassName().toStdString() : "-") << "\n";
}

// A control in the report view with a window, two groups of items in several states
// and three stored columns (the one the control made at its first size change, and two).
class ListviewStreams : public ::testing::Test {
protected:
    // Declared first: the control's destruction still reports into it.
    std::vector<QString> heard;
    // Declared after heard, so it is destroyed before it and the freeing events its destructor
    // raises still have a live vector to push into.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 243, 200);
        // Forcing the window handle here makes the control lay out before any test reads, so the
        // first picture already includes whatever the layout sets.
        lv->HandleNeeded();
        lv->Selection()->SetMultiSelect(true);
        lv->SetView(elsReport);
        TLqGroup* a = lv->Groups()->Add(nullptr);
        a->SetCaption(QStringLiteral("A"));
        for (const char* caption : {"a0", "a1", "a2"})
            a->Items()->Add(nullptr)->SetCaption(QString::fromLatin1(caption));
        // a1 becomes the single selected and focused item, giving picture() a selection count of 1
        // and a non-null focus to protect.
        a->Item(1)->SetSelected(true);
        a->Item(1)->SetFocused(true);
        a->Item(2)->SetBold(true);
        TLqGroup* b = lv->Groups()->Add(nullptr);
        b->SetCaption(QStringLiteral("B"));
        // Unchecking B makes its state differ from A's, so a read that reset check states would
        // show in the picture.
        b->SetChecked(false);
        b->Items()->Add(nullptr)->SetCaption(QStringLiteral("b0"));
        // These two join the column the control made on its first size change, giving three
        // columns in all.
        lv->Header()->Columns()->Add(nullptr)->SetWidth(100);
        lv->Header()->Columns()->Add(nullptr)->SetWidth(80);
    }

    // Records every event that tells of a change or of an object going.
    void listen()
    {
        // Each call yields a generic lambda that ignores its arguments, so one helper fits every
        // event signature below.
        auto record = [this](const char* name) {
            return [this, name](auto&&...) { heard.push_back(QString::fromLatin1(name)); };
        };
        lv->OnItemSelectionChanged = record("ItemSelectionChanged");
        lv->OnItemSelectionsChanged = record("ItemSelectionsChanged");
        lv->OnItemFocusChanged = record("ItemFocusChanged");
        lv->OnItemVisibilityChanged = record("ItemVisibilityChanged");
        lv->OnItemCheckChange = record("ItemCheckChange");
        lv->OnItemStructureChange = record("ItemStructureChange");
        lv->OnItemFreeing = record("ItemFreeing");
        lv->FOnGroupSelectionChanged = record("GroupSelectionChanged");
        lv->OnGroupVisibilityChanged = record("GroupVisibilityChanged");
        lv->OnGroupStructureChange = record("GroupStructureChange");
        lv->OnGroupFreeing = record("GroupFreeing");
        lv->OnColumnStructureChange = record("ColumnStructureChange");
    }

    Picture picture() const
    {
        Picture p;
        p.view = lv->View();
        auto add = [&p](TLqCollectionItem* object) {
            p.objects.push_back(object);
            // Initialized is set on first use, by the layout as much as by a read.
            p.states.push_back(object->State() &
                               static_cast<uint16_t>(~LqStateBit(esosInitialized)));
            p.captions.push_back(object->Caption());
        };
        TLqGroups* groups = lv->Groups();
        p.classes.push_back(groups->ItemClass());
        for (int g = 0; g < groups->Count(); ++g) {
            TLqGroup* group = groups->Groups(g);
            add(group);
            p.classes.push_back(group->Items()->ItemClass());
            for (int i = 0; i < group->ItemCount(); ++i)
                add(group->Item(i));
        }
        TLqCollection* columns = lv->Header()->Columns();
        p.classes.push_back(columns->ItemClass());
        for (int c = 0; c < columns->Count(); ++c)
            add(columns->Items(c));
        // Only the count and the focused pointer are kept; which items are selected shows through
        // each item's state bits.
        p.selected = lv->Selection()->Count();
        p.focused = lv->Selection()->FocusedItem();
        return p;
    }

    static std::string saved(TCustomLqListview* control)
    {
        TMemoryStream stream;
        control->SaveToStream(&stream);
        // Copies exactly Size() bytes, so zero bytes inside the stream survive in the string.
        return std::string(static_cast<const char*>(stream.Memory()),
                           static_cast<size_t>(stream.Size()));
    }
    void load(const std::string& bytes)
    {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Writing leaves the position at the end; rewinding lets LoadFromStream read from the
        // first byte.
        stream.SetPosition(0);
        lv->LoadFromStream(&stream);
    }
};

// Little-endian pieces of a stream as another writer lays them out.
std::string i32(int32_t value)
{
    std::string bytes(4, '\0');
    // Lowest byte first: i32(0x01020304) yields bytes 04 03 02 01, and i32(6) yields 06 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
std::string text(const char* ascii)
{
    // A 32-bit length, then the characters with no terminator: text("ab") is 02 00 00 00 'a' 'b'.
    return i32(static_cast<int32_t>(std::strlen(ascii))) + ascii;
}
// An object record of version 6: enabled and visible.
std::string record()
{
    // The explicit length 2 makes the two trailing bytes a fixed piece regardless of their values.
    return i32(0x00CEFEFF) + i32(6) + std::string("\x80\x08", 2);
}

TEST_F(ListviewStreams, AStreamRefusedPartWayLeavesTheControlAsItWas)
{
    // Shared by the built cases so they differ only in the lists that follow.
    const std::string control_head = i32(6) + std::string(1, '\0');
    // One stored group with one stored item and empty arrays.
    const std::string one_group = i32(6) + i32(1) + text("TLqGroupStored") + record() + i32(6) +
                                  i32(1) + text("TLqItemStored") + record() +
                                  std::string(6 * 4, '\0') + std::string(4 * 4, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        // Picks the exception: an unknown class name is refused with EAssertionFailed, every other
        // case with EReadError.
        bool unknown_class;
    };
    // The literal cases carry explicit lengths 30 and 38 because they hold zero bytes; without the
    // length std::string would stop at the first zero.
    const Case cases[] = {
        // The fuzzers' findings, as they minimised them.
        {"an item class in the groups list",
         std::string("\x06\x00\x00\x00\x00\x06\x00\x00\x00\x02\x00\x00\x00\x0d\x00\x00\x00"
                     "TLqItemStored",
                     30),
         false},
        {"an item class in the column list",
         std::string("\x06\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00"
                     "\x01\x00\x00\x00\x0d\x00\x00\x00TLqItemStored",
                     38),
         false},
        {"a group class in the column list",
         control_head + one_group + i32(6) + i32(1) + text("TLqGroupStored") + record(), false},
        {"a group's items cut short",
         control_head + i32(6) + i32(1) + text("TLqGroupStored") + record() + i32(6) + i32(2) +
             text("TLqItemStored") + record() + std::string(6 * 4, '\0') + text("TLqItemStored") +
             record() + std::string(2 * 4, '\0'),
         false},
        {"an unknown class among a group's items",
         control_head + i32(6) + i32(1) + text("TLqGroupStored") + record() + i32(6) + i32(1) +
             text("TNoSuchItem") + record(),
         true},
    };
    // One snapshot serves all cases, so a case that changed anything also fails every case after
    // it.
    const Picture before = picture();
    for (const Case& c : cases) {
        // Handlers are set again and heard emptied, so the events checked below belong to this
        // case alone.
        listen();
        heard.clear();
        if (c.unknown_class)
            EXPECT_THROW(load(c.bytes), EAssertionFailed) << c.name;
        else
            EXPECT_THROW(load(c.bytes), EReadError) << c.name;
        EXPECT_EQ(picture(), before) << c.name;
        // An update count left above zero would mean a begin-update the throw skipped ending.
        EXPECT_EQ(lv->UpdateCount(), 0) << c.name;
        // What was read waited outside the control: nothing in it changed or was told of
        // a change; an object read before the refusal only went.
        for (const QString& event : heard)
            EXPECT_TRUE(event == QStringLiteral("ItemFreeing") ||
                        event == QStringLiteral("GroupFreeing"))
                << c.name << ": " << event.toStdString();
    }
}

TEST_F(ListviewStreams, EveryCutOfAGoodStreamIsRefusedAndChangesNothing)
{
    // A separate control produces a valid stream whose contents differ from the fixture's: icon
    // view, two groups and one column.
    TOwned<TLqListview> other(new TLqListview(nullptr));
    other->SetView(elsIcon);
    TLqGroup* group = other->Groups()->Add(nullptr);
    group->Items()->Add(nullptr)->SetCaption(QStringLiteral("x"));
    group->Items()->Add(nullptr)->SetSelected(true);
    // The second group is a virtual one, so the read must recreate a second list class and not
    // only stored groups.
    other->Groups()->AddVirtual(nullptr);
    other->Header()->Columns()->Add(nullptr)->SetWidth(60);
    const std::string good = saved(other.get());
    const Picture before = picture();
    // Every prefix from empty up to one byte short of the whole is tried; ASSERT stops at the
    // first cut that changes the control instead of cascading failures.
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_THROW(load(good.substr(0, size)), EReadError) << size;
        ASSERT_EQ(picture(), before) << "cut at " << size << " of " << good.size();
    }
    // Only the full stream may replace the fixture's state, which checks the cuts failed for being
    // short, not for being unreadable.
    load(good);
    EXPECT_EQ(lv->View(), elsIcon);
    ASSERT_EQ(lv->Groups()->Count(), 2);
    EXPECT_EQ(lv->Groups()->Groups(0)->Item(0)->Caption(), QStringLiteral("x"));
    EXPECT_EQ(lv->Groups()->Groups(1)->ClassName(), QStringLiteral("TLqGroupVirtual"));
    // The one selected item of the source survives the round trip.
    EXPECT_EQ(lv->Selection()->Count(), 1);
    ASSERT_EQ(lv->Header()->Columns()->Count(), 1);
    // The read replaces all three of the fixture's columns with the single stored column of the
    // source.
    EXPECT_EQ(lv->Header()->Columns()->Items(0)->ClassName(), QStringLiteral("TLqColumnStored"));
    EXPECT_EQ(lv->Header()->Columns()->Items(0)->Width(), 60);
}

TEST_F(ListviewStreams, AGoodReadRaisesItsEventsOnceTheObjectsAreInPlace)
{
    TOwned<TLqListview> other(new TLqListview(nullptr));
    other->Groups()->Add(nullptr)->Items()->Add(nullptr)->SetSelected(true);
    const std::string good = saved(other.get());
    std::vector<int> positions;
    // The handler looks the item up in its own list while the event runs; if events fired before
    // the objects were placed, the recorded index would not be 0.
    lv->OnItemSelectionChanged = [&](TObject*, TLqItem* item) {
        if (item->Selected())
            positions.push_back(item->OwnerItems()->List().IndexOf(item));
    };
    load(good);
    ASSERT_EQ(lv->Groups()->Count(), 1);
    EXPECT_EQ(lv->Selection()->Count(), 1);
    EXPECT_EQ(positions, std::vector<int>{0}) << "the selected item is in its list";
    // After the read the groups list makes stored groups, matching what the source saved.
    EXPECT_EQ(lv->Groups()->ItemClass(), LqItemClass<TLqGroupStored>());
}

TEST_F(ListviewStreams, AListNeverMakesAnObjectOfAnotherListsClass)
{
    listen();
    const Picture before = picture();
    // AddCustom answers nullptr when given a class that belongs to another list, rather than
    // making the object.
    EXPECT_EQ(lv->Groups()->AddCustom(LqItemClass<TLqItemStored>(), nullptr), nullptr);
    EXPECT_EQ(lv->Groups()->Groups(0)->Items()->AddCustom(LqItemClass<TLqGroupStored>(), nullptr),
              nullptr);
    EXPECT_EQ(lv->Groups()->AddCustom(LqItemClass<TLqColumnStored>(), nullptr), nullptr);
    EXPECT_EQ(lv->Header()->Columns()->AddCustom(LqItemClass<TLqItemStored>(), nullptr), nullptr);
    EXPECT_EQ(picture(), before);
    // With no freeing events at all, each refusal came before any object was made, not by making
    // one and freeing it.
    EXPECT_TRUE(heard.empty()) << "no object was made to be freed";
}

}

}
