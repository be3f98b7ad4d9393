// listview_header_screenshot ARTIFACTS shows a list-view control on a real X display
// (Xvfb): the report view with its header band, three columns and ten rows, sorting on
// every column click. It saves ARTIFACTS/listview_header.png and checks the buttons' face
// and right edges; clicks the second button and checks that the rows follow that column
// ascending under an upward grey arrow inside the column's sort rectangle
// (listview_header_sorted.png); clicks again for descending under a downward arrow
// (listview_header_descending.png); and drags the first column's right border 40 pixels
// to the right, which moves the second column with its texts 40 pixels
// (listview_header_resized.png). Exit status 0 when every check holds.

#include "framework/forms.h"
#include "framework/sysutils.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/layout/rect_array.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"
#include "listview/painting/column_view.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include "screenshot_checks.h"
#include "screenshot_program.h"

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace fw;
using namespace screenshot_checks;
using namespace vistrel::listview;

namespace {

QRgb system_rgb(int index)
{
    const COLORREF colour = GetSysColor(index);
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

QRect to_qrect(const TRect& rect)
{
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

// The rows of grey ($808080) pixels of the header band: the left and right ends of each
// row that has one, top to bottom, and whether any lies outside the rectangle.
struct GreyPixels {
    std::vector<int> widths;
    bool outside = false;
};

GreyPixels grey_pixels(const QImage& image, int band_height, const QRect& inside)
{
    GreyPixels grey;
    const QRgb arrow = qRgb(0x80, 0x80, 0x80);
    for (int y = 0; y < band_height; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (!same(image.pixel(x, y), arrow))
                continue;
            if (!inside.contains(x, y))
                grey.outside = true;
            if (first < 0)
                first = x;
            last = x;
        }
        if (first >= 0)
            grey.widths.push_back(last - first + 1);
    }
    return grey;
}

std::vector<QString> column_texts(TLqListview* lv, int line)
{
    std::vector<QString> texts;
    for (int i = 0; i < lv->Items()->Count(); ++i)
        texts.push_back(lv->Items()->Items(i)->GetCaptions(line));
    return texts;
}

bool ordered(const std::vector<QString>& texts, bool ascending)
{
    for (size_t i = 1; i < texts.size(); ++i) {
        const int order = QString::compare(texts[i - 1], texts[i], Qt::CaseInsensitive);
        if (ascending ? order > 0 : order < 0)
            return false;
    }
    return true;
}

void click(HWND window, QPoint point)
{
    const POINT at{point.x(), point.y()};
    platform::test::SendMouseInput(window, platform::test::MouseInput::Move, at, Qt::NoButton,
                                   Qt::NoButton);
    platform::test::SendMouseInput(window, platform::test::MouseInput::Press, at, Qt::LeftButton,
                                   Qt::LeftButton);
    platform::test::SendMouseInput(window, platform::test::MouseInput::Release, at, Qt::LeftButton,
                                   Qt::NoButton);
    pump(20);
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "listview_header_screenshot"))
        return 2;
    ListviewScreenshot screenshot(argc, argv, TimerClock::Test);
    TLqListview* lv = screenshot.listview();
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    lv->Sort()->SetAutoSort(true);
    screenshot.show();

    // Three columns in place of the one the control made at its first size change.
    const QStringList titles{QStringLiteral("Drawing"), QStringLiteral("Layer"),
                             QStringLiteral("Size")};
    lv->BeginUpdate();
    lv->Header()->Columns()->Clear(true);
    for (const QString& title : titles) {
        TLqColumn* column = lv->Header()->Columns()->Add(nullptr);
        column->SetCaption(title);
        column->SetWidth(110);
    }
    const char* const rows[10][3] = {
        {"plate", "Walls", "120"}, {"bracket", "doors", "80"}, {"flange", "Axes", "64"},
        {"hinge", "text", "12"},   {"gasket", "Hatch", "300"}, {"rotor", "beams", "48"},
        {"shaft", "Contour", "7"}, {"cover", "notes", "96"},   {"clamp", "Holes", "150"},
        {"spacer", "grid", "33"},
    };
    for (const auto& row : rows) {
        TLqItem* item = lv->Items()->Add(nullptr);
        for (int line = 0; line < 3; ++line)
            item->SetCaptions(line, QString::fromUtf8(row[line]));
    }
    lv->EndUpdate();
    pump(30);

    QWidget* widget = screenshot.widget();
    if (widget == nullptr)
        return 1;
    const QString& artifacts = screenshot.artifacts();
    TLqHeader* header = lv->Header();
    const int band = header->Height();
    const auto column = [&](int index) { return header->Columns()->Items(index); };

