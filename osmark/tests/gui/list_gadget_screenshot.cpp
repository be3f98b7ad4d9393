// list_gadget_screenshot ARTIFACTS shows a list gadget in a window on a real X display
// (Xvfb): three titled columns, 30 rows, both scrollers, row 2 marked. Checked on the
// screen (ARTIFACTS/osmark_list.png): the title frames, the marked row in system colour
// 13, the vertical scroller's knob. Then a click injected through the X test extension
// marks the clicked row (osmark_list_clicked.png), and the pointer resting on a cell
// whose text its column cuts off opens the popup window with the whole text
// (osmark_list_popup.png). Prints a verdict per check; the exit status is the number of
// checks that failed.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/user_paint.h"
#include "screenshot_pointer.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using screenshot::check;
using screenshot::screen_rgb;
using screenshot::wait_for;

// Builds a 30-row, three-column list gadget whose entries are pointers to Row structures and marks
// row 2. It opens the gadget in a window and checks pixels of grabbed screen images against
// colours and geometry read back from the gadget. keep_item stores each item unchanged,
// keep_nothing frees nothing because g_rows owns the strings, and row_columns hands the gadget a
// row's three C strings. places_of reads the gadget's inner offsets and row height after the
// window shows, and row_middle turns a row index into a client y. A PointerScript then queues
// pointer moves and clicks that run only after start().
constexpr int32_t kListLeft = 10;
constexpr int32_t kListTop = 10;
constexpr int32_t kListWidth = 400;
constexpr int32_t kListHeight = 280;
// Thirty rows is more than the 280-pixel list shows at once, so the vertical scroller has a knob
// smaller than its track.
constexpr int32_t kRows = 30;
constexpr int32_t kMarkedRow = 2;
constexpr int32_t kClickedRow = 5;

// One row: the values of the three columns.
struct Row {
    std::string name;
    std::string description;
    std::string size;
};
// Entries point into this vector, so it must not grow once the item array has been taken from it.
std::vector<Row> g_rows;

// The null pointer ends the title list.
const char* const kTitles[] = {"Name", "Description", "Size", nullptr};

uintptr_t keep_item(Object*, Pool*, uintptr_t item, uintptr_t)
{
    return item;
}

void keep_nothing(Object*, Pool*, uintptr_t, uintptr_t)
{
}

// Gets a Row address as the entry value and returns pointers into that row's strings. These stay
// valid for as long as g_rows is not changed.
void row_columns(Object*, uintptr_t value, uintptr_t* values, uintptr_t)
{
    const Row& row = *reinterpret_cast<const Row*>(value);
    values[0] = reinterpret_cast<uintptr_t>(row.name.c_str());
    values[1] = reinterpret_cast<uintptr_t>(row.description.c_str());
    values[2] = reinterpret_cast<uintptr_t>(row.size.c_str());
}

QRgb system_rgb(int index)
{
    // Turns a system colour index into the RGB seen on screen and keeps only the red, green and
    // blue bytes for comparisons.
    return screen_rgb(ColourToRGB(static_cast<int32_t>(ColourSystem(index)))) & 0xFFFFFF;
}

int32_t attribute(Object* object, uint32_t id)
{
    // Starting from 0 makes an attribute that GetAttr does not fill read as 0.
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return static_cast<int32_t>(value);
}

bool is_marked(Object* list, int32_t entry)
{
    // LM_NEXTMARKED answers the first marked index after the one passed in. Starting from entry -
    // 1 therefore gives back entry only if entry itself is marked. For entry 5 the search starts
    // at 4 and must stop at 5.
    intptr_t next = entry - 1;
    lmNextMarked message{LM_NEXTMARKED, nullptr, &next};
    DoMethodA(list, reinterpret_cast<Msg*>(&message));
    return next == entry;
}

// The geometry the checks need, in client coordinates.
struct Places {
    int32_t inner_left;
    int32_t entry_top;
    int32_t row_height;
    int32_t header_top;
};

// Adds the gadget's own inner offsets to its place in the window. header_top is the gadget's top
// edge because the title row comes first.
Places places_of(Object* list)
{
    Places p{};
    p.inner_left = kListLeft + attribute(list, LISTGA_InnerLeft);
    p.entry_top = kListTop + attribute(list, LISTGA_InnerTop);
    p.row_height = attribute(list, LISTGA_RowHeight);
    p.header_top = kListTop;
    return p;
}

int32_t row_middle(const Places& p, int32_t row)
{
    // The centre of a row. For example, with entry_top 30 and row_height 16, row 2 gives 30 + 32 +
    // 8 = 70.
    return p.entry_top + row * p.row_height + p.row_height / 2;
}

