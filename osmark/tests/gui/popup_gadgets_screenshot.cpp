// popup_gadgets_screenshot ARTIFACTS shows a window with a tree gadget (lines and knobs
// at every level) beside a cycle gadget on a real X display (Xvfb), presses the cycle
// gadget on its label so that its drop-down list opens, and checks the screen
// (ARTIFACTS/osmark_popup_gadgets.png): the tree's collapsed top-level node shows a plus
// knob and dotted connecting lines; the drop-down is a window of its own under the
// gadget and as wide as it, shown without being activated, with the active label's row
// marked. Prints a verdict per check; the exit status is the number of checks that
// failed.

#include "osmark/classes.h"
#include "osmark/cycle_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"
#include "platform/user_windows.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>

namespace {

using screenshot::check;
using screenshot::on_screen;
using screenshot::wait_for;

constexpr int32_t kCycleLeft = 180;
constexpr int32_t kCycleTop = 30;
constexpr int32_t kCycleWidth = 150;
constexpr int32_t kCycleHeight = 22;
constexpr uintptr_t kActive = 2;
constexpr int32_t kTreeLeft = 10;
constexpr int32_t kTreeTop = 10;
constexpr int32_t kTreeWidth = 150;
constexpr int32_t kTreeHeight = 200;
// Lines and knobs at the top level and below.
constexpr uint32_t kTreeFlags = TREEF_LINES | TREEF_KNOBS | TREEF_TOPLINES | TREEF_TOPKNOBS;
// The row of the collapsed top-level node "Styles", which has a sibling after it.
constexpr intptr_t kCollapsedRow = 5;
// Every row of a tree with top-level knobs starts this far right of the cell.
constexpr int32_t kTopLevelOffset = 18;

bool shows_background(const Window* window)
{
    return screenshot::window_shows(window, 345, 230, screenshot::background_rgb());
}

// The window that the window owns: the drop-down.
Window* owned_window(Window* owner)
{
    Window* found = nullptr;
    WalkWindows(
        owner, 0,
        [](Window* window, void* data) {
            *static_cast<Window**>(data) = window;
            return 1;
        },
        &found);
    return found;
}

// Whether the screen shows something other than the owner's background across the
// drop-down's client area, just below the gadget.
bool drop_down_painted(const Window* owner)
{
    const QRgb shown = screenshot::ClientView(screenshot::grab(), owner)
                           .at(kCycleLeft + kCycleWidth / 2, kCycleTop + kCycleHeight + 4);
    return shown != screenshot::kOffScreen && shown != screenshot::background_rgb();
}

TreeGadgetNode* insert(Object* tree, TreeGadgetNode* parent, const char* text, uint32_t flags)
{
    tmInsert message{TM_INSERT, nullptr, parent, TREEPOS_LAST, reinterpret_cast<uintptr_t>(text),
                     flags};
    return reinterpret_cast<TreeGadgetNode*>(DoMethodA(tree, reinterpret_cast<Msg*>(&message)));
}

// Rows: Drawing, Layers, Walls, Doors, Blocks, Styles, Units; Blocks and Styles collapsed.
void fill_tree(Object* tree)
{
    constexpr uint32_t kOpen = TREENODE_CHILDREN | TREENODE_EXPANDED;
    TreeGadgetNode* drawing = insert(tree, nullptr, "Drawing", kOpen);
    TreeGadgetNode* layers = insert(tree, drawing, "Layers", kOpen);
    insert(tree, layers, "Walls", 0);
    insert(tree, layers, "Doors", 0);
    TreeGadgetNode* blocks = insert(tree, drawing, "Blocks", TREENODE_CHILDREN);
    insert(tree, blocks, "Chair", 0);
    TreeGadgetNode* styles = insert(tree, nullptr, "Styles", TREENODE_CHILDREN);
    insert(tree, styles, "Dashed", 0);
    insert(tree, nullptr, "Units", 0);
}

// The plus knob and the dotted line above it at the collapsed top-level row, whose
// indentation ends at R: the knob's box spans R - 14 .. R - 6 round the row's middle.
void check_tree(const QImage& screen, Window* window, Object* tree)
{
    GadgetContext context{};
    context.gc_Window = window;
    context.gc_RPort = window->win_RPort;
    uintptr_t row_height = 0;
    uintptr_t inner_top = 0;
    GetAttr(LISTGA_RowHeight, tree, &row_height);
    GetAttr(LISTGA_InnerTop, tree, &inner_top);
    const auto probe_y = static_cast<intptr_t>(kTreeTop + static_cast<int32_t>(inner_top) +
                                               kCollapsedRow * static_cast<int32_t>(row_height) +
                                               static_cast<int32_t>(row_height) / 2);
    intptr_t entry = -1;
    intptr_t column = -1;
    intptr_t data_column = -1;
    RectangleBox cell{};
    lmEntryAtPoint at{LM_ENTRYATPOINT, &context, kTreeLeft + 30, probe_y,
                      &entry,          &column,  &cell,          &data_column};
    DoMethodA(tree, reinterpret_cast<Msg*>(&at));
    check(entry == kCollapsedRow, "the collapsed top-level node's row is found");
    if (entry != kCollapsedRow)
        return;
    const int32_t right = cell.x0 + kTopLevelOffset;
    const int32_t middle = (cell.y0 + cell.y1) / 2;
    const screenshot::ClientView view(screen, window);
    const auto pixel = [&view](int32_t x, int32_t y) { return view.at(x, y); };
    const QRgb back = pixel(right - 2, middle - 6);
    const QRgb black = 0;
    check(pixel(right - 14, middle) != back && pixel(right - 6, middle) != back &&
              pixel(right - 10, middle - 4) != back && pixel(right - 10, middle + 4) != back,
          "a knob's box spans R - 14 .. R - 6");
    check(pixel(right - 12, middle) == black && pixel(right - 8, middle) == black &&
              pixel(right - 10, middle - 2) == black && pixel(right - 10, middle + 2) == black,
          "the knob shows a plus");
    check(pixel(right - 13, middle - 2) == pixel(right - 11, middle - 2),
          "inside the knob the plus is all that is drawn");
    int drawn = 0;
    int gaps = 0;
    for (int32_t y = cell.y0; y < middle - 4; ++y)
        (pixel(right - 10, y) != back ? drawn : gaps) += 1;
    check(drawn > 0 && gaps > 0 && pixel(right - 10, cell.y0) != pixel(right - 10, cell.y0 + 1),
          "a dotted line leads from the row above to the knob");
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;

    static const char* const labels[] = {"Lines", "Arcs", "Circles", "Points", "Splines", nullptr};
    Object* cycle = NewObject(nullptr, "cyclegclass", GA_Left, kCycleLeft, GA_Top, kCycleTop,
                              GA_Width, kCycleWidth, GA_Height, kCycleHeight, GA_ID, 3,
                              CYCLEGA_Labels, labels, CYCLEGA_Active, kActive, GA_RelVerify, 1);
    check(cycle != nullptr, "the cycle gadget is made");
    if (cycle == nullptr)
        return screenshot::failures();
    auto* first_gadget = reinterpret_cast<Gadget*>(cycle);
    Object* tree = NewObject(nullptr, "treegclass", GA_Left, kTreeLeft, GA_Top, kTreeTop, GA_Width,
                             kTreeWidth, GA_Height, kTreeHeight, TREEGA_Flags, kTreeFlags);
    check(tree != nullptr, "the tree gadget is made");
    if (tree != nullptr) {
        fill_tree(tree);
        reinterpret_cast<Gadget*>(tree)->gg_NextGadget = first_gadget;
        first_gadget = reinterpret_cast<Gadget*>(tree);
    }
    Window* window =
        OpenWindow(WA_Title, "Popup gadgets", WA_Left, 40, WA_Top, 60, WA_InnerWidth, 360,
                   WA_InnerHeight, 240, WA_Gadgets, first_gadget, WA_IDCMP, IDCMP_GadgetReleased,
                   WA_RefreshFunc, screenshot::draw_window, WA_BackFill, screenshot::background());
    check(window != nullptr, "the window opens");
    if (window == nullptr) {
        DisposeObject(tree);
        DisposeObject(cycle);
        return screenshot::failures();
    }
    WindowVisibleState(window, WINDOW_SHOW);
    check(wait_for([window] { return shows_background(window); }), "the window shows");

    // A press on the label, right of the glyph, drops the list down.
    IDCMPMsg press{};
    press.im_Class = IDCMP_MouseButton;
    press.im_Code = MOUSECODE_LEFTDOWN;
    press.im_MouseX = kCycleLeft + kCycleWidth / 2;
    press.im_MouseY = kCycleTop + kCycleHeight / 2;
    press.im_Window = window;
    int32_t termination = 0;
    check(GadgetGoActive(window, reinterpret_cast<Gadget*>(cycle), &press, press.im_MouseX,
                         press.im_MouseY, &termination) == GMR_MEACTIVE,
          "the press keeps the gadget active");
    Window* drop_down = owned_window(window);
    check(drop_down != nullptr, "the drop-down is a window that the gadget's window owns");
    if (drop_down != nullptr) {
        check(wait_for([window] { return drop_down_painted(window); }),
              "the drop-down shows under the gadget");
        const POINT corner = on_screen(window, kCycleLeft, kCycleTop + kCycleHeight);
        RECT bounds{};
        GetWindowBounds(drop_down, &bounds);
        check(bounds.left == corner.x && bounds.top == corner.y,
              "its top left corner is the gadget's bottom left corner");
        check(bounds.right - bounds.left == kCycleWidth, "it is as wide as the gadget");
        check((drop_down->win_Flags & WFLG_ACTIVE) == 0, "it is not activated");
    }
    intptr_t marked = -1;
    lmNextMarked next{LM_NEXTMARKED, nullptr, &marked};
    DoMethodA(cycle, reinterpret_cast<Msg*>(&next));
    check(marked == static_cast<intptr_t>(kActive), "the active label is the marked entry");

    const QImage screen = screenshot::grab();
    screen.save(program.artifacts() + QStringLiteral("/osmark_popup_gadgets.png"));
    if (tree != nullptr)
        check_tree(screen, window, tree);
    if (drop_down != nullptr) {
        // Right of the labels' text, the marked row shows the marked background and the
        // others the list's own.
        uintptr_t row = 0;
        uintptr_t inner_top = 0;
        GetAttr(LISTGA_RowHeight, cycle, &row);
        GetAttr(LISTGA_InnerTop, cycle, &inner_top);
        RECT bounds{};
        GetWindowBounds(drop_down, &bounds);
        const auto row_colour = [&](int index) {
            const int x = bounds.right - 8;
            const int y = bounds.top + static_cast<int>(inner_top) + index * static_cast<int>(row) +
                          static_cast<int>(row) / 2;
            return screenshot::pixel(screen, x, y);
        };
        check(row > 0 && row_colour(static_cast<int>(kActive)) != row_colour(0) &&
                  row_colour(0) == row_colour(4),
              "the active label's row is marked");
    }

    GadgetGoInactive(window, reinterpret_cast<Gadget*>(cycle), 1);
    check(drop_down == nullptr || (drop_down->win_Flags & WFLG_VISIBLE) == 0,
          "the gadget's deactivation closes the drop-down");
    CloseWindow_(window);
    DisposeObject(tree);
    DisposeObject(cycle);
    return screenshot::failures();
}
