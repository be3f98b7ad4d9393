// Pointers (the registered list, the system pointers, the show count, the overlay and
// the pictures read back) and popup windows.

#include "osmark/bitmaps.h"
#include "osmark/cycle_gadgets.h"
#include "osmark/drag_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/image_drawing.h"
#include "osmark/list_gadgets.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/pointers.h"
#include "osmark/prop_gadgets.h"
#include "osmark/string_gadgets.h"
#include "osmark/windows.h"
#include "platform/gdi.h"
#include "platform/user_cursors.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace pointers_tests {

namespace {

using window_test::client_lparam;
using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;
using window_test::put_mouse;

TEST(Pointers, UnknownIdsGiveTheArrowAndTheInvisibleOneHasNoCursor)
{
    Pointer* arrow = ObtainPointer(POINTER_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(arrow->pt_Cursor, nullptr);
    EXPECT_EQ(ObtainPointer(-99), arrow);
    Pointer* none = ObtainPointer(POINTER_NONE);
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none, arrow);
    EXPECT_EQ(none->pt_Cursor, nullptr);
    EXPECT_EQ(none->pt_TransparentColour, 0xFFFFFFu);
    // Every system pointer with a cursor owns one; a missing pen file left the arrow's copy.
    for (int32_t id = POINTER_DEFAULT; id >= POINTER_CROSSHAIRCIRCLE; --id) {
        SCOPED_TRACE(id);
        if (id == POINTER_NONE)
            continue;
        Pointer* pointer = ObtainPointer(id);
        ASSERT_NE(pointer, arrow);
        EXPECT_NE(pointer->pt_Cursor, nullptr);
        EXPECT_EQ(pointer->pt_Flags, POINTERF_FREE | POINTERF_OWNCURSOR);
    }
}

TEST(Pointers, TheNewestOfOneIdIsFoundAndRemovedFirst)
{
    const PointerData data{};
    Pointer* older = AllocPointer(&data);
    Pointer* newer = AllocPointer(&data);
    ASSERT_NE(AddPointer(-500, older), nullptr);
    ASSERT_NE(AddPointer(-500, newer), nullptr);
    EXPECT_EQ(ObtainPointer(-500), newer);
    EXPECT_EQ(RemovePointer(-500), newer);
    EXPECT_EQ(ObtainPointer(-500), older);
    EXPECT_EQ(RemovePointer(-500), older);
    EXPECT_EQ(RemovePointer(-500), nullptr);
    FreePointer(older);
    FreePointer(newer);
}

TEST(Pointers, FreeingASystemPointerUnregistersIt)
{
    Pointer* cross = ObtainPointer(POINTER_CROSS);
    ASSERT_NE(cross, ObtainPointer(POINTER_ARROW));
    FreePointer(cross);
    EXPECT_EQ(ObtainPointer(POINTER_CROSS), ObtainPointer(POINTER_ARROW));
    EXPECT_EQ(AllocPointer(nullptr), nullptr);
    // Put one back, for the tests that follow.
    const PointerData data{};
    Pointer* again = AllocPointer(&data);
    again->pt_Cursor = CopyIcon(LoadCursorW(nullptr, IDC_CROSS));
    again->pt_Flags |= POINTERF_OWNCURSOR;
    EXPECT_NE(AddPointer(POINTER_CROSS, again), nullptr);
}

TEST(Pointers, TheShowCountNests)
{
    EXPECT_EQ(ShowPointer(0), -1);
    EXPECT_EQ(ShowPointer(0), -2);
    EXPECT_EQ(ShowPointer(1), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0)
        << "the platform's cursor stays hidden while the count is below 0";
    ShowCursor(FALSE);
    EXPECT_EQ(ShowPointer(1), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);
    EXPECT_EQ(ShowPointer(1), 1);
    EXPECT_EQ(ShowPointer(0), 0);
}

TEST(Pointers, TheLibrarysResourcesGiveTheirPictures)
{
    Pointer* split = ObtainPointer(POINTER_SPLITH);
    PointerData data{};
    ASSERT_EQ(GetPointerData(split, &data), 1);
    EXPECT_EQ(data.pd_Width, 32);
    EXPECT_EQ(data.pd_Height, 32);
    EXPECT_EQ(data.pd_HotX, 15);
    EXPECT_EQ(data.pd_HotY, 15);
    ASSERT_NE(data.pd_ColourPlane, nullptr);
    ASSERT_NE(data.pd_MaskPlane, nullptr);
    // The mask's first row: the corner shows the screen through.
    EXPECT_EQ(static_cast<const uint8_t*>(data.pd_MaskPlane)[0] & 0x80, 0x80);
    FreeVec(data.pd_ColourPlane);
    FreeVec(data.pd_MaskPlane);
    struct Row {
        int32_t id;
        int32_t hot_x;
        int32_t hot_y;
    };
    for (const Row row : {Row{POINTER_SPLITV, 15, 14}, Row{POINTER_LEFTRIGHTBAR, 10, 8},
                          Row{POINTER_UPDOWNBAR, 8, 10}, Row{POINTER_MOVEHOLLOW, 11, 11},
                          Row{POINTER_CROSSHAIRCIRCLE, 9, 9}, Row{POINTER_HANDCLOSED, 7, 10},
                          Row{POINTER_HANDPOINTING, 1, 0}, Row{POINTER_HANDOPEN, 7, 10}}) {
        SCOPED_TRACE(row.id);
        const Pointer* pointer = ObtainPointer(row.id);
        EXPECT_EQ(pointer->pt_HotX, row.hot_x);
        EXPECT_EQ(pointer->pt_HotY, row.hot_y);
    }
    EXPECT_EQ(GetPointerData(nullptr, &data), 0);
}

TEST(Pointers, AllocatedFromPlanesAndLoadedFromResources)
{
    uint8_t and_plane[4 * 32];
    uint8_t xor_plane[4 * 32] = {};
    std::fill(std::begin(and_plane), std::end(and_plane), 0xFF);
    and_plane[0] = 0x7F; // the top-left pixel black
    PointerData data{};
    data.pd_HotX = 3;
    data.pd_HotY = 4;
    data.pd_Width = 32;
    data.pd_Height = 32;
    data.pd_ColourPlane = xor_plane;
    data.pd_MaskPlane = and_plane;
    data.pd_UserData = 77;
    Pointer* pointer = AllocPointer(&data);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->pt_Flags, POINTERF_FREE | POINTERF_OWNCURSOR);
    PointerData back{};
    ASSERT_EQ(GetPointerData(pointer, &back), 1);
    EXPECT_EQ(back.pd_HotX, 3);
    EXPECT_EQ(back.pd_UserData, 77u);
    EXPECT_EQ(static_cast<const uint8_t*>(back.pd_MaskPlane)[0], 0x7F);
    FreeVec(back.pd_ColourPlane);
    FreeVec(back.pd_MaskPlane);
    FreePointer(pointer);
    // A resource the module does not have: a copy of the arrow, registered under its id.
    Pointer* missing = LoadPointerResource(nullptr, 4242);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ObtainPointer(4242), missing);
    EXPECT_NE(missing->pt_Cursor, nullptr);
    EXPECT_NE(missing->pt_Cursor, ObtainPointer(POINTER_ARROW)->pt_Cursor);
    FreePointer(missing);
    EXPECT_EQ(ObtainPointer(4242), ObtainPointer(POINTER_ARROW));
}