void check_first_view(const screenshot::ClientView& view, Object* list, const Places& p)
{
    // The title frames: the edge of the first title differs from its face.
    const int32_t title_y = p.header_top + 8;
    // Passes if either the top edge differs from the face 8 pixels lower, or the list's left edge
    // differs from a point 40 pixels in.
    check(view.at(p.inner_left + 40, p.header_top) != view.at(p.inner_left + 40, title_y) ||
              view.at(kListLeft, title_y) != view.at(kListLeft + 40, title_y),
          "the first title is framed");
    // Compares two pairs of pixels on either side of points near the end of the first title.
    // Either pair differing counts as an edge.
    check(view.at(p.inner_left + 140 - 2, title_y) != view.at(p.inner_left + 140 + 10, title_y) ||
              view.at(p.inner_left + 124, title_y) != view.at(p.inner_left + 130, title_y),
          "a frame edge parts the first two titles");
    const QRgb marked = system_rgb(13);
    const int32_t y = row_middle(p, kMarkedRow);
    int in_colour = 0;
    // Counts, over 30 pixels of the marked row, those in colour 13. Needing more than 20 lets text
    // glyphs cover part of the background.
    for (int32_t x = p.inner_left + 80; x < p.inner_left + 110; ++x)
        in_colour += view.at(x, y) == marked ? 1 : 0;
    check(in_colour > 20, "the marked row shows in system colour 13");
    check(view.at(p.inner_left + 90, row_middle(p, kMarkedRow + 1)) != marked,
          "the row below it does not");
    // The vertical scroller: 15 of 30 rows shown from the top, so its knob covers the
    // upper half of the track and the container shows below it.
    const int32_t scroller_x = kListLeft + kListWidth - 8;
    const int32_t knob_y = kListTop + 40;
    // Above the two arrows at the end of the track.
    const int32_t container_y = kListTop + kListHeight - 16 - 2 * 16 - 25;
    int32_t edge = -1;
    // Stops at the first row darker than grey 200; edge stays -1 if there is none before
    // container_y.
    for (int32_t row = knob_y; row < container_y && edge < 0; ++row)
        edge = qGray(view.at(scroller_x, row)) < 200 ? row : -1;
    bool container_plain = true;
    for (int32_t row = container_y; row < container_y + 10; ++row)
        container_plain = container_plain && qGray(view.at(scroller_x, row)) >= 200;
    // The knob's edge must come before 10 + 140 + 20 = 170, and all 10 rows from container_y must
    // be light.
    check(edge > 0 && edge < kListTop + kListHeight / 2 + 20 && container_plain,
          "the vertical scroller's knob ends in the upper half of its track");
    (void)list;
}

