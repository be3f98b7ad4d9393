// The inspector's tree gadget: made when a screen is loaded, filled with the node tree,
// drawn and sorted through the callbacks below, opened at the warnings on request.

#include "screens/inspector_tree.h"

#include <algorithm>

#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/formatted_text.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/strings.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"

namespace {

constexpr Colour kLabelPen = 255;       // red
constexpr Colour kWarningBack = 0xFFFF; // yellow
constexpr uint32_t kPopupTextFlags = FT_NOCONVERT | FT_DOTS | FT_VCENTRE;
constexpr uint32_t kEntryTextFlags = FT_NOCONVERT | FT_DOTS;
// kImageWidth is the width an entry's image is drawn at, and the distance the row text moves past
// it. kImageRoom is what a measure adds for an image. kTextGap and kLabelGap separate the image,
// label and text.
constexpr int32_t kImageWidth = 32;
constexpr int32_t kImageRoom = 34;
constexpr int32_t kTextGap = 4;
constexpr int32_t kLabelGap = 5;

// The gadget stores each entry's value as the address of its inspector node, because fill_gadget
// inserts it that way; this turns that value back into the node.
const QXInspectorNode* node_of(uintptr_t value)
{
    return reinterpret_cast<const QXInspectorNode*>(value);
}

// The entry a cell shows: the value of the cell at its data column.
const QXInspectorNode* node_of_cell(const ListCell* cells, const ListCell& cell)
{
    // A negative data column means the cell has no entry and gives NULL, which every caller skips.
    return cell.lce_DataColumn >= 0 ? node_of(cells[cell.lce_DataColumn].lce_Value) : nullptr;
}

// FTextExtent fills extent[0] with the width and extent[1] with the height; the height is written
// out only when a height pointer is given.
int32_t text_width(RastPort* port, const char* text, uint32_t flags, int32_t* height = nullptr)
{
    int32_t extent[2] = {0, 0};
    FTextExtent(port, text, static_cast<uint32_t>(-1), extent, flags);
    if (height != nullptr)
        *height = extent[1];
    return extent[0];
}

void draw_text(RastPort* port, const char* text, RectangleBox box, uint32_t flags)
{
    FText(port, text, static_cast<uint32_t>(-1), &box, flags);
}

struct PenPair {
    Colour text;
    Colour back;
};

// Maps a list cell state to its text and background pens. Normal and disabled share the plain
// pens, and marked with or without disabled share the marked pens. Any other state value takes the
// active pens.
PenPair pens_for_state(const Colour* pens, int32_t state)
{
    switch (state) {
    case LISTSTATE_NORMAL:
    case LISTSTATE_DISABLED:
        return {pens[LISTPEN_TEXT], pens[LISTPEN_BACK]};
    case LISTSTATE_MARKED:
    case LISTSTATE_MARKED + LISTSTATE_DISABLED:
        return {pens[LISTPEN_MARKEDTEXT], pens[LISTPEN_MARKEDBACK]};
    default:
        return {pens[LISTPEN_ACTIVETEXT], pens[LISTPEN_ACTIVEBACK]};
    }
}

// The cell popup: the label and text on the popup's own background.
void render_popup(RastPort* port, const Colour* pens, const QXInspectorNode& node, RectangleBox box)
{
    // The label is drawn in kLabelPen over the popup's own background, which is filled first since
    // the draw mode is transparent.
    SetABDrMd(port, kLabelPen, pens[LISTPEN_POPUPBACK], DrawModeTransparent);
    RectFill(port, &box, pens[LISTPEN_POPUPBACK]);
    if (node.in_Label != nullptr) {
        draw_text(port, node.in_Label, box, kPopupTextFlags);
        // The text starts kLabelGap past the label's measured width: a 40-pixel label at x0 = 10
        // moves the text to 55.
        box.x0 += text_width(port, node.in_Label, kPopupTextFlags) + kLabelGap;
    }
    draw_text(port, node.in_Text, box, kPopupTextFlags);
}

void render_row(const ListRenderInfo& info, const ListCell& cell, const QXInspectorNode& node)
{
    RastPort* port = info.lri_RPort;
    RectangleBox box{cell.lce_Left, cell.lce_Top, cell.lce_Right, cell.lce_Bottom};
    // A node with a warning keeps its state's text pen but always gets kWarningBack as its
    // background, even when marked or active.
    PenPair pair = pens_for_state(info.lri_Pens, cell.lce_State);
    if (node.in_Warning != 0)
        pair.back = kWarningBack;
    SetABDrMd(port, pair.text, pair.back, DrawModeTransparent);
    // The plain fill happens when there is no pattern or the pattern has a colour; a pattern with
    // ColourNone is blitted over whatever is already there.
    if (info.lri_Pattern == nullptr || info.lri_PatternColour != ColourNone)
        RectFill(port, &box, pair.back);
    if (info.lri_Pattern != nullptr)
        BltPatternPt(port, info.lri_Pattern, &box, info.lri_PatternColour, 0, info.lri_PatternX,
                     info.lri_PatternY);
    if (node.in_Image != nullptr) {
        // The image is framed 2 pixels in from the left and 1 from the top and bottom, kImageWidth
        // wide. The text then starts kImageWidth plus kTextGap past the cell's left, so a left of
        // 10 puts the text at 46.
        ImageDrawMsg draw{IM_DRAWFRAME,     port, box.x0 + 2,  box.y0 + 1,
                          ImageStateNormal, 0,    kImageWidth, box.y1 - box.y0 - 2};
        DoMethodA(node.in_Image, reinterpret_cast<Msg*>(&draw));
        box.x0 += kImageWidth;
    }
    box.x0 += kTextGap;
    // The cell's own alignment flags are kept and the entry flags are added to them.
    const uint32_t flags = cell.lce_TextFlags | kEntryTextFlags;
    if (node.in_Label != nullptr) {
        // The label is drawn in kLabelPen, and the pen is set back to the state's text pen before
        // the text.
        SetAPen(port, kLabelPen);
        draw_text(port, node.in_Label, box, flags);
        box.x0 += text_width(port, node.in_Label, flags) + kLabelGap;
        SetAPen(port, pair.text);
    }
    draw_text(port, node.in_Text, box, flags);
}

// The width an entry takes in a popup-box measure, and the text's height.
struct EntrySize {
    int32_t width;
    int32_t text_height;
};

// Width is the text width plus kTextGap, plus kLabelGap and the label width when there is a label,
// plus kImageRoom for an image. Text 60, label 20 and an image give 60+4+5+20+34 = 123. The text's
// height is returned too, for the popup's height.
EntrySize entry_size(RastPort* port, const QXInspectorNode& node, uint32_t text_flags)
{
    const uint32_t flags = text_flags | kEntryTextFlags;
    EntrySize size{0, 0};
    size.width = text_width(port, node.in_Text, flags, &size.text_height) + kTextGap;
    if (node.in_Label != nullptr)
        size.width += kLabelGap + text_width(port, node.in_Label, flags);
    if (node.in_Image != nullptr)
        size.width += kImageRoom;
    return size;
}

// Returns the entry after node in a depth-first walk of the gadget's tree: its first child, else
// its own next sibling, else the next sibling of the nearest ancestor that has one, and NULL after
// the last entry. A last child whose parent has a next sibling yields that sibling.
const TreeGadgetNode* next_full(const TreeGadgetNode* node)
{
    if (node->tgn_Node.tn_FirstChild != nullptr)
        return reinterpret_cast<const TreeGadgetNode*>(node->tgn_Node.tn_FirstChild);
    for (const TreeNode* at = &node->tgn_Node; at != nullptr; at = at->tn_Parent) {
        if (at->tn_NextSibling != nullptr)
            return reinterpret_cast<const TreeGadgetNode*>(at->tn_NextSibling);
    }
    return nullptr;
}

void set_quiet(Object* gadget, Window* window, uintptr_t quiet)
{
    // The tag list carries LISTGA_Quiet with the given value and is set on the gadget in window.
    const TagItem tags[] = {{LISTGA_Quiet, quiet}, {TagEnd, 0}};
    SetAttrsA(gadget, window, tags);
}

void expand(Object* gadget, TreeGadgetNode* entry, intptr_t action)
{
    // Sends TM_EXPAND with the action for one entry, or with a NULL entry as ShowTreeWarnings does
    // for TREEACT_COLLAPSEALL.
    tmExpand message{TM_EXPAND, nullptr, entry, 0, action, nullptr};
    DoMethodA(gadget, reinterpret_cast<Msg*>(&message));
}

// A callback as the gadget's hook type takes it, as a tag's data.
template <typename Hook>
uintptr_t hook_word(Hook hook)
{
    // The explicit type argument converts each callback to its hook's type before it becomes a tag
    // value, so a callback whose signature does not match that type does not compile.
    return reinterpret_cast<uintptr_t>(hook);
}

// Adds the nodes from first on, with their children, under the parent entry.
void fill_gadget(Object* gadget, TreeNode* first, TreeGadgetNode* parent)
{
    // Each sibling is inserted after the previously inserted one, starting at TREEPOS_FIRST, so
    // the gadget keeps the node tree's order.
    uintptr_t position = TREEPOS_FIRST;
    for (TreeNode* node = first; node != nullptr; node = node->tn_NextSibling) {
        // The tree node's address is read as the inspector node and is also stored as the entry's
        // value, which node_of turns back later.
        const auto* entry = reinterpret_cast<const QXInspectorNode*>(node);
        // A group node is inserted with TREENODE_CHILDREN; other nodes get no flags.
        tmInsert message{TM_INSERT,
                         nullptr,
                         parent,
                         position,
                         reinterpret_cast<uintptr_t>(node),
                         entry->in_Group != 0 ? TREENODE_CHILDREN : 0u};
        const uintptr_t inserted = DoMethodA(gadget, reinterpret_cast<Msg*>(&message));
        // A refused entry takes its children with it; the next sibling follows the last
        // entry made.
        if (inserted == 0)
            continue;
        // The value TM_INSERT returns serves both as the next position and as the parent of this
        // node's children.
        position = inserted;
        if (node->tn_FirstChild != nullptr)
            fill_gadget(gadget, node->tn_FirstChild, reinterpret_cast<TreeGadgetNode*>(inserted));
    }
}

}