// ---- The overlay --------------------------------------------------------------------------

// The platform's cursor count (0 shown, below 0 hidden), left as it was.
int platform_cursor_count()
{
    const int shown = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return shown - 1;
}

struct OverlayCall {
    int32_t x;
    int32_t y;
    RectangleBox box;
};

std::vector<OverlayCall>& overlay_calls()
{
    static std::vector<OverlayCall> calls;
    return calls;
}

void record_overlay(RastPort* /*rp*/, int32_t x, int32_t y, const RectangleBox* box)
{
    overlay_calls().push_back(OverlayCall{x, y, *box});
}

TEST(PointerOverlay, IsDrawnAndRemovedInPairsAndMovesWithTheMouse)
{
    ApplyPointer(nullptr);
    overlay_calls().clear();
    OpenWindowGuard window(OpenWindow(WA_InnerWidth, 120, WA_InnerHeight, 80));
    WindowVisibleState(window.get(), WINDOW_SHOW);
    PointerData data{};
    data.pd_Overlay = record_overlay;
    Pointer* pointer = AllocPointer(&data);
    ApplyPointer(pointer);
    // No window yet: nothing to draw into.
    EXPECT_TRUE(overlay_calls().empty());
    put_mouse(window.get(), POINT{10, 12}, false);
    SendMessageW(window->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->win_Handle),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ASSERT_EQ(overlay_calls().size(), 1u);
    EXPECT_EQ(overlay_calls()[0].x, 10);
    EXPECT_EQ(overlay_calls()[0].box.x1, 120);
    // Hidden with the pointer, shown again with it.
    ShowPointer(0);
    ShowPointer(1);
    EXPECT_EQ(overlay_calls().size(), 3u);
    // Moving hides it at the old place and draws it at the new one.
    put_mouse(window.get(), POINT{30, 12}, false);
    SendMessageW(window->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->win_Handle),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ASSERT_EQ(overlay_calls().size(), 5u);
    EXPECT_EQ(overlay_calls()[3].x, 10);
    EXPECT_EQ(overlay_calls()[4].x, 30);
    ApplyPointer(nullptr);
    EXPECT_EQ(overlay_calls().size(), 6u);
    ApplyPointer(ObtainPointer(POINTER_ARROW));
    FreePointer(pointer);
    EXPECT_EQ(overlay_calls().size(), 6u);
}

// An overlay whose drawing function closes the window it is drawn in, and opens the next
// one, which with the sanitizer's quarantine off takes the closed one's address: whatever
// the window was doing as the overlay was shown, moved or taken away ends there, nothing
// of the closed window is touched after (the sanitizers report a read of freed memory),
// and the next window is not taken for it.
struct ClosingOverlay {
    Window* window = nullptr;
    Pointer* pointer = nullptr;
    bool armed = false;
    int passes = 0; // calls of the drawing function let through before the one that closes
    Window* next = nullptr;
    size_t next_heard = 0;
    size_t calls_after_close = 0; // calls of the drawing function after it closed the window
    std::vector<Object*> made;    // gadget objects of the row, disposed of after it
};

ClosingOverlay& closing_overlay()
{
    static ClosingOverlay current;
    return current;
}

uintptr_t hear_in_next(Window* /*window*/, IDCMPMsg* /*message*/)
{
    ++closing_overlay().next_heard;
    return 0;
}

