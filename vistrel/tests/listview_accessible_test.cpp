// The list-view control's accessible objects: the tree of managers asked directly (as a
// client in this program asks it), its life with the control's objects and window, and
// the same tree as Qt's accessibility serves it.

#include "framework/sysutils.h"
#include "listview/accessibility/accessible.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/accessibility.h"
#include "platform/qt.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace listview_accessible_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

using Object = TInterfacePtr<IAccessible>;

// Makes the VARIANT that IAccessible calls take to name a child: CHILDID_SELF for the object
// itself, or 1 and up for its children in order (groups, then the header, for the control).
VARIANT child(LONG id)
{
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = id;
    return value;
}

// The object a variant holds (VT_DISPATCH), taken over; empty for anything else.
Object object_of(VARIANT& value)
{
    // Any type other than VT_DISPATCH gives an empty Object, such as the VT_I4 a hit test or focus
    // gives for the object itself. The variant is cleared on every path, so the caller has nothing
    // left to free.
    Object object;
    if (value.vt == VT_DISPATCH && value.pdispVal != nullptr)
        object = Supports<IAccessible>(value.pdispVal);
    VariantClear(&value);
    return object;
}

// Calls a role- or state-style member of IAccessible for one child and checks its HRESULT against
// expected. It returns the VT_I4 answer, or -1 when the answer is not an integer. For example, the
// state of child 3 of a two-item group is DISP_E_MEMBERNOTFOUND, which gives -1.
LONG number(HRESULT (IAccessible::*call)(VARIANT, VARIANT*), const Object& object, LONG id,
            HRESULT expected = S_OK)
{
    VARIANT value;
    EXPECT_EQ(((*object.get()).*call)(child(id), &value), expected);
    const LONG answer = value.vt == VT_I4 ? value.lVal : -1;
    VariantClear(&value);
    return answer;
}

// With the default CHILDID_SELF the object tells its own role; with a positive id it answers for
// that child, without handing the child's object out.
LONG role(const Object& object, LONG id = CHILDID_SELF)
{
    return number(&IAccessible::get_accRole, object, id);
}

LONG state(const Object& object, LONG id = CHILDID_SELF)
{
    return number(&IAccessible::get_accState, object, id);
}

// Hands back the HRESULT so tests can check failing names (S_FALSE, DISP_E_MEMBERNOTFOUND). A null
// BSTR has length 0, so a failed call leaves text empty.
HRESULT name(const Object& object, QString& text, LONG id = CHILDID_SELF)
{
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(child(id), &name);
    text = QString::fromUtf16(name, static_cast<qsizetype>(SysStringLen(name)));
    SysFreeString(name);
    return result;
}

// The common case: the name is expected to come with S_OK.
QString name(const Object& object, LONG id = CHILDID_SELF)
{
    QString text;
    EXPECT_EQ(name(object, text, id), S_OK);
    return text;
}

// Up to count children from the object's enumeration position, and the answer of Next.
std::vector<Object> next(const Object& object, ULONG count, HRESULT& result)
{
    // The enumerator is the same object seen through IEnumVARIANT, so its position is kept between
    // calls. A second next on the same object goes on where the first stopped, and Reset or Skip
    // on it moves what next reads.
    const TInterfacePtr<IEnumVARIANT> children = Supports<IEnumVARIANT>(object.get());
    std::vector<VARIANT> values(count);
    ULONG fetched = 0;
    // The answer is handed back to the caller, which checks it. Only the first fetched variants
    // were filled, so only those are converted (and cleared).
    result = children->Next(count, values.data(), &fetched);
    std::vector<Object> found;
    for (ULONG i = 0; i < fetched; ++i)
        found.push_back(object_of(values[i]));
    return found;
}

