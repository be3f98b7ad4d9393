// listview_background_screenshot ARTIFACTS shows an empty list-view control on a real X
// display (Xvfb) with a tiled background image whose pixel columns are told apart by
// their colour, moved 30 pixels to the right, and a caption over it. It saves
// ARTIFACTS/listview_background.png and checks that the client area's first column shows
// the image's column 70, that the tiles repeat every 100 pixels, and that the caption's
// pixels lie inside the client area less 8 pixels on every side. Exit status 0 when
// every check holds.

#include "framework/forms.h"
#include "framework/sysutils.h"
#include "listview/control/listview.h"
#include "listview/painting/background.h"
#include "platform/qt.h"

#include "screenshot_checks.h"
#include "screenshot_program.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <string>

using namespace fw;
using namespace screenshot_checks;
using namespace vistrel::listview;

namespace {

constexpr int kTileWidth = 100;
constexpr int kTileHeight = 50;

// Column x of the image: red 100 + x, green 40, blue 200 (0x00RRGGBB), in every row.
QRgb column_colour(int x)
{
    return qRgb(100 + x, 40, 200);
}

void fill_coded(TBitmap& image)
{
    image.SetPixelFormat(pf32bit);
    image.SetSize(kTileWidth, kTileHeight);
    for (int y = 0; y < kTileHeight; ++y) {
        auto* row = static_cast<uint32_t*>(image.ScanLine(y));
        for (int x = 0; x < kTileWidth; ++x)
            row[x] = column_colour(x) & 0xFFFFFFu;
    }
}

// The image column a pixel shows, or -1 for a pixel of no column.
int column_of(QRgb pixel)
{
    const int x = qRed(pixel) - 100;
    return qGreen(pixel) == 40 && qBlue(pixel) == 200 && x >= 0 && x < kTileWidth ? x : -1;
}

// The smallest rectangle holding every pixel in which the two pictures differ.
QRect difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!same(a.pixel(x, y), b.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "listview_background_screenshot"))
        return 2;
    ListviewScreenshot screenshot(argc, argv, TimerClock::Test);
    TLqListview* lv = screenshot.listview();
    lv->Font()->SetColor(clBlack);
    lv->Font()->SetStyle(TFontStyles{fsBold});
    TBitmap image;
    fill_coded(image);
    TLqBackgroundManager* background = lv->BackGround();
    background->SetImage(&image);
    background->SetEnabled(true);
    background->SetOffsetX(30);
    background->SetCaption(QStringLiteral("No drawings in this folder"));
    screenshot.show();

    QWidget* widget = screenshot.widget();
    if (widget == nullptr)
        return 1;
    const QString& artifacts = screenshot.artifacts();
    const QImage plain = picture(widget);
    background->SetCaptionShow(true);
    pump(20);
    const QImage shown = picture(widget);
    check(shown.save(artifacts + QStringLiteral("/listview_background.png")),
          "listview_background.png saved");

    const int width = lv->ClientWidth();
    const int height = lv->ClientHeight();
    check(shown.width() >= width && shown.height() >= height, "the picture holds the client area");
    check(column_of(shown.pixel(0, 0)) == 70 && column_of(shown.pixel(0, height - 1)) == 70,
          "client column 0 shows image column 70");
    check(column_of(shown.pixel(30, 0)) == 0 && column_of(shown.pixel(29, 0)) == 99,
          "a tile starts at client column 30");
    bool repeats = true;
    for (int x = 0; x < width; ++x)
        repeats = repeats && column_of(plain.pixel(x, 3)) == (x + 70) % kTileWidth;
    check(repeats, "every client column shows the image column 100 pixels on");

    const QRect caption = difference(plain, shown);
    const QRect inset(8, 8, width - 16, height - 16);
    check(!caption.isEmpty(), "the caption shows while the control is empty");
    check(inset.contains(caption),
          "the caption's pixels lie inside the client area inset by 8 (" +
              std::to_string(caption.left()) + ", " + std::to_string(caption.top()) + ", " +
              std::to_string(caption.right()) + ", " + std::to_string(caption.bottom()) + ")");

    return screenshot.finish();
}
