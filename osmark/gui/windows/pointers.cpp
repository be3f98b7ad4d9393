// Mouse pointers: the registered list, the system pointers made at start-up, the pointer
// shown, its overlay and the show count.
//
// The state is process-wide and constant-initialised (the library starts from an ELF
// constructor); the list, the current pointer and the overlay belong to the GUI thread,
// the show count is kept under the library lock.

#include "osmark/pointers.h"

#include "core/runtime/make_error.h"
#include "gui/graphics/graphics_internal.h"
#include "gui/windows/later_parts.h"
#include "gui/windows/pointer_resources.h"
#include "gui/windows/windows_internal.h"
#include "osmark/bitmaps.h"
#include "osmark/exit_list.h"
#include "osmark/errors.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/locks.h"
#include "osmark/memory.h"
#include "osmark/monitors.h"
#include "osmark/versions.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/system_metrics.h"
#include "platform/user_cursors.h"
#include "platform/user_input.h"
#include "gui/gui_thread.h"

#include <utility>

namespace {

constexpr Colour kSystemTransparent = 0xFFFFFF;

struct OverlayState {
    Window* window;
    int32_t x;
    int32_t y;
    bool shown;
};

// The registered pointers, the platform's arrow, the pointer shown and its overlay. GUI
// thread only (gui/gui_thread.h): the pointer calls check it.
struct PointerState {
    PointerEntry* entries;
    HCURSOR default_arrow;
    Pointer* current;
    OverlayState overlay;
};

PointerState& pointer_state()
{
    constinit static PointerState state{nullptr, nullptr, nullptr, {nullptr, -1, -1, false}};
    return state;
}

// How often the pointer was hidden more than shown (below 0: hidden). Any thread may
// show or hide it: kept under the library lock (Forbid).
struct ShowCount {
    int32_t count;
};

ShowCount& show_count()
{
    constinit static ShowCount count{0};
    return count;
}

// A pointer held across the overlay's drawing function, which may free it: FreePointer
// tells every watch of the pointer it frees, whatever is allocated at its address after.
// GUI thread only.
class PointerWatch : public osmark::windows::WatchChain<PointerWatch> {
public:
    explicit PointerWatch(const Pointer* pointer) : m_pointer(pointer) {}

    // Whether the pointer was freed since the watch began: nothing of it may be read then.
    bool freed() const { return m_freed; }

