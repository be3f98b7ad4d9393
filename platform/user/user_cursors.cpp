// Cursors made by the program (platform/user_cursors.h): their table, the cursor
// resources of modules, the display count and the Qt cursors they become.
//
// A cursor handle is the address of its record in the table, as icons' are; the
// system's cursors are records of the input half (shape_of) and never enter the table.

#include "platform/user_cursors.h"

#include "files/path_translation.h"
#include "kernel/make_win32_error.h"
#include "kernel/unique_fd.h"
#include "user/cursor_file.h"
#include "user/cursor_table.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/gdi.h"
#include "platform/user_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGui/QPixmap>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace platform::user {
namespace {

// CreateCursor and platform_register_cursor accept only sides from 1 to this value, checked by
// valid_size.
constexpr int kLargestSide = 256;
// Cursor files are small; anything larger is no cursor file.
constexpr off_t kLargestFile = 1 << 20;
// Every copy of a system cursor gets a square picture of this side, so its hot spots fall in
// 0..31.
constexpr int kSystemCursorSide = 32;

// One cursor made here. A non-null system field means the record was copied from a system cursor
// by CopyIcon: qt_cursor then shows the caller's system shape and system_cursor_of returns that
// handle. A shared record is the one registered_cursor hands out for a resource, and DestroyCursor
// leaves it in place.
struct CursorRecord {
    CursorPicture picture;
    HCURSOR system = nullptr; // a copy of a system cursor stands for it
    bool shared = false;
};

// The one mutex guards all three maps. cursors owns every record and is keyed by the record's own
// address, which is the handle given out. loaded maps a resource key to the shared handle made
// from it.
struct CursorTable {
    std::mutex mutex;
    std::map<HCURSOR, std::unique_ptr<CursorRecord>> cursors;
    // Registered resources, and the shared cursor made of each on first load.
    std::map<std::pair<HINSTANCE, WORD>, CursorPicture> resources;
    // Nothing in this file erases from loaded or removes a shared record, so a handle cached here
    // stays valid for the rest of the process.
    std::map<std::pair<HINSTANCE, WORD>, HCURSOR> loaded;
};

// The table is allocated once and never deleted, so it is never destroyed at exit and calls made
// during static destruction still find it.
CursorTable& cursor_table()
{
    static auto* table = new CursorTable;
    return *table;
}

// ShowCursor raises or lowers this count, starting at 0. qt_cursor shows a blank cursor only while
// it is negative.
std::atomic<int> g_display_count{0};

// The handle is the record's address. Moving the unique_ptr into the map keeps the same object, so
// the address stays valid until the entry is erased. Two live records never share an address, so
// emplace cannot collide.
HCURSOR add_cursor(std::unique_ptr<CursorRecord> record)
{
    CursorTable& table = cursor_table();
    const std::lock_guard lock(table.mutex);
    const auto handle = reinterpret_cast<HCURSOR>(record.get());
    table.cursors.emplace(handle, std::move(record));
    return handle;
}

// The record of a cursor made here, copied out; none for other handles.
std::optional<CursorRecord> copy_cursor_record(HCURSOR cursor)
{
    CursorTable& table = cursor_table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.cursors.find(cursor);
    if (found == table.cursors.end())
        return std::nullopt;
    // A copy is returned so the caller can read the picture after the lock is released, even if
    // DestroyCursor frees the record in the meantime.
    return *found->second;
}

bool valid_size(int width, int height)
{
    return width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide;
}

// Planes of whole 16-bit words per row, most significant bit first.
CursorPicture picture_of_planes(int hot_x, int hot_y, int width, int height, const void* and_plane,
                                const void* xor_plane)
{
    CursorPicture picture;
    picture.width = width;
    picture.height = height;
    // The hot spot is clamped into the picture. For a 32-pixel width, a hot_x of 40 becomes 31 and
    // -3 becomes 0.
    picture.hot = POINT{std::clamp(hot_x, 0, width - 1), std::clamp(hot_y, 0, height - 1)};
    // Each row is padded to whole 16-bit words. Width 20 needs (20+15)/16 = 2 words, so 4 bytes;
    // width 1 still takes 2 bytes.
    const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
    const auto* and_bytes = static_cast<const uint8_t*>(and_plane);
    const auto* xor_bytes = static_cast<const uint8_t*>(xor_plane);
    // Both planes are unpacked to one byte per pixel, 0 or 1, row after row. This is the layout
    // that image_of and mono_bitmap read.
    picture.and_plane.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    picture.xor_plane.resize(picture.and_plane.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For x = 10 this picks byte 1 of the row and shift 5, which is the bit 0x04.
            const size_t byte = static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8;
            const int shift = 7 - x % 8;
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            picture.and_plane[at] = static_cast<uint8_t>((and_bytes[byte] >> shift) & 1);
            picture.xor_plane[at] = static_cast<uint8_t>((xor_bytes[byte] >> shift) & 1);
        }
    }
    return picture;
}

