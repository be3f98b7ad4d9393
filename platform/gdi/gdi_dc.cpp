// Device contexts: memory DCs, DCs over a caller's pixels, the recording DC, object
// selection and the attributes of a DC.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "platform/gdi_support.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

using namespace platform::gdi;

namespace {

HDC add_dc(std::unique_ptr<DeviceContext> dc) noexcept
{
    return static_cast<HDC>(add_object(std::move(dc)));
}

// Names the four object types GetCurrentObject accepts, for its log entry only; any other value
// logs as OBJ_? before the call fails.
const char* object_type_name(UINT type)
{
    switch (type) {
    case OBJ_PEN:
        return "OBJ_PEN";
    case OBJ_BRUSH:
        return "OBJ_BRUSH";
    case OBJ_FONT:
        return "OBJ_FONT";
    case OBJ_BITMAP:
        return "OBJ_BITMAP";
    default:
        return "OBJ_?";
    }
}

// Accepts only TA_UPDATECP plus one horizontal and one vertical choice. The horizontal field
// (TA_CENTER, 6) may be 0, 2 or 6 and the vertical field (TA_BASELINE, 24) may be 0, 8 or 24; the
// masked values 4 and 16 match no alignment and are refused. For example TA_CENTER | TA_BASELINE
// (30) passes, while 4, or any bit above 31, fails.
bool is_text_align(UINT align)
{
    return (align & ~static_cast<UINT>(TA_UPDATECP | TA_CENTER | TA_BASELINE)) == 0 &&
           (align & TA_CENTER) != 4 && (align & TA_BASELINE) != 16;
}

}