    // Called by FreePointer before it lets the pointer go.
    static void note_free(const Pointer* pointer)
    {
        tell_each([pointer](PointerWatch& watch) {
            if (watch.m_pointer == pointer)
                watch.m_freed = true;
        });
    }

private:
    const Pointer* m_pointer;
    bool m_freed = false;
};

// Where a system pointer's cursor comes from.
enum class Source : uint8_t {
    System,   // a cursor of the platform by its standard id
    Resource, // one of the library's own cursor resources
    File,     // the file that a registry value names
    None      // no cursor: the pointer is invisible
};

struct SystemPointer {
    int32_t id;
    Source source;
    uint32_t number; // the cursor id or resource id
};

constexpr SystemPointer kSystemPointers[] = {
    {POINTER_ARROW, Source::System, 32512},
    {POINTER_DEFAULT, Source::System, 32512},
    {POINTER_CROSS, Source::System, 32515},
    {POINTER_TEXT, Source::System, 32513},
    {POINTER_SIZENESW, Source::System, 32643},
    {POINTER_SIZENS, Source::System, 32645},
    {POINTER_SIZENWSE, Source::System, 32642},
    {POINTER_SIZEWE, Source::System, 32644},
    {POINTER_SIZEALL, Source::System, 32646},
    {POINTER_UPARROW, Source::System, 32516},
    {POINTER_WAIT, Source::System, 32514},
    {POINTER_FORBIDDEN, Source::System, 32648},
    {POINTER_BACKGROUND, Source::System, 32650},
    {POINTER_HELP, Source::System, 32651},
    {POINTER_PEN, Source::File, 0},
    {POINTER_SPLITV, Source::Resource, 102},
    {POINTER_SPLITH, Source::Resource, 101},
    {POINTER_UPDOWNBAR, Source::Resource, 104},
    {POINTER_LEFTRIGHTBAR, Source::Resource, 103},
    {POINTER_MOVEHOLLOW, Source::Resource, 105},
    {POINTER_SPLITVBAR, Source::Resource, 107},
    {POINTER_SPLITHBAR, Source::Resource, 106},
    {POINTER_MOVE, Source::Resource, 109},
    {POINTER_HANDOPEN, Source::Resource, 116},
    {POINTER_HANDCLOSED, Source::Resource, 113},
    {POINTER_HANDPOINTING, Source::Resource, 114},
    {POINTER_CROSSHAIR, Source::Resource, 115},
    {POINTER_CROSSHAIRCIRCLE, Source::Resource, 112},
    {POINTER_NONE, Source::None, 0},
};
static_assert(sizeof kSystemPointers / sizeof kSystemPointers[0] == 29,
              "one row per system pointer");

constexpr char kPointersKey[] = "Control Panel\\Pointers";
constexpr char kPenValue[] = "NWPen";
constexpr uint32_t kRegistryBuffer = 512;

// A copy of the default arrow, for a cursor that cannot be loaded.
HCURSOR arrow_copy()
{
    return pointer_state().default_arrow != nullptr ? CopyIcon(pointer_state().default_arrow)
                                                    : nullptr;
}

HCURSOR load_cursor(Source source, uint32_t number)
{
    switch (source) {
    case Source::System:
        return LoadCursorW(nullptr, MAKEINTRESOURCEW(number));
    case Source::Resource:
        return LoadCursorW(Instance, MAKEINTRESOURCEW(number));
    case Source::File: {
        char path[kRegistryBuffer] = "";
        RegFileSearch(HKEY_CURRENT_USER, kPointersKey, kPenValue, path, kRegistryBuffer);
        return path[0] != '\0' ? LoadCursorFromFileA(path) : nullptr;
    }
    case Source::None:
        break;
    }
    return nullptr;
}

// Gives the pointer the cursor (a copy of the arrow when it is NULL) and its hot spot.
void take_cursor(Pointer* pointer, HCURSOR cursor)
{
    if (cursor == nullptr)
        cursor = arrow_copy();
    if (cursor == nullptr)
        return;
    pointer->pt_Cursor = cursor;
    pointer->pt_Flags |= POINTERF_OWNCURSOR;
    ICONINFO info{};
    if (GetIconInfo(cursor, &info)) {
        pointer->pt_HotX = static_cast<int32_t>(info.xHotspot);
        pointer->pt_HotY = static_cast<int32_t>(info.yHotspot);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
}

Pointer* new_system_record()
{
    auto* pointer = static_cast<Pointer*>(AllocVec(sizeof(Pointer)));
    if (pointer != nullptr)
        *pointer = Pointer{POINTERF_FREE, nullptr, 0, 0, 0, kSystemTransparent, nullptr};
    return pointer;
}

void free_all_pointers()
{
    PointerState& pointers = pointer_state();
    ApplyPointer(nullptr);
    pointers.current = nullptr;
    while (pointers.entries != nullptr)
        FreePointer(pointers.entries->pe_Pointer);
    if (pointers.default_arrow != nullptr)
        DestroyCursor(pointers.default_arrow);
    pointers.default_arrow = nullptr;
}

// ---- The overlay ----------------------------------------------------------------------

bool overlay_can_show()
{
    PointerState& pointers = pointer_state();
    return pointers.overlay.window != nullptr && IsWindowValid(pointers.overlay.window) != 0 &&
           show_count().count >= 0 && pointers.current != nullptr &&
           pointers.current->pt_Overlay != nullptr &&
           pointers.overlay.window->win_OwnRPort != nullptr;
}

void draw_overlay()
{
    PointerState& pointers = pointer_state();
    const RectangleBox box{0, 0, pointers.overlay.window->win_ClientWidth,
                           pointers.overlay.window->win_ClientHeight};
    pointers.current->pt_Overlay(pointers.overlay.window->win_OwnRPort, pointers.overlay.x,
                                 pointers.overlay.y, &box);
}

void show_overlay()
{
    if (pointer_state().overlay.shown || !overlay_can_show())
        return;
    draw_overlay();
    pointer_state().overlay.shown = true;
}

void hide_overlay()
{
    PointerState& pointers = pointer_state();
    if (!pointers.overlay.shown)
        return;
    pointers.overlay.shown = false;
    // A window closed meanwhile took the picture with it.
    if (pointers.overlay.window != nullptr && IsWindowValid(pointers.overlay.window) != 0 &&
        pointers.current != nullptr && pointers.current->pt_Overlay != nullptr)
        draw_overlay();
}

void forget_overlay_window()
{
    PointerState& pointers = pointer_state();
    hide_overlay();
    pointers.overlay.window = nullptr;
    pointers.overlay.x = -1;
    pointers.overlay.y = -1;
}

// Monochrome cursors come as one mask of twice their height: the and-plane above the
// picture. The planes become a 1-bit mask and a 32-bit BitMap of the picture.
bool split_monochrome(HBITMAP mask, int32_t width, int32_t height, PointerData& data)
{
    BitMap* both = AllocBitMap(width, height * 2, nullptr);
    BitMap* planes_mask =
        AllocBitMask(static_cast<uint32_t>(width), static_cast<uint32_t>(height), nullptr);
    BitMap* picture = AllocBitMap(width, height, nullptr);
    const bool made = both != nullptr && planes_mask != nullptr && picture != nullptr;
    if (made) {
        osmark::graphics::CopyDIBToBitMap(mask, both);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                SetBitMapPixel(planes_mask, x, y, GetBitMapPixel(both, x, y));
                SetBitMapPixel(picture, x, y, GetBitMapPixel(both, x, y + height));
            }
        }
        data.pd_MaskPlane = std::exchange(planes_mask->bm_Pixels, nullptr);
        data.pd_ColourPlane = std::exchange(picture->bm_Pixels, nullptr);
    }
    FreeBitMap(both);
    FreeBitMap(planes_mask);
    FreeBitMap(picture);
    return made;
}