void close_in_overlay(RastPort* /*rp*/, int32_t /*x*/, int32_t /*y*/, const RectangleBox* /*box*/)
{
    ClosingOverlay& current = closing_overlay();
    if (current.next != nullptr)
        ++current.calls_after_close;
    if (!current.armed)
        return;
    if (current.passes > 0) {
        --current.passes;
        return;
    }
    current.armed = false;
    CloseWindow_(current.window);
    current.next = OpenWindow(WA_InnerWidth, 120, WA_InnerHeight, 80, WA_IDCMP,
                              IDCMP_Tick | IDCMP_MouseMoved | IDCMP_MouseButton | IDCMP_Activated |
                                  IDCMP_Deactivated,
                              WA_MessageFunc, hear_in_next);
}

// Whether the sanitizer hands a freed block out again at once (its quarantine off, as the
// reuse run of this program asks): a window opened after a close then takes the closed
// one's address.
bool quarantine_off()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return options != nullptr && std::strstr(options, "quarantine_size_mb=0") != nullptr;
}

void set_cursor(Window* window)
{
    SendMessageW(window->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->win_Handle),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// Plain proportional and string gadgets for the rows that draw them, made again for each.
struct PlainGadgets {
    int32_t corners[4] = {0, 0, 39, 19};
    Border frame{0, 0, 0, 0, 1, DrawModeTransparent, 2, corners, nullptr};
    Image knob{};
    PropSpecial prop_info{};
    Gadget prop{};
    char texts[2][8] = {"abc", "def"};
    char undo[8] = "";
    StringSpecial string_infos[2]{};
    Gadget strings[2]{};
    Gadget custom{};
};

PlainGadgets& plain_gadgets()
{
    static PlainGadgets gadgets;
    return gadgets;
}

void make_plain_gadgets()
{
    PlainGadgets& g = plain_gadgets();
    g = PlainGadgets{};
    g.prop_info.Flags = PROP_AUTOKNOB | PROP_FREEVERT;
    g.prop_info.HorizBody = 0xFFFFFFFF;
    g.prop_info.VertBody = 0x40000000;
    g.prop_info.CWidth = 16;
    g.prop_info.CHeight = 40;
    g.prop.gg_LeftEdge = 90;
    g.prop.gg_TopEdge = 10;
    g.prop.gg_Width = 16;
    g.prop.gg_Height = 40;
    g.prop.gg_GadgetType = GTYP_PROPGADGET;
    g.prop.gg_Activation = GACT_RELVERIFY;
    g.prop.gg_GadgetRender = &g.knob;
    g.prop.gg_SpecialInfo = &g.prop_info;
    for (int i = 0; i < 2; ++i) {
        StringSpecial& info = g.string_infos[i];
        info.Buffer = g.texts[i];
        info.UndoBuffer = g.undo;
        info.MaxChars = sizeof g.texts[i];
        info.NumChars = 3;
        info.MarginX = 2;
        Gadget& string = g.strings[i];
        string.gg_LeftEdge = 40;
        string.gg_TopEdge = 10 + 25 * i;
        string.gg_Width = 40;
        string.gg_Height = 20;
        string.gg_GadgetType = GTYP_STRGADGET;
        string.gg_Activation = GACT_RELVERIFY;
        string.gg_GadgetRender = &g.frame;
        string.gg_SpecialInfo = &info;
    }
    g.custom = window_test::custom_gadget(10, 50, 20, 20);
}

// Adds the gadget to the window with the overlay held back.
void add_quietly(Window* window, Gadget* gadget)
{
    const bool armed = closing_overlay().armed;
    closing_overlay().armed = false;
    ASSERT_GE(AddGList(window, gadget, static_cast<uint32_t>(-1), 1), 0);
    closing_overlay().armed = armed;
}

// A gadget object of the row in the window, with the overlay held back.
Object* add_object(Window* window, Object* object)
{
    EXPECT_NE(object, nullptr);
    if (object == nullptr)
        return nullptr;
    closing_overlay().made.push_back(object);
    add_quietly(window, reinterpret_cast<Gadget*>(object));
    return object;
}

// The context of a method sent to a gadget of the window, as the window sends it.
GadgetContext context_of(Window* window)
{
    GadgetContext context{};
    context.gc_Window = window;
    context.gc_RPort = window->win_RPort;
    context.gc_Left = window->win_Left;
    context.gc_Top = window->win_Top;
    context.gc_Width = window->win_Width;
    context.gc_Height = window->win_Height;
    return context;
}

// A left press or release on the gadget, sent as the window sends it.
void send_button(Window* window, Object* gadget, uintptr_t method, uint32_t code, POINT at)
{
    GadgetContext context = context_of(window);
    IDCMPMsg event{};
    event.im_Class = IDCMP_MouseButton;
    event.im_Code = code;
    event.im_MouseX = at.x;
    event.im_MouseY = at.y;
    event.im_Window = window;
    int32_t termination = 0;
    gpInput input{method, &context, &event, &termination, at.x, at.y};
    DoMethodA(gadget, reinterpret_cast<Msg*>(&input));
}

TEST(PointerOverlay, ItsDrawingFunctionClosingTheWindowEndsWhatTheWindowWasDoing)
{
    PointerData data{};
    data.pd_Overlay = close_in_overlay;
    Pointer* overlay = AllocPointer(&data);
    ASSERT_NE(overlay, nullptr);
    // A plain gadget that shows the overlay's pointer.
    Gadget plain{};
    plain.gg_LeftEdge = 10;
    plain.gg_TopEdge = 10;
    plain.gg_Width = 20;
    plain.gg_Height = 20;
    plain.gg_GadgetType = GTYP_BOOLGADGET;
    plain.gg_Activation = GACT_RELVERIFY;
    plain.gg_Pointer = overlay;
    struct Row {
        const char* what;
        bool shown_first; // the overlay is shown in the window before the row's step
        void (*step)(Window* window);
        bool super_bitmap = false; // the window keeps its picture in a backing bitmap
    };
    const Row rows[] = {
        {"shown as the pointer's update brings it into the window", false,
         [](Window* window) {
             put_mouse(window, POINT{60, 50}, false);
             set_cursor(window);
         }},
        {"moved with the left button held", true,
         [](Window* window) {
             closing_overlay().armed = false;
             window_test::press_left(window, POINT{60, 50});
             // The press shows the window's pointer: the overlay's comes back.
             ApplyPointer(closing_overlay().pointer);
             closing_overlay().armed = true;
             window_test::move_mouse(window, POINT{70, 55}, true);
         }},
        {"applied for the plain gadget under the pointer", false,
         [](Window* window) {
             ApplyPointer(ObtainPointer(POINTER_ARROW));
             put_mouse(window, POINT{20, 20}, false);
             set_cursor(window);
         }},
        {"taken away as the window is activated", true,
         [](Window* window) { SendMessageW(window->win_Handle, WM_ACTIVATE, WA_ACTIVE, 0); }},
        {"taken away as the window is deactivated", true,
         [](Window* window) { SendMessageW(window->win_Handle, WM_ACTIVATE, WA_INACTIVE, 0); }},
        {"taken away as the ticks find the mouse elsewhere", true,
         [](Window* window) {
             put_mouse(window, POINT{-50, -50}, false);
             for (int tick = 0; tick < 4 && closing_overlay().armed; ++tick)
                 SendMessageW(window->win_Handle, WM_TIMER, 1, 0);
         }},
        {"hidden as the refresh bracket opens", true,
         [](Window* window) {
             window->win_DamageLeft = 0;
             window->win_DamageTop = 0;
             window->win_DamageRight = 120;
             window->win_DamageBottom = 80;
             RECT area{};
             BeginRefresh(window, &area);
             EXPECT_EQ(area.right - area.left, 0) << "nothing left to draw";
             EndRefresh(window, &area);
         }},
        {"hidden as the window's contents are buffered", true,
         [](Window* window) {
             window->win_RefreshFunc = [](Window*) {};
             BitMap* bitmap = AllocBitMap(120, 80, nullptr);
             ASSERT_NE(bitmap, nullptr);
             EXPECT_EQ(BufferWindowArea(window, 0, 0, bitmap), 0u) << "nothing rendered";
             FreeBitMap(bitmap);
         }},
        {"shown again as the refresh bracket closes", true,
         [](Window* window) {
             closing_overlay().armed = false;
             window->win_DamageLeft = 0;
             window->win_DamageTop = 0;
             window->win_DamageRight = 120;
             window->win_DamageBottom = 80;
             RECT area{};
             BeginRefresh(window, &area);
             EXPECT_EQ(area.right - area.left, 120);
             closing_overlay().armed = true;
             EndRefresh(window, &area);
         }},
        {"hidden again as a super-bitmap window's first picture is shown, the pointer shown "
         "more often than hidden",
         true,
         [](Window* window) {
             closing_overlay().armed = false;
             window->win_Flags2 &= ~WFLG2_BACKINGVALID;
             window->win_DamageLeft = 0;
             window->win_DamageTop = 0;
             window->win_DamageRight = 120;
             window->win_DamageBottom = 80;
             // The bracket's hide leaves the pointer shown: the one around the picture's copy
             // hides it.
             ShowPointer(1);
             RECT area{};
             BeginRefresh(window, &area);
             EXPECT_EQ(area.right - area.left, 120);
             closing_overlay().armed = true;
             EndRefresh(window, &area);
             ShowPointer(0);
         },
         true},
        // Every renderer hides the pointer while it draws.
        {"hidden as a boolean gadget is drawn", true,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, 1); }},
        {"hidden as a proportional gadget is drawn", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().prop);
             RefreshGList(window, &plain_gadgets().prop, 1);
         }},
        {"hidden as a proportional gadget's knob moves", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().prop);
             ModifyProp(window, &plain_gadgets().prop, PROP_AUTOKNOB | PROP_FREEVERT, 0, 0x80000000,
                        0xFFFFFFFF, 0x40000000, 1);
         }},
        {"hidden as a string gadget is drawn", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().strings[0]);
             RefreshGList(window, &plain_gadgets().strings[0], 1);
         }},
        {"hidden as a string gadget is made active", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().strings[0]);
             ActivateGadget(window, &plain_gadgets().strings[0]);
         }},
        {"shown again after a string gadget left for another is drawn", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().strings[0]);
             add_quietly(window, &plain_gadgets().strings[1]);
             closing_overlay().armed = false;
             ASSERT_NE(ActivateGadget(window, &plain_gadgets().strings[0]), 0u);
             closing_overlay().armed = true;
             closing_overlay().passes = 1;
             ActivateGadget(window, &plain_gadgets().strings[1]);
         }},
        {"hidden as a custom gadget is drawn", true,
         [](Window* window) {
             add_quietly(window, &plain_gadgets().custom);
             RefreshGList(window, &plain_gadgets().custom, 1);
         }},
        {"hidden as a disabled gadget is ghosted, the pointer shown more often than hidden", true,
         [](Window* window) {
             // The drawing's own hide leaves the pointer shown: the ghosting's hides it.
             window->win_FirstGadget->gg_Flags |= GFLG_DISABLED;
             ShowPointer(1);
             RefreshGList(window, window->win_FirstGadget, 1);
             ShowPointer(0);
         }},
        {"hidden as a framed button is drawn", true,
         [](Window* window) {
             Object* button =
                 add_object(window, NewObject(nullptr, "frbuttonclass", GA_Left, 10, GA_Top, 40,
                                              GA_Width, 60, GA_Height, 20, GA_Text, "ab", TagEnd));
             SetAttrs(button, window, GA_Text, "cd", TagEnd);
         }},
        {"shown again after a button's complement is taken away", true,
         [](Window* window) {
             Object* button = add_object(
                 window, NewObject(nullptr, "buttongclass", GA_Left, 10, GA_Top, 40, GA_Width, 20,
                                   GA_Height, 20, GA_Highlight, GFLG_GADGHCOMP, GA_Selected, 1,
                                   GA_RelVerify, 1, TagEnd));
             closing_overlay().passes = 1;
             send_button(window, button, GM_HANDLEINPUT, MOUSECODE_LEFTUP, POINT{15, 45});
         }},
        {"hidden as a cycle gadget is drawn", true,
         [](Window* window) {
             static const char* const labels[] = {"one", "two", nullptr};
             Object* cycle = add_object(window, NewObject(nullptr, "cyclegclass", GA_Left, 10,
                                                          GA_Top, 40, GA_Width, 100, GA_Height, 20,
                                                          CYCLEGA_Labels, labels, TagEnd));
             SetAttrs(cycle, window, CYCLEGA_Active, 1, TagEnd);
         }},
        {"hidden as a drag gadget's outline is drawn", true,
         [](Window* window) {
             Object* drag = add_object(window, NewObject(nullptr, "draggclass", GA_Left, 10, GA_Top,
                                                         40, GA_Width, 20, GA_Height, 20,
                                                         DGA_DragMode, DRAGMODE_OUTLINE, TagEnd));
             send_button(window, drag, GM_GOACTIVE, MOUSECODE_LEFTDOWN, POINT{15, 45});
         }},
        {"hidden as a proportional gadget object is drawn", true,
         [](Window* window) {
             Object* prop = add_object(window, NewObject(nullptr, "propgclass", GA_Left, 90, GA_Top,
                                                         10, GA_Width, 16, GA_Height, 60, PGA_Total,
                                                         10, PGA_Visible, 2, TagEnd));
             SetAttrs(prop, window, PGA_Top, 4, TagEnd);
         }},
        {"shown again after a proportional gadget object's knob pages, its pot told to the "
         "window",
         true,
         [](Window* window) {
             Object* prop =
                 add_object(window, NewObject(nullptr, "propgclass", GA_Left, 90, GA_Top, 10,
                                              GA_Width, 16, GA_Height, 60, PGA_Total, 10,
                                              PGA_Visible, 2, ICNA_Target, ICTARGET_QUEUE, TagEnd));
             closing_overlay().passes = 1;
             send_button(window, prop, GM_GOACTIVE, MOUSECODE_LEFTDOWN, POINT{98, 60});
         }},
        {"hidden as a string field is drawn", true,
         [](Window* window) {
             Object* field = add_object(window, NewObject(nullptr, "strgclass", GA_Left, 10, GA_Top,
                                                          40, GA_Width, 60, GA_Height, 20,
                                                          STRINGA_TextVal, "ab", TagEnd));
             SetAttrs(field, window, STRINGA_TextVal, "cd", TagEnd);
         }},
        {"shown again after a cycle gadget's drop-down button is drawn pressed", true,
         [](Window* window) {
             static const char* const labels[] = {"one", "two", nullptr};
             Object* cycle = add_object(
                 window, NewObject(nullptr, "cyclegclass", GA_Left, 10, GA_Top, 40, GA_Width, 100,
                                   GA_Height, 20, GA_Look, 10, CYCLEGA_Labels, labels, TagEnd));
             closing_overlay().passes = 1;
             send_button(window, cycle, GM_GOACTIVE, MOUSECODE_LEFTDOWN, POINT{50, 50});
         }},
        {"shown again after a list's scroller is drawn as the pointer leaves it", true,
         [](Window* window) {
             static const char* const labels[] = {"one", "two", "three", nullptr};
             Object* list = add_object(window, NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top,
                                                         10, GA_Width, 100, GA_Height, 60,
                                                         LISTGA_Labels, labels, TagEnd));
             GadgetContext context = context_of(window);
             // Over the scroller, which takes the pointer and is drawn hovered; the
             // overlay's pointer is shown again after it.
             closing_overlay().armed = false;
             gpPointerTest over{GM_POINTERTEST, &context, 102, 40, 0};
             ASSERT_EQ(DoMethodA(list, reinterpret_cast<Msg*>(&over)), uintptr_t{GMR_POINTERTAKEN});
             ApplyPointer(closing_overlay().pointer);
             closing_overlay().armed = true;
             closing_overlay().passes = 1;
             gpPointerTest away{GM_POINTERTEST, &context, 30, 30, 0};
             DoMethodA(list, reinterpret_cast<Msg*>(&away));
         }},
        {"shown again after a list's rows are scrolled for an entry put in", true,
         [](Window* window) {
             static const char* const labels[] = {"one", "two", "three", nullptr};
             Object* list =
                 add_object(window, NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10,
                                              GA_Width, 100, GA_Height, 60, LISTGA_Labels, labels,
                                              LISTGA_VertScroller, 0, TagEnd));
             GadgetContext context = context_of(window);
             lmInsertSingle insert{LM_INSERTSINGLE, &context, reinterpret_cast<uintptr_t>("x"), 0};
             closing_overlay().passes = 1;
             DoMethodA(list, reinterpret_cast<Msg*>(&insert));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        drain();
        ASSERT_EQ(platform_cursor_count(), 0) << "shown before the row";
        ApplyPointer(nullptr);
        closing_overlay() = ClosingOverlay{};
        closing_overlay().pointer = overlay;
        make_plain_gadgets();
        Window* window = OpenWindow(WA_Gadgets, &plain, WA_InnerWidth, 120, WA_InnerHeight, 80,
                                    WA_IDCMP, IDCMP_Tick | IDCMP_MouseMoved | IDCMP_MouseButton,
                                    WA_SuperBitMap, row.super_bitmap ? 1 : 0);
        ASSERT_NE(window, nullptr);
        WindowVisibleState(window, WINDOW_SHOW);
        closing_overlay().window = window;
        ApplyPointer(overlay);
        if (row.shown_first) {
            // Placed in the window; the window shows its own pointer there, and then the
            // overlay's again.
            put_mouse(window, POINT{60, 50}, false);
            set_cursor(window);
            ApplyPointer(overlay);
        }
        closing_overlay().armed = true;
        row.step(window);
        EXPECT_EQ(closing_overlay().calls_after_close, 0u)
            << "the overlay is not drawn in the next window";
        platform::test::SetKeyState(VK_LBUTTON, false);
        ASSERT_FALSE(closing_overlay().armed) << "the drawing function closed the window";
        ASSERT_NE(closing_overlay().next, nullptr);
        if (quarantine_off()) {
            EXPECT_EQ(closing_overlay().next, window) << "the next took the closed one's address";
        } else {
            EXPECT_EQ(IsWindowValid(window), 0);
        }
        EXPECT_EQ(closing_overlay().next_heard, 0u) << "the next window hears nothing of it";
        EXPECT_TRUE(pending_of(closing_overlay().next).empty());
        EXPECT_EQ(closing_overlay().next->win_FirstGadget, nullptr);
        EXPECT_EQ(ShowPointer(0), -1) << "the pointer is shown as before";
        ShowPointer(1);
        EXPECT_EQ(platform_cursor_count(), 0) << "the platform's cursor is shown as before";
        // One more hide and show leaves both as they were.
        ShowPointer(0);
        ShowPointer(1);
        EXPECT_EQ(ShowPointer(0), -1);
        ShowPointer(1);
        EXPECT_EQ(platform_cursor_count(), 0);
        // The next rows start from a shown cursor whatever this one left.
        while (platform_cursor_count() < 0)
            ShowCursor(TRUE);
        ApplyPointer(nullptr);
        CloseWindow_(closing_overlay().next);
        plain.gg_Flags = 0;
        plain.gg_NextGadget = nullptr;
        for (Object* made : closing_overlay().made)
            DisposeObject(made);
        FreeBitMap(plain_gadgets().knob.im_BitMap);
    }
    ApplyPointer(ObtainPointer(POINTER_ARROW));
    FreePointer(overlay);
    drain();
}

