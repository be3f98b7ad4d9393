// main_window_strip_screenshot ARTIFACTS runs the main window on a real X display (Xvfb)
// over a folder of thirty-one drawings whose first file is named with the byte 0xE9 (no
// UTF-8), with a binary DXF file named ".dxfb" among them, as the program starts on the
// folder kept from the last run, and plays what a user does, through the X test
// extension where a hand would act on the screen:
// - the first drawing is listed and shown, and a file named on the command line with
//   such a byte is selected (strip_first.png);
// - the strip's scroll-bar thumb dragged to the middle of its track: the strip stays
//   where it was dropped and the middle items are painted (strip_thumb_dragged.png);
// - a click in the track right of the thumb moves the strip one page of whole cells
//   (strip_track_click.png);
// - a click on a thumbnail, then a wheel notch of the display over the drawing zooms it
//   (strip_wheel_zoom.png); a notch over the strip while the drawing has the focus
//   scrolls the strip.
// Exit status 0 when every check holds, 77 when the display has no test extension.

#include "forms/drawing_view.h"
#include "forms/main_window.h"
#include "forms/view_navigation.h"
#include "listview/control/listview.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/items.h"
#include "units/vector_catalogue.h"
#include "units/vector_object.h"

#include "drawing_files.h"
#include "screenshot_checks.h"
#include "screenshot_program.h"
#include "screenshot_waits.h"

#include "framework/forms.h"
#include "framework/inifiles.h"
#include "framework/sysutils.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "test_support/temp_folder.h"
#include "test_support/x_pointer.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace fw;
using namespace screenshot_checks;
using namespace drawing_files;
using vistrel::listview::TLqItem;
using vistrel::listview::TLqListview;

namespace {

std::string square_dxf(double side)
{
    return dxf(
        {section("ENTITIES", line("0", 0, 0, side, 0) + line("0", side, 0, side, side) +
                                 line("0", side, side, 0, side) + line("0", 0, side, 0, 0))});
}

// Counts the display's input that Qt handed to the program's windows: each release of a
// button and each turn of the wheel once, at the window it came to.
class InputCount final : public QObject {
public:
    InputCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputCount(const InputCount&) = delete;
    InputCount& operator=(const InputCount&) = delete;

    int releases = 0;
    int wheels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWindowType() && event->type() == QEvent::MouseButtonRelease)
            ++releases;
        if (watched->isWindowType() && event->type() == QEvent::Wheel)
            ++wheels;
        return QObject::eventFilter(watched, event);
    }
};

// Plays the script on the display and pumps the message loop until the program has
// handled the releases and wheel turns it holds, however late the display hands them
// over; then the messages they left are handled. False when that did not come.
bool play(x_pointer::PointerScript& script, InputCount& input, int releases, int wheels = 0)
{
    const int releases_then = input.releases + releases;
    const int wheels_then = input.wheels + wheels;
    script.start();
    const bool handled = pump_until([&] {
        return script.finished() && input.releases >= releases_then && input.wheels >= wheels_then;
    });
    pump(10);
    return handled;
}

// The item whose cell is at the point of the strip's client area, or none.
TLqItem* item_at(TLqListview* strip, TPoint client)
{
    const TPoint view = strip->Scrollbars()->MapWindowToView(client, false);
    for (int i = 0; i < strip->Items()->GetCount(); ++i) {
        TLqItem* item = strip->Items()->GetItem(i);
        vistrel::listview::TLqRectArrayObject rects;
        item->ItemRectArray(nullptr, strip->ScratchCanvas(), rects);
        if (rects.BoundsRect.Contains(view))
            return item;
    }
    return nullptr;
}

// Grey thumbnail lines ($808080) in the rectangle of the picture.
int grey_pixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += same(image.pixel(x, y), qRgb(0x80, 0x80, 0x80)) ? 1 : 0;
    return count;
}

}

