// Task panels: the group whose form's height follows its expanded state, its stream
// record, and the form's window, background and scrolling.

#include "framework/classes.h"
#include "framework/stdctrls.h"
#include "listview/accessibility/task_panel.h"
#include "listview/common/theme_manager.h"
#include "listview/control/listview.h"
#include "listview/model/groups.h"
#include "listview/model/stream_io.h"
#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/scroll_bars.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace listview_task_panel_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// Each test gets its own borderless 300 by 400 control whose window is made in SetUp, before any
// group or form is added to it.
class TaskPanelTest : public ::testing::Test {
protected:
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 400);
        lv->HandleNeeded();
    }
    TLqGroupTaskPanel* task_group()
    {
        // AddCustom is given the task-panel item class, so the group it adds can be cast back to
        // that class.
        return static_cast<TLqGroupTaskPanel*>(
            lv->Groups()->AddCustom(LqItemClass<TLqGroupTaskPanel>(), nullptr));
    }
    // A form inside the control, handed to the group.
    TLqTaskPanelForm* give_form(TLqGroupTaskPanel* group)
    {
        // The form is made without an owner and placed inside the control; handing it to the group
        // is what makes TaskWindowCreated true.
        auto* form = new TLqTaskPanelForm(nullptr);
        form->SetParent(lv.get());
        group->SetTaskPanel(form);
        return form;
    }
};

TEST_F(TaskPanelTest, TheFormsHeightFollowsTheGroupAndAHeightChangeWaitsForTheNextOne)
{
    TLqGroupTaskPanel* group = task_group();
    EXPECT_EQ(group->Height(), 200);
    EXPECT_EQ(group->Height(), kLqTaskPanelDefaultHeight);
    EXPECT_FALSE(group->TaskWindowCreated());
    TLqTaskPanelForm* form = give_form(group);
    EXPECT_TRUE(group->TaskWindowCreated());
    // The form's own 50 rows do not last: the group's expanded state sets the form's height, 0
    // when collapsed and the group's Height when expanded.
    form->SetBounds(0, 0, 280, 50);

    group->SetExpanded(false);
    EXPECT_EQ(form->Height(), 0);
    group->SetExpanded(true);
    EXPECT_EQ(form->Height(), 200);

    int rebuilds = 0;
    // Each call of this event counts as one new layout of the groups.
    lv->OnCustomGrid = [&](TCustomLqListview*, TLqGroup*, TLqListStyle, TLqGridGroupClass&) {
        ++rebuilds;
    };
    group->SetExpanded(false);
    // The count is cleared after collapsing, so only what SetHeight causes is counted.
    rebuilds = 0;
    group->SetHeight(120);
    EXPECT_GT(rebuilds, 0) << "the groups were laid out again";
    // While the group is collapsed, the new height changes the layout but not the form; the form
    // takes 120 rows at the next expand.
    EXPECT_EQ(form->Height(), 0);
    rebuilds = 0;
    group->SetHeight(120);
    EXPECT_EQ(rebuilds, 0) << "an unchanged height does nothing";
    group->SetExpanded(true);
    EXPECT_EQ(form->Height(), 120);

    // A new form replaces the one held, which goes.
    give_form(group);
    // Giving a second form makes that one the group's task panel.
    EXPECT_NE(group->TaskPanel(), form);
}

TEST_F(TaskPanelTest, TheGroupsRecordEndsWithItsHeightAndRoundTripsWithTheControl)
{
    TLqGroupTaskPanel* group = task_group();
    group->SetCaption("tasks");
    // The height a default of 100 would have left out.
    group->SetHeight(100);
    TMemoryStream record;
    group->SaveToStream(&record, 3);
    // The height is the record's last 4 bytes, read back as a 32-bit integer.
    record.SetPosition(record.Size() - 4);
    EXPECT_EQ(stream_io::ReadInt32(&record), 100);

    // A record cut before the height leaves the height as it was.
    TMemoryStream cut;
    cut.CopyFrom(&record, 0);
    // The copy is the whole record without its final 4 bytes, so it stops just before the height.
    cut.SetSize(cut.Size() - 4);
    cut.SetPosition(0);
    TLqGroupTaskPanel* other = task_group();
    int version = 6;
    other->LoadFromStream(&cut, version);
    // The caption before the cut is still read; the height keeps the default of 200.
    EXPECT_EQ(other->Height(), 200);
    EXPECT_EQ(other->Caption(), "tasks");

    TMemoryStream saved;
    lv->SaveToStream(&saved);
    saved.SetPosition(0);
    TOwned<TLqListview> copy{new TLqListview(nullptr)};
    copy->LoadFromStream(&saved);
    // The control holds the saved group and the one loaded from the cut record.
    ASSERT_EQ(copy->Groups()->Count(), 2);
    auto* loaded = dynamic_cast<TLqGroupTaskPanel*>(copy->Groups()->Groups(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Height(), 100);
    EXPECT_EQ(loaded->Caption(), "tasks");
    // The form is not stored, so the loaded group has no task window.
    EXPECT_FALSE(loaded->TaskWindowCreated());
}

TEST_F(TaskPanelTest, TheFormIsAChildWindowThatFillsWithItsColourAndRepaintsItsControlsWhenScrolled)
{
    TLqGroupTaskPanel* group = task_group();
    TLqTaskPanelForm* form = give_form(group);
    // TColor is 0x00BBGGRR, so 0x00336699 has red 0x99, green 0x66 and blue 0x33, which reads back
    // from the image as 0x996633.
    form->SetColor(static_cast<TColor>(0x00336699));
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(2, 2, 30, 20);
    form->HandleNeeded();
    EXPECT_NE(GetWindowLongPtrW(form->Handle(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_FALSE(form->Themed()) << "without visual styles";
    EXPECT_TRUE(form->DoubleBuffered());

    // Only windows on show are painted: the control and the form are shown.
    ShowWindow(lv->Handle(), SW_SHOWNA);
    form->SetBounds(10, 10, 40, 30);
    form->Show();
    // Show sets the form's size to 0 by 0, so the bounds are set again once it is shown.
    EXPECT_EQ(form->Width(), 0) << "whoever shows the form places it";
    EXPECT_EQ(form->Height(), 0);
    form->SetBounds(10, 10, 40, 30);

    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    HDC dc = platform::CreateImageDC(&pixels);
    ASSERT_NE(dc, nullptr);
    // The erase paints into a white 40 by 30 image; a result of 1 means the background was erased.
    EXPECT_EQ(SendMessageW(form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    DeleteDC(dc);
    EXPECT_EQ(pixels.pixel(0, 0) & 0xFFFFFF, 0x996633u);
    // Both opposite corners have the colour, so the whole client area was filled.
    EXPECT_EQ(pixels.pixel(39, 29) & 0xFFFFFF, 0x996633u);

    ValidateRect(form->Handle(), nullptr);
    // Both update regions are cleared first, so any region found after the scroll must come from
    // the scroll.
    ValidateRect(edit->Handle(), nullptr);
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(edit->Handle(), &update, FALSE));
    SendMessageW(form->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(GetUpdateRect(form->Handle(), &update, FALSE));
    EXPECT_TRUE(GetUpdateRect(edit->Handle(), &update, FALSE))
        << "the controls inside are painted anew";

    // Turning theming off leaves Themed false.
    form->SetThemed(false);
    EXPECT_FALSE(form->Themed());
}

}

}