// Rows of whole 16-bit words, most significant bit first, 1 white: what CreateBitmap
// takes for a monochrome bitmap.
void put_bit(std::vector<uint8_t>& rows, int width, int x, int y, bool set)
{
    // The stride matches picture_of_planes. The function only ever sets bits, so the caller must
    // pass rows that start zeroed.
    const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
    if (set)
        rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
}

// Packs a one-byte-per-pixel plane back into word-padded rows for CreateBitmap. planes must hold
// at least width × height entries.
HBITMAP mono_bitmap(int width, int height, const std::vector<uint8_t>& planes)
{
    const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            put_bit(rows, width, x, y,
                    planes[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] != 0);
    }
    return CreateBitmap(width, height, 1, 1, rows.data());
}

// Each pixel keeps its colour, and `& 0xFFFFFF` drops its alpha. Transparency travels in the mask
// bitmap that fill_info makes beside this one.
HBITMAP colour_bitmap(const QImage& image)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width()) *
                                 static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width()) +
                   static_cast<size_t>(x)] = image.pixel(x, y) & 0xFFFFFF;
    }
    return CreateBitmap(image.width(), image.height(), 1, 32, pixels.data());
}

// Where the system's cursors point, for their hot spots.
POINT system_hot_spot(HCURSOR cursor)
{
    // Half the side less one: 15 for a 32-pixel picture.
    constexpr int kCentre = kSystemCursorSide / 2 - 1;
    const std::optional<CursorShape> shape = shape_of(cursor);
    // A handle with no system shape points from its top-left corner.
    if (!shape.has_value())
        return POINT{0, 0};
    switch (*shape) {
    case CursorShape::Arrow:
    case CursorShape::AppStarting:
    case CursorShape::Help:
        return POINT{0, 0};
    case CursorShape::UpArrow:
        return POINT{kCentre, 0};
    case CursorShape::Hand:
        return POINT{5, 0};
    default:
        // Every other shape points from its centre, (15, 15).
        return POINT{kCentre, kCentre};
    }
}

// Fills info with bitmaps the caller then owns. It returns false when a bitmap cannot be made.
bool fill_info(const CursorPicture& picture, ICONINFO& info)
{
    info.fIcon = FALSE;
    info.xHotspot = static_cast<DWORD>(picture.hot.x);
    info.yHotspot = static_cast<DWORD>(picture.hot.y);
    // A monochrome picture puts its AND plane above its XOR plane in one mask of twice the height
    // (32×32 gives a 32×64 mask), and it has no colour bitmap.
    if (picture.is_monochrome()) {
        std::vector<uint8_t> planes(picture.and_plane);
        planes.insert(planes.end(), picture.xor_plane.begin(), picture.xor_plane.end());
        info.hbmMask = mono_bitmap(picture.width, picture.height * 2, planes);
        info.hbmColor = nullptr;
        return info.hbmMask != nullptr;
    }
    info.hbmMask = mono_bitmap(picture.width, picture.height, picture.and_plane);
    info.hbmColor = colour_bitmap(picture.colour);
    // When either bitmap is missing, both handles are passed to DeleteObject, so the caller is
    // handed no bitmaps.
    if (info.hbmMask != nullptr && info.hbmColor != nullptr)
        return true;
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return false;
}

// A system cursor's picture is not known: its hot spot over a transparent picture.
CursorPicture system_cursor_picture(HCURSOR cursor)
{
    CursorPicture picture;
    picture.width = kSystemCursorSide;
    picture.height = kSystemCursorSide;
    picture.hot = system_hot_spot(cursor);
    // An AND plane of all 1 over an XOR plane of all 0 makes every pixel transparent in image_of.
    picture.and_plane.assign(static_cast<size_t>(kSystemCursorSide * kSystemCursorSide), 1);
    picture.xor_plane.assign(picture.and_plane.size(), 0);
    return picture;
}

// Turns an icon image into ICONINFO. The hot spot is the centre, so a 48×48 image gives (24, 24).
// A pixel with zero alpha is 1 in the AND plane, and any other pixel is 0.
bool fill_icon_info(const QImage& image, ICONINFO& info)
{
    CursorPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.hot = POINT{image.width() / 2, image.height() / 2};
    picture.colour = image;
    picture.and_plane.resize(static_cast<size_t>(image.width()) *
                             static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            picture.and_plane[static_cast<size_t>(y) * static_cast<size_t>(image.width()) +
                              static_cast<size_t>(x)] = qAlpha(image.pixel(x, y)) == 0 ? 1 : 0;
    }
    if (!fill_info(picture, info))
        return false;
    // fill_info always writes FALSE here, so it is overwritten after the call to mark an icon.
    info.fIcon = TRUE;
    return true;
}

