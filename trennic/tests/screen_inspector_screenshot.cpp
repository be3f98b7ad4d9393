// screen_inspector_screenshot ARTIFACTS loads a screen file through the screen-file
// module's test double (beside the program) and shows it on a real X display (Xvfb): an
// Osmark window draws the screen with QX_ShowScreen on its left and holds the screen's
// inspector tree gadget on its right. The file's only warnings are its missing header
// and its font of size 0. Checked on the screen:
//   screen_inspector.png           the screen's grey border bands and black inside;
//   screen_inspector_pics.png      after "PICS" is expanded, the picture's thumbnail
//                                  (blue, its white bottom-left pixel the key) at its
//                                  row's left + 2 .. + 34;
//   screen_inspector_warnings.png  after ShowTreeWarnings only the rows "No header in
//                                  file" and the font's "ta_Size" are yellow, five rows
//                                  apart.
// Prints a verdict per check; the exit status is the number of checks that failed.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"
#include "screenshot_support.h"
#include "trennic/screen_inspector.h"
#include "trennic/screens.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using screenshot::check;
using screenshot::ClientView;
using screenshot::screen_rgb;

// The screen on the left, the tree on the right.
constexpr RectangleBox kScreenBox{10, 10, 330, 250};
constexpr int32_t kTreeLeft = 350;
constexpr int32_t kTreeTop = 10;
constexpr int32_t kTreeWidth = 360;
constexpr int32_t kTreeHeight = 400;
// The design: 160 x 120 with borders 20 left and right, 10 top and bottom, drawn at twice
// its size; the border bands keep their design widths.
constexpr int32_t kBorderLeft = 20;
constexpr int32_t kBorderTop = 10;

// The tree gadget indents each level by this much (it draws no knobs here).
constexpr int32_t kIndent = 18;

constexpr QRgb kGrey = 0xC0C0C0;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kBlueRgb = 0x0000FF;
constexpr QRgb kYellowRgb = 0xFFFF00;

QXScreenRec g_screen{};

void draw_window(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    RectangleBox target = kScreenBox;
    QX_ShowScreen(GetRPHandle(window->win_RPort), &g_screen, &target);
    EndRefresh(window, &area);
}

// The screen file in the double's text format, with a picture of 64 x 8 blue pixels
// whose bottom-left pixel, its key, is white.
bool write_screen_file(const QString& path)
{
    FILE* file = std::fopen(QDir::toNativeSeparators(path).toLocal8Bit().constData(), "w");
    if (file == nullptr)
        return false;
    // No header, and a font of size 0: the file's two warnings.
    const bool written = std::fputs("string Hello\n"
                                    "font 0 0 0 0 Sans\n"
                                    "picture 64 8 0xFF0000 0xFFFFFF\n"
                                    "window 1 0 160 120 20 10 20 10 0\n",
                                    file) >= 0;
    return std::fclose(file) == 0 && written;
}

int32_t attribute(Object* object, uint32_t id)
{
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return static_cast<int32_t>(value);
}

const QXInspectorNode* node_of(const TreeGadgetNode* entry)
{
    return reinterpret_cast<const QXInspectorNode*>(entry->tgn_Value);
}

// The visible entries in row order.
std::vector<const TreeGadgetNode*> visible_rows(Object* tree)
{
    std::vector<const TreeGadgetNode*> rows;
    uintptr_t root = 0;
    GetAttr(TREEGA_Root, tree, &root);
    const auto* entry = reinterpret_cast<const TreeGadgetNode*>(root);
    while (entry != nullptr) {
        rows.push_back(entry);
        const TreeNode* link = &entry->tgn_Node;
        if ((entry->tgn_Flags & TREENODE_EXPANDED) != 0 && link->tn_FirstChild != nullptr) {
            entry = reinterpret_cast<const TreeGadgetNode*>(link->tn_FirstChild);
            continue;
        }
        while (link != nullptr && link->tn_NextSibling == nullptr)
            link = link->tn_Parent;
        entry = link != nullptr ? reinterpret_cast<const TreeGadgetNode*>(link->tn_NextSibling)
                                : nullptr;
    }
    return rows;
}

// Where a row of the tree lies in the window.
struct Row {
    int32_t left; // the entry's own left, after the indentation of its level
    int32_t top;
    int32_t height;
};

Row row_box(Object* tree, const TreeGadgetNode* entry, int32_t row)
{
    const int32_t height = attribute(tree, LISTGA_RowHeight);
    return Row{kTreeLeft + attribute(tree, LISTGA_InnerLeft) + kIndent * entry->tgn_Depth,
               kTreeTop + attribute(tree, LISTGA_InnerTop) + row * height, height};
}

void check_screen(const ClientView& view)
{
    const int32_t middle = (kScreenBox.y0 + kScreenBox.y1) / 2;
    check(view.at(kScreenBox.x0 + kBorderLeft / 2, middle) == kGrey,
          "the screen's left border band is grey");
    check(view.at((kScreenBox.x0 + kScreenBox.x1) / 2, kScreenBox.y0 + kBorderTop / 2) == kGrey,
          "its top border band too");
    check(view.at(kScreenBox.x0 + kBorderLeft + 5, middle) == kBlack,
          "inside the borders it is black");
}

const TreeGadgetNode* top_entry(Object* tree, const char* text)
{
    for (const TreeGadgetNode* entry : visible_rows(tree)) {
        if (entry->tgn_Depth == 0 && std::string(node_of(entry)->in_Text) == text)
            return entry;
    }
    return nullptr;
}