bool copy_colour(HBITMAP colour, HBITMAP mask, int32_t width, int32_t height, PointerData& data)
{
    BitMap* picture = AllocBitMap(width, height, nullptr);
    BitMap* planes_mask =
        AllocBitMask(static_cast<uint32_t>(width), static_cast<uint32_t>(height), nullptr);
    const bool made = picture != nullptr && planes_mask != nullptr;
    if (made) {
        osmark::graphics::CopyDIBToBitMap(colour, picture);
        osmark::graphics::CopyDIBToBitMap(mask, planes_mask);
        data.pd_ColourPlane = std::exchange(picture->bm_Pixels, nullptr);
        data.pd_MaskPlane = std::exchange(planes_mask->bm_Pixels, nullptr);
    }
    FreeBitMap(picture);
    FreeBitMap(planes_mask);
    return made;
}

void read_cursor_planes(HCURSOR cursor, PointerData& data)
{
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info))
        return;
    BITMAP facts{};
    if (info.hbmColor != nullptr) {
        if (GetObjectA(info.hbmColor, sizeof facts, &facts) != 0 &&
            copy_colour(info.hbmColor, info.hbmMask, facts.bmWidth, facts.bmHeight, data)) {
            data.pd_Width = facts.bmWidth;
            data.pd_Height = facts.bmHeight;
        }
    } else if (GetObjectA(info.hbmMask, sizeof facts, &facts) != 0 && facts.bmHeight >= 2 &&
               split_monochrome(info.hbmMask, facts.bmWidth, facts.bmHeight / 2, data)) {
        data.pd_Width = facts.bmWidth;
        data.pd_Height = facts.bmHeight / 2;
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

}

