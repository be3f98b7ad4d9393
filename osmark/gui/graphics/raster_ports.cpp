// Raster ports: allocation, the port and handler lists, the state setters and getters,
// the attribute tags, the default port and the module's start-up and clean-up.

#include "graphics_internal.h"

#include "core/runtime/debug_flags.h"
#include "core/runtime/make_error.h"
#include "osmark/exit_list.h"
#include "osmark/fonts.h"
#include "osmark/format.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/windows.h"
#include "platform/user.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

using namespace osmark::graphics;

// One node for each distinct handler that AllocRastPort has accepted. It is linked at the head
// when the handler first makes a port and stays listed until clean_up_rast_ports sends RPHM_Unload
// and frees it.
struct HandlerNode {
    HandlerNode* succ;
    HandlerNode* pred;
    RastPortHandler* handler;
};

// The next port of a walk over the ports, moved on when that port is freed: the walk's
// function may free any port (a window closed frees its own).
struct PortWalk {
    // The node that the walk visits next. The walk takes it before calling the walk function, and
    // FreeRastPort moves it on to the freed node's successor.
    PortNode* next;
    // The enclosing walk, when a walk function starts a walk of its own. FreeRastPort follows this
    // chain so that every walk under way is corrected, not just the innermost.
    PortWalk* outer;
};

// Every port made and every handler added, newest first, the walks under way, innermost
// first, and the hidden window of the default port. Used on the GUI thread, where
// everything that draws into ports runs; nothing takes a lock.
struct PortLists {
    // Each node shares one AllocVec block with its RastPort, which sits right after the node.
    PortNode* ports;
    HandlerNode* handlers;
    // Walk records live on the stack of WalkRastPorts and are unlinked before it returns.
    PortWalk* walks;
    // Null until __GetRastPort opens the window, and null again after close_default_rast_port.
    Window* default_window;
};

// constinit gives the lists their null values before any code runs, so exit procedures and early
// callers see empty lists rather than uninitialised ones.
PortLists& port_lists()
{
    constinit static PortLists lists{nullptr, nullptr, nullptr, nullptr};
    return lists;
}

// Linear search from the newest port. It gives null for a port that is not in the list, such as
// one returned for RastPortHandlerOSWindow.
PortNode* node_of(RastPort* rp)
{
    for (PortNode* node = port_lists().ports; node != nullptr; node = node->succ) {
        if (node->port == rp)
            return node;
    }
    return nullptr;
}

// The node becomes the new head with no predecessor, so the lists stay newest first.
template <typename Node>
void link_head(Node*& head, Node* node)
{
    node->pred = nullptr;
    node->succ = head;
    if (head != nullptr)
        head->pred = node;
    head = node;
}

template <typename Node>
void unlink(Node*& head, Node* node)
{
    if (node->pred != nullptr)
        node->pred->succ = node->succ;
    else
        head = node->succ;
    if (node->succ != nullptr)
        node->succ->pred = node->pred;
    node->succ = node->pred = nullptr;
}

// The back-fill used when 0 is installed. It paints the box passed as the message with
// ColourSystem(1) in transparent mode, and leaves the port's A pen data and draw mode as it set
// them.
uintptr_t default_back_fill(Hook* /*hook*/, void* object, void* message)
{
    auto* rp = static_cast<RastPort*>(object);
    const auto* box = static_cast<const RectangleBox*>(message);
    const APenData pen{0, 1, 0};
    SetAPenData(rp, &pen);
    SetDrMd(rp, DrawModeTransparent);
    RectFill(rp, box, ColourSystem(1));
    return 0;
}

// InstallRastPortHook stands for this hook by the value 0, both when it is installed and when it
// is returned.
Hook g_default_back_fill = {{nullptr, nullptr}, default_back_fill, nullptr, 0};

bool handler_listed(const RastPortHandler* handler)
{
    for (HandlerNode* node = port_lists().handlers; node != nullptr; node = node->succ) {
        if (node->handler == handler)
            return true;
    }
    return false;
}