// The refresh bracket hides the pointer until it ends; whatever happens inside it, the
// library's count and the platform's come back as they were, and one more hide and show
// leaves them there: after a plain refresh, after one whose window is closed inside the
// bracket (by the refresh's own drawing, not the overlay's), and inside an outer hide. The
// overlay, drawn in the window, comes back with the pointer while its window lives.
TEST(PointerOverlay, TheRefreshBracketGivesThePointerBack)
{
    struct Row {
        const char* what;
        bool hidden_around; // the pointer is hidden already as the bracket opens
        bool closed_inside; // the window is closed inside the bracket
    };
    const Row rows[] = {
        {"a refresh", false, false},
        {"a refresh whose window is closed inside it", false, true},
        {"a refresh inside a hide", true, false},
        {"a refresh inside a hide whose window is closed inside it", true, true},
    };
    PointerData data{};
    data.pd_Overlay = record_overlay;
    Pointer* pointer = AllocPointer(&data);
    ASSERT_NE(pointer, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        drain();
        ASSERT_EQ(platform_cursor_count(), 0) << "shown before the row";
        ApplyPointer(nullptr);
        Window* window = OpenWindow(WA_InnerWidth, 120, WA_InnerHeight, 80);
        ASSERT_NE(window, nullptr);
        WindowVisibleState(window, WINDOW_SHOW);
        ApplyPointer(pointer);
        put_mouse(window, POINT{60, 50}, false);
        set_cursor(window);
        ApplyPointer(pointer);
        overlay_calls().clear();
        if (row.hidden_around)
            ShowPointer(0);
        window->win_DamageLeft = 0;
        window->win_DamageTop = 0;
        window->win_DamageRight = 120;
        window->win_DamageBottom = 80;
        RECT area{};
        BeginRefresh(window, &area);
        EXPECT_EQ(area.right - area.left, 120);
        EXPECT_EQ(platform_cursor_count(), -1) << "hidden inside the bracket";
        if (row.closed_inside)
            CloseWindow_(window);
        else
            EndRefresh(window, &area);
        if (row.hidden_around) {
            EXPECT_EQ(ShowPointer(1), 0);
        } else {
            EXPECT_EQ(ShowPointer(0), -1);
            ShowPointer(1);
        }
        EXPECT_EQ(platform_cursor_count(), 0);
        ShowPointer(0);
        ShowPointer(1);
        EXPECT_EQ(ShowPointer(0), -1);
        ShowPointer(1);
        EXPECT_EQ(platform_cursor_count(), 0);
        if (!row.closed_inside) {
            EXPECT_EQ(overlay_calls().size() % 2, 0u) << "taken away and drawn again in pairs";
            EXPECT_FALSE(overlay_calls().empty());
        }
        while (platform_cursor_count() < 0)
            ShowCursor(TRUE);
        ApplyPointer(nullptr);
        if (!row.closed_inside)
            CloseWindow_(window);
    }
    ApplyPointer(ObtainPointer(POINTER_ARROW));
    FreePointer(pointer);
    drain();
}

