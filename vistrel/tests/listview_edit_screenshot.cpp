// listview_edit_screenshot ARTIFACTS shows a list-view control on a real X display
// (Xvfb): the report view with one column and five rows, the second focused and
// selected with an alpha-blended selection. F2 edits its caption: while the box shows,
// ARTIFACTS/listview_edit.png is saved and the checks are that the box's window lies
// where the editor put it, over the caption's label, and that the row shows no
// selection blend. "Ab" and Enter are typed into the box as keys; then
// ARTIFACTS/listview_edited.png is saved and the checks are that the caption reads "Ab"
// and that the blend is back. Exit status 0 when every check holds.

#include "framework/forms.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/qt.h"
#include "platform/user_windows.h"

#include "screenshot_checks.h"
#include "screenshot_program.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <string>

using namespace fw;
using namespace screenshot_checks;
using namespace vistrel::listview;

namespace {

QRect to_qrect(const TRect& rect)
{
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

// The pixels of the rectangle that differ from the colour, outside the left-out area.
int pixels_unlike(const QImage& image, const QRect& rect, QRgb colour, const QRect& left_out)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (!left_out.contains(x, y) && !same(image.pixel(x, y), colour))
                ++count;
    return count;
}

void press(HWND window, int qt_key, const QString& text)
{
    platform::test::SendKeyInput(window, true, qt_key, Qt::NoModifier, text);
    platform::test::SendKeyInput(window, false, qt_key, Qt::NoModifier, QString());
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "listview_edit_screenshot"))
        return 2;
    ListviewScreenshot screenshot(argc, argv, TimerClock::Real);
    TLqListview* lv = screenshot.listview();
    lv->SetView(elsReport);
    lv->Selection()->SetAlphaBlend(true);
    lv->Selection()->SetFullRowSelect(true);
    lv->EditManager()->SetEnabled(true);
    screenshot.show();
    lv->Header()->Columns()->Items(0)->SetWidth(300);
    for (const char* caption : {"plate", "bracket", "flange", "hinge", "gasket"})
        lv->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
    TLqItem* item = lv->Items()->Items(1);
    item->SetFocused(true);
    item->SetSelected(true);
    lv->SetFocus();
    pump(30);

    QWidget* widget = screenshot.widget();
    if (widget == nullptr)
        return 1;
    const QString& artifacts = screenshot.artifacts();
    TLqRectArrayObject rects;
    item->ItemRectArray(lv->Header()->Columns()->Items(0), lv->ScratchCanvas(), rects);
    const QRect row =
        to_qrect(lv->Scrollbars()->MapViewRectToWindowRect(rects.SelectionRect, true));
    const QRgb background = rgb_of(lv->Color());
    const QImage selected = picture(widget);
    const int blended_before = pixels_unlike(selected, row, background, QRect());
    check(blended_before > row.width() * row.height() / 2, "the selected row is blended");

    // While the box shows (the edit's loop runs inside the F2 below): looked for at each
    // turn of that loop, since when it comes depends on the machine, not on a time.
    QRect box;
    bool box_shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const HWND box_window = lv->EditManager()->Editor() != nullptr
                                    ? lv->EditManager()->Editor()->GetHandle()
                                    : nullptr;
        if (box_window == nullptr || !lv->EditManager()->Editing())
            return;
        const QWidget* shown = platform::WidgetOf(box_window);
        if (shown == nullptr || !shown->isVisible())
            return;
        watch.stop();
        box_shown = true;
        QCoreApplication::processEvents();
        const QImage editing = picture(widget);
        check(editing.save(artifacts + QStringLiteral("/listview_edit.png")),
              "listview_edit.png saved");
        RECT placed{};
        GetWindowRect(box_window, &placed);
        POINT corner{placed.left, placed.top};
        ScreenToClient(lv->Handle(), &corner);
        box = QRect(corner.x, corner.y, placed.right - placed.left, placed.bottom - placed.top);
        QWidget* box_widget = platform::WidgetOf(box_window);
        check(box_widget != nullptr && box_widget->isVisible() && box_widget->geometry() == box,
              "the box's window is shown where the editor placed it");
        const QRect label =
            to_qrect(lv->Scrollbars()->MapViewRectToWindowRect(rects.LabelRect, true));
        check(box.left() == label.left() + 4 - 6 && box.intersects(label),
              "the box lies over the caption's label");
        check(pixels_unlike(editing, row, background, box) == 0,
              "the row shows no selection blend and no caption around the box");
        press(box_window, Qt::Key_A, QStringLiteral("A"));
        press(box_window, Qt::Key_B, QStringLiteral("b"));
        press(box_window, Qt::Key_Return, QStringLiteral("\r"));
    });
    watch.start();
    press(lv->Handle(), Qt::Key_F2, QString());
    pump(30);
    watch.stop();
    check(box_shown, "F2 shows the edit box");

    const QImage edited = picture(widget);
    check(edited.save(artifacts + QStringLiteral("/listview_edited.png")),
          "listview_edited.png saved");
    check(!lv->EditManager()->Editing(), "the edit has ended");
    check(item->Caption() == QStringLiteral("Ab"), "the caption reads \"Ab\"");
    check(pixels_unlike(edited, row, background, QRect()) >= blended_before * 9 / 10,
          "the selection blend is back over the row");

    return screenshot.finish();
}