// Runs from the library exit list. Ports are freed before handlers, so every handler receives
// RPHM_Unload only after all of its listed ports have had rpo_Close.
void clean_up_rast_ports()
{
    PortLists& lists = port_lists();
    if (osmark::debug_flag_set(DebugRastPorts) && lists.ports != nullptr) {
        long count = 0;
        for (PortNode* node = lists.ports; node != nullptr; node = node->succ)
            ++count;
        char text[80];
        std::snprintf(text, sizeof text, "There are still %ld allocated RastPorts", count);
        MessageBoxA(nullptr, text, "Information", MB_OK);
    }
    // FreeRastPort always unlinks the node of a listed port, so each pass removes the head and the
    // loop ends.
    while (lists.ports != nullptr)
        FreeRastPort(lists.ports->port);
    // Each handler node is unlinked before its hook runs, so the hook never sees itself in the
    // list.
    while (lists.handlers != nullptr) {
        HandlerNode* node = lists.handlers;
        unlink(lists.handlers, node);
        if (node->handler->rph_Hook != nullptr)
            CallHookA(node->handler->rph_Hook, node->handler,
                      reinterpret_cast<void*>(uintptr_t{RPHM_Unload}));
        FreeVec(node);
    }
}

// Drops the window pointer after closing it, so a later __GetRastPort opens a new window instead
// of returning a closed one.
void close_default_rast_port()
{
    PortLists& lists = port_lists();
    if (lists.default_window != nullptr) {
        CloseWindow_(lists.default_window);
        lists.default_window = nullptr;
    }
}

// Calls an optional slot of the port's ops table through a pointer to member. For example, run(rp,
// &RastPortOps::rpo_PenChanged) calls rp->rp_Ops->rpo_PenChanged(rp), and it does nothing when the
// port has no table or the slot is empty.
template <typename Op, typename... Args>
void run(RastPort* rp, Op RastPortOps::*slot, Args... args)
{
    if (rp->rp_Ops != nullptr && rp->rp_Ops->*slot != nullptr)
        (rp->rp_Ops->*slot)(rp, args...);
}

}

namespace osmark::graphics {

// The port's full area in its own coordinates, which is the device area moved back by the origin.
// With origin (10, 5) and size 100×50 the result is {-10, -5, 90, 45}. The arithmetic is done in
// 64 bits because negating INT32_MIN overflows in 32.
RectangleBox whole_port(const RastPort* rp)
{
    const int64_t origin_x = rp->rp_OriginX;
    const int64_t origin_y = rp->rp_OriginY;
    return {clamp_coordinate(-origin_x), clamp_coordinate(-origin_y),
            add_coordinates(rp->rp_Width, -origin_x), add_coordinates(rp->rp_Height, -origin_y)};
}

int32_t font_y_size(const RastPort* rp)
{
    return rp->rp_Font != nullptr ? rp->rp_Font->tf_YSize : 0;
}

// Expects rp_Ops and rpo_ClipChanged to be set, which apply_clip checks first. The flag is cleared
// before the call, so it is set afterwards only if this install's rpo_ClipChanged set it.
void install_clip_on_device(RastPort* rp)
{
    bool& failed = port_node(rp).clip_not_on_device;
    failed = false;
    rp->rp_Ops->rpo_ClipChanged(rp);
    if (failed)
        osmark::set_io_error(IoErrNoMemory);
}

// The Region is kept in port coordinates, while the device takes device coordinates. The clip is
// therefore moved by the origin only for the duration of the install.
void apply_clip(RastPort* rp)
{
    if (rp->rp_Ops == nullptr || rp->rp_Ops->rpo_ClipChanged == nullptr)
        return;
    Region* clip = rp->rp_ClipRegion;
    const int64_t dx = rp->rp_OriginX;
    const int64_t dy = rp->rp_OriginY;
    if (clip == nullptr || (dx == 0 && dy == 0)) {
        install_clip_on_device(rp);
        return;
    }
    // When the move loses nothing, moving by (dx, dy) and then by (-dx, -dy) leaves the Region
    // exactly as it was.
    if (offset_is_exact(clip, dx, dy)) {
        offset_region(clip, dx, dy);
        install_clip_on_device(rp);
        offset_region(clip, -dx, -dy);
        return;
    }
    // Moved by the origin, some edge stops at an end of the coordinate range, and moving
    // back would not give it back: the level is kept aside and put back afterwards.
    try {
        // If this copy throws, the clip has not been moved yet.
        const std::vector<RectangleBox> kept = top_level_rects(clip);
        offset_region(clip, dx, dy);
        install_clip_on_device(rp);
        // The list still has the room for them: the move only dropped rectangles.
        (void)replace_top_level(clip, kept);
    } catch (const std::bad_alloc&) {
        // The device keeps the clip it had, which may be wider.
        port_node(rp).clip_not_on_device = true;
        osmark::set_io_error(IoErrNoMemory);
    }
}

}