// An overlay whose drawing function frees its own pointer as it is called, as a program
// may when its tool ends, and allocates another, which with the sanitizer's quarantine off
// takes the freed one's address; in some rows it closes the window it is drawn in too.
// Whatever called the function (applying the pointer again, applying another, freeing it,
// hiding or showing it, the pointer's update) reads nothing of the freed pointer after (the
// sanitizers report a read of freed memory), does not apply the one in its place, and
// leaves the show counts as they were.
struct FreeingOverlay {
    Pointer* pointer = nullptr; // freed by its drawing function
    Window* windows[2] = {};    // both show the pointer; the first has it drawn at first
    // A gadget of each window, away from the pointer: the pointer's update over a window
    // with gadgets applies the window's pointer.
    Gadget gadgets[2] = {};
    bool armed = false;
    int passes = 0;         // calls let through before the one that frees
    bool close_too = false; // the drawing function closes the first window too
    Pointer* next = nullptr;
    bool reused = false;   // the next took the freed one's address
    size_t next_drawn = 0; // calls of the next pointer's drawing function
};

FreeingOverlay& freeing_overlay()
{
    static FreeingOverlay current;
    return current;
}

void draw_next(RastPort* /*rp*/, int32_t /*x*/, int32_t /*y*/, const RectangleBox* /*box*/)
{
    ++freeing_overlay().next_drawn;
}