class AccessibleTest : public ::testing::Test {
protected:
    // A fresh control with no parent for every test, owned by the fixture.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // HandleNeeded makes the window here; AccessibleObjectFromWindow in control() needs its
    // handle. The managers also live only as long as the window does (see DestroyHandle below).
    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->HandleNeeded();
    }

    // The items are named after the caption and their place, so group_with(2, "A") gives "A" with
    // the items "A0" and "A1"; the tests check these names.
    TLqGroup* group_with(int items, const QString& caption)
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        group->SetCaption(caption);
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr)->SetCaption(caption + QString::number(i));
        return group;
    }

    // The control's object, as a client asks the window for it.
    Object control()
    {
        // OBJID_CLIENT asks for the object of the window's client area, which is the list itself
        // (role ROLE_SYSTEM_LIST).
        IAccessible* object = nullptr;
        EXPECT_EQ(AccessibleObjectFromWindow(lv->Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                             IAccessible::IID, reinterpret_cast<void**>(&object)),
                  S_OK);
        return Object::Adopt(object);
    }
    // Accessible() returns an IUnknown; this asks it for IAccessible so the helpers above can call
    // it.
    static Object manager_of(const TInterfacePtr<IUnknown>& manager)
    {
        return Supports<IAccessible>(manager.get());
    }
};