bool popup_window_open(Window* owner)
{
    // Treats the first window as the newest one. The result is true only for a popup that is not
    // the list's own window.
    Window* newest = GetFirstWindow();
    return newest != nullptr && newest != owner && IsPopup(newest) != 0;
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    // Setup failures answer 2, apart from the check count.
    if (!program)
        return 2;
    const QString& artifacts = program.artifacts();
    // Every description is longer than its 140-pixel column, so each description cell is cut off.
    for (int32_t i = 0; i < kRows; ++i)
        g_rows.push_back(
            Row{"Part " + std::to_string(i),
                "The description of part " + std::to_string(i) + ", longer than its column",
                std::to_string(100 + i * 7)});
    // The addresses are taken only after g_rows is complete, and the trailing 0 ends the label
    // array.
    std::vector<uintptr_t> items;
    for (const Row& row : g_rows)
        items.push_back(reinterpret_cast<uintptr_t>(&row));
    items.push_back(0);
    // The format asks for columns 120, 140 and 100 pixels wide, the last one with P=R.
    // StretchColumns 0 keeps those widths instead of widening them.
    Object* list = NewObject(
        nullptr, "listgclass", GA_Left, kListLeft, GA_Top, kListTop, GA_Width, kListWidth,
        GA_Height, kListHeight, LISTGA_Format, "W=120,W=140,W=100 P=R", LISTGA_ConstructHook,
        keep_item, LISTGA_DestructHook, keep_nothing, LISTGA_ColumnsHook, row_columns,
        LISTGA_Titles, kTitles, LISTGA_StretchColumns, 0, LISTGA_Labels, items.data(), TagEnd);
    check(list != nullptr, "the list is made");
    if (list == nullptr)
        return screenshot::failures();
    // The mark is set before the window opens, so the first paint already shows it.
    lmMark mark{LM_MARK, nullptr, kMarkedRow, LISTMARK_ON, nullptr};
    DoMethodA(list, reinterpret_cast<Msg*>(&mark));
    // An inner size of 420 by 300 holds the 400 by 280 gadget placed at 10,10.
    Window* window = OpenWindow(WA_Title, "List", WA_Left, 40, WA_Top, 60, WA_InnerWidth, 420,
                                WA_InnerHeight, 300, WA_Gadgets, list, WA_IDCMP,
                                IDCMP_MouseButton | IDCMP_MouseMoved | IDCMP_GadgetPressed |
                                    IDCMP_GadgetReleased,
                                WA_RefreshFunc, screenshot::draw_window, TagEnd);
    check(window != nullptr, "the window opens");
    if (window == nullptr) {
        DisposeObject(list);
        return screenshot::failures();
    }
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");
    const Places p = places_of(list);
    // Waits until the marked row shows in colour 13, so the grab is not taken before the list has
    // painted.
    check(wait_for([&] {
              return screenshot::window_shows(window, p.inner_left + 90, row_middle(p, kMarkedRow),
                                              system_rgb(13));
          }),
          "the list shows on the screen");
    QImage screen = screenshot::grab();
    screen.save(artifacts + QStringLiteral("/osmark_list.png"));
    check_first_view(screenshot::ClientView(screen, window), list, p);

    screenshot::PointerScript pointer;
    if (!pointer.available()) {
        std::printf("skipped: the display has no test extension\n");
        CloseWindow_(window);
        DisposeObject(list);
        // Status 77 tells a skipped run apart from a failure count.
        return 77;
    }
    if (pointer.available()) {
        // Thirty pixels into the first column, in the middle of row 5.
        const POINT click =
            screenshot::on_screen(window, p.inner_left + 30, row_middle(p, kClickedRow));
        pointer.move(click.x, click.y);
        pointer.click();
        // The queued move and click run only once start() is called. The wait then polls until
        // they are done and row 5 reads as marked.
        pointer.start();
        const bool clicked =
            wait_for([&] { return pointer.finished() && is_marked(list, kClickedRow); });
        // Row 2 must have lost its mark, so the click replaced the marks instead of adding to
        // them.
        check(clicked && !is_marked(list, kMarkedRow), "the click marks the clicked row alone");
        check(wait_for([&] {
                  return screenshot::window_shows(window, p.inner_left + 90,
                                                  row_middle(p, kClickedRow), system_rgb(13));
              }),
              "the clicked row shows marked");
        screenshot::grab().save(artifacts + QStringLiteral("/osmark_list_clicked.png"));

        // Past the 120-pixel first column plus 4 pixels, 30 pixels into the description cell of
        // row 8.
        const POINT rest =
            screenshot::on_screen(window, p.inner_left + 120 + 4 + 30, row_middle(p, 8));
        screenshot::PointerScript resting;
        // The pointer comes in from 3 pixels to the left and then stays put, so the resting
        // position follows a real move.
        resting.move(rest.x - 3, rest.y);
        resting.move(rest.x, rest.y);
        resting.start();
        const bool opened =
            wait_for([&] { return resting.finished() && popup_window_open(window); });
        check(opened, "resting on a cut-off cell opens the popup window");
        if (opened) {
            Window* popup = GetFirstWindow();
            // The description column is 140 pixels wide, so a popup showing the whole text must be
            // wider.
            check(popup->win_ClientWidth > 140, "the popup is wider than the column");
            // The popup paints once it shows: wait for its frame's dark edge.
            wait_for([&] {
                const QRgb corner = screenshot::ClientView(screenshot::grab(), popup).at(0, 0);
                return corner != screenshot::kOffScreen && qGray(corner) < 100;
            });
            screen = screenshot::grab();
            screen.save(artifacts + QStringLiteral("/osmark_list_popup.png"));
            const POINT corner = screenshot::on_screen(popup, 0, 0);
            int dark = 0;
            // Counts dark pixels in a strip 56 pixels wide that ends 4 pixels short of the popup's
            // right side, 2 pixels in from top and bottom. Text that far right can only be the end
            // of the description.
            for (int y = corner.y + 2; y < corner.y + popup->win_ClientHeight - 2; ++y) {
                for (int x = corner.x + popup->win_ClientWidth - 60;
                     x < corner.x + popup->win_ClientWidth - 4; ++x)
                    dark += qGray(screen.pixel(x, y)) < 100 ? 1 : 0;
            }
            check(dark > 10, "the popup shows the end of the text that the column cuts off");
        }
    }
    // The window was opened with the list as its gadget, so it is closed before the list is
    // disposed.
    CloseWindow_(window);
    DisposeObject(list);
    return screenshot::failures();
}
