// GDI objects behind the handles of gdi.h.
//
// Every pen, brush, font, bitmap, region and device context is a GdiObject owned by
// the process's GDI table. A handle is a number naming a table entry, never reused, so
// a deleted or made-up handle is refused instead of dereferenced. The objects
// themselves take no lock: as on Win32, one DC is used by one thread at a time.
#ifndef PLATFORM_GDI_GDI_OBJECTS_H
#define PLATFORM_GDI_GDI_OBJECTS_H

#include "gdi/gdi_raster.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::gdi {

enum class ObjectKind : uint8_t {
    Pen,
    Brush,
    Font,
    Bitmap,
    Region,
    DeviceContext
};

class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : m_kind(kind) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject() = default;

    ObjectKind kind() const { return m_kind; }
    HGDIOBJ handle() const { return reinterpret_cast<HGDIOBJ>(m_handle); }
    void set_handle(uintptr_t value) { m_handle = value; }

    // Stock objects carry their GetStockObject name and outlive DeleteObject.
    bool is_stock() const { return m_stock_name != nullptr; }
    const char* stock_name() const { return m_stock_name; }
    void make_stock(const char* name) { m_stock_name = name; }

    // Number of DCs (and saved levels of DCs) that have the object selected. Counted
    // atomically: a stock object is selected into every new DC, whichever thread makes
    // it. A selected bitmap cannot be deleted; a selected pen, brush or font can, and
    // is then freed when the last DC lets go of it (release_selection).
    //
    // Beside the selections, the same atomic word counts the calls that use the object
    // for their while (pins: a bitmap read or written, a region combined) and holds the
    // mark of a DeleteObject made while it was selected or pinned, so that the last
    // holder letting go and DeleteObject on other threads each see all of it at the same
    // moment: exactly one of them frees the object, and the holder that lets go reads
    // nothing of it after its own step.
    int selections() const { return static_cast<int>(m_holds.load() & kSelectionCount); }
    // Whether a DC or a call holds the object.
    bool is_held() const { return (m_holds.load() & kHoldCount) != 0; }
    void add_selection() { m_holds.fetch_add(1); }
    // Lets go of one selection. True when it was the last hold of an object deleted
    // meanwhile: the caller is then the one to free it.
    [[nodiscard]] bool remove_selection() { return m_holds.fetch_sub(1) == (kDeletePending | 1u); }
    void add_pin() { m_holds.fetch_add(kPinOne); }
    // Lets go of one pin; true as remove_selection.
    [[nodiscard]] bool remove_pin()
    {
        return m_holds.fetch_sub(kPinOne) == (kDeletePending | kPinOne);
    }

    // DeleteObject was called while the object was held.
    bool is_delete_pending() const { return (m_holds.load() & kDeletePending) != 0; }
    // Marks the object deleted; true when it was still held then, and the last holder
    // to let go frees it. False: nothing held it any more, and the caller frees it.
    [[nodiscard]] bool mark_delete_pending()
    {
        return (m_holds.fetch_or(kDeletePending) & kHoldCount) != 0;
    }

private:
    ObjectKind m_kind;
    uintptr_t m_handle = 0;
    const char* m_stock_name = nullptr;
    // Selections in the low half, pins above them, the mark in the top bit.
    static constexpr uint64_t kDeletePending = uint64_t{1} << 63;
    static constexpr uint64_t kHoldCount = kDeletePending - 1;
    static constexpr uint64_t kSelectionCount = (uint64_t{1} << 32) - 1;
    static constexpr uint64_t kPinOne = uint64_t{1} << 32;
    std::atomic<uint64_t> m_holds{0};
};

// Frees the object of the handle if it is still live, was deleted while held and is
// held nowhere any more.
void free_deleted_object(HGDIOBJ handle) noexcept;

// Lets go of one selection of the object; the last one frees an object that was deleted
// while it was selected. Inlined: DCs swap pens per drawn item.
inline void release_selection(GdiObject& object) noexcept
{
    // Read while this selection still keeps the object: once it is let go, DeleteObject
    // on another thread may free the object at any moment.
    const HGDIOBJ handle = object.handle();
    if (!object.remove_selection()) [[likely]]
        return;
    free_deleted_object(handle);
}