int main(int argc, char** argv)
{
    if (!has_artifacts_argument(argc, "main_window_strip_screenshot"))
        return 2;
    ScreenshotApplication application(argc, argv, TimerClock::Test);
    const QString& artifacts = application.artifacts();
    x_pointer::PointerScript probe;
    if (!probe.available()) {
        std::puts("the display has no X test extension: skipped");
        return 77;
    }

    fw::UnitRegistry units;
    units.Add("catalogue", nullptr,
              [] { vistrel::catalogue::VectorManager().GetFiles(QString(), {}); });
    start_listview_units(units);

    // The folder of the last run: its first file is named in Latin-1.
    const test_support::TempFolder folder;
    const std::string first_name = "a\xE9t\xE9.dxf";
    folder.write(first_name, square_dxf(50));
    std::filesystem::copy_file(std::filesystem::path(TARVEK_SAMPLES_DIR) / "sheets_2000_binary.dxf",
                               folder.path("b_sheets.dxfb"));
    // Another such name, for the command line, at the end of the list.
    const std::string latin_name = "z\xE9.dxf";
    folder.write(latin_name, square_dxf(70));
    for (int n = 3; n <= 30; ++n)
        folder.write(QStringLiteral("d%1_square.dxf").arg(n, 2, 10, QLatin1Char('0')).toStdString(),
                     square_dxf(10.0 * n));
    const QString folder_path = PathFromUtf8(folder.path());
    const QString settings = vistrel::TfrmMain::SettingsFileName();
    ForceDirectories(ExtractFilePath(settings));
    TIniFile(settings).WriteString(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir"),
                                   folder_path);

    auto* window = new vistrel::TfrmMain(Application);
    window->AfterConstruction();
    // The program's argument is its artifacts folder, no folder of drawings to open.
    window->StartArgument.clear();
    window->Show();
    QWidget* widget = platform::WidgetOf(window->Handle());
    const QString first_path =
        AnsiUpperCase(IncludeTrailingPathDelimiter(folder_path) + PathFromUtf8(first_name));
    const auto shown = [&] {
        return window->LastVectorPrev == first_path && window->VectorChild != nullptr &&
               window->VectorChild->Struct() != nullptr && widget != nullptr && widget->isVisible();
    };
    pump_until([&] { return shown() && exposed(widget); });
    pump(50);
    if (widget == nullptr) {
        std::fputs("the main window has no widget\n", stderr);
        return 1;
    }
    TLqListview* strip = window->lvVectorThumbs;
    const vistrel::catalogue::TVectorManager& catalogue = vistrel::catalogue::VectorManager();
    check(strip->Items()->GetCount() == 31, "thirty-one drawings listed, the .dxfb one among them");
    check(catalogue.FileCount() > 0 && PathToUtf8(catalogue.IndexedFile(0)->FileName) == first_name,
          "the first entry keeps its name byte for byte");
    check(shown(), "the first drawing, named in Latin-1, is shown");
    check(exposed(widget), "the display shows the window");
    const vistrel::catalogue::TVectorFile* binary =
        catalogue.NamedFile(QStringLiteral("b_sheets.dxfb"));
    check(binary != nullptr && !binary->LoadStatus.Failed(), "the .dxfb file is read");
    picture(widget).save(artifacts + QStringLiteral("/strip_first.png"));

    // ---- The thumb dragged to the middle of the track
    QScrollBar* bar = platform::WidgetOf(strip->Handle())->findChild<QScrollBar*>();
    check(bar != nullptr && bar->isVisible(), "the strip shows its horizontal scroll bar");
    if (bar == nullptr)
        return 1;
    const QRect track(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const int arrow = track.height(); // the arrow buttons are square
    const int y = track.center().y();
    const int press_x = track.left() + arrow + 4;
    x_pointer::PointerScript drag;
    drag.move(press_x, y);
    drag.press();
    drag.glide(press_x, y, track.center().x(), y, 16);
    drag.release();
    InputCount input;
    check(play(drag, input, 1), "the thumb's drag is handled");
    const int max_offset = strip->Scrollbars()->MaxOffsetX();
    const int dropped = strip->Scrollbars()->OffsetX();
    check(dropped > max_offset / 4 && dropped < max_offset * 3 / 4,
          "the thumb dropped in the middle leaves the strip in the middle: " +
              std::to_string(dropped) + " of " + std::to_string(max_offset));
    pump(100);
    check(strip->Scrollbars()->OffsetX() == dropped, "the strip stays where it was dropped");
    const int bar_first = bar->value();
    // Qt moves the bar's thumb when it gets to the events of the drop.
    pump_until([&] { return std::abs(bar->value() - dropped) < 80; });
    check(std::abs(bar->value() - dropped) < 80,
          "the thumb stays where it was dropped: " + std::to_string(bar_first) + " then " +
              std::to_string(bar->value()));
    QImage image = picture(widget);
    image.save(artifacts + QStringLiteral("/strip_thumb_dragged.png"));
    const TPoint strip_origin_screen = strip->ClientToScreen(TPoint{0, 0});
    const TPoint window_origin = window->ClientToScreen(TPoint{0, 0});
    const QPoint strip_origin(strip_origin_screen.X - window_origin.X,
                              strip_origin_screen.Y - window_origin.Y);
    const auto painted = [&](const QImage& shot, TLqItem* item) {
        vistrel::listview::TLqRectArrayObject rects;
        item->ItemRectArray(nullptr, strip->ScratchCanvas(), rects);
        const TRect cell = strip->Scrollbars()->MapViewRectToWindowRect(rects.IconRect);
        return grey_pixels(shot, QRect(QPoint(cell.Left, cell.Top) + strip_origin,
                                       QPoint(cell.Right - 1, cell.Bottom - 1) + strip_origin)) >
               20;
    };
    TLqItem* middle = item_at(strip, TPoint{strip->ClientWidth() / 2, 40});
    check(middle != nullptr && middle->Index() >= 8 && middle->Index() <= 22,
          "a middle item under the strip's centre");
    check(middle != nullptr && painted(image, middle), "the middle item's thumbnail is painted");

    // ---- A click in the track right of the thumb: one page of whole cells
    const int page = std::max(80, strip->ClientWidth() / 80 * 80);
    const int before = strip->Scrollbars()->OffsetX();
    x_pointer::PointerScript click;
    click.move(track.right() - arrow - 4, y);
    // In one go: a press held long enough would page on by itself.
    click.click();
    check(play(click, input, 1), "the click in the track is handled");
    check(strip->Scrollbars()->OffsetX() == std::min(before + page, max_offset),
          "a click in the track moves the strip a page of " + std::to_string(page) +
              " pixels: from " + std::to_string(before) + " to " +
              std::to_string(strip->Scrollbars()->OffsetX()));
    image = picture(widget);
    image.save(artifacts + QStringLiteral("/strip_track_click.png"));
    TLqItem* shown_now = item_at(strip, TPoint{strip->ClientWidth() / 2, 40});
    check(shown_now != nullptr && painted(image, shown_now),
          "the item now under the strip's centre is painted");

    // ---- A click on a thumbnail, then a wheel notch over the drawing
    if (shown_now != nullptr) {
        vistrel::listview::TLqRectArrayObject rects;
        shown_now->ItemRectArray(nullptr, strip->ScratchCanvas(), rects);
        const TRect cell = strip->Scrollbars()->MapViewRectToWindowRect(rects.IconRect);
        const TPoint at = strip->ClientToScreen(
            TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
        x_pointer::PointerScript thumbnail;
        thumbnail.move(at.X, at.Y);
        thumbnail.click();
        check(play(thumbnail, input, 1), "the click on the thumbnail is handled");
    }
    check(shown_now != nullptr && shown_now->Selected(), "the clicked thumbnail is selected");
    check(!window->VectorChild->VectorBox->Focused(), "the drawing does not have the focus");
    vistrel::TfrmBaseVector* view = window->VectorChild;
    const TPoint centre_screen = view->VectorBox->ClientToScreen(
        TPoint{view->VectorBox->ClientWidth() / 2, view->VectorBox->ClientHeight() / 2});
    x_pointer::PointerScript over_drawing;
    const Rectangle2DRec full = window->VectorVO->pInternal()->dxf_DrwgSize;
    over_drawing.move(centre_screen.X, centre_screen.Y);
    over_drawing.turn_wheel(false);
    check(play(over_drawing, input, 0, 1), "the wheel notch over the drawing is handled");
    const auto width_now = [&] {
        const Rectangle2DRec size = window->VectorVO->pInternal()->dxf_DrwgSize;
        return size.max.x - size.min.x;
    };
    // The zoom may follow the wheel's event through the program's messages.
    pump_until([&] { return width_now() != full.max.x - full.min.x; });
    const Rectangle2DRec zoomed = window->VectorVO->pInternal()->dxf_DrwgSize;
    check(view->Navigation().ZoomCurrent() == 0 &&
              zoomed.max.x - zoomed.min.x < full.max.x - full.min.x,
          "a wheel notch over the drawing just after the thumbnail click zooms in");
    picture(widget).save(artifacts + QStringLiteral("/strip_wheel_zoom.png"));

    // ---- The drawing has the focus; a notch over the strip scrolls the strip
    view->VectorBox->SetFocus();
    pump(10);
    const int strip_before = strip->Scrollbars()->OffsetX();
    const TPoint strip_point{strip->ClientWidth() / 2, 40};
    const TPoint strip_screen = strip->ClientToScreen(strip_point);
    x_pointer::PointerScript over_strip;
    over_strip.move(strip_screen.X, strip_screen.Y);
    over_strip.turn_wheel(true);
    check(play(over_strip, input, 0, 1), "the wheel notch over the strip is handled");
    // The scroll may follow the wheel's event through the program's messages.
    pump_until([&] { return strip->Scrollbars()->OffsetX() != strip_before; });
    check(strip->Scrollbars()->OffsetX() == strip_before - 80,
          "a wheel notch over the strip scrolls it while the drawing has the focus: from " +
              std::to_string(strip_before) + " to " +
              std::to_string(strip->Scrollbars()->OffsetX()));
    check(view->Navigation().ZoomCurrent() == 0, "and leaves the drawing's zoom");

    // ---- A file named on the command line with such a byte is selected
    window->OpenCommandLineFile(PathFromUtf8(folder.path(latin_name)));
    const QString latin_path =
        AnsiUpperCase(IncludeTrailingPathDelimiter(folder_path) + PathFromUtf8(latin_name));
    pump_until([&] { return window->LastVectorPrev == latin_path; });
    check(window->LastVectorPrev == latin_path,
          "a file named with the byte 0xE9 on the command line is selected and shown");

    Free(window);
    units.FinalizeAll();
    std::printf("%d failure(s)\n", Failures());
    return Failures() == 0 ? 0 : 1;
}