// Ids 1 and 2 are the groups and 3 the header. Id 4, beyond the three children, still answers as
// the header, which is what the test's name means.
TEST_F(AccessibleTest, TwoGroupsAndTheHeaderAreTheControlsChildrenAndEveryOtherNumberIsTheHeader)
{
    group_with(2, "A");
    group_with(1, "B");
    const Object lv_object = control();
    LONG count = 0;
    EXPECT_EQ(lv_object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    struct Row {
        LONG id;
        LONG role;
        const char* name;
    };
    static constexpr Row kRows[] = {
        {CHILDID_SELF, ROLE_SYSTEM_LIST, ""},   {1, ROLE_SYSTEM_GROUPING, "A"},
        {2, ROLE_SYSTEM_GROUPING, "B"},         {3, ROLE_SYSTEM_ROWHEADER, "LqHeader"},
        {4, ROLE_SYSTEM_ROWHEADER, "LqHeader"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(role(lv_object, row.id), row.role);
        EXPECT_EQ(name(lv_object, row.id), QString::fromLatin1(row.name));
    }
    // Every object of the tree was made with it.
    EXPECT_TRUE(lv->Groups()->Groups(1)->Item(0)->Accessible());
    EXPECT_TRUE(lv->Header()->Accessible());
}

TEST_F(AccessibleTest, StatesFollowTheObjects)
{
    TLqGroup* open = group_with(2, "open");
    TLqGroup* shut = group_with(1, "shut");
    // The group is collapsed before the tree is made, so its item's state starts with the extra
    // 0x8000 bit.
    shut->SetExpanded(false);
    TLqColumn* column = lv->Header()->Columns()->Add(nullptr);
    // Asking for the control's object builds the tree; without this call the Accessible() calls
    // below would have no managers to query.
    control();
    const Object header = manager_of(lv->Header()->Accessible());
    struct Row {
        const char* name;
        std::function<void()> change;
        std::function<LONG()> state;
        LONG expected;
    };
    // The expected values are OR-ed bits: each item row is the item's base value 0x1200000 plus
    // what its change adds, such as 0x2 | 0x4 for focused and selected. The header rows need
    // report view and a height above 0 before their value drops to 0.
    const Row rows[] = {
        {"an item", [] {}, [&] { return state(manager_of(open->Item(1)->Accessible())); },
         0x1200000},
        {"an item in a collapsed group", [] {},
         [&] { return state(manager_of(shut->Item(0)->Accessible())); }, 0x1200000 | 0x8000},
        {"the focused, selected item",
         [&] {
             lv->Selection()->SetFocusedItem(open->Item(0));
             open->Item(0)->SetSelected(true);
         },
         [&] { return state(manager_of(open->Item(0)->Accessible())); }, 0x1200000 | 0x2 | 0x4},
        {"the dragged item", [&] { lv->DragManager()->SetDragItem(open->Item(1)); },
         [&] { return state(manager_of(open->Item(1)->Accessible())); }, 0x1200000 | 0x80},
        {"an expanded group", [] {}, [&] { return state(manager_of(open->Accessible())); }, 0x200},
        {"a hidden collapsed group", [&] { shut->SetVisible(false); },
         [&] { return state(manager_of(shut->Accessible())); }, 0x400 | 0x8000},
        {"a hidden header", [&] { lv->Header()->SetVisible(false); }, [&] { return state(header); },
         0x8000},
        {"a visible header out of the view", [&] { lv->Header()->SetVisible(true); },
         [&] { return state(header); }, 0x8000},
        {"a visible header of height 0",
         [&] {
             lv->SetView(elsReport);
             lv->Header()->SetAutoSizeHeight(false);
             lv->Header()->SetHeight(0);
         },
         [&] { return state(header); }, 0x8000},
        {"a visible header with a height", [&] { lv->Header()->SetHeight(20); },
         [&] { return state(header); }, 0},
        {"a column", [] {}, [&] { return state(manager_of(column->Accessible())); }, 0x40},
        {"a column being clicked", [&] { column->SetClicking(true); },
         [&] { return state(manager_of(column->Accessible())); }, 0x40 | 0x8},
        {"a hidden column",
         [&] {
             column->SetClicking(false);
             column->SetVisible(false);
         },
         [&] { return state(manager_of(column->Accessible())); }, 0x40 | 0x8000},
        {"the control", [] {}, [&] { return state(control()); }, 0},
    };
    // Each change runs just before its state is read, and nothing is undone. Later rows therefore
    // see every earlier change: the header is hidden, then shown, and only later given a height,
    // and the column's clicking is turned off before it is hidden.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(row.state(), row.expected);
    }
    // A positive id makes the control answer for its group and a group for its item. Child 1 of
    // the group "open" is the focused, selected item. Child 3 of a two-item group does not exist.
    EXPECT_EQ(state(control(), 1), 0x200) << "the control answers for its groups";
    EXPECT_EQ(state(manager_of(open->Accessible()), 1), 0x1200000 | 0x2 | 0x4)
        << "and a group for its items";
    EXPECT_EQ(number(&IAccessible::get_accState, manager_of(open->Accessible()), 3,
                     DISP_E_MEMBERNOTFOUND),
              -1);
}

TEST_F(AccessibleTest, TheControlEnumeratesItsGroupsThenTheHeader)
{
    group_with(1, "A");
    group_with(1, "B");
    const Object lv_object = control();
    HRESULT result = E_FAIL;
    // Ten are asked for and three come back, still with S_OK. The next call starts at the end, so
    // it finds nothing and answers S_FALSE.
    std::vector<Object> found = next(lv_object, 10, result);
    EXPECT_EQ(result, S_OK);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(name(found[0]), "A");
    EXPECT_EQ(name(found[1]), "B");
    EXPECT_EQ(role(found[2]), ROLE_SYSTEM_ROWHEADER);
    EXPECT_TRUE(next(lv_object, 10, result).empty());
    EXPECT_EQ(result, S_FALSE);

    // With one group, position 1 is the header.
    lv->Groups()->DeleteGroup(lv->Groups()->Groups(1));
    const TInterfacePtr<IEnumVARIANT> children = Supports<IEnumVARIANT>(lv_object.get());
    EXPECT_EQ(children->Reset(), S_OK);
    EXPECT_EQ(children->Skip(1), S_OK);
    found = next(lv_object, 1, result);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(name(found[0]), "LqHeader");
    // Skipping past the end still answers S_OK; the Next after it finds nothing.
    EXPECT_EQ(children->Skip(5), S_OK);
    EXPECT_TRUE(next(lv_object, 1, result).empty());
    // The pointer is set to something other than null first, so the check below shows that the
    // failing Clone writes nullptr into it.
    IEnumVARIANT* copy = children.get();
    EXPECT_EQ(children->Clone(&copy), E_NOTIMPL);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(AccessibleTest, GroupsEnumerateTheirItemsAndTheHeaderItsColumns)
{
    TLqGroup* group = group_with(3, "g");
    // The control's window gave the header its first column.
    ASSERT_EQ(lv->Header()->Columns()->Count(), 1);
    lv->Header()->Columns()->Items(0)->SetCaption("first");
    lv->Header()->Columns()->Add(nullptr)->SetCaption("second");
    control();
    const Object group_object = manager_of(group->Accessible());
    HRESULT result = E_FAIL;
    // Three items are read two at a time: 2 with S_OK, then the last one, still with S_OK. Only
    // the call that starts at the end answers S_FALSE, and so does a call for 0 children.
    std::vector<Object> found = next(group_object, 2, result);
    EXPECT_EQ(result, S_OK);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(name(found[1]), "g1");
    found = next(group_object, 2, result);
    EXPECT_EQ(result, S_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(name(found[0]), "g2");
    next(group_object, 2, result);
    EXPECT_EQ(result, S_FALSE);
    EXPECT_EQ(next(group_object, 0, result).size(), 0u);
    EXPECT_EQ(result, S_FALSE);

    const Object header = manager_of(lv->Header()->Accessible());
    found = next(header, 5, result);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(name(found[0]), "first");
    EXPECT_EQ(role(found[0]), ROLE_SYSTEM_COLUMN);
    // The header's child ids count columns from 1, so id 2 is the column "second".
    EXPECT_EQ(name(header, 2), "second");
    EXPECT_EQ(role(header, 2), ROLE_SYSTEM_COLUMN);
    QString beyond;
    // Id 3 is beyond the two columns. It answers S_FALSE and gives no name.
    EXPECT_EQ(name(header, beyond, 3), S_FALSE);
    EXPECT_TRUE(beyond.isEmpty());

    // Items and columns have no children.
    EXPECT_TRUE(next(found[0], 1, result).empty());
    EXPECT_EQ(result, S_FALSE);
}

TEST_F(AccessibleTest, TheSelectionEnumeratorHandsOutASnapshotThatOutlivesItsItems)
{
    TLqGroup* group = group_with(4, "s");
    const Object lv_object = control();
    VARIANT selection;
    // With nothing selected, the selection is an empty variant rather than an empty enumerator.
    EXPECT_EQ(lv_object->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.vt, VT_EMPTY) << "nothing selected";

    // Multi-select is turned on first so that all three items stay selected together.
    lv->Selection()->SetMultiSelect(true);
    for (int i = 0; i < 3; ++i)
        group->Item(i)->SetSelected(true);
    ASSERT_EQ(lv_object->get_accSelection(&selection), S_OK);
    ASSERT_EQ(selection.vt, VT_UNKNOWN);
    // The enumerator is taken out of the variant, and the variant's own reference is then cleared.
    const TInterfacePtr<IEnumVARIANT> enumerator = Supports<IEnumVARIANT>(selection.punkVal);
    VariantClear(&selection);
    VARIANT values[2];
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(2, values, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(name(object_of(values[0])), "s0");
    // The second object is only released; its name is not checked.
    object_of(values[1]);
    // One of the three selected items is left, so asking for two gives one and S_FALSE.
    EXPECT_EQ(enumerator->Next(2, values, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    const Object last = object_of(values[0]);
    EXPECT_EQ(name(last), "s2");

    IEnumVARIANT* copy = nullptr;
    // Unlike the control's enumerator, this one clones. The clone still has an item to hand out
    // although the enumerator it came from is at its end.
    ASSERT_EQ(enumerator->Clone(&copy), S_OK);
    const TInterfacePtr<IEnumVARIANT> clone = TInterfacePtr<IEnumVARIANT>::Adopt(copy);
    // The items go; the snapshot still hands out their managers, which answer without them.
    lv->Groups()->Clear();
    EXPECT_EQ(clone->Next(1, values, &fetched), S_OK);
    const Object gone = object_of(values[0]);
    QString text;
    EXPECT_EQ(name(gone, text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(name(last, text), DISP_E_MEMBERNOTFOUND);
}

// Each manager built for an object of the wrong class must throw EAssertionFailed, whose message
// begins with the row's text. A construction that returns instead is a failure.
TEST_F(AccessibleTest, AManagerOfTheWrongObjectRaisesItsAssertion)
{
    TLqGroup* group = group_with(1, "g");
    struct Row {
        std::function<void()> make;
        const char* message;
    };
    const Row rows[] = {
        {[&] { NewInterfaced<TLqAccessibleManager>(group); },
         "TLqAccessibleManager.Create not a TCustomLqListview type"},
        {[&] { NewInterfaced<TLqGroupAccessibleManager>(group->Item(0)); },
         "TLqGroupAccessibleManager.Create not a TLqGroup type"},
        {[&] { NewInterfaced<TLqItemAccessibleManager>(group); },
         "TLqItemAccessibleManager.Create not a TLqItem type"},
        {[&] { NewInterfaced<TLqHeaderAccessibleManager>(lv.get()); },
         "TLqHeaderAccessibleManager.Create not a TLqHeader type"},
        {[&] { NewInterfaced<TLqColumnAccessibleManager>(lv->Header()); },
         "TLqColumnAccessibleManager.Create not a TLqColumn type"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            row.make();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& error) {
            EXPECT_TRUE(error.Message().startsWith(QString::fromLatin1(row.message)))
                << error.Message().toStdString();
        }
    }
}

TEST_F(AccessibleTest, KeptManagersOfGoneObjectsAndOfADestroyedWindowAnswerWithoutThem)
{
    TLqGroup* group = group_with(2, "g");
    group_with(1, "h");
    TLqColumn* column = lv->Header()->Columns()->Add(nullptr);
    column->SetCaption("c");
    TLqColumn* other_column = lv->Header()->Columns()->Add(nullptr);
    const Object lv_object = control();
    // Each manager is held here before its object goes, so the test can ask it afterwards.
    const Object item = manager_of(group->Item(0)->Accessible());
    const Object freed_item = manager_of(group->Item(1)->Accessible());
    const Object header = manager_of(lv->Header()->Accessible());
    const Object column_object = manager_of(column->Accessible());
    const Object freed_column = manager_of(other_column->Accessible());
    const Object freed_group = manager_of(lv->Groups()->Groups(1)->Accessible());
    EXPECT_EQ(name(column_object), "c");

    // Objects that go disconnect their managers.
    lv->Groups()->DeleteItem(group->Item(1));
    lv->Header()->Columns()->Delete(other_column->Index());
    lv->Groups()->DeleteGroup(lv->Groups()->Groups(1));
    QString text;
    for (const Object* gone : {&freed_item, &freed_column, &freed_group})
        EXPECT_EQ(name(*gone, text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(name(item), "g0");

    // The window goes: every manager of the tree lets go, the header's and columns' too.
    lv->DestroyHandle();
    EXPECT_FALSE(lv->Accessible());
    EXPECT_FALSE(lv->Header()->Accessible());
    EXPECT_FALSE(column->Accessible());
    for (const Object* kept : {&item, &header, &column_object, &lv_object})
        EXPECT_EQ(name(*kept, text), DISP_E_MEMBERNOTFOUND);

    // What a disconnected manager still answers.
    LONG count = 5;
    EXPECT_EQ(lv_object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(role(lv_object), ROLE_SYSTEM_LIST) << "the control's role needs no control";
    VARIANT value;
    // Disconnected, the control still answers a hit test with itself (VT_I4). The column answers
    // S_FALSE, as do the header's parent and its Skip.
    EXPECT_EQ(lv_object->accHitTest(1, 1, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(item->get_accFocus(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    IDispatch* parent = nullptr;
    EXPECT_EQ(header->get_accParent(&parent), S_FALSE);
    EXPECT_EQ(column_object->accHitTest(1, 1, &value), S_FALSE);
    EXPECT_EQ(Supports<IEnumVARIANT>(header.get())->Skip(1), S_FALSE);
    EXPECT_EQ(number(&IAccessible::get_accState, item, CHILDID_SELF, DISP_E_MEMBERNOTFOUND), -1);
}

TEST_F(AccessibleTest, NewObjectsJoinTheTreeAndRenamingNeedsInPlaceEditing)
{
    group_with(1, "g");
    const Object lv_object = control();
    // The group comes after the tree was made and still gets managers for itself and its item.
    TLqGroup* later = group_with(1, "later");
    TLqColumn* column = lv->Header()->Columns()->Add(nullptr);
    ASSERT_TRUE(later->Accessible());
    ASSERT_TRUE(later->Item(0)->Accessible());
    ASSERT_TRUE(column->Accessible());
    LONG count = 0;
    lv_object->get_accChildCount(&count);
    EXPECT_EQ(count, 3);

    const Object item = manager_of(later->Item(0)->Accessible());
    const BSTR renamed = SysAllocString(u"renamed");
    // With in-place editing off, renaming answers S_FALSE and the caption stays "later0".
    ASSERT_FALSE(lv->EditManager()->Enabled());
    EXPECT_EQ(item->put_accName(child(CHILDID_SELF), renamed), S_FALSE);
    EXPECT_EQ(later->Item(0)->Caption(), "later0");
    lv->EditManager()->SetEnabled(true);
    // An item has no child 1, so only CHILDID_SELF renames it. The control does not rename its
    // children at all (E_NOTIMPL).
    EXPECT_EQ(item->put_accName(child(1), renamed), S_FALSE);
    EXPECT_EQ(item->put_accName(child(CHILDID_SELF), renamed), S_OK);
    EXPECT_EQ(later->Item(0)->Caption(), "renamed");
    EXPECT_EQ(lv_object->put_accName(child(1), renamed), E_NOTIMPL);
    SysFreeString(renamed);
}

TEST_F(AccessibleTest, LocationsAndHitTestsMeetOnTheScreenAlsoUnderTheHeader)
{
    TLqGroup* group = group_with(3, "g");
    // Report view with a visible header and a 120-wide column, so the items start below the
    // header.
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    lv->Header()->Columns()->Add(nullptr)->SetWidth(120);
    const Object lv_object = control();
    const Object item = manager_of(group->Item(1)->Accessible());
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    // Locations come in screen coordinates; origin converts the client corner so they can be
    // compared with the header's height.
    ASSERT_EQ(item->accLocation(&left, &top, &width, &height, child(CHILDID_SELF)), S_OK);
    const TPoint origin = lv->ClientToScreen(TPoint{0, 0});
    EXPECT_GE(top - origin.Y, lv->Header()->Height()) << "items lie below the header";
    VARIANT hit;
    // The point is 4 pixels in from the item's left and half-way down it, which the control's hit
    // test finds as the item "g1".
    ASSERT_EQ(lv_object->accHitTest(left + 4, top + height / 2, &hit), S_OK);
    EXPECT_EQ(name(object_of(hit)), "g1");

    const Object header = manager_of(lv->Header()->Accessible());
    ASSERT_EQ(header->accLocation(&left, &top, &width, &height, child(CHILDID_SELF)), S_OK);
    EXPECT_EQ(top, origin.Y);
    EXPECT_EQ(width, lv->ClientWidth());
    // The same point in the header gives the header from the control and the column from the
    // header, so each level answers one step down.
    ASSERT_EQ(lv_object->accHitTest(left + 5, top + 2, &hit), S_OK);
    EXPECT_EQ(role(object_of(hit)), ROLE_SYSTEM_ROWHEADER);
    ASSERT_EQ(header->accHitTest(left + 5, top + 2, &hit), S_OK);
    EXPECT_EQ(role(object_of(hit)), ROLE_SYSTEM_COLUMN);

    // (290, 190) is near the bottom-right corner of the 300x200 client, below the three items. The
    // hit test answers the control itself.
    ASSERT_EQ(lv_object->accHitTest(origin.X + 290, origin.Y + 190, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, CHILDID_SELF) << "nothing there";
}

TEST_F(AccessibleTest, TheFocusIsTheFocusedItem)
{
    TLqGroup* group = group_with(2, "f");
    const Object lv_object = control();
    VARIANT focus;
    // Before any item has the focus, the control answers with an integer instead of an object.
    EXPECT_EQ(lv_object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    lv->Selection()->SelectFirst();
    EXPECT_EQ(lv_object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(name(object_of(focus)), "f0");
    // Groups and items answer as the control.
    EXPECT_EQ(manager_of(group->Accessible())->get_accFocus(&focus), S_OK);
    EXPECT_EQ(name(object_of(focus)), "f0");
    EXPECT_EQ(manager_of(group->Item(1)->Accessible())->get_accFocus(&focus), S_OK);
    EXPECT_EQ(name(object_of(focus)), "f0");
    // The header does not answer for the focus: DISP_E_MEMBERNOTFOUND with a VT_NULL variant.
    EXPECT_EQ(manager_of(lv->Header()->Accessible())->get_accFocus(&focus), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(focus.vt, VT_NULL);
}

// ---- Through Qt ----------------------------------------------------------------------------

// The Qt events that reach the update handler while a test listens.
std::vector<std::pair<QAccessible::Event, QString>>& heard()
{
    // A function-local static, since hear is a plain function pointer and can carry no container
    // of its own. The test that listens clears it first.
    static std::vector<std::pair<QAccessible::Event, QString>> events;
    return events;
}

// Records the event type and its target's name, or an empty name when the event has no interface.
void hear(QAccessibleEvent* event)
{
    QAccessibleInterface* target = event->accessibleInterface();
    heard().emplace_back(event->type(),
                         target != nullptr ? target->text(QAccessible::Name) : QString());
}

TEST_F(AccessibleTest, QtServesTheControlsObjects)
{
    TLqGroup* group = group_with(2, "q");
    group_with(1, "r");
    group->Item(1)->SetSelected(true);
    // WidgetOf gives the QWidget behind the control's handle; Qt's tree starts there.
    QWidget* widget = platform::WidgetOf(lv->Handle());
    ASSERT_NE(widget, nullptr);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::List);
    EXPECT_EQ(root->object(), widget);
    ASSERT_EQ(root->childCount(), 3);
    // Qt counts children from 0, where IAccessible ids start at 1, so child(0) is the group "q"
    // and child(2) is the header.
    QAccessibleInterface* first = root->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::Grouping);
    EXPECT_EQ(first->text(QAccessible::Name), "q");
    EXPECT_EQ(first->parent(), root);
    EXPECT_EQ(root->indexOfChild(first), 0);
    EXPECT_EQ(root->child(2)->text(QAccessible::Name), "LqHeader");
    EXPECT_EQ(root->child(2)->role(), QAccessible::RowHeader);
    ASSERT_EQ(first->childCount(), 2);
    QAccessibleInterface* item = first->child(1);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "q1");
    EXPECT_TRUE(item->state().selected);
    EXPECT_TRUE(item->state().selectable);
    EXPECT_FALSE(first->child(0)->state().selected);
    EXPECT_EQ(item->parent(), first);
    // Asking twice gives the same pointer, so comparing interfaces by pointer, as parent() checks
    // do, holds.
    EXPECT_EQ(first->child(1), item) << "an object keeps its interface";

    // Renaming through Qt needs in-place editing, as a client's does.
    lv->EditManager()->SetEnabled(true);
    item->setText(QAccessible::Name, "renamed");
    EXPECT_EQ(group->Item(1)->Caption(), "renamed");
}

// Qt hears the control's win events only while its accessibility is on, which needs a
// platform with an accessibility bridge (not the offscreen one).
TEST_F(AccessibleTest, QtHearsTheFocusOnTheFocusedItem)
{
    group_with(2, "q");
    // The test skips where turning accessibility on does not take, as on the offscreen platform.
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        GTEST_SKIP() << "Qt's accessibility cannot be turned on here";
    heard().clear();
    // The previous handler is kept and put back, and accessibility turned off, before any check.
    // An ASSERT that ends the test early therefore leaves neither hear installed nor accessibility
    // on.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(hear);
    lv->Selection()->SelectFirst();
    QAccessible::installUpdateHandler(previous);
    QAccessible::setActive(false);
    // The first focus event among those heard. Other events, such as Selection, come from the same
    // SelectFirst call.
    const auto focus = std::find_if(heard().begin(), heard().end(), [](const auto& event) {
        return event.first == QAccessible::Focus;
    });
    ASSERT_NE(focus, heard().end());
    EXPECT_EQ(focus->second, "q0") << "the focus event names the focused item";
    EXPECT_TRUE(std::any_of(heard().begin(), heard().end(), [](const auto& event) {
        return event.first == QAccessible::Selection;
    }));
}

}

}