class Pen final : public GdiObject {
public:
    explicit Pen(const LOGPEN& record) : GdiObject(ObjectKind::Pen), m_record(record) {}
    const LOGPEN& record() const { return m_record; }
    bool draws() const { return m_record.lopnStyle != PS_NULL; }
    // Pens wider than one pixel are geometric: round ends and joins.
    bool is_wide() const { return m_record.lopnWidth.x > 1; }

private:
    LOGPEN m_record;
};

class Brush final : public GdiObject {
public:
    explicit Brush(const LOGBRUSH& record) : GdiObject(ObjectKind::Brush), m_record(record) {}
    const LOGBRUSH& record() const { return m_record; }
    bool paints() const { return m_record.lbStyle != BS_NULL; }

private:
    LOGBRUSH m_record;
};

// What Qt made of a font's record, made on first use and shared by every font with
// the same record (gdi_text.cpp).
struct FontRealization;

class Font final : public GdiObject {
public:
    explicit Font(const LOGFONTA& record);
    ~Font() override;
    const LOGFONTA& record() const { return m_record; }
    // NULL when no Qt GUI application can be had.
    FontRealization* realization();

private:
    LOGFONTA m_record;
    std::shared_ptr<FontRealization> m_realization;
};

class DeviceContext;

// A bitmap of 32-bit pixels. A DIB section owns its pixels; the default bitmap of
// memory DCs has none. A monochrome bitmap keeps colour indices in them (see Surface)
// and, as a 1-bit DIB section, also the packed rows its caller sees, which GdiFlush
// brings up to date and which are read back when the bitmap is selected.
class Bitmap final : public GdiObject {
public:
    Bitmap(int width, int height, bool top_down, uint32_t* pixels);
    ~Bitmap() override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool top_down() const { return m_top_down; }
    uint32_t* pixels() const { return m_pixels; }
    Surface surface() const;

    bool is_mono() const { return m_mono; }
    const uint32_t* palette() const { return m_palette; }
    // Makes the bitmap monochrome with the two colours (0x00RRGGBB); with packed rows
    // (calloc'd, owned from now on) it is a 1-bit DIB section.
    void make_mono(uint32_t colour0, uint32_t colour1, uint8_t* packed);
    void set_palette(int index, uint32_t colour) { m_palette[index] = colour; }
    uint8_t* packed() const { return m_packed; }
    int packed_stride() const { return ((m_width + 31) / 32) * 4; }
    // Between the packed rows and the pixels.
    void pixels_to_packed() const;
    void packed_to_pixels();

    // Made by CreateDIBSection (GetObjectA then describes it as a DIBSECTION).
    bool is_dib_section() const { return m_dib_section; }
    void set_dib_section() { m_dib_section = true; }

private:
    int m_width;
    int m_height;
    bool m_top_down;
    uint32_t* m_pixels; // from calloc; NULL for the default bitmap
    bool m_mono = false;
    bool m_dib_section = false;
    uint32_t m_palette[2] = {0, 0x00FFFFFFu};
    uint8_t* m_packed = nullptr;
};

// Brings the packed rows of every 1-bit DIB section up to date.
void flush_packed_sections() noexcept;
// A 1-bit DIB section of the header (its two colours from the table); *bits receives
// the packed rows.
HBITMAP create_mono_section(const BITMAPINFO* info, void** bits);

class Region final : public GdiObject {
public:
    explicit Region(QRegion region) : GdiObject(ObjectKind::Region), m_region(std::move(region)) {}
    const QRegion& region() const { return m_region; }
    void set_region(QRegion region) { m_region = std::move(region); }

private:
    QRegion m_region;
};

