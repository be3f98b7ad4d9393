// The GDI table, the stock objects and the selection rules of device contexts.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace platform::gdi {
namespace {

using table::kHandleStep;
// Stock objects have fixed handles just below the slots' handles.
constexpr uintptr_t kStockHandles = table::kFirstHandle - 0x1000;

constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
constexpr int kDefaultBitmapSlot = kStockCount;

LOGFONTA stock_font(LONG height, LONG weight, BYTE pitch_and_family, const char* face)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfPitchAndFamily = pitch_and_family;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

constexpr uint32_t kNoSlot = UINT32_MAX;
// Storage of deleted pens kept for the next CreatePen.
constexpr size_t kPenPoolSize = 64;

// Creating and deleting an object holds the table for a few dozen instructions, and
// pens come and go per drawn item: a spin lock costs a fraction of a mutex there.
class SpinLock {
public:
    void lock() noexcept
    {
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_locked{false};
};

struct GdiTable {
    SpinLock spin;
    uint32_t used = 0; // slots ever taken, in order
    uint32_t free_head = kNoSlot;
    size_t live = 0;
    GdiObject* stock[kStockCount + 1] = {};
    void* pen_pool[kPenPoolSize] = {};
    size_t pooled_pens = 0;

    GdiTable();
    void add_stock(int slot, const char* name, std::unique_ptr<GdiObject> object);
    // Gives the object a free slot and its handle; 0 when the table is full or
    // cannot grow. Under the lock.
    uintptr_t take_slot(GdiObject& object) noexcept;
    void free_slot(uintptr_t value, table::Slot& slot);
};

void GdiTable::add_stock(int slot, const char* name, std::unique_ptr<GdiObject> object)
{
    const uintptr_t value = kStockHandles + static_cast<uintptr_t>(slot) * kHandleStep;
    object->set_handle(value);
    object->make_stock(name);
    // Stock objects live as long as the process.
    stock[slot] = object.release();
}

GdiTable::GdiTable()
{
    struct StockBrush {
        int index;
        const char* name;
        UINT style;
        COLORREF colour;
    };
    constexpr StockBrush brushes[] = {
        {WHITE_BRUSH, "WHITE_BRUSH", BS_SOLID, RGB(255, 255, 255)},
        {LTGRAY_BRUSH, "LTGRAY_BRUSH", BS_SOLID, RGB(192, 192, 192)},
        {GRAY_BRUSH, "GRAY_BRUSH", BS_SOLID, RGB(128, 128, 128)},
        {DKGRAY_BRUSH, "DKGRAY_BRUSH", BS_SOLID, RGB(64, 64, 64)},
        {BLACK_BRUSH, "BLACK_BRUSH", BS_SOLID, RGB(0, 0, 0)},
        {NULL_BRUSH, "NULL_BRUSH", BS_NULL, RGB(0, 0, 0)},
    };
    for (const StockBrush& brush : brushes)
        add_stock(brush.index, brush.name,
                  std::make_unique<Brush>(LOGBRUSH{brush.style, brush.colour, 0}));

    struct StockPen {
        int index;
        const char* name;
        UINT style;
        COLORREF colour;
    };
    constexpr StockPen pens[] = {
        {WHITE_PEN, "WHITE_PEN", PS_SOLID, RGB(255, 255, 255)},
        {BLACK_PEN, "BLACK_PEN", PS_SOLID, RGB(0, 0, 0)},
        {NULL_PEN, "NULL_PEN", PS_NULL, RGB(0, 0, 0)},
    };
    for (const StockPen& pen : pens)
        add_stock(pen.index, pen.name,
                  std::make_unique<Pen>(LOGPEN{pen.style, {0, 0}, pen.colour}));

    struct StockFont {
        int index;
        const char* name;
        LOGFONTA record;
    };
    const StockFont fonts[] = {
        {OEM_FIXED_FONT, "OEM_FIXED_FONT",
         stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal")},
        {ANSI_FIXED_FONT, "ANSI_FIXED_FONT",
         stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier")},
        {ANSI_VAR_FONT, "ANSI_VAR_FONT",
         stock_font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif")},
        {SYSTEM_FONT, "SYSTEM_FONT", stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System")},
        {DEVICE_DEFAULT_FONT, "DEVICE_DEFAULT_FONT",
         stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System")},
        {SYSTEM_FIXED_FONT, "SYSTEM_FIXED_FONT",
         stock_font(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys")},
        {DEFAULT_GUI_FONT, "DEFAULT_GUI_FONT",
         stock_font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg")},
    };
    for (const StockFont& font : fonts)
        add_stock(font.index, font.name, std::make_unique<Font>(font.record));

    add_stock(kDefaultBitmapSlot, "DEFAULT_BITMAP", std::make_unique<Bitmap>(1, 1, true, nullptr));
}

// Made on first use and kept for the life of the process: objects may be freed from
// other libraries' exit procedures, after static destructors would have run.
GdiTable& gdi_table()
{
    static GdiTable* table = new GdiTable;
    return *table;
}

}

// ---- The table -------------------------------------------------------------------

namespace table {

std::atomic<Slot*> g_chunks[kChunkCount];

GdiObject* object_of_other(HGDIOBJ handle) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t offset = value - kStockHandles;
    if (offset % kHandleStep == 0 &&
        offset / kHandleStep <= static_cast<uintptr_t>(kDefaultBitmapSlot)) {
        GdiObject* stock = gdi_table().stock[offset / kHandleStep];
        if (stock != nullptr)
            return stock;
    }
    platform::make_win32_error(ERROR_INVALID_HANDLE);
    return nullptr;
}

}

std::nullptr_t wrong_kind(const GdiObject* object) noexcept
{
    if (object != nullptr)
        platform::make_win32_error(ERROR_INVALID_HANDLE);
    return nullptr;
}

namespace {

table::Slot& slot_at(uint32_t index)
{
    return table::g_chunks[index / table::kChunkSlots].load(
        std::memory_order_relaxed)[index % table::kChunkSlots];
}

}

uintptr_t GdiTable::take_slot(GdiObject& object) noexcept
{
    uint32_t index = free_head;
    if (index != kNoSlot) {
        free_head = slot_at(index).next_free;
    } else {
        if (used == table::kMaxSlots)
            return 0;
        std::atomic<table::Slot*>& chunk = table::g_chunks[used / table::kChunkSlots];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            auto* fresh = new (std::nothrow) table::Slot[table::kChunkSlots];
            if (fresh == nullptr)
                return 0;
            chunk.store(fresh, std::memory_order_release);
        }
        index = used++;
    }
    table::Slot& slot = slot_at(index);
    const uintptr_t value =
        table::kFirstHandle +
        ((static_cast<uintptr_t>(slot.generation) << table::kSlotBits) | index) * kHandleStep;
    object.set_handle(value);
    slot.object.store(&object, std::memory_order_relaxed);
    slot.handle.store(value, std::memory_order_release);
    ++live;
    return value;
}

void GdiTable::free_slot(uintptr_t value, table::Slot& slot)
{
    // The handle goes first: a lookup that still reads the object then sees the slot
    // empty on its second look.
    slot.handle.store(0, std::memory_order_release);
    slot.object.store(nullptr, std::memory_order_relaxed);
    --live;
    // A slot that has used up its generations is never taken again, so no handle
    // comes back.
    if (slot.generation == table::kLastGeneration)
        return;
    ++slot.generation;
    slot.next_free = free_head;
    free_head = static_cast<uint32_t>(((value - table::kFirstHandle) / kHandleStep) &
                                      (table::kMaxSlots - 1));
}

HGDIOBJ add_object(std::unique_ptr<GdiObject> object) noexcept
{
    GdiTable& table = gdi_table();
    {
        const std::lock_guard lock(table.spin);
        if (table.take_slot(*object) != 0)
            return object.release()->handle();
    }
    platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HGDIOBJ add_pen(const LOGPEN& record) noexcept
{
    GdiTable& table = gdi_table();
    {
        const std::lock_guard lock(table.spin);
        void* storage = table.pooled_pens > 0 ? table.pen_pool[--table.pooled_pens]
                                              : ::operator new(sizeof(Pen), std::nothrow);
        if (storage != nullptr) {
            Pen* pen = new (storage) Pen(record);
            if (table.take_slot(*pen) != 0)
                return pen->handle();
            pen->~Pen();
            // The pool just gave this storage or has room for it.
            if (table.pooled_pens < kPenPoolSize)
                table.pen_pool[table.pooled_pens++] = storage;
            else
                ::operator delete(storage, std::nothrow);
        }
    }
    platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

namespace {

// Empties the slot of a live object and disposes of it: a pen's storage goes back to the
// pool; anything else is handed back, to be freed outside the lock (a font's Qt objects
// may take their own locks). Under the lock.
GdiObject* retire_slot(GdiTable& table, uintptr_t value, table::Slot& slot, GdiObject& object)
{
    table.free_slot(value, slot);
    if (object.kind() == ObjectKind::Pen && table.pooled_pens < kPenPoolSize) {
        object.~GdiObject();
        table.pen_pool[table.pooled_pens++] = &object;
        return nullptr;
    }
    return &object;
}

}

BOOL delete_object(HGDIOBJ handle, DcHandle dc_handle) noexcept
{
    GdiObject* doomed = nullptr;
    {
        GdiTable& table = gdi_table();
        const std::lock_guard lock(table.spin);
        const auto value = reinterpret_cast<uintptr_t>(handle);
        table::Slot* slot = table::slot_of(value);
        if (slot == nullptr || slot->handle.load(std::memory_order_relaxed) != value) {
            // Deleting a stock object does nothing and succeeds.
            if (table::object_of_other(handle) != nullptr)
                return TRUE;
            return FALSE;
        }
        GdiObject& object = *slot->object.load(std::memory_order_relaxed);
        if (object.kind() == ObjectKind::DeviceContext && dc_handle == DcHandle::Refuse) {
            platform::make_win32_error(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (object.is_held()) {
            // A DC draws into its bitmap: that one has to be taken out first.
            if (object.kind() == ObjectKind::Bitmap && object.selections() > 0) {
                platform::make_win32_error(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // A pen, brush or font goes when the last DC that holds it lets go of it
            // (release_selection), and any object when the last call that pinned it
            // lets go (release_pin). The mark and the counts change as one: either a
            // holder was left and the last one to let go frees it, or every holder let
            // go before the mark came and it goes here.
            if (object.mark_delete_pending())
                return TRUE;
        }
        doomed = retire_slot(table, value, *slot, object);
    }
    delete doomed;
    return TRUE;
}

void free_deleted_object(HGDIOBJ handle) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    GdiObject* doomed = nullptr;
    {
        GdiTable& table = gdi_table();
        const std::lock_guard lock(table.spin);
        // DeleteObject on another thread may have freed it in between: then its slot
        // names it no more, and the object is not touched.
        table::Slot* slot = table::slot_of(value);
        if (slot == nullptr || slot->handle.load(std::memory_order_relaxed) != value)
            return;
        GdiObject& found = *slot->object.load(std::memory_order_relaxed);
        if (found.is_held())
            return;
        doomed = retire_slot(table, value, *slot, found);
    }
    delete doomed;
}

GdiObject* take_selection(HGDIOBJ handle, const DeviceContext& dc, Untaken& why,
                          std::string* description) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    table::Slot* slot = table::slot_of(value);
    GdiObject* found = nullptr;
    std::optional<std::lock_guard<SpinLock>> lock;
    if (slot != nullptr) {
        lock.emplace(gdi_table().spin);
        if (slot->handle.load(std::memory_order_relaxed) == value)
            found = slot->object.load(std::memory_order_relaxed);
    }
    // Stock objects live as long as the process and are never marked.
    if (found == nullptr && (found = table::object_of_other(handle)) == nullptr) {
        why = Untaken::NoObject;
        return nullptr;
    }
    if (description != nullptr) {
        try {
            *description = describe_object(found);
        } catch (const std::bad_alloc&) {
            description->clear();
        }
    }
    switch (found->kind()) {
    case ObjectKind::Region:
        why = Untaken::Region;
        return nullptr;
    case ObjectKind::DeviceContext:
        why = Untaken::NoFit;
        return nullptr;
    case ObjectKind::Bitmap:
        // Deleted while a call had it pinned: it only waits for that call to end.
        if (found->is_delete_pending()) {
            platform::make_win32_error(ERROR_INVALID_HANDLE);
            why = Untaken::Deleted;
            return nullptr;
        }
        // The default bitmap is shared by every memory DC; any other is in one DC at
        // most, which holds its only selection (SaveDC keeps no bitmap).
        if (dc.target() != DeviceContext::Target::Memory ||
            (!found->is_stock() && found != dc.bitmap() && found->selections() > 0)) {
            why = Untaken::NoFit;
            return nullptr;
        }
        break;
    case ObjectKind::Pen:
    case ObjectKind::Brush:
    case ObjectKind::Font:
        // A deleted object only waits for the DCs that hold it to let go; the mark is set
        // under this lock, and the count of a marked object only falls.
        if (found->is_delete_pending()) {
            platform::make_win32_error(ERROR_INVALID_HANDLE);
            why = Untaken::Deleted;
            return nullptr;
        }
        break;
    }
    found->add_selection();
    return found;
}

bool look_at_object(HGDIOBJ handle, void (*look)(const GdiObject&, void*), void* context) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (table::Slot* slot = table::slot_of(value); slot != nullptr) {
        const std::lock_guard lock(gdi_table().spin);
        if (slot->handle.load(std::memory_order_relaxed) == value) {
            look(*slot->object.load(std::memory_order_relaxed), context);
            return true;
        }
    }
    const GdiObject* stock = table::object_of_other(handle);
    if (stock == nullptr)
        return false;
    look(*stock, context);
    return true;
}

void delete_unselected_bitmap(HGDIOBJ handle) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    table::Slot* slot = table::slot_of(value);
    if (slot == nullptr)
        return;
    GdiObject* doomed = nullptr;
    {
        GdiTable& table = gdi_table();
        const std::lock_guard lock(table.spin);
        if (slot->handle.load(std::memory_order_relaxed) != value)
            return;
        GdiObject& found = *slot->object.load(std::memory_order_relaxed);
        if (found.kind() != ObjectKind::Bitmap || found.selections() > 0)
            return;
        // A call on another thread still uses it: the last pin frees it.
        if (found.is_held() && found.mark_delete_pending())
            return;
        doomed = retire_slot(table, value, *slot, found);
    }
    delete doomed;
}

GdiObject* pin_object(const void* handle, ObjectKind kind) noexcept
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    GdiObject* found = nullptr;
    if (table::Slot* slot = table::slot_of(value); slot != nullptr) {
        const std::lock_guard lock(gdi_table().spin);
        if (slot->handle.load(std::memory_order_relaxed) == value) {
            found = slot->object.load(std::memory_order_relaxed);
            // The mark is set under this lock, and the counts of a marked object only
            // fall: a deleted object is not taken up again.
            if (found->kind() != kind || found->is_delete_pending()) {
                platform::make_win32_error(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            found->add_pin();
            return found;
        }
    }
    // Stock objects live as long as the process; their pins are counted all the same.
    found = table::object_of_other(const_cast<void*>(handle));
    if (found == nullptr)
        return nullptr;
    if (found->kind() != kind) {
        platform::make_win32_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    found->add_pin();
    return found;
}

void release_pin(GdiObject& object) noexcept
{
    // Read while the pin still keeps the object (as release_selection).
    const HGDIOBJ handle = object.handle();
    if (!object.remove_pin()) [[likely]]
        return;
    free_deleted_object(handle);
}

GdiObject* stock_object(int index) noexcept
{
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return gdi_table().stock[index];
}

Bitmap& default_bitmap() noexcept
{
    return *static_cast<Bitmap*>(gdi_table().stock[kDefaultBitmapSlot]);
}

size_t live_object_count() noexcept
{
    GdiTable& table = gdi_table();
    const std::lock_guard lock(table.spin);
    return table.live;
}

// ---- Bitmaps -----------------------------------------------------------------------

Bitmap::Bitmap(int width, int height, bool top_down, uint32_t* pixels)
    : GdiObject(ObjectKind::Bitmap), m_width(width), m_height(height), m_top_down(top_down),
      m_pixels(pixels)
{
}

std::unique_ptr<Bitmap> make_dib(int64_t width, int64_t height, bool top_down) noexcept
{
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        width * height * 4 > kMaxSurfaceBytes) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pixels =
        static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width * height), sizeof(uint32_t)));
    if (pixels == nullptr) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        return std::make_unique<Bitmap>(static_cast<int>(width), static_cast<int>(height), top_down,
                                        pixels);
    } catch (const std::bad_alloc&) {
        std::free(pixels);
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

namespace {

std::mutex& packed_sections_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<const Bitmap*>& packed_sections()
{
    static std::set<const Bitmap*> sections;
    return sections;
}

}

Bitmap::~Bitmap()
{
    if (m_packed != nullptr) {
        const std::lock_guard lock(packed_sections_mutex());
        packed_sections().erase(this);
    }
    std::free(m_packed);
    std::free(m_pixels);
}

void Bitmap::make_mono(uint32_t colour0, uint32_t colour1, uint8_t* packed)
{
    m_mono = true;
    m_palette[0] = colour0 & 0x00FFFFFFu;
    m_palette[1] = colour1 & 0x00FFFFFFu;
    if (packed != nullptr) {
        m_packed = packed;
        const std::lock_guard lock(packed_sections_mutex());
        packed_sections().insert(this);
    }
}

void Bitmap::pixels_to_packed() const
{
    if (m_packed == nullptr || m_pixels == nullptr)
        return;
    const Surface picture = surface();
    const int stride = packed_stride();
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row =
            m_packed + static_cast<ptrdiff_t>(m_top_down ? y : m_height - 1 - y) * stride;
        std::memset(row, 0, static_cast<size_t>(stride));
        const uint32_t* pixels = picture.pixel(0, y);
        for (int x = 0; x < m_width; ++x) {
            if ((pixels[x] & 0x00FFFFFFu) != 0)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
        }
    }
}

void Bitmap::packed_to_pixels()
{
    if (m_packed == nullptr || m_pixels == nullptr)
        return;
    const Surface picture = surface();
    const int stride = packed_stride();
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row =
            m_packed + static_cast<ptrdiff_t>(m_top_down ? y : m_height - 1 - y) * stride;
        uint32_t* pixels = picture.pixel(0, y);
        for (int x = 0; x < m_width; ++x)
            pixels[x] = ((row[x / 8] >> (7 - x % 8)) & 1u) != 0 ? 0x00FFFFFFu : 0u;
    }
}

void flush_packed_sections() noexcept
{
    const std::lock_guard lock(packed_sections_mutex());
    for (const Bitmap* bitmap : packed_sections())
        bitmap->pixels_to_packed();
}

Surface Bitmap::surface() const
{
    Surface surface;
    if (m_pixels == nullptr)
        return surface;
    if (m_mono) {
        surface.palette = m_palette;
        surface.colour_table = m_packed != nullptr;
    }
    surface.width = m_width;
    surface.height = m_height;
    if (m_top_down) {
        surface.top_row = m_pixels;
        surface.stride = m_width;
    } else {
        surface.top_row = m_pixels + static_cast<ptrdiff_t>(m_height - 1) * m_width;
        surface.stride = -static_cast<ptrdiff_t>(m_width);
    }
    return surface;
}

// ---- Device contexts ------------------------------------------------------------------

DeviceContext::DeviceContext(Target target)
    : GdiObject(ObjectKind::DeviceContext), m_target(target),
      m_pen(static_cast<Pen*>(stock_object(BLACK_PEN))),
      m_brush(static_cast<Brush*>(stock_object(WHITE_BRUSH))),
      m_font(static_cast<Font*>(stock_object(SYSTEM_FONT)))
{
    m_pen->add_selection();
    m_brush->add_selection();
    m_font->add_selection();
    if (m_target == Target::Memory) {
        m_bitmap = &default_bitmap();
        m_bitmap->add_selection();
        m_surface = m_bitmap->surface();
    }
}

namespace {

// Sets the mask's bytes of the rectangle's pixels to the value.
void mark_rect(uint8_t* top, ptrdiff_t stride, const QRect& rect, uint8_t value)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memset(top + y * stride + rect.left(), value, static_cast<size_t>(rect.width()));
}

void mark_region(uint8_t* top, ptrdiff_t stride, const QRegion& region, uint8_t value)
{
    for (const QRect& rect : region)
        mark_rect(top, stride, rect, value);
}

int64_t area_of(const QRect& rect)
{
    return rect.isEmpty() ? 0 : int64_t{rect.width()} * rect.height();
}

int64_t area_of(const QRegion& region)
{
    int64_t area = 0;
    for (const QRect& rect : region)
        area += area_of(rect);
    return area;
}

// The rectangle of a region of exactly one.
std::optional<QRect> single_rect(const QRegion& region)
{
    if (region.rectCount() != 1)
        return std::nullopt;
    return region.boundingRect();
}

// The pixels in which two regions differ. Two of one rectangle each (a header's column
// boxes, the rows below it) differ by their areas less twice their overlap, worked out
// without a region made.
int64_t difference_area(const QRegion& a, const QRegion& b)
{
    const std::optional<QRect> first = single_rect(a);
    const std::optional<QRect> second = single_rect(b);
    if (first.has_value() && second.has_value())
        return area_of(*first) + area_of(*second) - 2 * area_of(*first & *second);
    return area_of(a.xored(b));
}

}

void DeviceContext::take_surface(const Surface& surface)
{
    std::optional<QRegion> clip = m_clip;
    ClipBeyond beyond = m_clip_beyond;
    install(surface, clip, beyond);
}

void DeviceContext::install(const Surface& surface, std::optional<QRegion>& clip,
                            ClipBeyond& beyond)
{
    // What takes memory is worked out first and the DC's members change last, so that
    // running out of memory (std::bad_alloc) leaves the DC as it was: a surface put in
    // place without its clip mask would be drawn on whole.
    const auto commit = [&](uint8_t* mask_top) noexcept {
        m_clip = std::move(clip);
        m_clip_beyond = std::move(beyond);
        m_surface = surface;
        m_surface.clip = mask_top;
    };
    if (!clip.has_value() || surface.is_empty()) {
        commit(nullptr);
        return;
    }
    const QRect whole(0, 0, surface.width, surface.height);
    if (beyond.kind != ClipBeyond::Kind::None && !beyond.base.contains(whole)) [[unlikely]]
        widen_clip_base(*clip, beyond, whole);
    const QRegion wanted = whole.contains(clip->boundingRect()) ? *clip : *clip & whole;
    // The mask has the pixels' layout; with a negative stride its top row lies last.
    const ptrdiff_t stride = surface.stride;
    const size_t row_span = static_cast<size_t>(stride < 0 ? -stride : stride);
    const size_t size = row_span * static_cast<size_t>(surface.height);
    const auto fits = [&](const ClipMask& mask) {
        return mask.bytes.size() == size && mask.width == surface.width &&
               mask.height == surface.height && mask.stride == stride;
    };
    const auto top_of = [&](ClipMask& mask) {
        return mask.bytes.data() + (stride < 0 ? size - row_span : 0);
    };
    // A mask of the region, else one made over: one that does not fit the surface (it
    // serves no clip of it), else the one that differs from the region in fewer pixels
    // (the less recently used of two alike), so that a header cut into column boxes
    // between two clips of the rows below it changes the mask the boxes had, not the
    // rows'. It is changed in the pixels that differ, or afresh when that would be more
    // than all of them.
    ClipMask* chosen = nullptr;
    for (ClipMask& mask : m_clip_masks)
        if (fits(mask) && mask.region == wanted)
            chosen = &mask;
    if (chosen == nullptr) {
        const auto cost = [&](const ClipMask& mask) {
            return fits(mask) ? static_cast<uint64_t>(difference_area(mask.region, wanted)) : 0;
        };
        const uint64_t costs[2] = {cost(m_clip_masks[0]), cost(m_clip_masks[1])};
        int index = costs[0] != costs[1] ? (costs[0] < costs[1] ? 0 : 1)
                                         : (m_clip_masks[0].used <= m_clip_masks[1].used ? 0 : 1);
        // A held clip's mask stays as it is, to be put back without memory.
        if (index == m_kept_mask)
            index = 1 - index;
        chosen = &m_clip_masks[index];
        const uint64_t chosen_cost = costs[index];
        const std::optional<QRect> old_rect = single_rect(chosen->region);
        const std::optional<QRect> new_rect = single_rect(wanted);
        if (fits(*chosen) && chosen_cost <= size && old_rect.has_value() && new_rect.has_value() &&
            !old_rect->intersects(*new_rect)) {
            // Two rectangles apart differ in the whole of each.
            mark_rect(top_of(*chosen), stride, *old_rect, 0);
            mark_rect(top_of(*chosen), stride, *new_rect, 1);
        } else if (fits(*chosen) && chosen_cost <= size) {
            // Both differences before either is marked: the mask is changed whole or not.
            const QRegion cleared = chosen->region - wanted;
            const QRegion added = wanted - chosen->region;
            mark_region(top_of(*chosen), stride, cleared, 0);
            mark_region(top_of(*chosen), stride, added, 1);
        } else {
            // Made in a vector of its own: the old mask stays whole until this one is.
            std::vector<uint8_t> bytes(size, 0);
            chosen->bytes.swap(bytes);
            chosen->width = surface.width;
            chosen->height = surface.height;
            chosen->stride = stride;
            mark_region(top_of(*chosen), stride, wanted, 1);
        }
        chosen->region = wanted;
    }
    chosen->used = ++m_clip_clock;
    commit(top_of(*chosen));
}

void DeviceContext::set_clip(std::optional<QRegion> clip, ClipBeyond beyond)
{
    if (!clip.has_value())
        beyond = ClipBeyond{};
    // Painters select the same clip again and again (a report's rows clip before each of
    // its cells): the surface already carries that region's mask, unless the clip
    // brought back (RestoreDC) was worked out on a smaller surface.
    if (clip == m_clip && (beyond.kind == ClipBeyond::Kind::None || m_surface.is_empty() ||
                           beyond.base.contains(QRect(0, 0, m_surface.width, m_surface.height)))) {
        m_clip_beyond = std::move(beyond);
        return;
    }
    const Surface surface = m_surface;
    install(surface, clip, beyond);
}

DeviceContext::HeldClip DeviceContext::hold_clip() noexcept
{
    HeldClip held;
    held.clip = m_clip;
    held.beyond = m_clip_beyond;
    held.surface = m_surface;
    for (int i = 0; i < 2 && m_surface.clip != nullptr; ++i) {
        const ClipMask& mask = m_clip_masks[i];
        const size_t row_span = static_cast<size_t>(mask.stride < 0 ? -mask.stride : mask.stride);
        if (!mask.bytes.empty() &&
            mask.bytes.data() + (mask.stride < 0 ? mask.bytes.size() - row_span : 0) ==
                m_surface.clip)
            held.mask = i;
    }
    m_kept_mask = held.mask;
    return held;
}

void DeviceContext::put_back_clip(HeldClip&& held) noexcept
{
    m_kept_mask = -1;
    const Surface& was = held.surface;
    if (m_surface.top_row == was.top_row && m_surface.stride == was.stride &&
        m_surface.width == was.width && m_surface.height == was.height) {
        // The held mask is as it was: the clip goes back by moves alone.
        m_clip = std::move(held.clip);
        m_clip_beyond = std::move(held.beyond);
        m_surface.clip = was.clip;
        if (held.mask >= 0)
            m_clip_masks[held.mask].used = ++m_clip_clock;
        return;
    }
    // The DC took another surface meanwhile, which only a call on it does: its clip is
    // worked out over that one.
    try {
        set_clip(std::move(held.clip), std::move(held.beyond));
    } catch (const std::bad_alloc&) {
        // It keeps the clip of the while, which holds no more than the held one.
    }
}

void DeviceContext::widen_clip_base(QRegion& clip, ClipBeyond& beyond, const QRect& whole)
{
    // Surfaces lie at the origin: the new base is the rectangle over both. Worked out
    // whole before either changes.
    const QRect base = beyond.base | whole;
    if (beyond.kind == ClipBeyond::Kind::Rest) {
        clip = clip | (QRegion(base) - QRegion(beyond.base));
    } else {
        QRegion widened = clip | (beyond.region & base);
        QRegion rest = beyond.region - QRegion(base);
        clip = std::move(widened);
        beyond.region = std::move(rest);
        if (beyond.region.isEmpty())
            beyond.kind = ClipBeyond::Kind::None;
    }
    beyond.base = base;
}

DeviceContext::~DeviceContext()
{
    release_selections();
}

void DeviceContext::release_selections()
{
    drop_saved_from(0);
    Pen* pen = std::exchange(m_pen, nullptr);
    Brush* brush = std::exchange(m_brush, nullptr);
    Font* font = std::exchange(m_font, nullptr);
    Bitmap* bitmap = std::exchange(m_bitmap, nullptr);
    if (pen != nullptr)
        release_selection(*pen);
    if (brush != nullptr)
        release_selection(*brush);
    if (font != nullptr)
        release_selection(*font);
    if (bitmap != nullptr)
        release_selection(*bitmap);
    if (m_target == Target::Memory) {
        m_surface = Surface{};
        for (ClipMask& mask : m_clip_masks)
            mask = ClipMask{};
    }
}

namespace {

// The previous object is let go of last, when the DC no longer points at it: one
// deleted while selected is freed there. The new object's selection is already taken.
template <typename T>
HGDIOBJ swap_selection(T*& slot, GdiObject& object)
{
    T* previous = slot;
    const HGDIOBJ handle = previous->handle();
    slot = static_cast<T*>(&object);
    release_selection(*previous);
    return handle;
}

}

int DeviceContext::save_state() noexcept
{
    try {
        m_saved.push_back(SavedState{m_pen, m_brush, m_font, m_clip, m_clip_beyond, window_origin,
                                     text_colour, background_colour, background_mode, rop2,
                                     text_align, position, arc_direction, stretch_mode});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_pen->add_selection();
    m_brush->add_selection();
    m_font->add_selection();
    return static_cast<int>(m_saved.size());
}

DeviceContext::Restored DeviceContext::restore_state(int level) noexcept
{
    const int count = static_cast<int>(m_saved.size());
    const int index = level < 0 ? count + level : level - 1;
    if (level == 0 || index < 0 || index >= count)
        return Restored::NoSuchLevel;
    SavedState& saved = m_saved[static_cast<size_t>(index)];
    // The clip first, the one part that takes memory: out of it, nothing has changed.
    try {
        set_clip(saved.clip, saved.clip_beyond);
    } catch (const std::bad_alloc&) {
        return Restored::NoMemory;
    }
    // The kept objects are selected again in place of the present ones; the selection
    // that the saved level held passes to the DC.
    Pen* pen = std::exchange(m_pen, std::exchange(saved.pen, nullptr));
    Brush* brush = std::exchange(m_brush, std::exchange(saved.brush, nullptr));
    Font* font = std::exchange(m_font, std::exchange(saved.font, nullptr));
    release_selection(*pen);
    release_selection(*brush);
    release_selection(*font);
    window_origin = saved.window_origin;
    text_colour = saved.text_colour;
    background_colour = saved.background_colour;
    background_mode = saved.background_mode;
    rop2 = saved.rop2;
    text_align = saved.text_align;
    set_position(saved.position.x, saved.position.y);
    arc_direction = saved.arc_direction;
    stretch_mode = saved.stretch_mode;
    drop_saved_from(static_cast<size_t>(index));
    return Restored::Done;
}

void DeviceContext::drop_saved_from(size_t keep)
{
    for (size_t i = keep; i < m_saved.size(); ++i) {
        SavedState& saved = m_saved[i];
        if (saved.pen != nullptr)
            release_selection(*saved.pen);
        if (saved.brush != nullptr)
            release_selection(*saved.brush);
        if (saved.font != nullptr)
            release_selection(*saved.font);
    }
    m_saved.resize(std::min(keep, m_saved.size()));
}

HGDIOBJ DeviceContext::select_taken(GdiObject& object)
{
    switch (object.kind()) {
    case ObjectKind::Pen:
        return swap_selection(m_pen, object);
    case ObjectKind::Brush:
        return swap_selection(m_brush, object);
    case ObjectKind::Font:
        return swap_selection(m_font, object);
    case ObjectKind::Bitmap: {
        auto& bitmap = static_cast<Bitmap&>(object);
        if (m_target != Target::Memory)
            break;
        if (&bitmap == m_bitmap) {
            release_selection(bitmap);
            return m_bitmap->handle();
        }
        try {
            // What the caller wrote into a 1-bit section's rows shows from now on.
            bitmap.packed_to_pixels();
            // The one step that takes memory (the clip's mask over the new surface) comes
            // before the DC lets go of its bitmap: out of memory, it keeps it.
            take_surface(bitmap.surface());
        } catch (const std::bad_alloc&) {
            release_selection(bitmap);
            throw;
        }
        return swap_selection(m_bitmap, object);
    }
    case ObjectKind::Region:
    case ObjectKind::DeviceContext:
        break;
    }
    release_selection(object);
    return nullptr;
}

#if defined(__clang__)
void DeviceContext::record(const char* format, ...)
{
    if (!m_recording)
        return;
    va_list arguments;
    va_start(arguments, format);
    record_line_from(format, arguments);
    va_end(arguments);
}
#endif

void DeviceContext::record_line(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    record_line_from(format, arguments);
    va_end(arguments);
}

void DeviceContext::record_line_from(const char* format, va_list arguments)
{
    char line[512];
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    if (length < 0)
        return;
    try {
        m_log.append(line, std::min(static_cast<size_t>(length), sizeof line - 1));
        m_log.push_back('\n');
    } catch (const std::bad_alloc&) {
        // A test that runs out of memory loses a log line, not its process.
    }
}

// ---- Descriptions for the recording DC ---------------------------------------------------

namespace {

const char* pen_style_name(UINT style)
{
    constexpr const char* kNames[] = {"PS_SOLID",      "PS_DASH", "PS_DOT",        "PS_DASHDOT",
                                      "PS_DASHDOTDOT", "PS_NULL", "PS_INSIDEFRAME"};
    return style < 7 ? kNames[style] : "PS_?";
}

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string format_text(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return length < 0 ? std::string()
                      : std::string(text, std::min(static_cast<size_t>(length), sizeof text - 1));
}

}

std::string describe_object(const GdiObject* object)
{
    if (object == nullptr)
        return "NULL";
    if (object->is_stock())
        return object->stock_name();
    switch (object->kind()) {
    case ObjectKind::Pen: {
        const LOGPEN& pen = static_cast<const Pen*>(object)->record();
        return format_text("pen %s %d 0x%06X", pen_style_name(pen.lopnStyle), pen.lopnWidth.x,
                           pen.lopnColor);
    }
    case ObjectKind::Brush: {
        const LOGBRUSH& brush = static_cast<const Brush*>(object)->record();
        if (brush.lbStyle == BS_NULL)
            return "brush BS_NULL";
        if (brush.lbStyle == BS_HATCHED)
            return format_text("brush BS_HATCHED %u 0x%06X", static_cast<unsigned>(brush.lbHatch),
                               brush.lbColor);
        return format_text("brush BS_SOLID 0x%06X", brush.lbColor);
    }
    case ObjectKind::Font: {
        const LOGFONTA& font = static_cast<const Font*>(object)->record();
        return format_text(
            "font \"%.*s\" height=%d width=%d escapement=%d orientation=%d weight=%d "
            "italic=%d underline=%d strikeout=%d",
            LF_FACESIZE, font.lfFaceName, font.lfHeight, font.lfWidth, font.lfEscapement,
            font.lfOrientation, font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut);
    }
    case ObjectKind::Bitmap: {
        const auto* bitmap = static_cast<const Bitmap*>(object);
        return format_text("bitmap %dx%d", bitmap->width(), bitmap->height());
    }
    case ObjectKind::Region:
        return "region";
    case ObjectKind::DeviceContext:
        return "dc";
    }
    return "?";
}

}