extern "C" {

// Refusals return null, and a handler that has been listed stays listed whatever happens to the
// port below.
OSMARK_API RastPort* AllocRastPort(RastPortHandler* handler, HDC os_handle, uint32_t extra) noexcept
{
    PortLists& lists = port_lists();
    if (handler == nullptr)
        return nullptr;
    // OS window ports are made elsewhere, so their handler never enters the handler list and never
    // receives RPHM_FirstPort.
    if (handler == RastPortHandlerOSWindow)
        return __CreateOSWindowRastPort(os_handle);
    // RPHM_FirstPort is sent only when a handler is first listed. A non-zero answer refuses the
    // port, and the node is removed again so that a later call will ask once more.
    if (!handler_listed(handler)) {
        auto* node = static_cast<HandlerNode*>(AllocVec(sizeof(HandlerNode)));
        if (node == nullptr)
            return nullptr;
        node->handler = handler;
        link_head(lists.handlers, node);
        if (handler->rph_Hook != nullptr &&
            CallHookA(handler->rph_Hook, handler,
                      reinterpret_cast<void*>(uintptr_t{RPHM_FirstPort})) != 0) {
            unlink(lists.handlers, node);
            FreeVec(node);
            return nullptr;
        }
    }
    // Capping the extra bytes at 0xFFFF keeps the block size well within uint32_t.
    if (extra > 0xFFFFu)
        return nullptr;
    // The block holds the PortNode, the RastPort and the extra bytes. Zero-filling it means that
    // the origin, size, lock, styles, area pattern and back-fill hook all start at zero or null.
    auto* node = static_cast<PortNode*>(
        AllocVec(static_cast<uint32_t>(sizeof(PortNode) + sizeof(RastPort) + extra)));
    if (node == nullptr)
        return nullptr;
    std::memset(node, 0, sizeof(PortNode) + sizeof(RastPort) + extra);
    // The port sits directly after its node. node_of finds the node by a list search rather than
    // by pointer arithmetic.
    auto* rp = reinterpret_cast<RastPort*>(node + 1);
    node->port = rp;
    rp->rp_APen = 0;
    rp->rp_BPen = ColourSystem(5);
    rp->rp_DrMd = DrawModeOpaque;
    rp->rp_PenWidth = 1;
    rp->rp_BltCode = 0xCC0020u;
    // All bits set, which is also the value GetDrPt returns for a null port.
    rp->rp_LinePtrn = 0xFFFFFFFFu;
    rp->rp_OSHandle = os_handle;
    rp->rp_Handler = handler;
    rp->rp_Ops = handler->rph_Ops;
    // May be null. clip_of then makes the Region when the port's clip is next used.
    rp->rp_ClipRegion = NewRegion();
    rp->rp_Font = GetSystemFont();
    if (rp->rp_Font != nullptr)
        ++rp->rp_Font->tf_UseCount;
    // rp_BackFillHook is still null from the zero fill, so this installs the default back-fill.
    InstallRastPortHook(rp, 0);
    // The port is linked before rpo_Open, so that FreeRastPort on the refusal path below finds its
    // node and frees the block.
    link_head(lists.ports, node);
    if (rp->rp_Ops != nullptr && rp->rp_Ops->rpo_Open != nullptr) {
        // The handler refuses the port by writing 0. A refused port still goes through
        // FreeRastPort, so rpo_Close runs for it.
        int32_t accept = 1;
        rp->rp_Ops->rpo_Open(rp, &accept);
        if (accept == 0) {
            FreeRastPort(rp);
            return nullptr;
        }
    }
    return rp;
}

// The order is: rpo_Close while the port is intact, then the font, then the clip Region, and
// finally the node. A port with no node gets only the first three steps, and its memory is not
// freed here.
OSMARK_API void FreeRastPort(RastPort* rp) noexcept
{
    if (rp == nullptr)
        return;
    run(rp, &RastPortOps::rpo_Close);
    if (IsOpenFont(rp->rp_Font) != 0)
        CloseFont(rp->rp_Font);
    rp->rp_Font = nullptr;
    DisposeRegion(rp->rp_ClipRegion);
    rp->rp_ClipRegion = nullptr;
    // Walks waiting to visit this node are moved on to its successor, so none of them touches
    // freed memory.
    if (PortNode* node = node_of(rp); node != nullptr) {
        for (PortWalk* walk = port_lists().walks; walk != nullptr; walk = walk->outer) {
            if (walk->next == node)
                walk->next = node->succ;
        }
        unlink(port_lists().ports, node);
        FreeVec(node);
    }
}

// The window is opened with no tags on first use. If opening fails the result is null, and the
// next call tries again.
OSMARK_API RastPort* __GetRastPort(void) noexcept
{
    PortLists& lists = port_lists();
    if (lists.default_window == nullptr)
        lists.default_window = OpenWindowTagList(nullptr);
    return lists.default_window != nullptr ? lists.default_window->win_RPort : nullptr;
}

OSMARK_API HDC GetRPHandle(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_OSHandle : nullptr;
}

OSMARK_API void SetAPen(RastPort* rp, Colour colour) noexcept
{
    // Each setter returns early when the value is unchanged, so the handler's op is called only on
    // a real change.
    if (rp == nullptr || rp->rp_APen == colour)
        return;
    rp->rp_APen = colour;
    run(rp, &RastPortOps::rpo_PenChanged);
}

// Any one of the three fields differing causes all three to be stored, with a single
// rpo_PenChanged.
OSMARK_API void SetAPenData(RastPort* rp, const APenData* data) noexcept
{
    if (rp == nullptr || data == nullptr)
        return;
    if (rp->rp_APen == data->apd_Colour && rp->rp_PenWidth == data->apd_Width &&
        rp->rp_APenStyle == data->apd_Style)
        return;
    rp->rp_APen = data->apd_Colour;
    rp->rp_PenWidth = data->apd_Width;
    rp->rp_APenStyle = data->apd_Style;
    run(rp, &RastPortOps::rpo_PenChanged);
}

OSMARK_API void GetAPenData(const RastPort* rp, APenData* data) noexcept
{
    if (rp == nullptr || data == nullptr)
        return;
    data->apd_Colour = rp->rp_APen;
    data->apd_Width = rp->rp_PenWidth;
    data->apd_Style = rp->rp_APenStyle;
}

OSMARK_API Colour GetAPen(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_APen : ColourNone;
}

OSMARK_API void SetBPen(RastPort* rp, Colour colour) noexcept
{
    if (rp == nullptr || rp->rp_BPen == colour)
        return;
    rp->rp_BPen = colour;
    run(rp, &RastPortOps::rpo_BrushChanged);
}

OSMARK_API void SetBPenData(RastPort* rp, const BPenData* data) noexcept
{
    if (rp == nullptr || data == nullptr)
        return;
    if (rp->rp_BPen == data->bpd_Colour && rp->rp_BPenStyle == data->bpd_Style)
        return;
    rp->rp_BPen = data->bpd_Colour;
    rp->rp_BPenStyle = data->bpd_Style;
    run(rp, &RastPortOps::rpo_BrushChanged);
}

OSMARK_API Colour GetBPen(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_BPen : ColourNone;
}

OSMARK_API void GetBPenData(const RastPort* rp, BPenData* data) noexcept
{
    if (rp == nullptr || data == nullptr)
        return;
    data->bpd_Colour = rp->rp_BPen;
    data->bpd_Style = rp->rp_BPenStyle;
}

OSMARK_API void SetPenWidth(RastPort* rp, uint16_t width) noexcept
{
    if (rp == nullptr || rp->rp_PenWidth == width)
        return;
    rp->rp_PenWidth = width;
    run(rp, &RastPortOps::rpo_PenChanged);
}

OSMARK_API uint16_t GetPenWidth(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_PenWidth : 0;
}

OSMARK_API void SetDrMd(RastPort* rp, int32_t mode) noexcept
{
    if (rp == nullptr || rp->rp_DrMd == mode)
        return;
    rp->rp_DrMd = mode;
    run(rp, &RastPortOps::rpo_ModeChanged);
}

// Three separate setters run, so a handler can receive up to three op calls, one for each value
// that changed.
OSMARK_API void SetABDrMd(RastPort* rp, Colour a_pen, Colour b_pen, int32_t mode) noexcept
{
    SetAPen(rp, a_pen);
    SetBPen(rp, b_pen);
    SetDrMd(rp, mode);
}

// Unlike the pen setters, this always calls rpo_BrushChanged, even when the pattern is unchanged.
OSMARK_API void SetAfPt(RastPort* rp, BitMap* pattern) noexcept
{
    if (rp == nullptr)
        return;
    rp->rp_AreaPtrn = pattern;
    run(rp, &RastPortOps::rpo_BrushChanged);
}

OSMARK_API BitMap* GetAfPt(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_AreaPtrn : nullptr;
}

// Calls no op. The pattern position restarts at 0, so the new pattern begins with its first bit.
OSMARK_API void SetDrPt(RastPort* rp, uint32_t pattern) noexcept
{
    if (rp == nullptr)
        return;
    rp->rp_LinePtrn = pattern;
    rp->rp_LinePtrnPos = 0;
}

OSMARK_API uint32_t GetDrPt(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_LinePtrn : 0xFFFFFFFFu;
}

// Calls no op and does not reinstall the clip. apply_clip reads the new origin the next time the
// clip changes.
OSMARK_API void SetRastPortOrigin(RastPort* rp, int32_t x, int32_t y) noexcept
{
    if (rp == nullptr)
        return;
    rp->rp_OriginX = x;
    rp->rp_OriginY = y;
}

OSMARK_API void GetRastPortOrigin(const RastPort* rp, int32_t* x, int32_t* y) noexcept
{
    if (x != nullptr)
        *x = rp != nullptr ? rp->rp_OriginX : 0;
    if (y != nullptr)
        *y = rp != nullptr ? rp->rp_OriginY : 0;
}

OSMARK_API void GetRastPortSize(const RastPort* rp, int32_t* width, int32_t* height) noexcept
{
    if (width != nullptr)
        *width = rp != nullptr ? rp->rp_Width : 0;
    if (height != nullptr)
        *height = rp != nullptr ? rp->rp_Height : 0;
}

OSMARK_API void SetRPLock(RastPort* rp, int32_t lock) noexcept
{
    if (rp != nullptr)
        rp->rp_Lock = lock;
}

OSMARK_API int32_t GetRPLock(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_Lock : 0;
}

// Use counts follow the port: the old font's count drops only if that font is still open, and the
// new font's count always rises. FreeRastPort later hands the font to CloseFont.
OSMARK_API void SetFont(RastPort* rp, TextFont* font) noexcept
{
    // Only open fonts of the font list are taken.
    if (rp == nullptr || font == nullptr || font == rp->rp_Font || IsOpenFont(font) == 0)
        return;
    if (IsOpenFont(rp->rp_Font) != 0)
        --rp->rp_Font->tf_UseCount;
    rp->rp_Font = font;
    ++font->tf_UseCount;
    run(rp, &RastPortOps::rpo_FontChanged);
}

OSMARK_API TextFont* GetFont(const RastPort* rp) noexcept
{
    return rp != nullptr ? rp->rp_Font : nullptr;
}

// Values are encoded as follows: 0 means the default back-fill, 1 means none, and any other value
// is a Hook pointer. The previous hook is returned in the same encoding; for example, installing 1
// over the default returns 0.
OSMARK_API uintptr_t InstallRastPortHook(RastPort* rp, uintptr_t hook) noexcept
{
    if (rp == nullptr)
        return 0;
    Hook* previous = rp->rp_BackFillHook;
    if (hook == 0)
        rp->rp_BackFillHook = &g_default_back_fill;
    else if (hook == 1)
        rp->rp_BackFillHook = nullptr;
    else
        rp->rp_BackFillHook = reinterpret_cast<Hook*>(hook);
    if (previous == nullptr)
        return 1;
    if (previous == &g_default_back_fill)
        return 0;
    return reinterpret_cast<uintptr_t>(previous);
}

// Counts every recognised tag, even when its setter changed nothing. Unknown tags skip the count
// through continue. RPTAG_Size cannot be set.
OSMARK_API int32_t SetRPAttrsA(RastPort* rp, const TagItem* tags) noexcept
{
    if (rp == nullptr)
        return 0;
    int32_t applied = 0;
    auto* cursor = const_cast<TagItem*>(tags);
    // NextTagItem takes a non-const cursor, hence the const_cast above. The tags themselves are
    // not written here.
    while (TagItem* tag = NextTagItem(&cursor)) {
        const uintptr_t data = tag->ti_Data;
        switch (tag->ti_Tag) {
        case RPTAG_Font:
            SetFont(rp, reinterpret_cast<TextFont*>(data));
            break;
        case RPTAG_APen:
            SetAPen(rp, static_cast<Colour>(data));
            break;
        case RPTAG_BPen:
            SetBPen(rp, static_cast<Colour>(data));
            break;
        case RPTAG_DrMd:
            SetDrMd(rp, static_cast<int32_t>(data));
            break;
        case RPTAG_LinePtrn:
            SetDrPt(rp, static_cast<uint32_t>(data));
            break;
        case RPTAG_AreaPtrn:
            SetAfPt(rp, reinterpret_cast<BitMap*>(data));
            break;
        case RPTAG_PenWidth:
            SetPenWidth(rp, static_cast<uint16_t>(data));
            break;
        // The data points to two int32_t values, x then y. A null pointer sets the origin to (0,
        // 0).
        case RPTAG_Origin: {
            const auto* pair = reinterpret_cast<const int32_t*>(data);
            SetRastPortOrigin(rp, pair != nullptr ? pair[0] : 0, pair != nullptr ? pair[1] : 0);
            break;
        }
        case RPTAG_Lock:
            // Any non-zero data locks the port with the value 1.
            SetRPLock(rp, data != 0 ? 1 : 0);
            break;
        default:
            continue;
        }
        ++applied;
    }
    return applied;
}

// Pairs are read into a 16-slot list in batches of at most 15, with TagEnd in the last slot. With
// 20 pairs, SetRPAttrsA sees 15 and then 5. With exactly 15, a second, empty batch reads the
// TagEnd.
OSMARK_API int32_t SetRPAttrs(RastPort* rp, ...) noexcept
{
    // The tags follow inline as tag, data pairs up to TagEnd.
    va_list arguments;
    va_start(arguments, rp);
    TagItem tags[16];
    int32_t applied = 0;
    bool done = false;
    while (!done) {
        size_t count = 0;
        while (count < 15) {
            const auto tag = static_cast<Tag>(va_arg(arguments, uintptr_t));
            if (tag == TagEnd) {
                done = true;
                break;
            }
            tags[count].ti_Tag = tag;
            tags[count].ti_Data = va_arg(arguments, uintptr_t);
            ++count;
        }
        // This is slot 15 at most, which is always within the array.
        tags[count].ti_Tag = TagEnd;
        tags[count].ti_Data = 0;
        applied += SetRPAttrsA(rp, tags);
    }
    va_end(arguments);
    return applied;
}

// A tag is answered only when its data is non-zero. For scalar tags the data is overwritten with
// the answer. For Origin, Size and ClipArea it must point to storage that receives the answer.
OSMARK_API int32_t GetRPAttrsA(RastPort* rp, TagItem* tags) noexcept
{
    if (rp == nullptr)
        return 0;
    int32_t answered = 0;
    TagItem* cursor = tags;
    while (TagItem* tag = NextTagItem(&cursor)) {
        // A zero data word means the tag is not asked for. An answer of 0 therefore makes the same
        // list skip that tag on a second call.
        if (tag->ti_Data == 0)
            continue;
        switch (tag->ti_Tag) {
        case RPTAG_Font:
            tag->ti_Data = reinterpret_cast<uintptr_t>(GetFont(rp));
            break;
        case RPTAG_APen:
            tag->ti_Data = GetAPen(rp);
            break;
        case RPTAG_BPen:
            tag->ti_Data = GetBPen(rp);
            break;
        case RPTAG_DrMd:
            tag->ti_Data = static_cast<uintptr_t>(static_cast<intptr_t>(GetDrMd(rp)));
            break;
        case RPTAG_LinePtrn:
            tag->ti_Data = GetDrPt(rp);
            break;
        case RPTAG_AreaPtrn:
            tag->ti_Data = reinterpret_cast<uintptr_t>(GetAfPt(rp));
            break;
        case RPTAG_PenWidth:
            // The width goes through int16_t, so a width of 65535 comes back as all bits set.
            tag->ti_Data = static_cast<uintptr_t>(
                static_cast<intptr_t>(static_cast<int16_t>(GetPenWidth(rp))));
            break;
        case RPTAG_Origin: {
            auto* pair = reinterpret_cast<int32_t*>(tag->ti_Data);
            GetRastPortOrigin(rp, &pair[0], &pair[1]);
            break;
        }
        case RPTAG_Size: {
            auto* pair = reinterpret_cast<int32_t*>(tag->ti_Data);
            GetRastPortSize(rp, &pair[0], &pair[1]);
            break;
        }
        case RPTAG_Lock:
            tag->ti_Data = static_cast<uintptr_t>(static_cast<intptr_t>(GetRPLock(rp)));
            break;
        case RPTAG_ClipArea:
            GetClipArea(rp, reinterpret_cast<RectangleBox*>(tag->ti_Data));
            break;
        default:
            continue;
        }
        ++answered;
    }
    return answered;
}

OSMARK_API int32_t GetRPAttrs(RastPort* rp, ...) noexcept
{
    // Inline pairs are the caller's own words: answers go back through a copy, so
    // only the pointer-carrying tags (origin, size, clip area) reach the caller.
    va_list arguments;
    va_start(arguments, rp);
    int32_t answered = 0;
    for (;;) {
        const auto tag = static_cast<Tag>(va_arg(arguments, uintptr_t));
        if (tag == TagEnd)
            break;
        // Each pair gets its own two-item list, so GetRPAttrsA runs once per tag and its count
        // adds up across calls.
        TagItem one[2] = {{tag, va_arg(arguments, uintptr_t)}, {TagEnd, 0}};
        answered += GetRPAttrsA(rp, one);
    }
    va_end(arguments);
    return answered;
}

// A null handler visits every port. The walk is pushed onto the walk list so that FreeRastPort can
// move it past ports freed during the walk.
OSMARK_API void WalkRastPorts(RastPortHandler* handler, RastPortWalkFunc func,
                              uintptr_t value) noexcept
{
    if (func == nullptr)
        return;
    // Ports made during the walk come before its start and are not visited, so it ends.
    PortLists& lists = port_lists();
    PortWalk walk{lists.ports, lists.walks};
    lists.walks = &walk;
    // The successor is taken before the call, so the function may free the port it was given.
    while (PortNode* node = walk.next) {
        walk.next = node->succ;
        if (handler == nullptr || node->port->rp_Handler == handler)
            func(node->port, value);
    }
    // The walk must be unlinked here because its record is a local variable.
    lists.walks = walk.outer;
}

// Only listed handlers that have a hook are asked to rebuild, pens first and then brushes.
OSMARK_API void RefreshRastPortPens(void) noexcept
{
    for (HandlerNode* node = port_lists().handlers; node != nullptr; node = node->succ) {
        if (node->handler->rph_Hook == nullptr)
            continue;
        CallHookA(node->handler->rph_Hook, node->handler,
                  reinterpret_cast<void*>(uintptr_t{RPHM_RebuildPens}));
        CallHookA(node->handler->rph_Hook, node->handler,
                  reinterpret_cast<void*>(uintptr_t{RPHM_RebuildBrushes}));
    }
}

OSMARK_API void FlushRastPort(RastPort* rp) noexcept
{
    if (rp != nullptr)
        run(rp, &RastPortOps::rpo_Flush);
}

// Clears the port and handler lists, but not the walks or the default window. Clean-up is
// registered before the default port is opened, and the closer after it.
OSMARK_API void InitialiseRastPorts(void) noexcept
{
    port_lists().ports = nullptr;
    port_lists().handlers = nullptr;
    AddExitProc(&LibraryExitList, clean_up_rast_ports);
    // The default port is opened now rather than on first use. Its result is not checked, and a
    // failure leaves a later __GetRastPort to try again.
    __GetRastPort();
    AddExitProc(&LibraryExitList, close_default_rast_port);
}
}