namespace trennic {

namespace inspector {

// Allows every expand and collapse action, whatever the entry.
int32_t expand_entry(Object*, int32_t, TreeGadgetNode*, uintptr_t) noexcept
{
    return 1;
}

void render_entry(Object*, ListRenderInfo* info, ListCell* cells, uintptr_t) noexcept
{
    // Draws nothing when the info, cells, port or pens are missing.
    if (info == nullptr || cells == nullptr || info->lri_RPort == nullptr ||
        info->lri_Pens == nullptr)
        return;
    // Draws lri_ColumnCount columns from lri_FirstColumn. A negative first column is started at 0
    // without moving the end, so fewer columns are drawn.
    const int32_t end = info->lri_FirstColumn + info->lri_ColumnCount;
    for (int32_t i = std::max(info->lri_FirstColumn, 0); i < end; ++i) {
        const ListCell& cell = cells[i];
        const QXInspectorNode* node = node_of_cell(cells, cell);
        if (node == nullptr)
            continue;
        // A popup draws the whole entry in the popup box. A row cell is drawn only when it has
        // width, so a zero-width or inverted cell is skipped.
        if (info->lri_Popup != 0)
            render_popup(
                info->lri_RPort, info->lri_Pens, *node,
                RectangleBox{cell.lce_Left, cell.lce_Top, cell.lce_Right, cell.lce_Bottom});
        else if (cell.lce_Left < cell.lce_Right)
            render_row(*info, cell, *node);
    }
}

void measure_entry(Object*, ListRenderInfo* info, ListCell* cells, uintptr_t,
                   ListCellSize* size) noexcept
{
    // size is zeroed first whenever it is given, so every early return reports 0 by 0; the height
    // stays 0 even for a measured entry.
    if (size == nullptr)
        return;
    *size = ListCellSize{0, 0};
    if (info == nullptr || cells == nullptr || info->lri_FirstColumn < 0)
        return;
    const QXInspectorNode* node = node_of_cell(cells, cells[info->lri_FirstColumn]);
    if (node == nullptr)
        return;
    RastPort* port = info->lri_RPort;
    // Measures like entry_size but without the cell's text flags and without kTextGap: text 60
    // with an image gives 94.
    int32_t width = text_width(port, node->in_Text, FT_DOTS);
    if (node->in_Label != nullptr)
        width += kLabelGap + text_width(port, node->in_Label, kEntryTextFlags);
    if (node->in_Image != nullptr)
        width += kImageRoom;
    size->lcs_Width = width;
}

int32_t overflow_box(Object*, ListRenderInfo* info, ListCell* cells, RectangleBox* cell_box,
                     RectangleBox* visible_box, RectangleBox* popup_box, uintptr_t) noexcept
{
    // Returns 0 (no popup) when any input is missing or the cell has no entry. It returns 1 with
    // popup_box set when the entry does not fit horizontally in visible_box.
    if (info == nullptr || cells == nullptr || info->lri_FirstColumn < 0 || cell_box == nullptr ||
        visible_box == nullptr || popup_box == nullptr)
        return 0;
    const ListCell& cell = cells[info->lri_FirstColumn];
    const QXInspectorNode* node = node_of_cell(cells, cell);
    if (node == nullptr)
        return 0;
    const bool image = node->in_Image != nullptr;
    // cell_box is shifted past the image, then the entry's start s follows the cell's alignment.
    // Right-aligned entries end at the box's right, and centred ones split the spare space.
    const EntrySize size = entry_size(info->lri_RPort, *node, cell.lce_TextFlags);
    const int32_t w = size.width;
    RectangleBox box = *cell_box;
    if (image)
        box.x0 += kImageRoom;
    int32_t s = box.x0;
    if ((cell.lce_TextFlags & FT_RIGHT) != 0)
        s = box.x1 - w;
    else if ((cell.lce_TextFlags & FT_CENTRE) != 0)
        s = box.x0 + (box.x1 - box.x0 - w) / 2;
    const int32_t e = s + w;
    const RectangleBox& v = *visible_box;
    // The entry fits when its start and end both lie in the visible box. With cell 100..200, no
    // image, left aligned and width 150: s = 100 and e = 250 lies past v.x1 = 200, so a popup is
    // made.
    if (v.x0 <= s && e <= v.x1)
        return 0;
    RectangleBox popup{};
    // With the start visible, the popup begins 3 left of the visible left plus any image width (or
    // of s, when that point is not left of v.x1) and reaches 4 past the entry; in the example from
    // = 100, giving 97..254.
    if (v.x0 <= s) {
        const int32_t a = v.x0 + (image ? kImageWidth : 0);
        const int32_t from = a < v.x1 ? a : s;
        popup.x0 = from - 3;
        popup.x1 = from + 4 + w;
    } else if (e < v.x0 || e > v.x1) {
        popup.x0 = v.x0 - 3;
        popup.x1 = v.x0 + 4 + w;
    } else {
        popup.x0 = e + 4 - w - 3;
        popup.x1 = e + 4;
    }
    popup.y0 = v.y0 - 2;
    // The popup starts 2 above the visible top and ends 2 below its bottom. When the visible
    // height is less than the text height, it is instead text_height tall from the visible top.
    popup.y1 = v.y1 - v.y0 < size.text_height ? v.y0 + size.text_height : v.y1 + 2;
    POINT corners[2] = {{popup.x0, popup.y0}, {popup.x1, popup.y1}};
    // The two corners go through TranslateWindowPoints with the cell's window before they are
    // returned.
    TranslateWindowPoints(info->lri_Window, nullptr, corners, 2);
    *popup_box = RectangleBox{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return 1;
}

int32_t compare_entries(Object*, int32_t, uint32_t state, uintptr_t a, uintptr_t b,
                        uintptr_t) noexcept
{
    // An entry's sort key is its node's text. A NULL entry or value gives a NULL text, which is
    // passed on to StriCmp as is.
    const auto text_of = [](uintptr_t entry) -> const char* {
        const auto* node = reinterpret_cast<const TreeGadgetNode*>(entry);
        const QXInspectorNode* inspector = node != nullptr ? node_of(node->tgn_Value) : nullptr;
        return inspector != nullptr ? inspector->in_Text : nullptr;
    };
    // Descending order swaps the arguments rather than negating the result.
    if ((state & LISTCOL_DESCENDING) != 0)
        return StriCmp(text_of(b), text_of(a));
    return StriCmp(text_of(a), text_of(b));
}

int32_t filter_input(Object*, int32_t, int32_t, IDCMPMsg* input, uintptr_t) noexcept
{
    // Returns 0 for a left button press, and 1 for any other input or a NULL input.
    const bool left_press = input != nullptr && input->im_Class == IDCMP_MouseButton &&
                            input->im_Code == MOUSECODE_LEFTDOWN;
    return left_press ? 0 : 1;
}

}

void CreateInspector(QXScreenRec* screen) noexcept
{
    // The old gadget and nodes are freed first, so a repeated call replaces them. With no screen
    // or pool the call then stops, leaving the screen without an inspector.
    FreeInspector(screen);
    if (screen == nullptr || screen->sc_NodePool == nullptr)
        return;
    using namespace inspector;
    // The construct, destruct and columns hooks and the horizontal scroller are given as 0.
    const TagItem tags[] = {{TREEGA_ExpandHook, hook_word<TreeExpandFunc>(expand_entry)},
                            {LISTGA_ConstructHook, 0},
                            {LISTGA_DestructHook, 0},
                            {LISTGA_ColumnsHook, 0},
                            {LISTGA_RenderHook, hook_word<ListRenderFunc>(render_entry)},
                            {LISTGA_PopupHook, hook_word<ListPopupFunc>(overflow_box)},
                            {LISTGA_CompareHook, hook_word<ListCompareFunc>(compare_entries)},
                            {LISTGA_MeasureHook, hook_word<ListMeasureFunc>(measure_entry)},
                            {LISTGA_SelectHook, hook_word<ListSelectFunc>(filter_input)},
                            {LISTGA_HorizScroller, 0},
                            {TagEnd, 0}};
    screen->sc_TreeGadget = NewObjectA(nullptr, "treegclass", tags);
    // Without a gadget, no node tree is built.
    if (screen->sc_TreeGadget == nullptr)
        return;
    BuildInspector(screen);
    // Top-level nodes are inserted with a NULL parent. The gadget's entries hold the nodes'
    // addresses, so the nodes must live until FreeInspector.
    fill_gadget(screen->sc_TreeGadget, screen->sc_Inspector.tr_First, nullptr);
}

void FreeInspector(QXScreenRec* screen) noexcept
{
    if (screen == nullptr)
        return;
    // The gadget is disposed before the nodes its entries point to are freed, and its pointer is
    // cleared.
    DisposeObject(screen->sc_TreeGadget);
    screen->sc_TreeGadget = nullptr;
    FreeInspectorNodes(screen);
}

}

// The walk follows the gadget's own entry links: asking the gadget for each entry by
// its index walks the tree from the top for every entry.
void ShowTreeWarnings(Window* window, QXScreenRec* screen) noexcept
{
    Object* gadget = screen != nullptr ? screen->sc_TreeGadget : nullptr;
    if (gadget == nullptr)
        return;
    // The gadget is kept quiet through the collapse and the expands, and made active again at the
    // end.
    set_quiet(gadget, window, 1);
    // Everything is collapsed first, so afterwards only the paths to warnings are open.
    expand(gadget, nullptr, TREEACT_COLLAPSEALL);
    uintptr_t root = 0;
    GetAttr(TREEGA_Root, gadget, &root);
    for (auto* entry = reinterpret_cast<const TreeGadgetNode*>(root); entry != nullptr;
         entry = next_full(entry)) {
        const QXInspectorNode* node = node_of(entry->tgn_Value);
        // An entry without a node ends the walk.
        if (node == nullptr)
            break;
        if (node->in_Warning == 0)
            continue;
        // A warning with children is opened itself, any other one by its parent.
        auto* target = const_cast<TreeGadgetNode*>(entry);
        if (entry->tgn_Node.tn_FirstChild == nullptr)
            target = reinterpret_cast<TreeGadgetNode*>(entry->tgn_Node.tn_Parent);
        // An open entry's ancestors are open too: sending it again would change nothing.
        if (target != nullptr && (target->tgn_Flags & TREENODE_EXPANDED) == 0)
            expand(gadget, target, TREEACT_EXPAND);
    }
    set_quiet(gadget, window, 0);
}