void check_picture(Window* window, Object* tree, const QString& artifacts)
{
    const TreeGadgetNode* pics = top_entry(tree, "PICS");
    check(pics != nullptr, "the tree shows \"PICS\"");
    if (pics == nullptr)
        return;
    tmExpand expand{TM_EXPAND, nullptr,        const_cast<TreeGadgetNode*>(pics),
                    0,         TREEACT_EXPAND, nullptr};
    DoMethodA(tree, reinterpret_cast<Msg*>(&expand));
    RefreshGList(window, reinterpret_cast<Gadget*>(tree), 1);
    const std::vector<const TreeGadgetNode*> rows = visible_rows(tree);
    int32_t index = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] != pics && rows[i]->tgn_Node.tn_Parent == &pics->tgn_Node)
            index = static_cast<int32_t>(i);
    }
    check(index >= 0, "\"PICS\" opens onto its picture");
    if (index < 0)
        return;
    const Row row = row_box(tree, rows[index], index);
    // The thumbnail keeps the picture's aspect: a strip of some lines within the row.
    const auto blue_line = [&row](const ClientView& view) {
        for (int32_t y = row.top; y < row.top + row.height; ++y) {
            bool blue =
                view.at(row.left + 1, y) != kBlueRgb && view.at(row.left + 34, y) != kBlueRgb;
            for (int32_t x = row.left + 2; blue && x < row.left + 34; ++x)
                blue = view.at(x, y) == kBlueRgb;
            if (blue)
                return true;
        }
        return false;
    };
    screenshot::wait_for([&] { return blue_line(ClientView(screenshot::grab(), window)); });
    const QImage screen = screenshot::settled_grab();
    screen.save(artifacts + QStringLiteral("/screen_inspector_pics.png"));
    check(blue_line(ClientView(screen, window)),
          "the thumbnail is blue from the row's left + 2 to + 34, and no wider");
}

void check_warnings(Window* window, Object* tree, const QString& artifacts)
{
    ShowTreeWarnings(window, &g_screen);
    const std::vector<const TreeGadgetNode*> rows = visible_rows(tree);
    std::vector<Row> boxes;
    for (size_t i = 0; i < rows.size(); ++i)
        boxes.push_back(row_box(tree, rows[i], static_cast<int32_t>(i)));
    screenshot::wait_for([&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (node_of(rows[i])->in_Warning != 0 &&
                !screenshot::window_shows(window, boxes[i].left + 1, boxes[i].top + 1, kYellowRgb))
                return false;
        }
        return true;
    });
    const QImage screen = screenshot::settled_grab();
    screen.save(artifacts + QStringLiteral("/screen_inspector_warnings.png"));
    const ClientView view(screen, window);
    std::vector<int32_t> yellow;
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (view.at(boxes[i].left + 1, boxes[i].top + 1) != kYellowRgb)
            continue;
        yellow.push_back(static_cast<int32_t>(i));
        const QXInspectorNode* node = node_of(rows[i]);
        names.push_back(node->in_Label != nullptr ? node->in_Label : node->in_Text);
    }
    check(names == std::vector<std::string>{"No header in file", "ta_Size"},
          "only the rows \"No header in file\" and \"ta_Size\" are yellow");
    check(yellow.size() == 2 && yellow[1] - yellow[0] == 5, "five rows apart");
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;
    // The screen file goes to the temporary folder: the artifacts folder holds pictures.
    const QString file = QDir::temp().filePath(QStringLiteral("screen_inspector.txt"));
    check(write_screen_file(file), "the screen file is written");
    QX_NewScreen(&g_screen);
    const int32_t loaded =
        QX_LoadScreen(QDir::toNativeSeparators(file).toLocal8Bit().constData(), &g_screen);
    check(loaded == 0, "the screen file loads through the double");
    Object* tree = g_screen.sc_TreeGadget;
    check(tree != nullptr, "the screen has its inspector");
    if (loaded != 0 || tree == nullptr) {
        QX_FreeScreen(&g_screen);
        return screenshot::failures();
    }
    SetAttrs(tree, nullptr, GA_Left, kTreeLeft, GA_Top, kTreeTop, GA_Width, kTreeWidth, GA_Height,
             kTreeHeight);
    Window* window = OpenWindow(WA_Title, "Screen inspector", WA_Left, 40, WA_Top, 60,
                                WA_InnerWidth, kTreeLeft + kTreeWidth + 10, WA_InnerHeight,
                                kTreeTop + kTreeHeight + 10, WA_Gadgets, tree, WA_RefreshFunc,
                                draw_window, WA_BackFill, screenshot::background());
    check(window != nullptr, "the window opens");
    if (window == nullptr) {
        QX_FreeScreen(&g_screen);
        return screenshot::failures();
    }
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");
    check(screenshot::wait_for([window] {
              return screenshot::window_shows(window, kScreenBox.x0 + kBorderLeft + 5,
                                              (kScreenBox.y0 + kScreenBox.y1) / 2, kBlack);
          }),
          "the screen shows");
    const QImage screen = screenshot::settled_grab();
    screen.save(program.artifacts() + QStringLiteral("/screen_inspector.png"));
    check_screen(ClientView(screen, window));
    check_picture(window, tree, program.artifacts());
    check_warnings(window, tree, program.artifacts());
    // The gadget leaves the window before the screen frees it.
    RemoveGadget(window, reinterpret_cast<Gadget*>(tree));
    CloseWindow_(window);
    QX_FreeScreen(&g_screen);
    QFile::remove(file);
    return screenshot::failures();
}