// What a DC's clip holds outside the rectangle it was worked out on. A clip call on a DC
// without a clip combines with the whole surface, and the DC keeps the result cut to
// that surface; a memory DC may take a larger bitmap afterwards, which is clipped as a
// fresh DC given the same calls would clip it. So the part beyond the rectangle is kept
// too: in the usual case, everything beyond it (Rest), held as a kind alone, so that
// painters' clips within the surface cost nothing more.
struct ClipBeyond {
    enum class Kind : uint8_t {
        None,   // the clip holds nothing beyond what the DC keeps
        Rest,   // everything outside `base`
        Region, // `region`, which lies outside `base`
    };
    Kind kind = Kind::None;
    QRect base;
    QRegion region;
};

enum class PathState : uint8_t {
    None,
    Open,
    Closed
};

// The state of a device context; every member is the Win32 attribute of that name.
class DeviceContext final : public GdiObject {
public:
    enum class Target : uint8_t {
        Memory,
        Pixels
    };

    explicit DeviceContext(Target target);
    ~DeviceContext() override;

    Target target() const { return m_target; }
    // The pixels that the DC draws on: its bitmap's, or the caller's for a DC over
    // pixels. Kept up to date by every change of either, since every drawing call
    // asks for it; asking marks the DC as drawn on, so that a window DC's drawing can
    // be shown while the DC is still held (take_drawn). Calls that only look at the
    // pixels or their size ask read_surface instead.
    const Surface& surface() const
    {
        m_drawn.store(true, std::memory_order_release);
        return m_surface;
    }
    const Surface& read_surface() const { return m_surface; }
    // Whether the DC was drawn on since the last call; clears the mark. Any thread.
    bool take_drawn() { return m_drawn.exchange(false, std::memory_order_acq_rel); }

    Pen& pen() const { return *m_pen; }
    Brush& brush() const { return *m_brush; }
    Font& font() const { return *m_font; }
    Bitmap* bitmap() const { return m_bitmap; }

    // The handle of the object that was selected before, or NULL when the object does
    // not fit. The previous object may be gone by the time this returns: one deleted
    // while it was selected is freed as the DC lets go of it. For an object that no
    // other thread can delete meanwhile (one the caller made, or holds selected in
    // another DC); SelectObject takes its selection with take_selection instead.
    HGDIOBJ select(GdiObject& object)
    {
        object.add_selection();
        return select_taken(object);
    }
    // The same with the selection already taken for this DC, which passes to it; when
    // the object does not fit, or the bitmap's clip mask cannot be had (std::bad_alloc),
    // the selection is let go of.
    HGDIOBJ select_taken(GdiObject& object);
    void set_external_surface(const Surface& surface) { take_surface(surface); }
    // A bitmap the DC made itself (the recording DC's surface), deleted with it.
    void set_own_bitmap(HGDIOBJ bitmap) { m_own_bitmap = bitmap; }
    HGDIOBJ own_bitmap() const { return m_own_bitmap; }
    // Lets go of every selected object, before the DC is deleted.
    void release_selections();

    // The clip region in device coordinates; none: the whole surface. With clip(), it
    // is the clip, as far as the rectangle clip_beyond().base reaches when clip_beyond()
    // holds anything.
    const std::optional<QRegion>& clip() const { return m_clip; }
    const ClipBeyond& clip_beyond() const { return m_clip_beyond; }
    // Each clip setter changes the DC whole or, out of memory, throws std::bad_alloc and
    // leaves it as it was.
    // A clip that holds nothing beyond the region (SelectClipRgn).
    void set_clip(std::optional<QRegion> clip) { set_clip(std::move(clip), ClipBeyond{}); }
    void set_clip(std::optional<QRegion> clip, ClipBeyond beyond);
    // What the clip holds beyond its base alone, the region kept.
    void set_clip_beyond(ClipBeyond beyond) noexcept { m_clip_beyond = std::move(beyond); }
    // The region, with what the clip holds beyond its base kept (none without a region).
    void set_clip_region(std::optional<QRegion> clip)
    {
        // Painters' clips hold nothing beyond: no region is shared for them.
        set_clip(std::move(clip),
                 m_clip_beyond.kind == ClipBeyond::Kind::None ? ClipBeyond{} : m_clip_beyond);
    }