extern "C" {

PLATFORM_API HDC CreateCompatibleDC(HDC dc) noexcept
{
    // The given DC is only checked. A null or valid DC gives a new Memory DC, and any other handle
    // gives null without an error code.
    if (dc != nullptr && object_of_kind<DeviceContext>(dc) == nullptr)
        return nullptr;
    try {
        return add_dc(std::make_unique<DeviceContext>(DeviceContext::Target::Memory));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL DeleteDC(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    // Read while the DC still exists; once delete_object has run, dc is not used again.
    const HGDIOBJ own_bitmap = dc->own_bitmap();
    // Selections are let go before the DC is deleted, so the DC's own bitmap is no longer held by
    // it when delete_unselected_bitmap is asked to remove it.
    dc->release_selections();
    const BOOL deleted = delete_object(hdc);
    // The recording DC's surface goes with it, unless the caller moved it elsewhere.
    if (own_bitmap != nullptr)
        delete_unselected_bitmap(own_bitmap);
    // Only the DC's own deletion decides the result; what happens to the owned bitmap does not
    // change it.
    return deleted;
}

PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return nullptr;
    // Taken with the object's selection in one step: DeleteObject on another thread may
    // free the object at any moment until then.
    std::string description;
    // Starts as NoObject; when nothing is taken, it tells the switch below which failure to
    // report.
    Untaken why = Untaken::NoObject;
    GdiObject* selected =
        take_selection(object, *dc, why, dc->is_recording() ? &description : nullptr);
    if (dc->is_recording()) {
        // A null result still marked NoObject logs as invalid. A taken object, or a refusal with
        // another reason, logs the description that take_selection gave.
        if (why == Untaken::NoObject && selected == nullptr)
            dc->record("SelectObject(invalid)");
        else
            dc->record("SelectObject(%s)", description.c_str());
    }
    if (selected == nullptr) {
        // NoObject and Deleted return null and leave the error code alone, a region gives
        // HGDI_ERROR, and only NoFit sets ERROR_INVALID_PARAMETER.
        switch (why) {
        case Untaken::NoObject:
        case Untaken::Deleted:
            return nullptr;
        case Untaken::Region:
            return HGDI_ERROR;
        case Untaken::NoFit:
            break;
        }
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    try {
        // The object is already taken here; select_taken puts it in the DC and hands back the
        // handle it replaced.
        previous = dc->select_taken(*selected);
    } catch (const std::bad_alloc&) {
        // A bitmap's surface needs the clip's mask over it; the DC keeps what it had.
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A null previous handle becomes a failure with ERROR_INVALID_PARAMETER instead of being
    // passed on as success.
    if (previous == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return previous;
}

PLATFORM_API int SaveDC(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("SaveDC");
    // A level of 0 means the state could not be stored, and it is the only failure reported here.
    const int level = dc->save_state();
    if (level == 0)
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return level;
}

PLATFORM_API BOOL RestoreDC(HDC hdc, int level) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("RestoreDC(%d)", level);
    // NoMemory falls out of the switch to the memory error below, so each of the three outcomes
    // has its own result.
    switch (dc->restore_state(level)) {
    case DeviceContext::Restored::Done:
        return TRUE;
    case DeviceContext::Restored::NoSuchLevel:
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    case DeviceContext::Restored::NoMemory:
        break;
    }
    platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return nullptr;
    dc->record("GetCurrentObject(%s)", object_type_name(type));
    switch (type) {
    case OBJ_PEN:
        return dc->pen().handle();
    case OBJ_BRUSH:
        return dc->brush().handle();
    case OBJ_FONT:
        return dc->font().handle();
    case OBJ_BITMAP:
        // A DC with no bitmap selected answers null for OBJ_BITMAP without an error. Pen, brush
        // and font come back as references, so those three always give a handle.
        return dc->bitmap() != nullptr ? dc->bitmap()->handle() : nullptr;
    default:
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

PLATFORM_API int SetROP2(HDC hdc, int mode) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    // The mode is logged before it is checked, so a refused mode still shows in the log.
    dc->record("SetROP2(%d)", mode);
    if (!is_rop2(mode)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // std::exchange stores the new mode and returns the old one, which is the previous value
    // SetROP2 reports; the setters below follow the same pattern.
    return std::exchange(dc->rop2, mode);
}

PLATFORM_API int GetROP2(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("GetROP2()");
    return dc->rop2;
}

PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF colour) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    // Renderers set the text colour with every pen: the log is looked at only when kept.
    if (dc->is_recording()) [[unlikely]]
        dc->record("SetTextColor(0x%06X)", colour);
    return std::exchange(dc->text_colour, colour);
}

PLATFORM_API COLORREF GetTextColor(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    dc->record("GetTextColor()");
    return dc->text_colour;
}

PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF colour) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    dc->record("SetBkColor(0x%06X)", colour);
    return std::exchange(dc->background_colour, colour);
}

PLATFORM_API COLORREF GetBkColor(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    dc->record("GetBkColor()");
    return dc->background_colour;
}

PLATFORM_API int SetBkMode(HDC hdc, int mode) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("SetBkMode(%d)", mode);
    // Only TRANSPARENT and OPAQUE are accepted; 0 can serve as the failure result because neither
    // mode is 0.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->background_mode, mode);
}

PLATFORM_API int GetBkMode(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("GetBkMode()");
    return dc->background_mode;
}

PLATFORM_API UINT SetTextAlign(HDC hdc, UINT align) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    // GDI_ERROR is the failure value for both alignment calls.
    if (dc == nullptr)
        return GDI_ERROR;
    dc->record("SetTextAlign(%u)", align);
    if (!is_text_align(align)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    return std::exchange(dc->text_align, align);
}

PLATFORM_API UINT GetTextAlign(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return GDI_ERROR;
    dc->record("GetTextAlign()");
    return dc->text_align;
}

// ---- Device contexts without a Win32 name -----------------------------------------

PLATFORM_API HDC platform_create_dc_for_pixels(void* pixels, int width, int height,
                                               ptrdiff_t stride, DWORD flags) noexcept
{
    // Checked apart from the null test because the surface addresses the memory as uint32_t
    // pixels.
    const bool aligned = reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) == 0;
    // Width and height must be 1 to kMaxSurfaceSide, and the stride in bytes a multiple of 4 with
    // at least four bytes per pixel. No flag but PLATFORM_PIXELS_OPAQUE_ALPHA is allowed. For
    // width 100, a stride of 400 or 416 passes, while 398 or 402 fails.
    if (pixels == nullptr || !aligned || width <= 0 || height <= 0 || width > kMaxSurfaceSide ||
        height > kMaxSurfaceSide || stride < static_cast<ptrdiff_t>(width) * 4 || stride % 4 != 0 ||
        (flags & ~PLATFORM_PIXELS_OPAQUE_ALPHA) != 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        auto dc = std::make_unique<DeviceContext>(DeviceContext::Target::Pixels);
        Surface surface;
        // The surface points straight at the caller's memory rather than a copy, so drawing on the
        // DC writes into it.
        surface.top_row = static_cast<uint32_t*>(pixels);
        // The stride becomes a count of pixels: 416 bytes gives 104.
        surface.stride = stride / 4;
        surface.width = width;
        surface.height = height;
        surface.alpha = (flags & PLATFORM_PIXELS_OPAQUE_ALPHA) != 0 ? 0xFF000000u : 0u;
        dc->set_external_surface(surface);
        return add_dc(std::move(dc));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API HDC platform_create_recording_dc(int width, int height) noexcept
{
    if (width < 0 || height < 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<Bitmap> bitmap;
    // A zero width or height is allowed and gives a recording DC with no bitmap selected.
    if (width > 0 && height > 0) {
        bitmap = make_dib(width, height, true);
        if (bitmap == nullptr)
            return nullptr;
    }
    std::unique_ptr<DeviceContext> dc;
    try {
        dc = std::make_unique<DeviceContext>(DeviceContext::Target::Memory);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HGDIOBJ bitmap_handle = nullptr;
    if (bitmap != nullptr) {
        // Kept as a reference because the move below empties bitmap, while the object itself lives
        // on in the table.
        Bitmap& surface = *bitmap;
        bitmap_handle = add_object(std::move(bitmap));
        // The DC has not been added yet, so returning here destroys it through its unique_ptr.
        if (bitmap_handle == nullptr)
            return nullptr;
        dc->select(surface);
        // Marks the bitmap as the DC's own, which DeleteDC reads to delete the bitmap along with
        // the DC.
        dc->set_own_bitmap(bitmap_handle);
    }
    // Started before the DC gets a handle, so every call made through the new handle can be
    // logged.
    dc->start_recording();
    const HDC handle = add_dc(std::move(dc));
    // Without a handle the DC is gone and has let go of its bitmap.
    if (handle == nullptr && bitmap_handle != nullptr)
        delete_object(bitmap_handle);
    return handle;
}

PLATFORM_API size_t platform_recording_dc_log(HDC hdc, char* buffer, size_t size) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    // A DC that is not recording reports an empty log of length 0.
    if (dc == nullptr || !dc->is_recording())
        return 0;
    const std::string& log = dc->log();
    if (buffer != nullptr && size > 0) {
        // The copy is cut to size - 1 bytes plus a terminating NUL, but the return is always the
        // whole log length. A 10-byte log in a 4-byte buffer copies 3 bytes and returns 10. A null
        // buffer only asks for the length, and the caller then needs one more byte for the NUL.
        const size_t copied = std::min(log.size(), size - 1);
        std::memcpy(buffer, log.data(), copied);
        buffer[copied] = '\0';
    }
    return log.size();
}

PLATFORM_API void platform_recording_dc_clear(HDC hdc) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    // Unlike the log read, this does not check is_recording.
    if (dc != nullptr)
        dc->log().clear();
}

PLATFORM_API size_t platform_gdi_object_count(void) noexcept
{
    return live_object_count();
}
}