namespace osmark::later {

void apply_pointer(Pointer* pointer)
{
    ApplyPointer(pointer);
}

void move_pointer_overlay(Window* window, POINT point)
{
    PointerState& pointers = pointer_state();
    if (window == pointers.overlay.window && point.x == pointers.overlay.x &&
        point.y == pointers.overlay.y)
        return;
    // Taken away from where it was, the overlay calls its drawing function, which may close
    // the window it is to move to: it has no window then, and is not drawn in another
    // opened at that address.
    const osmark::windows::CloseWatch watch(window);
    hide_overlay();
    if (watch.closed()) {
        pointers.overlay = OverlayState{nullptr, -1, -1, false};
        return;
    }
    pointers.overlay.window = window;
    pointers.overlay.x = point.x;
    pointers.overlay.y = point.y;
    show_overlay();
}

void forget_pointer_window(const Window* window)
{
    // Its picture goes with the window; another opened after it is not taken for it.
    if (pointer_state().overlay.window == window)
        pointer_state().overlay = OverlayState{nullptr, -1, -1, false};
}

void check_pointer_overlay()
{
    Window* window = pointer_state().overlay.window;
    if (window == nullptr)
        return;
    if (IsWindowValid(window) == 0) {
        pointer_state().overlay = OverlayState{nullptr, -1, -1, false};
        return;
    }
    POINT screen{};
    MousePosition(&screen, MOUSEPOSITION_READ);
    POINT client = screen;
    TranslateWindowPoints(nullptr, window, &client, 1);
    constexpr uint32_t kVisibleEnabledOpaque =
        WINDOWPOINT_SKIPINVISIBLE | WINDOWPOINT_SKIPLOCKED | WINDOWPOINT_SKIPTRANSPARENT;
    const bool inside = client.x >= 0 && client.y >= 0 && client.x < window->win_ClientWidth &&
                        client.y < window->win_ClientHeight;
    if (!inside || GetWindowFromPoint(&screen, kVisibleEnabledOpaque) != window)
        forget_overlay_window();
}

}

