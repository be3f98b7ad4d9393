// Creating, reading and deleting GDI objects: stock objects, pens, brushes, fonts,
// DIB sections and rectangular regions.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"

#include <QtCore/QRect>

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform::gdi;

namespace {

template <typename Handle, typename T, typename... Arguments>
Handle create(Arguments&&... arguments) noexcept
{
    // A failed allocation comes back as NULL with ERROR_NOT_ENOUGH_MEMORY instead of an exception.
    try {
        return static_cast<Handle>(
            add_object(std::make_unique<T>(std::forward<Arguments>(arguments)...)));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

template <typename Record>
int copy_record(const Record& record, int size, LPVOID buffer)
{
    constexpr int kSize = static_cast<int>(sizeof(Record));
    // A null buffer asks for the size; a larger buffer gets exactly sizeof(Record), and a smaller
    // one gets nothing and 0.
    if (buffer == nullptr)
        return kSize;
    if (size < kSize) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(buffer, &record, sizeof(Record));
    return kSize;
}

// Coordinates of regions stay within what Win32 devices address.
int region_coordinate(int value)
{
    // The value is widened to int64_t so the clamp bounds can be compared without overflow.
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxCurveCoordinate, kMaxCurveCoordinate));
}

QRect region_rect(int left, int top, int right, int bottom)
{
    left = region_coordinate(left);
    top = region_coordinate(top);
    right = region_coordinate(right);
    bottom = region_coordinate(bottom);
    // Reversed corners give the same rectangle. For example, (10, 5, 2, 1) becomes x 2, y 1, width
    // 8, height 4, so the right and bottom edges are excluded.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

// The description of a DIB section, as it was made.
DIBSECTION dib_section_of(const Bitmap& bitmap)
{
    DIBSECTION section{};
    const bool mono = bitmap.is_mono();
    // 32-bit rows are width * 4 bytes, while 1-bit rows use the bitmap's packed stride.
    const LONG stride = mono ? bitmap.packed_stride() : bitmap.width() * 4;
    section.dsBm =
        BITMAP{0,
               bitmap.width(),
               bitmap.height(),
               stride,
               1,
               static_cast<WORD>(mono ? 1 : 32),
               mono ? static_cast<LPVOID>(bitmap.packed()) : static_cast<LPVOID>(bitmap.pixels())};
    section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    section.dsBmih.biWidth = bitmap.width();
    // A negative biHeight reports top-down rows, as CreateDIBSection takes it.
    section.dsBmih.biHeight = bitmap.top_down() ? -bitmap.height() : bitmap.height();
    section.dsBmih.biPlanes = 1;
    section.dsBmih.biBitCount = section.dsBm.bmBitsPixel;
    section.dsBmih.biCompression = BI_RGB;
    // For example, a 32-bit section 10 pixels wide with 5 rows gives 40 * 5 = 200.
    section.dsBmih.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(bitmap.height());
    return section;
}
}

extern "C" {

PLATFORM_API HGDIOBJ GetStockObject(int index) noexcept
{
    GdiObject* object = stock_object(index);
    // An index that names no stock object gives NULL with ERROR_INVALID_PARAMETER.
    if (object == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return object->handle();
}

PLATFORM_API BOOL DeleteObject(HGDIOBJ object) noexcept
{
    // Looked at under the table's lock only: a pen, brush or font deleted while selected
    // may be freed at any moment by a DC on another thread. A DC goes with DeleteDC.
    return delete_object(object, DcHandle::Refuse);
}

PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour) noexcept
{
    // A width of 0 is accepted; negative widths and styles outside PS_SOLID..PS_INSIDEFRAME are
    // not.
    if (style < PS_SOLID || style > PS_INSIDEFRAME || width < 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pen width goes in the x of lopnWidth, with y 0.
    const LOGPEN record{static_cast<UINT>(style), {width, 0}, colour};
    return static_cast<HPEN>(add_pen(record));
}

PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour) noexcept
{
    const LOGBRUSH record{BS_SOLID, colour, 0};
    return create<HBRUSH, Brush>(record);
}

PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) noexcept
{
    if (brush == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGBRUSH record = *brush;
    switch (record.lbStyle) {
    case BS_SOLID:
        // Fields a style does not use are zeroed, so GetObjectA reads them back as 0.
        record.lbHatch = 0;
        break;
    case BS_NULL:
        record.lbColor = 0;
        record.lbHatch = 0;
        break;
    case BS_HATCHED:
        // A hatch index that hatch_pattern does not know falls through to the error, as do all
        // other styles.
        if (hatch_pattern(record.lbHatch) != nullptr)
            break;
        [[fallthrough]];
    default:
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create<HBRUSH, Brush>(record);
}

PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* font) noexcept
{
    if (font == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create<HFONT, Font>(*font);
}

PLATFORM_API HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD /*offset*/) noexcept
{
    // *bits is cleared first, so every failure leaves it NULL.
    if (bits != nullptr)
        *bits = nullptr;
    // Sections backed by a file mapping are refused.
    if (info == nullptr || section != nullptr ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Only uncompressed 32-bit or 1-bit bitmaps are made.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        (header.biBitCount != 32 && header.biBitCount != 1) || header.biCompression != BI_RGB) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (header.biBitCount == 1) {
        // The height's sign is stripped in 64 bits, so negating the lowest int value cannot
        // overflow.
        const int64_t rows = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
        if (header.biWidth <= 0 || rows == 0 || header.biWidth > kMaxSurfaceSide ||
            rows > kMaxSurfaceSide) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return create_mono_section(info, bits);
    }
    // A negative height asks for top-down rows.
    const int64_t height = header.biHeight;
    // Size checks for 32-bit sections rest on make_dib, which gives NULL on failure.
    std::unique_ptr<Bitmap> bitmap =
        make_dib(header.biWidth, height < 0 ? -height : height, height < 0);
    if (bitmap == nullptr)
        return nullptr;
    // The mark lets GetObjectA report a DIBSECTION for this bitmap.
    bitmap->set_dib_section();
    // The pixel pointer is taken before the bitmap is moved into the object table.
    uint32_t* pixels = bitmap->pixels();
    const HGDIOBJ handle = add_object(std::move(bitmap));
    // The caller sees the bits only when the bitmap was added.
    if (handle != nullptr && bits != nullptr)
        *bits = pixels;
    return static_cast<HBITMAP>(handle);
}

PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept
{
    try {
        // Building the QRegion may allocate too, and it runs outside create's own handler.
        return create<HRGN, Region>(QRegion(region_rect(left, top, right, bottom)));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL RectInRegion(HRGN region, const RECT* rect) noexcept
{
    const Pinned<Region> found(region);
    if (!found)
        return FALSE;
    if (rect == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The rectangle is clamped and ordered as regions are; an empty rectangle never intersects.
    const QRect box = region_rect(rect->left, rect->top, rect->right, rect->bottom);
    return !box.isEmpty() && found->region().intersects(box) ? TRUE : FALSE;
}

PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) noexcept
{
    // Copied out while DeleteObject on another thread cannot free the object, and given
    // to the caller after.
    union {
        LOGPEN pen;
        LOGBRUSH brush;
        LOGFONTA font;
        BITMAP bitmap;
        DIBSECTION section;
    } record{};
    ObjectKind kind = ObjectKind::Region;
    bool section = false;
    // A DIBSECTION is returned only when the buffer can hold one, so a size query with a NULL
    // buffer on a DIB section gives sizeof(BITMAP).
    const bool wants_section = buffer != nullptr && size >= static_cast<int>(sizeof(DIBSECTION));
    // Inside the callback the data is only copied into the union.
    const bool live = look_at_object(object, [&](const GdiObject& found) {
        kind = found.kind();
        switch (kind) {
        case ObjectKind::Pen:
            record.pen = static_cast<const Pen&>(found).record();
            break;
        case ObjectKind::Brush:
            record.brush = static_cast<const Brush&>(found).record();
            break;
        case ObjectKind::Font:
            record.font = static_cast<const Font&>(found).record();
            break;
        case ObjectKind::Bitmap: {
            const auto& bitmap = static_cast<const Bitmap&>(found);
            section = bitmap.is_dib_section() && wants_section;
            if (section)
                record.section = dib_section_of(bitmap);
            else if (bitmap.is_mono())
                record.bitmap =
                    BITMAP{0, bitmap.width(), bitmap.height(), bitmap.packed_stride(), 1,
                           1, bitmap.packed()};
            else
                record.bitmap = BITMAP{0,  bitmap.width(), bitmap.height(), bitmap.width() * 4, 1,
                                       32, bitmap.pixels()};
            break;
        }
        // Regions and DCs have no record, so they end at ERROR_INVALID_HANDLE below.
        case ObjectKind::Region:
        case ObjectKind::DeviceContext:
            break;
        }
    });
    // A handle that is not live gives 0.
    if (!live)
        return 0;
    switch (kind) {
    case ObjectKind::Pen:
        return copy_record(record.pen, size, buffer);
    case ObjectKind::Brush:
        return copy_record(record.brush, size, buffer);
    case ObjectKind::Font:
        return copy_record(record.font, size, buffer);
    case ObjectKind::Bitmap:
        return section ? copy_record(record.section, size, buffer)
                       : copy_record(record.bitmap, size, buffer);
    case ObjectKind::Region:
    case ObjectKind::DeviceContext:
        break;
    }
    platform::make_win32_error(ERROR_INVALID_HANDLE);
    return 0;
}
}