// Reads a whole cursor file. If translate_path fails, this returns without setting an error of its
// own. An open failure is reported through set_path_error. A file that is not regular, or is
// larger than kLargestFile, or cannot be stat'ed, gets ERROR_INVALID_DATA. UniqueFd closes the
// descriptor on every return.
std::optional<std::vector<uint8_t>> file_bytes(LPCSTR path)
{
    TranslatedPath translated;
    if (!translate_path(path, translated))
        return std::nullopt;
    UniqueFd file(open(translated.native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        set_path_error(errno, translated);
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > kLargestFile) {
        make_win32_error(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // Short reads are continued. End of file or a read error stops the loop, and the bytes are cut
    // to what arrived, so a file that shrank yields fewer bytes rather than a failure.
    while (done < bytes.size()) {
        const ssize_t got = read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// A monochrome picture for Qt: black, white and transparent; inverted pixels black.
QImage image_of(const CursorPicture& picture)
{
    // A colour picture is returned unchanged. Its transparency comes from the image's own alpha.
    if (!picture.is_monochrome())
        return picture.colour;
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                              static_cast<size_t>(x);
            // With AND 0, XOR 0 gives black and XOR 1 gives white. With AND 1, XOR 0 gives
            // transparent. AND 1 with XOR 1 would invert the screen, but an ARGB pixel has no
            // inverting value, so it becomes opaque black.
            const bool through = picture.and_plane[at] != 0;
            const bool white = picture.xor_plane[at] != 0;
            QRgb colour = qRgba(0, 0, 0, 0);
            if (!through)
                colour = white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            else if (white)
                colour = qRgb(0, 0, 0);
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

}

// The first call for a key copies the registered picture into a new shared record and caches its
// handle. Later calls return that same handle. An unregistered key gives nullptr without setting
// an error. Registering again after the first load leaves the cached handle, and its old picture,
// in place.
HCURSOR registered_cursor(HINSTANCE module, WORD id)
{
    CursorTable& table = cursor_table();
    const std::lock_guard lock(table.mutex);
    const std::pair key{module, id};
    if (const auto loaded = table.loaded.find(key); loaded != table.loaded.end())
        return loaded->second;
    const auto found = table.resources.find(key);
    if (found == table.resources.end())
        return nullptr;
    auto record = std::make_unique<CursorRecord>();
    record->picture = found->second;
    record->shared = true;
    const auto handle = reinterpret_cast<HCURSOR>(record.get());
    table.cursors.emplace(handle, std::move(record));
    table.loaded.emplace(key, handle);
    return handle;
}

// A CopyIcon copy of a system cursor maps back to that system cursor. Any other handle is returned
// as it is, including system cursors themselves and unknown handles.
HCURSOR system_cursor_of(HCURSOR cursor)
{
    const std::optional<CursorRecord> record = copy_cursor_record(cursor);
    return record.has_value() && record->system != nullptr ? record->system : cursor;
}

QCursor qt_cursor(HCURSOR cursor, Qt::CursorShape system_shape)
{
    // A hidden cursor, meaning a negative count, overrides every handle.
    if (g_display_count.load() < 0)
        return QCursor(Qt::BlankCursor);
    const std::optional<CursorRecord> record = copy_cursor_record(cursor);
    // A handle not in the table, which includes system cursors and unknown handles, and a copy of
    // a system cursor both show the caller's system_shape.
    if (!record.has_value() || record->system != nullptr)
        return QCursor(system_shape);
    const CursorPicture& picture = record->picture;
    return QCursor(QPixmap::fromImage(image_of(picture)), picture.hot.x, picture.hot.y);
}

}

using namespace platform::user;

extern "C" {

// The instance is ignored. Null planes or a side outside 1..256 give ERROR_INVALID_PARAMETER, and
// a failed allocation gives ERROR_NOT_ENOUGH_MEMORY.
PLATFORM_API HCURSOR CreateCursor(HINSTANCE /*instance*/, int hot_x, int hot_y, int width,
                                  int height, const void* and_plane, const void* xor_plane) noexcept
{
    if (and_plane == nullptr || xor_plane == nullptr || !valid_size(width, height)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        auto record = std::make_unique<CursorRecord>();
        record->picture = picture_of_planes(hot_x, hot_y, width, height, and_plane, xor_plane);
        return add_cursor(std::move(record));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API HCURSOR LoadCursorFromFileA(LPCSTR path) noexcept
{
    try {
        const std::optional<std::vector<uint8_t>> bytes = file_bytes(path);
        // file_bytes has already set the error on every failure it reports.
        if (!bytes.has_value())
            return nullptr;
        std::optional<CursorPicture> picture = read_cursor_file(*bytes);
        if (!picture.has_value()) {
            platform::make_win32_error(ERROR_INVALID_DATA);
            return nullptr;
        }
        auto record = std::make_unique<CursorRecord>();
        record->picture = std::move(*picture);
        return add_cursor(std::move(record));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// System cursors are never destroyed, and the call succeeds. A null or unknown handle fails with
// ERROR_INVALID_CURSOR_HANDLE; shape_of is not asked about null. A shared resource cursor reports
// success and stays in the table, so registered_cursor can keep returning it.
PLATFORM_API BOOL DestroyCursor(HCURSOR cursor) noexcept
{
    if (cursor != nullptr && shape_of(cursor).has_value())
        return TRUE;
    CursorTable& table = cursor_table();
    std::unique_ptr<CursorRecord> freed;
    {
        const std::lock_guard lock(table.mutex);
        const auto found = table.cursors.find(cursor);
        if (found == table.cursors.end()) {
            platform::make_win32_error(ERROR_INVALID_CURSOR_HANDLE);
            return FALSE;
        }
        if (found->second->shared)
            return TRUE;
        // The record is moved out so that it is freed when this function returns, after the mutex
        // has been released.
        freed = std::move(found->second);
        table.cursors.erase(found);
    }
    return TRUE;
}

PLATFORM_API HICON CopyIcon(HICON icon) noexcept
{
    try {
        // Copying a system cursor gives a new destroyable record that stands for it, with a
        // transparent picture.
        if (icon != nullptr && shape_of(icon).has_value()) {
            auto record = std::make_unique<CursorRecord>();
            record->picture = system_cursor_picture(icon);
            record->system = icon;
            return add_cursor(std::move(record));
        }
        if (std::optional<CursorRecord> record = copy_cursor_record(icon); record.has_value()) {
            // A copy of a table record is never shared, so DestroyCursor can free it. Its system
            // field is kept, so a copy of a system cursor's copy still stands for that system
            // cursor.
            record->shared = false;
            return add_cursor(std::make_unique<CursorRecord>(std::move(*record)));
        }
        // Any other handle is treated as an icon. Its image is turned into ICONINFO, and a new
        // icon is made from it.
        const QImage image = icon_image(icon);
        if (image.isNull()) {
            platform::make_win32_error(ERROR_INVALID_CURSOR_HANDLE);
            return nullptr;
        }
        ICONINFO info{};
        if (!fill_icon_info(image, info)) {
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        HICON copy = CreateIconIndirect(&info);
        // The temporary bitmaps are released whether or not CreateIconIndirect succeeded. A failed
        // CreateIconIndirect returns null without setting an error here.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        return copy;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Fills info from whichever of three sources knows the handle: a system cursor, a table record or
// an icon. The caller then owns the bitmaps. A system cursor yields a transparent 32×32 monochrome
// picture, so a 32×64 mask and no colour bitmap. A failure to make the bitmaps sets
// ERROR_NOT_ENOUGH_MEMORY.
PLATFORM_API BOOL GetIconInfo(HICON icon, PICONINFO info) noexcept
{
    if (info == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        bool made = false;
        if (icon != nullptr && shape_of(icon).has_value()) {
            made = fill_info(system_cursor_picture(icon), *info);
        } else if (const std::optional<CursorRecord> record = copy_cursor_record(icon);
                   record.has_value()) {
            made = fill_info(record->picture, *info);
        } else {
            const QImage image = icon_image(icon);
            if (image.isNull()) {
                platform::make_win32_error(ERROR_INVALID_CURSOR_HANDLE);
                return FALSE;
            }
            made = fill_icon_info(image, *info);
        }
        if (!made)
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return made ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API int ShowCursor(BOOL show) noexcept
{
    // The atomic step returns the new count. From 0, two hides and one show give -1, so the cursor
    // stays blank.
    const int count = show != FALSE ? ++g_display_count : --g_display_count;
    // The cursor shown now takes the new state.
    SetCursor(GetCursor());
    return count;
}

PLATFORM_API BOOL platform_register_cursor(HINSTANCE module, UINT id, int hot_x, int hot_y,
                                           int width, int height, const void* and_plane,
                                           const void* xor_plane) noexcept
{
    // The resource key holds a WORD, so larger ids are refused rather than truncated.
    if (and_plane == nullptr || xor_plane == nullptr || !valid_size(width, height) || id > 0xFFFF) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        CursorPicture picture =
            picture_of_planes(hot_x, hot_y, width, height, and_plane, xor_plane);
        CursorTable& table = cursor_table();
        const std::lock_guard lock(table.mutex);
        // Registering the same key again replaces the stored picture. A handle already returned by
        // registered_cursor keeps the old one.
        table.resources[{module, static_cast<WORD>(id)}] = std::move(picture);
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}