    // A clip put in place for the while of one call (a clipped text's box) is taken
    // back by put_back_clip, which allocates nothing: from hold_clip on, no other clip
    // changes the mask that the held one has over the surface.
    struct HeldClip {
        std::optional<QRegion> clip;
        ClipBeyond beyond;
        Surface surface;
        int mask = -1; // the index of the mask the surface carries; -1 for none
    };
    // One clip is held at a time.
    HeldClip hold_clip() noexcept;
    void put_back_clip(HeldClip&& held) noexcept;

    int arc_direction = 1; // AD_COUNTERCLOCKWISE
    int stretch_mode = 1;  // BLACKONWHITE

    // The logical point drawn at device pixel (0, 0) (SetWindowOrgEx). Every call that
    // takes logical coordinates maps them with to_device as it starts; the raster code
    // below works in device pixels only.
    POINT window_origin{0, 0};
    bool has_origin() const { return window_origin.x != 0 || window_origin.y != 0; }
    int64_t device_x(int64_t x) const { return x - window_origin.x; }
    int64_t device_y(int64_t y) const { return y - window_origin.y; }
    // Maps a logical point to device coordinates in place; false (the point unchanged)
    // when the result leaves the 32-bit range.
    bool to_device(int& x, int& y) const
    {
        const int64_t dx = device_x(x);
        const int64_t dy = device_y(y);
        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
            return false;
        x = static_cast<int>(dx);
        y = static_cast<int>(dy);
        return true;
    }
    bool to_device(RECT& rect) const
    {
        int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
        if (!to_device(left, top) || !to_device(right, bottom))
            return false;
        rect = RECT{left, top, right, bottom};
        return true;
    }

    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF background_colour = RGB(255, 255, 255);
    int background_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT text_align = TA_TOP | TA_LEFT | TA_NOUPDATECP;
    POINT position{0, 0};
    // Moves the current position with one 64-bit store: the next LineTo reads the
    // position whole, and a store in two halves would stall that read.
    void set_position(LONG x, LONG y)
    {
        static_assert(sizeof(POINT) == sizeof(uint64_t) && offsetof(POINT, y) == sizeof(LONG));
        uint64_t packed = 0;
        if constexpr (std::endian::native == std::endian::little)
            packed = uint64_t{static_cast<uint32_t>(x)} | uint64_t{static_cast<uint32_t>(y)} << 32;
        else
            packed = uint64_t{static_cast<uint32_t>(x)} << 32 | uint64_t{static_cast<uint32_t>(y)};
        std::memcpy(&position, &packed, sizeof packed);
    }

    // The bounding box of the update region that a paint DC is limited to; the whole
    // surface when `limited` is false (GetClipBox).
    bool limited = false;
    RECT limit_box{0, 0, 0, 0};

    // Path bracket: while Open, figures go to `path` instead of the surface.
    PathState path_state = PathState::None;
    QPainterPath path;
    bool figure_open = false;

    // Where TextOutA draws small coverage masks (gdi_shapes.h), kept between calls.
    QImage& scratch_mask() { return m_scratch_mask; }

    // SaveDC and RestoreDC: the state kept is the selected pen, brush and font, the clip
    // region, the window origin, the colours, modes, text alignment, current position,
    // arc direction and stretch mode. A kept object counts as selected, so that it
    // cannot be deleted while it waits to be selected again.
    // The new level (1 for the first), or 0 when memory fails.
    [[nodiscard]] int save_state() noexcept;
    // Puts back the state of the level (negative: counted back from the last saved,
    // -1 the last) and drops it and every later one. Nothing changes for a level not
    // saved, nor when memory runs out for the clip's mask.
    enum class Restored : uint8_t {
        Done,
        NoSuchLevel,
        NoMemory
    };
    Restored restore_state(int level) noexcept;
    int saved_levels() const { return static_cast<int>(m_saved.size()); }