void free_in_overlay(RastPort* /*rp*/, int32_t /*x*/, int32_t /*y*/, const RectangleBox* /*box*/)
{
    FreeingOverlay& current = freeing_overlay();
    if (!current.armed)
        return;
    if (current.passes > 0) {
        --current.passes;
        return;
    }
    current.armed = false;
    // As a program does: its windows no longer name the pointer that it frees.
    for (Window* window : current.windows) {
        if (window != nullptr)
            window->win_Pointer = nullptr;
    }
    const auto freed = reinterpret_cast<uintptr_t>(current.pointer);
    FreePointer(current.pointer);
    current.pointer = nullptr;
    PointerData data{};
    data.pd_Overlay = draw_next;
    current.next = AllocPointer(&data);
    current.reused = reinterpret_cast<uintptr_t>(current.next) == freed;
    if (current.close_too) {
        CloseWindow_(current.windows[0]);
        current.windows[0] = nullptr;
    }
}

TEST(PointerOverlay, ItsDrawingFunctionFreeingItsPointerOrClosingTheWindowTooLeavesItUnread)
{
    struct Row {
        const char* what;
        void (*step)();
        bool close_too = false;
        int passes = 0;
    };
    const Row rows[] = {
        {"applied again", [] { ApplyPointer(freeing_overlay().pointer); }},
        {"applied again, closing the window too", [] { ApplyPointer(freeing_overlay().pointer); },
         true},
        // The update moves the overlay (taken away and drawn again), then applies the
        // window's pointer.
        {"applied again as the pointer's update moves it in its window",
         [] {
             Window* window = freeing_overlay().windows[0];
             put_mouse(window, POINT{30, 20}, false);
             set_cursor(window);
         },
         false, 2},
        {"applied again as the pointer's update brings it into the other window",
         [] {
             Window* window = freeing_overlay().windows[1];
             put_mouse(window, POINT{60, 50}, false);
             set_cursor(window);
         },
         false, 2},
        {"taken away as the pointer's update moves it in its window",
         [] {
             Window* window = freeing_overlay().windows[0];
             put_mouse(window, POINT{30, 20}, false);
             set_cursor(window);
         }},
        {"freed by the program too", [] { FreePointer(freeing_overlay().pointer); }},
        {"freed by the program too, closing the window too",
         [] { FreePointer(freeing_overlay().pointer); }, true},
        {"another applied", [] { ApplyPointer(ObtainPointer(POINTER_ARROW)); }},
        {"taken away", [] { ApplyPointer(nullptr); }},
        {"hidden with the pointer",
         [] {
             ShowPointer(0);
             ShowPointer(1);
         }},
        {"drawn again as the pointer is shown",
         [] {
             freeing_overlay().armed = false;
             ShowPointer(0);
             freeing_overlay().armed = true;
             ShowPointer(1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        drain();
        ASSERT_EQ(platform_cursor_count(), 0) << "shown before the row";
        ApplyPointer(nullptr);
        FreeingOverlay& current = freeing_overlay();
        current = FreeingOverlay{};
        current.close_too = row.close_too;
        current.passes = row.passes;
        PointerData data{};
        data.pd_Overlay = free_in_overlay;
        current.pointer = AllocPointer(&data);
        ASSERT_NE(current.pointer, nullptr);
        for (size_t index = 0; index < 2; ++index) {
            Gadget& gadget = current.gadgets[index];
            gadget.gg_LeftEdge = 5;
            gadget.gg_TopEdge = 5;
            gadget.gg_Width = 10;
            gadget.gg_Height = 10;
            gadget.gg_GadgetType = GTYP_BOOLGADGET;
            gadget.gg_Activation = GACT_RELVERIFY;
            current.windows[index] =
                OpenWindow(WA_Gadgets, &gadget, WA_Left, static_cast<int32_t>(20 + 200 * index),
                           WA_Top, 20, WA_InnerWidth, 120, WA_InnerHeight, 80, WA_IDCMP,
                           IDCMP_MouseMoved | IDCMP_MouseButton);
            ASSERT_NE(current.windows[index], nullptr);
            WindowVisibleState(current.windows[index], WINDOW_SHOW);
            current.windows[index]->win_Pointer = current.pointer;
        }
        // Drawn in the first window, under the pointer.
        ApplyPointer(current.pointer);
        put_mouse(current.windows[0], POINT{60, 50}, false);
        set_cursor(current.windows[0]);
        current.armed = true;
        row.step();
        ASSERT_FALSE(current.armed) << "the drawing function freed the pointer";
        ASSERT_NE(current.next, nullptr);
        if (quarantine_off()) {
            EXPECT_TRUE(current.reused) << "the next took the freed one's address";
        }
        RecordProperty("reused", current.reused ? "yes" : "no");
        // Brought into the other window, the overlay of the pointer applied is drawn there
        // (then the window's own pointer applied).
        put_mouse(current.windows[1], POINT{70, 40}, false);
        set_cursor(current.windows[1]);
        EXPECT_EQ(current.next_drawn, 0u) << "the pointer in the freed one's place is not applied";
        EXPECT_EQ(ShowPointer(0), -1) << "the pointer is shown as before";
        ShowPointer(1);
        EXPECT_EQ(platform_cursor_count(), 0) << "the platform's cursor is shown as before";
        while (platform_cursor_count() < 0)
            ShowCursor(TRUE);
        ApplyPointer(nullptr);
        for (Window* window : current.windows)
            CloseWindow_(window);
        FreePointer(current.next);
    }
    ApplyPointer(ObtainPointer(POINTER_ARROW));
    drain();
}

// ---- Popups -------------------------------------------------------------------------------

class Popups : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    void TearDown() override
    {
        ProcessMsgs();
        drain();
    }
    static Window* open_owner()
    {
        return OpenWindow(WA_Left, 40, WA_Top, 40, WA_InnerWidth, 200, WA_InnerHeight, 150,
                          WA_IDCMP, IDCMP_MouseMoved | IDCMP_MouseButton, WA_ReportMouse, 1);
    }
};

TEST_F(Popups, AClickInsideClosesOne)
{
    OpenWindowGuard owner(open_owner());
    const RectangleBox box{60, 60, 140, 100};
    Window* popup = ObtainPopup(owner.get(), &box, nullptr, nullptr, 7, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(IsPopup(popup), 1);
    EXPECT_EQ(popup->win_UserData, 7u);
    EXPECT_EQ(popup->win_Owner, owner.get());
    EXPECT_EQ(popup->win_Flags & (WFLG_NOACTIVATE | WFLG_FOLLOWOWNER),
              WFLG_NOACTIVATE | WFLG_FOLLOWOWNER);
    EXPECT_EQ(popup->win_Width, 80);
    EXPECT_EQ(ShowPopup(popup, 1), WFLG_VISIBLE);
    put_mouse(popup, POINT{5, 5}, true);
    SendMessageW(popup->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, client_lparam(POINT{5, 5}));
    EXPECT_EQ(IsWindowValid(popup), 0);
    EXPECT_EQ(IsPopup(popup), 0);
    EXPECT_TRUE(pending_of(owner.get()).empty());
}

TEST_F(Popups, AMoveOverOneReachesTheOwner)
{
    OpenWindowGuard owner(open_owner());
    const RectangleBox box{100, 100, 180, 140};
    Window* popup = ObtainPopup(owner.get(), &box, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(popup, nullptr);
    ShowPopup(popup, 1);
    drain();
    put_mouse(popup, POINT{5, 5}, false);
    SendMessageW(popup->win_Handle, WM_MOUSEMOVE, 0, client_lparam(POINT{5, 5}));
    const std::vector<IDCMPMsg> pending = pending_of(owner.get());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].im_Class, IDCMP_MouseMoved);
    POINT expected{5, 5};
    TranslateWindowPoints(popup, owner.get(), &expected, 1);
    EXPECT_EQ(pending[0].im_MouseX, expected.x);
    EXPECT_EQ(pending[0].im_MouseY, expected.y);
    EXPECT_EQ(IsWindowValid(popup), 1);
    ReleasePopup(popup);
    EXPECT_EQ(IsWindowValid(popup), 0);
}

TEST_F(Popups, PlainWindowsAreNoPopups)
{
    OpenWindowGuard plain(open_owner());
    EXPECT_EQ(ShowPopup(plain.get(), 1), 0u);
    EXPECT_EQ(plain->win_Flags & WFLG_VISIBLE, 0u);
    EXPECT_EQ(IsPopup(plain.get()), 0);
    ReleasePopup(plain.get());
    EXPECT_EQ(IsWindowValid(plain.get()), 1);
}

}

}
