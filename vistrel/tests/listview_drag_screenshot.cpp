// listview_drag_screenshot ARTIFACTS shows a list-view control on a real X display
// (Xvfb) in the icon view. A drag rectangle is drawn over the first items with the
// alpha-blended look: ARTIFACTS/listview_drag_rect.png is saved mid-drag and the checks
// are that the rectangle off the items is the window colour blended with the highlight
// at 70, that its one-pixel frame is the highlight, that the covered items are selected
// and that nothing of it is left after the release. Then items are dragged over the
// control (through its drop target, as the platform's drag loop calls it) into the left
// quarter of an item: ARTIFACTS/listview_insert_mark.png is saved and the checks are
// the black mark at the item's left edge L (stem L-1 .. L, bars of two rows at the top
// and three at the bottom over L-3 .. L+2) and the item without highlight. Exit status
// 0 when every check holds.

#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include "screenshot_checks.h"
#include "screenshot_program.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>

using namespace fw;
using namespace screenshot_checks;
using namespace vistrel::listview;

namespace {

// The blend of the common units: (d * (256 - a) + s * a) / 256 per channel.
QRgb blended(QRgb d, QRgb s, int a)
{
    auto mix = [a](int dc, int sc) { return (dc * (256 - a) + sc * a) / 256; };
    return qRgb(mix(qRed(d), qRed(s)), mix(qGreen(d), qGreen(s)), mix(qBlue(d), qBlue(s)));
}

void mouse(TLqListview* lv, UINT msg, WPARAM keys, TPoint at)
{
    const TPoint screen = lv->ClientToScreen(at);
    SetCursorPos(screen.X, screen.Y);
    MSG queued{};
    while (PeekMessageW(&queued, lv->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
    SendMessageW(lv->Handle(), msg, keys, MAKELPARAM(at.X, at.Y));
}

TRect window_rect(TLqListview* lv, TLqItem* item)
{
    return lv->Scrollbars()->MapViewRectToWindowRect(item->ViewRect(), true);
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "listview_drag_screenshot"))
        return 2;
    ListviewScreenshot screenshot(argc, argv, TimerClock::Real);
    const QString& artifacts = screenshot.artifacts();
    TLqListview* lv = screenshot.listview();
    lv->Selection()->SetMultiSelect(true);
    lv->Selection()->SetAlphaBlendSelRect(true);
    lv->DragRect()->SetEnabled(true);
    screenshot.show();
    for (const char* caption : {"plate", "bracket", "flange", "hinge", "gasket", "bolt"})
        lv->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
    lv->SetFocus();
    pump(30);
    QWidget* widget = screenshot.widget();
    if (widget == nullptr)
        return 1;
    const QRgb window = rgb_of(lv->Color());
    const QRgb highlight = rgb_of(clHighlight);

    // ---- The drag rectangle, from empty space below the rows up over two items.
    const TPoint start{20, lv->ClientHeight() - 10};
    const TRect second = window_rect(lv, lv->Items()->Items(1));
    const TPoint reach{(second.Left + second.Right) / 2, second.Top + 10};
    mouse(lv, WM_LBUTTONDOWN, MK_LBUTTON, start);
    for (int step = 0; step < 3; ++step)
        mouse(lv, WM_MOUSEMOVE, MK_LBUTTON, reach);
    pump(10);
    const QImage dragging = picture(widget);
    check(dragging.save(artifacts + QStringLiteral("/listview_drag_rect.png")),
          "listview_drag_rect.png saved");
    const TRect frame{std::min(start.X, reach.X), std::min(start.Y, reach.Y),
                      std::max(start.X, reach.X), std::max(start.Y, reach.Y)};
    // Inside, below the rows, where no item lies.
    const QRgb expected = blended(window, highlight, 70);
    bool inside_blended = true;
    for (int y = frame.Bottom - 8; y < frame.Bottom - 1; ++y)
        for (int x = frame.Left + 1; x < frame.Right - 1; ++x)
            if (lv->Groups()->ItemByPoint(lv->ViewPoint(TPoint{x, y})) == nullptr &&
                !same(dragging.pixel(x, y), expected))
                inside_blended = false;
    check(inside_blended, "inside the rectangle off the items: the window blended at 70");
    bool framed = true;
    for (int x = frame.Left; x < frame.Right; ++x)
        if (!same(dragging.pixel(x, frame.Bottom - 1), highlight))
            framed = false;
    for (int y = frame.Top; y < frame.Bottom; ++y)
        if (!same(dragging.pixel(frame.Left, y), highlight))
            framed = false;
    check(framed, "a one-pixel frame in the highlight colour");
    const TRect covered = lv->DragRect()->SelectionRect();
    bool selected_as_covered = lv->Items()->Items(0)->Selected();
    for (int i = 0; i < lv->Items()->Count(); ++i) {
        TLqItem* each = lv->Items()->Items(i);
        if (each->Selected() != each->SelectionHit(covered, eshtDragSelect))
            selected_as_covered = false;
    }
    check(selected_as_covered, "the covered items are selected, the others not");
    mouse(lv, WM_LBUTTONUP, 0, reach);
    pump(10);
    const QImage released = picture(widget);
    check(same(released.pixel(frame.Left, frame.Bottom - 1), window) &&
              same(released.pixel(frame.Left + 2, frame.Bottom - 4), window),
          "nothing of the rectangle is left after the release");

    // ---- Items dragged over the control, into the left quarter of an item.
    lv->Selection()->ClearAll();
    lv->DragManager()->SetEnabled(true);
    lv->DragManager()->InsertMark()->SetEnabled(true);
    const auto data = NewInterfaced<TLqDataObjectManager>();
    data->SetListview(lv);
    const auto target = Supports<IDropTarget>(lv->DropTargetObject());
    TLqItem* item = lv->Items()->Items(2);
    const TRect r = window_rect(lv, item);
    const TPoint screen = lv->ClientToScreen(TPoint{r.Left + 3, r.Top + 12});
    const POINTL at{screen.X, screen.Y};
    DWORD effect = DROPEFFECT_MOVE;
    target->DragEnter(data.get(), MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_MOVE;
    target->DragOver(MK_LBUTTON, at, &effect);
    pump(10);
    const QImage marked = picture(widget);
    check(marked.save(artifacts + QStringLiteral("/listview_insert_mark.png")),
          "listview_insert_mark.png saved");
    const QRgb black = qRgb(0, 0, 0);
    const int L = r.Left;
    bool mark = true;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = L - 1; x <= L; ++x)
            if (!same(marked.pixel(x, y), black))
                mark = false;
    for (int x = L - 3; x <= L + 2; ++x) {
        for (int y : {r.Top, r.Top + 1, r.Bottom - 3, r.Bottom - 2, r.Bottom - 1})
            if (!same(marked.pixel(x, y), black))
                mark = false;
        if (same(marked.pixel(x, r.Top + 2), black) && (x < L - 1 || x > L))
            mark = false;
    }
    check(mark, "the black mark at the item's left edge");
    check(!item->Hilighted(), "the item is not highlighted");
    target->DragLeave();
    data->SetListview(nullptr);
    return screenshot.finish();
}