extern "C" {

OSMARK_API void InitialisePointers(void) noexcept
{
    AddExitProc(&LibraryExitList, free_all_pointers);
    pointer_state().default_arrow = LoadCursorW(nullptr, IDC_ARROW);
    pointer_state().entries = nullptr;
    osmark::register_pointer_resources();
    for (const SystemPointer& row : kSystemPointers) {
        Pointer* pointer = new_system_record();
        if (pointer == nullptr)
            continue;
        if (row.source != Source::None)
            take_cursor(pointer, load_cursor(row.source, row.number));
        if (AddPointer(row.id, pointer) == nullptr)
            FreePointer(pointer);
    }
}

OSMARK_API Pointer* AllocPointer(const PointerData* data) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (data == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    HCURSOR cursor = nullptr;
    if (data->pd_Width > 0 && data->pd_Height > 0 && data->pd_ColourPlane != nullptr &&
        data->pd_MaskPlane != nullptr) {
        cursor = CreateCursor(Instance, data->pd_HotX, data->pd_HotY, data->pd_Width,
                              data->pd_Height, data->pd_MaskPlane, data->pd_ColourPlane);
        if (cursor == nullptr) {
            osmark::set_io_error_from_win32(GetLastError());
            return nullptr;
        }
    }
    auto* pointer = static_cast<Pointer*>(AllocVec(sizeof(Pointer)));
    if (pointer == nullptr) {
        if (cursor != nullptr)
            DestroyCursor(cursor);
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    *pointer = Pointer{cursor != nullptr ? POINTERF_FREE | POINTERF_OWNCURSOR : POINTERF_FREE,
                       cursor,
                       data->pd_HotX,
                       data->pd_HotY,
                       data->pd_UserData,
                       data->pd_TransparentColour,
                       data->pd_Overlay};
    return pointer;
}

OSMARK_API PointerEntry* AddPointer(int32_t id, Pointer* pointer) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (pointer == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    auto* entry = static_cast<PointerEntry*>(AllocVec(sizeof(PointerEntry)));
    if (entry == nullptr)
        return nullptr;
    *entry = PointerEntry{pointer_state().entries, id, pointer};
    pointer_state().entries = entry;
    return entry;
}

OSMARK_API Pointer* RemovePointer(int32_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    for (PointerEntry** link = &pointer_state().entries; *link != nullptr;
         link = &(*link)->pe_Next) {
        PointerEntry* entry = *link;
        if (entry->pe_ID != id)
            continue;
        *link = entry->pe_Next;
        Pointer* pointer = entry->pe_Pointer;
        FreeVec(entry);
        return pointer;
    }
    return nullptr;
}

OSMARK_API Pointer* ObtainPointer(int32_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    Pointer* arrow = nullptr;
    for (const PointerEntry* entry = pointer_state().entries; entry != nullptr;
         entry = entry->pe_Next) {
        if (entry->pe_ID == id)
            return entry->pe_Pointer;
        if (entry->pe_ID == POINTER_ARROW && arrow == nullptr)
            arrow = entry->pe_Pointer;
    }
    return arrow;
}

OSMARK_API Pointer* LoadPointerResource(HINSTANCE module, uint32_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    Pointer* pointer = new_system_record();
    if (pointer == nullptr)
        return nullptr;
    take_cursor(pointer, LoadCursorW(module, MAKEINTRESOURCEW(id)));
    if (AddPointer(static_cast<int32_t>(id), pointer) == nullptr) {
        FreePointer(pointer);
        return nullptr;
    }
    return pointer;
}

OSMARK_API int32_t GetPointerData(const Pointer* pointer, PointerData* data) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (pointer == nullptr || data == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    *data = PointerData{pointer->pt_HotX,
                        pointer->pt_HotY,
                        GetSystemMetrics(SM_CXCURSOR),
                        GetSystemMetrics(SM_CYCURSOR),
                        nullptr,
                        nullptr,
                        pointer->pt_UserData,
                        pointer->pt_TransparentColour,
                        pointer->pt_Overlay};
    if (pointer->pt_Cursor != nullptr)
        read_cursor_planes(pointer->pt_Cursor, *data);
    return 1;
}

OSMARK_API void FreePointer(Pointer* pointer) noexcept
{
    PointerState& pointers = pointer_state();
    OSMARK_GUI_THREAD_ONLY();
    if (pointer == nullptr)
        return;
    for (PointerEntry** link = &pointers.entries; *link != nullptr;) {
        PointerEntry* entry = *link;
        if (entry->pe_Pointer != pointer) {
            link = &entry->pe_Next;
            continue;
        }
        *link = entry->pe_Next;
        FreeVec(entry);
    }
    if (pointers.current == pointer) {
        // The overlay's drawing function, called to take it away, may free the pointer
        // itself (its own FreePointer then did all), or apply another, which stays.
        const PointerWatch watch(pointer);
        hide_overlay();
        if (watch.freed())
            return;
        if (pointers.current == pointer)
            pointers.current = nullptr;
    }
    PointerWatch::note_free(pointer);
    if ((pointer->pt_Flags & POINTERF_OWNCURSOR) != 0 && pointer->pt_Cursor != nullptr)
        DestroyCursor(pointer->pt_Cursor);
    if ((pointer->pt_Flags & POINTERF_FREE) != 0)
        FreeVec(pointer);
}

OSMARK_API void ApplyPointer(Pointer* pointer) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (pointer == nullptr) {
        forget_overlay_window();
        return;
    }
    if (pointer_state().overlay.shown) {
        // The overlay's drawing function, called to take it away, may free the pointer to
        // apply (the current one, applied again): it is not applied then, and nothing of
        // it is read.
        const PointerWatch watch(pointer);
        hide_overlay();
        if (watch.freed())
            return;
    }
    // A pointer without a cursor hides the platform's.
    SetCursor(pointer->pt_Cursor);
    pointer_state().current = pointer;
    show_overlay();
}

OSMARK_API int32_t ShowPointer(int32_t show) noexcept
{
    Forbid();
    int32_t& shown = show_count().count;
    if (show == 0) {
        // Counted before the overlay's drawing function runs: what it does meanwhile (it
        // may close the window whose refresh bracket hides the pointer, and the close
        // shows it again) finds the hide counted, and the two counts stay in step.
        --shown;
        if (shown == -1) {
            ShowCursor(FALSE);
            hide_overlay();
        }
    } else {
        ++shown;
        if (shown == 0) {
            ShowCursor(TRUE);
            show_overlay();
        }
    }
    const int32_t count = shown;
    Permit();
    return count;
}
}