    // The log of a recording DC.
    bool is_recording() const { return m_recording; }
    void start_recording() { m_recording = true; }
    std::string& log() { return m_log; }
    // Every drawing call logs through here: inlined, so a DC that does not record pays a
    // test of a flag, not a call with its arguments. clang (the fuzz targets' compiler)
    // cannot pass variable arguments on unchanged, so there it stays a call.
#if defined(__clang__)
    __attribute__((format(printf, 2, 3))) void record(const char* format, ...);
#else
    __attribute__((always_inline, format(printf, 2, 3))) inline void record(const char* format, ...)
    {
        if (m_recording) [[unlikely]]
            record_line(format, __builtin_va_arg_pack());
    }
#endif

private:
    // Called by record only, whose callers' formats the compiler has checked.
    void record_line(const char* format, ...);
    void record_line_from(const char* format, va_list arguments);

    Target m_target;
    Pen* m_pen;
    Brush* m_brush;
    Font* m_font;
    Bitmap* m_bitmap = nullptr;
    Surface m_surface;
    HGDIOBJ m_own_bitmap = nullptr;
    std::optional<QRegion> m_clip;
    ClipBeyond m_clip_beyond;
    // Before a surface that reaches beyond the clip's base is clipped: takes what the
    // clip holds over it into the region.
    static void widen_clip_base(QRegion& clip, ClipBeyond& beyond, const QRect& whole);
    // A byte a pixel, 1 inside the region, laid out as the pixels of a surface of the
    // size and stride. Two are kept: painters switch between a clip and that clip cut to
    // a rectangle (ExtTextOutW, a cell), so one stays as the first and the other follows
    // the rectangles by the pixels that change, instead of a whole surface each time.
    struct ClipMask {
        std::vector<uint8_t> bytes;
        QRegion region;
        int width = 0;
        int height = 0;
        ptrdiff_t stride = 0;
        uint64_t used = 0;
    };
    ClipMask m_clip_masks[2];
    uint64_t m_clip_clock = 0;
    // The index of the mask that a held clip keeps (hold_clip); -1 for none.
    int m_kept_mask = -1;
    // Sets the surface and puts the clip mask over it; out of memory, throws
    // std::bad_alloc with the DC as it was.
    void take_surface(const Surface& surface);
    // The surface and the clip (taken from the arguments) with the mask over them, put
    // in place together or, out of memory, not at all.
    void install(const Surface& surface, std::optional<QRegion>& clip, ClipBeyond& beyond);
    struct SavedState {
        Pen* pen;
        Brush* brush;
        Font* font;
        std::optional<QRegion> clip;
        ClipBeyond clip_beyond;
        POINT window_origin;
        COLORREF text_colour;
        COLORREF background_colour;
        int background_mode;
        int rop2;
        UINT text_align;
        POINT position;
        int arc_direction;
        int stretch_mode;
    };
    std::vector<SavedState> m_saved;
    // Lets go of the objects of the saved levels from index `keep` on and drops them.
    void drop_saved_from(size_t keep);
    bool m_recording = false;
    std::string m_log;
    QImage m_scratch_mask;
    // Set by surface(): the DC may run on another thread than the one that shows it.
    mutable std::atomic<bool> m_drawn{false};
};

// ---- The GDI table ----------------------------------------------------------------
//
// A handle names a slot of the table and the generation of that slot: a slot is taken
// again after its object is deleted, but with the next generation, so its old handle
// stays refused. Lookups read the slot without a lock; creation and deletion take one,
// and so do the calls that must find an object that another thread may delete meanwhile
// (take_selection, pin_object, look_at_object).

