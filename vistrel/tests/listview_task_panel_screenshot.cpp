// listview_task_panel_screenshot ARTIFACTS shows a list-view control with a task-panel
// group on a real X display (Xvfb). The group's form, in a colour of the test's with an
// edit inside, is placed at the group's client rectangle; expanded it is the group's
// Height (200) tall, collapsed 0. Saves ARTIFACTS/listview_task_panel.png and
// ARTIFACTS/listview_task_panel_collapsed.png and checks that the form's colour fills
// 200 rows from the group's client top (but where the edit lies) and that none of it
// remains once the group is collapsed. Exit status 0 when every check holds.

#include "framework/forms.h"
#include "framework/stdctrls.h"
#include "listview/accessibility/task_panel.h"
#include "listview/control/listview.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"

#include "screenshot_checks.h"
#include "screenshot_program.h"

#include <QtGui/QImage>

#include <string>

using namespace fw;
using namespace screenshot_checks;
using namespace vistrel::listview;

namespace {

constexpr TColor kFormColour = 0x004080C0; // 0x00BBGGRR

// The number of pixels of the colour in the picture's rectangle.
int count_colour(const QImage& picture, const QRect& rect, QRgb colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += picture.rect().contains(x, y) && same(picture.pixel(x, y), colour) ? 1 : 0;
    return count;
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "listview_task_panel_screenshot"))
        return 2;
    ListviewScreenshot screenshot(argc, argv, TimerClock::Test);
    TLqListview* lv = screenshot.listview();
    auto* group = static_cast<TLqGroupTaskPanel*>(
        lv->Groups()->AddCustom(LqItemClass<TLqGroupTaskPanel>(), nullptr));
    group->SetCaption(QStringLiteral("Tasks"));
    auto* form = new TLqTaskPanelForm(nullptr);
    form->SetParent(lv);
    form->SetColor(kFormColour);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 120, 24);
    edit->SetText(QStringLiteral("task"));
    group->SetTaskPanel(form);
    screenshot.show();
    form->Show();

    // Placed at the group's client rectangle; the group's state gives its height.
    const TRect view = group->ClientRect();
    const TPoint top_left = lv->Scrollbars()->MapViewToWindow(TPoint{view.Left, view.Top}, true);
    form->SetBounds(top_left.X, top_left.Y, view.Width(), 0);
    group->SetExpanded(false);
    group->SetExpanded(true);
    pump(20);

    QWidget* widget = screenshot.widget();
    if (widget == nullptr)
        return 1;
    const QRgb colour = rgb_of(kFormColour);
    const QImage expanded = picture(widget);
    check(expanded.save(screenshot.artifacts() + QStringLiteral("/listview_task_panel.png")),
          "listview_task_panel.png saved");
    check(form->Height() == 200, "the expanded group's form is 200 rows tall");
    const QRect panel(top_left.X, top_left.Y, view.Width(), 200);
    const QRect edit_rect(panel.left() + 10, panel.top() + 10, 120, 24);
    const int filled = count_colour(expanded, panel, colour);
    const int expected = panel.width() * panel.height() - edit_rect.width() * edit_rect.height();
    check(filled == expected, "the form's colour fills its 200 rows but the edit (" +
                                  std::to_string(filled) + " of " + std::to_string(expected) +
                                  " pixels)");
    check(count_colour(expanded, edit_rect, colour) == 0, "the edit shows over the form");
    check(count_colour(expanded, QRect(panel.left(), panel.bottom() + 1, panel.width(), 10),
                       colour) == 0,
          "nothing of the colour below the 200 rows");

    group->SetExpanded(false);
    pump(20);
    const QImage collapsed = picture(widget);
    check(collapsed.save(screenshot.artifacts() +
                         QStringLiteral("/listview_task_panel_collapsed.png")),
          "listview_task_panel_collapsed.png saved");
    check(form->Height() == 0, "the collapsed group's form has no height");
    check(count_colour(collapsed, collapsed.rect(), colour) == 0,
          "none of the form's colour remains");
    return screenshot.finish();
}