    QImage image = picture(widget);
    check(image.save(artifacts + QStringLiteral("/listview_header.png")),
          "listview_header.png saved");
    check(lv->Items()->Count() == 10 && header->Columns()->Count() == 3,
          "three columns and ten rows");
    const QRgb face = rgb_of(clBtnFace);
    const QRgb dark = system_rgb(COLOR_3DDKSHADOW);
    for (int i = 0; i < 3; ++i) {
        const TRect cell = column(i)->ViewRect();
        const std::string name = "column " + std::to_string(i);
        bool edge = true;
        for (int y = 2; y < band - 2; ++y)
            edge = edge && same(image.pixel(cell.Right - 1, y), dark);
        check(edge, name + ": cl3DDkShadow down its last pixel column");
        check(same(image.pixel(cell.Right - 5, band / 2), face) &&
                  same(image.pixel(cell.Left + 3, 3), face),
              name + ": the face is clBtnFace");
    }
    check(same(image.pixel(image.width() - 3, band / 2), face),
          "the band right of the columns is clBtnFace");
    check(grey_pixels(image, band, QRect()).widths.empty(), "no sort arrow before a click");
    const std::vector<QString> layers_before = column_texts(lv, 1);

    // ---- A click on the second button sorts by it, ascending
    const TRect second = column(1)->ViewRect();
    click(lv->Handle(), QPoint((second.Left + second.Right) / 2, band / 2));
    image = picture(widget);
    image.save(artifacts + QStringLiteral("/listview_header_sorted.png"));
    check(column(1)->SortDirection() == esdAscending, "the second column sorts ascending");
    check(ordered(column_texts(lv, 1), true) && column_texts(lv, 1) != layers_before,
          "the rows follow the second column ascending");
    TLqRectArrayObject rects;
    column(1)->View()->ItemRectArray(column(1), rects);
    GreyPixels grey = grey_pixels(image, band, to_qrect(rects.SortRect));
    check(grey.widths.size() >= 3 && !grey.outside,
          "the arrow's $808080 pixels lie only in the column's sort rectangle");
    check(!grey.widths.empty() && grey.widths.front() < grey.widths.back(), "the arrow points up");

    // ---- A second click turns it down
    click(lv->Handle(), QPoint((second.Left + second.Right) / 2, band / 2));
    image = picture(widget);
    image.save(artifacts + QStringLiteral("/listview_header_descending.png"));
    check(column(1)->SortDirection() == esdDescending && ordered(column_texts(lv, 1), false),
          "a second click sorts descending");
    column(1)->View()->ItemRectArray(column(1), rects);
    grey = grey_pixels(image, band, to_qrect(rects.SortRect));
    check(!grey.widths.empty() && !grey.outside && grey.widths.front() > grey.widths.back(),
          "the arrow points down, inside its sort rectangle");

    // ---- The first column's right border dragged 40 pixels to the right
    const QImage before = image;
    const TRect first = column(0)->ViewRect();
    const TRect moved_before = column(1)->ViewRect();
    const POINT border{first.Right, band / 2};
    const POINT dropped{first.Right + 40, band / 2};
    using platform::test::MouseInput;
    platform::test::SendMouseInput(lv->Handle(), MouseInput::Move, border, Qt::NoButton,
                                   Qt::NoButton);
    pump(5);
    platform::test::SendMouseInput(lv->Handle(), MouseInput::Press, border, Qt::LeftButton,
                                   Qt::LeftButton);
    pump(5);
    platform::test::SendMouseInput(lv->Handle(), MouseInput::Move, dropped, Qt::LeftButton,
                                   Qt::LeftButton);
    pump(5);
    platform::test::SendMouseInput(lv->Handle(), MouseInput::Release, dropped, Qt::LeftButton,
                                   Qt::NoButton);
    pump(20);
    image = picture(widget);
    image.save(artifacts + QStringLiteral("/listview_header_resized.png"));
    check(column(0)->Width() == first.Width() + 40, "the first column is 40 pixels wider");
    check(column(1)->ViewRect().Left == moved_before.Left + 40,
          "the second column starts 40 pixels further right");
    // The second column's cells, rows and button alike, stand 40 pixels to the right.
    const QRect cells(QPoint(moved_before.Left + 2, 0),
                      QPoint(moved_before.Right - 3, image.height() - 1));
    check(before.copy(cells) == image.copy(cells.translated(40, 0)),
          "the second column's texts moved 40 pixels with it");

    return screenshot.finish();
}