namespace table {

// Slot handles count in steps of 4 from here. They lie far above the kernel's handles,
// so a kernel handle passed by mistake is refused too.
constexpr uintptr_t kFirstHandle = uintptr_t{0x7A} << 32;
constexpr uintptr_t kHandleStep = 4;
constexpr unsigned kSlotBits = 24;
constexpr uint32_t kMaxSlots = uint32_t{1} << kSlotBits;
constexpr uint32_t kChunkSlots = 4096;
constexpr uint32_t kChunkCount = kMaxSlots / kChunkSlots;
// A slot whose generation reaches this is not taken again.
constexpr uint64_t kLastGeneration = (uint64_t{1} << 32) - 1;
// Every handle that a slot can give lies below kFirstHandle + kHandleSpan.
constexpr uintptr_t kHandleSpan = ((kLastGeneration + 1) << kSlotBits) * kHandleStep;

struct Slot {
    std::atomic<uintptr_t> handle{0}; // 0 while the slot is free
    std::atomic<GdiObject*> object{nullptr};
    uint64_t generation = 0; // of the next handle; changed under the table's lock
    uint32_t next_free = 0;
};

// Chunks of slots, made as the table grows and never moved or freed.
extern std::atomic<Slot*> g_chunks[kChunkCount];

// The slot that a handle names, whether or not it is live; NULL for none.
inline Slot* slot_of(uintptr_t value) noexcept
{
    const uintptr_t offset = value - kFirstHandle; // wraps for the handles below
    if (offset >= kHandleSpan || offset % kHandleStep != 0)
        return nullptr;
    const auto index = static_cast<uint32_t>((offset / kHandleStep) & (kMaxSlots - 1));
    Slot* chunk = g_chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk != nullptr ? chunk + index % kChunkSlots : nullptr;
}

// Stock objects and the error of an unknown handle.
GdiObject* object_of_other(HGDIOBJ handle) noexcept;

}

// Adds the object and gives it a handle; NULL with ERROR_NOT_ENOUGH_MEMORY when the
// table cannot grow (the object is then freed).
HGDIOBJ add_object(std::unique_ptr<GdiObject> object) noexcept;

// A new pen; pens come and go per drawn item, so their memory is recycled.
HGDIOBJ add_pen(const LOGPEN& record) noexcept;

// The object of a live handle, or NULL with ERROR_INVALID_HANDLE.
[[gnu::always_inline]] inline GdiObject* object_of(HGDIOBJ handle) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (table::Slot* slot = table::slot_of(value); slot != nullptr) {
        if (slot->handle.load(std::memory_order_acquire) == value) {
            GdiObject* object = slot->object.load(std::memory_order_acquire);
            // Read again: a deletion on another thread may have emptied the slot.
            if (slot->handle.load(std::memory_order_relaxed) == value)
                return object;
        }
    }
    return table::object_of_other(handle);
}

template <typename T>
constexpr ObjectKind kind_of();
template <>
constexpr ObjectKind kind_of<Pen>()
{
    return ObjectKind::Pen;
}
template <>
constexpr ObjectKind kind_of<Brush>()
{
    return ObjectKind::Brush;
}
template <>
constexpr ObjectKind kind_of<Font>()
{
    return ObjectKind::Font;
}
template <>
constexpr ObjectKind kind_of<Bitmap>()
{
    return ObjectKind::Bitmap;
}
template <>
constexpr ObjectKind kind_of<Region>()
{
    return ObjectKind::Region;
}
template <>
constexpr ObjectKind kind_of<DeviceContext>()
{
    return ObjectKind::DeviceContext;
}

// NULL with ERROR_INVALID_HANDLE for an object of the wrong kind; NULL alone when there
// is none (object_of has said why).
std::nullptr_t wrong_kind(const GdiObject* object) noexcept;

// The object of a live handle when it is a T, or NULL with ERROR_INVALID_HANDLE.
template <typename T>
[[gnu::always_inline]] inline T* object_of_kind(const void* handle) noexcept
{
    GdiObject* object = object_of(const_cast<void*>(handle));
    if (object != nullptr && object->kind() == kind_of<T>()) [[likely]]
        return static_cast<T*>(object);
    return wrong_kind(object);
}

// Why take_selection found nothing to select.
enum class Untaken : uint8_t {
    NoObject, // the handle is not live (ERROR_INVALID_HANDLE set)
    Region,   // a region (SelectObject answers HGDI_ERROR)
    Deleted,  // deleted while a DC holds it (ERROR_INVALID_HANDLE set)
    NoFit     // not a DC's object, a bitmap in another DC or for a DC without one
};

// The object of the handle with one selection taken for the DC, or NULL with the reason.
// The lookup, the checks and the count's step happen under the table's lock, where
// DeleteObject looks and frees: the object found cannot be freed before its selection
// is taken, and one that DeleteObject marked is not taken up again. A recording DC's
// description of a live object is written to `description` (empty when memory fails).
GdiObject* take_selection(HGDIOBJ handle, const DeviceContext& dc, Untaken& why,
                          std::string* description) noexcept;

// The object of the handle when it is of the kind, with one pin taken; NULL with
// ERROR_INVALID_HANDLE for a handle not live, of another kind, or deleted while held.
// Looked up and pinned under the table's lock, where DeleteObject looks and frees.
GdiObject* pin_object(const void* handle, ObjectKind kind) noexcept;
// Lets go of a pin; the last hold of an object deleted meanwhile frees it.
void release_pin(GdiObject& object) noexcept;

// A bitmap or region that a call uses while other threads may delete it: pinned for the
// while of the call. DeleteObject of a pinned object succeeds, its handle is refused
// from then on, and the object is freed when the last pin goes.
template <typename T>
class Pinned {
public:
    explicit Pinned(const void* handle) noexcept
        : m_object(static_cast<T*>(pin_object(handle, kind_of<T>())))
    {
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
    ~Pinned()
    {
        if (m_object != nullptr)
            release_pin(*m_object);
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object;
};

// Calls look(object, context) for the object of a live handle (a stock one too) while no
// other thread can free it, which for a table's object is under the table's lock: `look`
// only copies out a few fields. False, with ERROR_INVALID_HANDLE, for a handle not live.
bool look_at_object(HGDIOBJ handle, void (*look)(const GdiObject&, void*), void* context) noexcept;
template <typename Look>
bool look_at_object(HGDIOBJ handle, Look&& look) noexcept
{
    return look_at_object(
        handle,
        [](const GdiObject& object, void* context) {
            (*static_cast<std::remove_reference_t<Look>*>(context))(object);
        },
        &look);
}

// Deletes the bitmap of the handle if it is still live and selected nowhere; sets no
// error. A recording DC's own bitmap goes so as it goes, unless the caller has moved it.
void delete_unselected_bitmap(HGDIOBJ handle) noexcept;

// What delete_object does with the handle of a DC: DeleteObject refuses it (a DC goes
// with DeleteDC), DeleteDC deletes it.
enum class DcHandle : uint8_t {
    Refuse,
    Delete
};

// Frees a live, non-stock object. A pen, brush or font that a DC still holds stays
// (its handle live) until the last DC lets go of it, and any object that a call has
// pinned until the last pin goes; a bitmap still selected is refused with
// ERROR_INVALID_PARAMETER. FALSE with the last error set for a handle that is not
// live (TRUE without effect for a stock object), and with ERROR_INVALID_HANDLE for a DC
// that is refused. Everything is looked at under the table's lock: a pen, brush or font
// deleted before may be freed at any moment by the last DC on another thread.
BOOL delete_object(HGDIOBJ handle, DcHandle dc_handle = DcHandle::Delete) noexcept;

// The stock object of a GetStockObject index, or NULL.
GdiObject* stock_object(int index) noexcept;
// The 1-by-1 bitmap that a new memory DC holds.
Bitmap& default_bitmap() noexcept;

size_t live_object_count() noexcept;

// Limits of a 32-bit surface, checked before anything is allocated.
constexpr int64_t kMaxSurfaceSide = 65536;
// The device plane on which every surface lies.
inline constexpr QRect kSurfacePlane(0, 0, kMaxSurfaceSide, kMaxSurfaceSide);
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 30;

// A cleared 32-bit DIB of width by height pixels; NULL with ERROR_INVALID_PARAMETER
// for a size outside the limits or ERROR_NOT_ENOUGH_MEMORY.
std::unique_ptr<Bitmap> make_dib(int64_t width, int64_t height, bool top_down) noexcept;

// Writes the object as the recording DC logs it: "pen PS_SOLID 1 0x0000FF", a stock
// object by its name, "NULL" for none.
std::string describe_object(const GdiObject* object);

}

#endif
