// Clip units: the desktop's clipboard (unit 1) and private units kept as files under
// "ENV:system\clips", the clip formats, and bitmaps as packed DIBs.

#include "graphics_internal.h"

#include "core/runtime/make_error.h"

#include "osmark/clipboard.h"
#include "osmark/directories.h"
#include "osmark/errors.h"
#include "osmark/exit_list.h"
#include "osmark/files.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/paths.h"
#include "osmark/patterns.h"
#include "osmark/strings.h"
#include "platform/clipboard.h"
#include "platform/internal/byte_cursor.h"
#include "platform/internal/dib_header.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace osmark::graphics;

// A private unit's files are named from this folder, the unit name and a number suffix, such as
// name.0 and name.1.
constexpr char kClipFolder[] = "ENV:system\\clips";
// The system unit is always 1; private units are numbered from 100, and 0 means failure.
constexpr int32_t kSystemUnit = 1;
constexpr int32_t kFirstPrivateUnit = 100;
constexpr uint32_t kPathSize = 512;

// id is the number callers use, and system_format is the number given to the clipboard calls; a
// format made by NewClipFormat uses its registered number for both.
struct ClipFormat {
    int32_t id;
    uint32_t system_format;
    std::string name;
};

struct ClipUnit {
    // pattern is the unit's path with ".*" added, and it finds every file of the unit. uses counts
    // the opens not yet closed, and written is set once the first write has cleared the old files.
    int32_t id;
    std::string name;
    std::string pattern;
    int32_t uses;
    int32_t written;
};

struct SystemClipboard {
    // Nested opens of unit 1 only count up and down: the clipboard opens on the first and closes
    // on the last. emptied makes EmptyClipboard happen once an opening, so several formats can be
    // written while it stays open. own_window is a window opened here when none existed, closed
    // along with the clipboard.
    int32_t open_count = 0;
    bool emptied = false;
    Window* window = nullptr;
    Window* own_window = nullptr;
};

// The clip formats and the private units open, made at start-up and deleted at unload,
// and the desktop's clipboard while it is open. Used on the GUI thread, where the
// editors and string gadgets that cut and paste run; nothing takes a lock.
struct ClipState {
    bool started;
    std::vector<ClipFormat>* formats;
    std::vector<ClipUnit>* units;
    SystemClipboard system;
};

ClipState& clip_state()
{
    // Constant initialisation gives the state its zero values before any caller can reach it, with
    // no constructor to run.
    constinit static ClipState state{false, nullptr, nullptr, {}};
    return state;
}

bool is_system(const char* unit)
{
    // A null or empty name is the system clipboard.
    return unit == nullptr || unit[0] == '\0';
}

void close_own_window()
{
    SystemClipboard& system = clip_state().system;
    if (system.own_window != nullptr) {
        CloseWindow_(system.own_window);
        system.own_window = nullptr;
    }
    system.window = nullptr;
}

const ClipFormat* format_of(int32_t id)
{
    // Before start-up, and after unload, there is no list and no format is found.
    if (clip_state().formats == nullptr)
        return nullptr;
    for (const ClipFormat& format : *clip_state().formats) {
        if (format.id == id)
            return &format;
    }
    return nullptr;
}

ClipUnit* unit_named(const char* name)
{
    if (clip_state().units == nullptr)
        return nullptr;
    for (ClipUnit& unit : *clip_state().units) {
        // Unit names match without regard to case.
        if (StriCmp(unit.name.c_str(), name) == 0)
            return &unit;
    }
    return nullptr;
}

ClipUnit* unit_with_id(int32_t id)
{
    if (clip_state().units == nullptr)
        return nullptr;
    for (ClipUnit& unit : *clip_state().units) {
        if (unit.id == id)
            return &unit;
    }
    return nullptr;
}

// 100 plus the unit's position, or, when a unit still has that number, the first
// number from 100 on that no unit has.
int32_t free_unit_id(size_t position)
{
    // With units 100 and 101 open, position 2 gives 102. If 100 was closed and 101 and 102 remain,
    // 102 is taken, so the scan from 100 returns 100.
    int32_t id = kFirstPrivateUnit + static_cast<int32_t>(position);
    if (unit_with_id(id) == nullptr)
        return id;
    for (id = kFirstPrivateUnit; unit_with_id(id) != nullptr; ++id) {
    }
    return id;
}

[[nodiscard]] int32_t create_clip_unit(const char* name)
{
    ClipState& clips = clip_state();
    try {
        // The list is made on the first private open, and survives until unload.
        if (clips.units == nullptr)
            clips.units = new std::vector<ClipUnit>();
        // Without the folder the unit still opens; its writes then fail and say so.
        (void)CreateDir(kClipFolder);
        char pattern[kPathSize];
        std::snprintf(pattern, sizeof pattern, "%s", kClipFolder);
        // A name that does not fit the path buffer makes the open fail with 0, and no unit is
        // added.
        if (AddPart(pattern, name, sizeof pattern) == 0)
            return 0;
        std::string with_suffix = std::string(pattern) + ".*";
        const int32_t id = free_unit_id(clips.units->size());
        // A new unit starts with one use and with no write yet.
        clips.units->push_back(ClipUnit{id, name, std::move(with_suffix), 1, 0});
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Calls visit(path) for every file of the unit; a false answer stops the walk.
template <typename Visit>
void walk_clip_unit_files(const ClipUnit& unit, Visit&& visit)
{
    MatchAnchor anchor{};
    anchor.ma_Mask = 16; // folders are skipped
    // A nonzero answer means no file matched, and nothing is visited.
    if (MatchFirst(unit.pattern.c_str(), anchor.ma_Mask, &anchor) != 0)
        return;
    do {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s", kClipFolder);
        // A file whose name does not fit the path buffer is passed over, and the walk goes on.
        if (AddPart(path, anchor.ma_Info.fib_Name, sizeof path) != 0 && !visit(std::string(path)))
            break;
    } while (MatchNext(&anchor) == 0);
    MatchEnd(&anchor);
}

bool file_has_format(const std::string& path, int32_t format)
{
    FileHandle* file = Open(path.c_str(), FileModeRead);
    if (file == nullptr)
        return false;
    uint8_t id[4];
    // The first four bytes of a clip file are its format number, little-endian.
    const bool match = FRead(file, id, 4, 1) == 1 && platform::load_le_i32(id) == format;
    Close(file);
    return match;
}

std::string find_clip_format_file(const ClipUnit& unit, int32_t format)
{
    std::string found;
    // The first file whose format word matches wins; an empty result means no file has the format.
    walk_clip_unit_files(unit, [&](const std::string& path) {
        if (!file_has_format(path, format))
            return true;
        found = path;
        return false;
    });
    return found;
}

// The unit's next file: one above the highest number suffix, or ".0".
std::string next_clip_file_name(const ClipUnit& unit)
{
    long highest = -1;
    walk_clip_unit_files(unit, [&](const std::string& path) {
        // Only a suffix that is all digits counts: with files .0 and .2 the next is .3, and a file
        // ending .1a is ignored.
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot + 1 < path.size()) {
            char* end = nullptr;
            const long number = std::strtol(path.c_str() + dot + 1, &end, 10);
            if (end != nullptr && *end == '\0' && number > highest)
                highest = number;
        }
        return true;
    });
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", kClipFolder);
    // The unit's name fitted the same folder when the unit was made.
    (void)AddPart(path, unit.name.c_str(), sizeof path);
    return std::string(path) + "." + std::to_string(highest + 1);
}

void delete_unit_files(const ClipUnit& unit)
{
    std::vector<std::string> paths;
    try {
        // Paths are collected first and deleted afterwards, so no file is removed while the match
        // is still walking the folder. If collecting runs out of memory, nothing is deleted.
        walk_clip_unit_files(unit, [&](const std::string& path) {
            paths.push_back(path);
            return true;
        });
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const std::string& path : paths)
        DeleteFile_(path.c_str());
}

void clean_up_clipboard()
{
    ClipState& clips = clip_state();
    // The count is forced to 1 so that one CloseClip closes the clipboard however deeply it was
    // opened.
    if (clips.system.open_count > 0) {
        clips.system.open_count = 1;
        CloseClip(kSystemUnit);
    }
    delete clips.units;
    clips.units = nullptr;
    delete clips.formats;
    clips.formats = nullptr;
    // With started false, NewClipFormat refuses until the formats are set up again.
    clips.started = false;
}

// A packed DIB on the clipboard: an info header of 40 bytes, whatever it says of planes.
constexpr platform::DibHeaderRules kPackedDibRules{
    .core_header = false, .longer_info_headers = false, .one_plane_only = false};

void put_little_endian32(uint8_t* p, uint32_t value)
{
    // Stores value as four little-endian bytes, lowest first.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Text is read as a string, but other programs put theirs on the clipboard without the
// zero that ends it, and clip files written by hand or by a caller that left it out
// lack it too: a text block gets one, inside the block, when its data does not end in
// one.
bool needs_final_zero(int32_t format, const uint8_t* data, uint64_t size)
{
    // "ab" of two bytes becomes the three-byte block "ab\0", "ab\0" stays as it is, and empty text
    // becomes a single zero.
    return format == ClipFormatText && (size == 0 || data[size - 1] != '\0');
}

// A new block with a copy of the data (text ended as above), its size through size.
void* new_clip_block(int32_t format, const void* data, uint64_t bytes, uint32_t* size)
{
    const auto* from = static_cast<const uint8_t*>(data);
    const bool add_zero = needs_final_zero(format, from, bytes);
    const uint64_t block_size = bytes + (add_zero ? 1 : 0);
    // The cap keeps the block size within the 32-bit size AllocVec takes and the size passed back.
    if (block_size > 0x7FFFFFFFu)
        return nullptr;
    auto* block = static_cast<uint8_t*>(AllocVec(static_cast<uint32_t>(block_size)));
    if (block == nullptr)
        return nullptr;
    if (bytes > 0)
        std::memcpy(block, from, static_cast<size_t>(bytes));
    if (add_zero)
        block[bytes] = 0;
    if (size != nullptr)
        *size = static_cast<uint32_t>(block_size);
    return block;
}

// The data of an open clip file after its format word, bytes long, in a new block
// (text ended as above), its size through size.
void* read_clip_file_block(FileHandle* file, int32_t format, uint32_t bytes, uint32_t* size)
{
    // Room for a zero after text; a file's length is at most 0xFFFFFFFF, four of which
    // are the format word.
    const uint32_t room = format == ClipFormatText ? bytes + 1 : bytes;
    auto* block = static_cast<uint8_t*>(AllocVec(room));
    if (block == nullptr)
        return nullptr;
    // A short read frees the block and gives null.
    if (FRead(file, block, bytes, 1) != 1) {
        FreeVec(block);
        return nullptr;
    }
    uint32_t block_size = bytes;
    if (needs_final_zero(format, block, bytes))
        block[block_size++] = 0;
    if (size != nullptr)
        *size = block_size;
    return block;
}

}

namespace osmark::graphics {

BitMap* bitmap_from_packed_dib(const uint8_t* data, uint32_t size)
{
    // A packed DIB is the 40-byte header, then its table or masks, then the rows, with no gap.
    // Their total is checked against size before any pixel is read.
    if (data == nullptr)
        return nullptr;
    platform::DibHeader dib;
    if (platform::read_dib_header({data, size}, kPackedDibRules, dib) !=
        platform::DibHeaderError::None)
        return nullptr;
    struct {
        BITMAPINFOHEADER header;
        uint32_t table[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = static_cast<LONG>(dib.width);
    info.header.biHeight = static_cast<LONG>(dib.top_down ? -dib.height : dib.height);
    info.header.biPlanes = dib.planes;
    info.header.biBitCount = dib.bit_count;
    info.header.biCompression = dib.compression;
    const uint32_t used = dib.colours_used;
    const int bits = dib.bit_count;
    const uint32_t compression = dib.compression;
    const int64_t width = dib.width;
    const int64_t height = dib.height;
    uint64_t table_bytes = 0;
    if (dib.has_palette()) {
        const uint32_t entries = dib.palette_entries();
        // A palette table takes four bytes an entry, and biClrUsed is set to that count so
        // SetDIBits reads exactly the table.
        table_bytes = uint64_t{entries} * 4;
        info.header.biClrUsed = entries;
    } else if (compression == BI_BITFIELDS) {
        table_bytes = 12;
    } else {
        // A table that 16 to 32 bits do not use may still be there.
        table_bytes = uint64_t{std::min<uint32_t>(used, 256)} * 4;
    }
    // The sum is taken in 64 bits, so large header values cannot wrap past the check.
    if (platform::kDibInfoHeaderSize + table_bytes + dib.pixel_bytes > size)
        return nullptr;
    // A table at 16 to 32 bits without masks is not copied; the rows still start after it.
    if (bits <= 8 || compression == BI_BITFIELDS)
        std::memcpy(info.table, data + platform::kDibInfoHeaderSize,
                    static_cast<size_t>(table_bytes));
    const uint8_t* rows = data + platform::kDibInfoHeaderSize + table_bytes;

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    DibHeader section_info{};
    section_info.header.biSize = sizeof(BITMAPINFOHEADER);
    section_info.header.biWidth = static_cast<LONG>(width);
    section_info.header.biHeight = -static_cast<LONG>(height);
    section_info.header.biPlanes = 1;
    section_info.header.biBitCount = bits == 1 ? 1 : 32;
    // Entry 0 stays zero, so a 1-bit section's table is black then white.
    section_info.colours[1] = RGBQUAD{255, 255, 255, 0};
    void* section_bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&section_info),
                                       DIB_RGB_COLORS, &section_bits, nullptr, 0);
    BitMap* result = nullptr;
    if (section != nullptr) {
        // The section is selected into the DC while SetDIBits fills it, and the previous object
        // goes back before the section is deleted.
        HGDIOBJ previous = SelectObject(dc, section);
        if (SetDIBits(dc, section, 0, static_cast<UINT>(height), rows,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS) != 0) {
            GdiFlush();
            result = bits == 1 ? AllocBitMask(static_cast<uint32_t>(width),
                                              static_cast<uint32_t>(height), nullptr)
                               : AllocBitMap(static_cast<int32_t>(width),
                                             static_cast<int32_t>(height), nullptr);
            if (result != nullptr)
                CopyDIBToBitMap(section, result);
        }
        SelectObject(dc, previous);
        DeleteObject(section);
    }
    DeleteDC(dc);
    return result;
}

}

extern "C" {

OSMARK_API int32_t OpenClip(const char* unit) noexcept
{
    ClipState& clips = clip_state();
    if (!is_system(unit)) {
        // Opening an existing unit again only adds a use; a new name makes a unit with one use.
        if (ClipUnit* found = unit_named(unit); found != nullptr) {
            ++found->uses;
            return found->id;
        }
        return create_clip_unit(unit);
    }
    // The clipboard is opened only on the first nested open. The owner is the first window, or a
    // window opened here when there is none; if the open fails, that window is closed again and 0
    // comes back.
    if (clips.system.open_count == 0) {
        Window* window = GetFirstWindow();
        if (window == nullptr) {
            clips.system.own_window = OpenWindowTagList(nullptr);
            window = clips.system.own_window;
        }
        // While another window holds the clipboard, its content is not ours to change.
        if (!OpenClipboard(window != nullptr ? window->win_Handle : nullptr)) {
            close_own_window();
            return 0;
        }
        clips.system.window = window;
        clips.system.emptied = false;
    }
    ++clips.system.open_count;
    return kSystemUnit;
}

OSMARK_API void CloseClip(int32_t unit_id) noexcept
{
    ClipState& clips = clip_state();
    if (unit_id == kSystemUnit) {
        // The clipboard is closed, and any window opened for it, only when the last open is
        // closed; an extra close while it is shut does nothing.
        if (clips.system.open_count > 0 && --clips.system.open_count == 0) {
            CloseClipboard();
            close_own_window();
        }
        return;
    }
    if (clips.units == nullptr)
        return;
    for (auto unit = clips.units->begin(); unit != clips.units->end(); ++unit) {
        if (unit->id != unit_id)
            continue;
        // At zero uses the unit leaves the list but its files stay on disk, and a later open of
        // the same name finds them. The return right after the erase keeps the loop from touching
        // the erased iterator. An unknown id is ignored.
        if (--unit->uses < 1)
            clips.units->erase(unit);
        return;
    }
}

OSMARK_API void ClearClip(const char* unit) noexcept
{
    // The system clipboard is emptied inside an open and close of its own.
    if (is_system(unit)) {
        const int32_t id = OpenClip(nullptr);
        EmptyClipboard();
        CloseClip(id);
        return;
    }
    // A unit opened only to be cleared is dropped from the list again by the close, once its uses
    // fall to zero.
    const int32_t id = OpenClip(unit);
    if (ClipUnit* found = unit_with_id(id); found != nullptr)
        delete_unit_files(*found);
    CloseClip(id);
}

OSMARK_API int32_t WriteClip(const char* unit, int32_t format, const void* data,
                             uint32_t size) noexcept
{
    // An unknown format sets the IO error and writes nothing, on either kind of unit.
    const ClipFormat* clip_format = format_of(format);
    if (clip_format == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    const int32_t id = OpenClip(unit);
    int32_t result = 0;
    if (id == kSystemUnit) {
        // The data is copied into a moveable global block. On success the clipboard owns the
        // block; otherwise it is freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
        if (block != nullptr) {
            void* memory = GlobalLock(block);
            if (memory == nullptr) {
                GlobalFree(block);
            } else {
                if (size > 0 && data != nullptr)
                    std::memcpy(memory, data, size);
                GlobalUnlock(block);
                // The clipboard is emptied only on the first write of an opening. To put several
                // formats on it together, the caller keeps unit 1 open with OpenClip around the
                // writes; otherwise each write opens afresh and clears the others.
                if (!clip_state().system.emptied) {
                    EmptyClipboard();
                    clip_state().system.emptied = true;
                }
                if (SetClipboardData(clip_format->system_format, block) != nullptr)
                    result = 1;
                else
                    GlobalFree(block);
            }
        }
        CloseClip(id);
        return result;
    }
    ClipUnit* found = unit_with_id(id);
    if (found != nullptr) {
        try {
            // The first write of a newly made unit replaces what its files held.
            if (found->uses > 0 && found->written == 0) {
                delete_unit_files(*found);
                found->written = 1;
            }
            // A file already holding this format is overwritten; otherwise the data goes to a new
            // numbered file.
            std::string path = find_clip_format_file(*found, format);
            if (path.empty())
                path = next_clip_file_name(*found);
            if (FileHandle* file = Open(path.c_str(), FileModeWrite); file != nullptr) {
                uint8_t header[4];
                put_little_endian32(header, static_cast<uint32_t>(format));
                // Each file is the four-byte format word followed by the data.
                bool whole = FWrite(file, header, 4, 1) == 1;
                if (whole && size > 0 && data != nullptr)
                    whole = FWrite(file, data, size, 1) == 1;
                // Close also reports what the last buffer could not write. A cut file
                // would paste as something else: it goes, and the write fails.
                whole = Close(file) != 0 && whole;
                if (!whole)
                    DeleteFile_(path.c_str());
                result = whole ? 1 : 0;
            }
        } catch (const std::bad_alloc&) {
            result = 0;
        }
    }
    CloseClip(id);
    return result;
}

// The block comes back to the caller, to be freed with FreeVec as ReadBitMapFromClip does; size,
// when not null, receives its length, which includes any zero added after text.
OSMARK_API void* ReadClip(const char* unit, int32_t format, uint32_t* size) noexcept
{
    const ClipFormat* clip_format = format_of(format);
    if (clip_format == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    const int32_t id = OpenClip(unit);
    void* result = nullptr;
    if (id == kSystemUnit) {
        if (HANDLE block = GetClipboardData(clip_format->system_format); block != nullptr) {
            const SIZE_T bytes = GlobalSize(block);
            if (const void* memory = GlobalLock(block); memory != nullptr)
                result = new_clip_block(format, memory, bytes, size);
            GlobalUnlock(block);
        }
        CloseClip(id);
        return result;
    }
    if (ClipUnit* found = unit_with_id(id); found != nullptr) {
        try {
            const std::string path = find_clip_format_file(*found, format);
            FileHandle* file = path.empty() ? nullptr : Open(path.c_str(), FileModeRead);
            if (file != nullptr) {
                FileInfoBlock info{};
                uint8_t header[4];
                // The file must start with the right format word and hold more than that word; a
                // file with only the word gives null.
                if (FRead(file, header, 4, 1) == 1 && platform::load_le_i32(header) == format &&
                    ExamineFH(file, &info) != 0 && info.fib_Size > 4)
                    result = read_clip_file_block(file, format, info.fib_Size - 4, size);
                Close(file);
            }
        } catch (const std::bad_alloc&) {
            result = nullptr;
        }
    }
    CloseClip(id);
    return result;
}

OSMARK_API int32_t ClipHasFormat(const char* unit, int32_t format) noexcept
{
    const ClipFormat* clip_format = format_of(format);
    if (clip_format == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    // The system clipboard is asked without being opened.
    if (is_system(unit))
        return IsClipboardFormatAvailable(clip_format->system_format) != FALSE ? 1 : 0;
    // Asking about a private unit opens it, and may make it, for the length of the call.
    const int32_t id = OpenClip(unit);
    int32_t has = 0;
    if (ClipUnit* found = unit_with_id(id); found != nullptr) {
        try {
            has = find_clip_format_file(*found, format).empty() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            has = 0;
        }
    }
    CloseClip(id);
    return has;
}

OSMARK_API int32_t WriteTextToClip(const char* unit, const char* text) noexcept
{
    if (text == nullptr)
        return 0;
    // The length includes the ending zero, so the string is stored ended.
    return WriteClip(unit, ClipFormatText, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

OSMARK_API char* ReadTextFromClip(const char* unit) noexcept
{
    // The caller frees the string with FreeVec; a null means no text or a failed read.
    return static_cast<char*>(ReadClip(unit, ClipFormatText, nullptr));
}

OSMARK_API int32_t WriteBitMapToClip(const char* unit, const BitMap* bitmap) noexcept
{
    // Builds the same layout as the BMP writer without the file header: the 40-byte header, a
    // black and white table for masks, then the rows bottom-up. Compression and image size stay
    // zero, which BI_RGB allows.
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return 0;
    const bool mask = is_mask(bitmap);
    const uint32_t row_bytes = bitmap_row_bytes(bitmap);
    const uint32_t table = mask ? 8 : 0;
    const uint64_t size =
        40 + table + uint64_t{row_bytes} * static_cast<uint32_t>(bitmap->bm_Height);
    if (size > 0x7FFFFFFFu)
        return 0;
    auto* block = static_cast<uint8_t*>(AllocVec(static_cast<uint32_t>(size)));
    if (block == nullptr)
        return 0;
    std::memset(block, 0, 40 + table);
    put_little_endian32(block, 40);
    put_little_endian32(block + 4, static_cast<uint32_t>(bitmap->bm_Width));
    put_little_endian32(block + 8, static_cast<uint32_t>(bitmap->bm_Height));
    block[12] = 1;
    block[14] = mask ? 1 : 32;
    // The table's first entry, at bytes 40 to 43, stays black; bytes 44 to 46 make the second
    // white.
    if (mask) {
        block[44] = 255;
        block[45] = 255;
        block[46] = 255;
    }
    uint8_t* out = block + 40 + table;
    // The rows go from the last up, matching the positive height in the header.
    for (int32_t y = bitmap->bm_Height - 1; y >= 0; --y, out += row_bytes)
        std::memcpy(out,
                    static_cast<const uint8_t*>(bitmap->bm_Pixels) +
                        static_cast<size_t>(y) * row_bytes,
                    row_bytes);
    const int32_t written = WriteClip(unit, ClipFormatBitMap, block, static_cast<uint32_t>(size));
    FreeVec(block);
    return written;
}

OSMARK_API BitMap* ReadBitMapFromClip(const char* unit) noexcept
{
    uint32_t size = 0;
    auto* data = static_cast<uint8_t*>(ReadClip(unit, ClipFormatBitMap, &size));
    if (data == nullptr)
        return nullptr;
    // The block from ReadClip is freed whether the conversion succeeds or not.
    BitMap* bitmap = bitmap_from_packed_dib(data, size);
    FreeVec(data);
    return bitmap;
}

OSMARK_API int32_t NewClipFormat(const char* name) noexcept
{
    ClipState& clips = clip_state();
    if (name == nullptr || !clips.started || clips.formats == nullptr)
        return -1;
    // Registering the same name again gives the same number, so a format already listed is
    // returned without being added twice. Failures give -1.
    const UINT number = RegisterClipboardFormatA(name);
    if (number == 0)
        return -1;
    if (format_of(static_cast<int32_t>(number)) != nullptr)
        return static_cast<int32_t>(number);
    try {
        clips.formats->push_back(ClipFormat{static_cast<int32_t>(number), number, name});
        return static_cast<int32_t>(number);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

OSMARK_API void InitialiseClipFormats(void) noexcept
{
    ClipState& clips = clip_state();
    // The open count starts again from zero, and the built-in IFF, text and bitmap formats are
    // listed. If the list cannot be made, no format is found, and NewClipFormat refuses while the
    // list is missing.
    clips.system = SystemClipboard{};
    try {
        clips.formats = new std::vector<ClipFormat>{
            {ClipFormatIFF, RegisterClipboardFormatA("Interchange File Format Clip"),
             "Interchange File Format Clip"},
            {ClipFormatText, CF_TEXT, "Text Format Clip"},
            {ClipFormatBitMap, CF_DIB, "BitMap Format Clip"}};
    } catch (const std::bad_alloc&) {
        clips.formats = nullptr;
    }
    clips.started = true;
    // The exit procedure closes the clipboard and frees the lists when the library unloads.
    AddExitProc(&LibraryExitList, clean_up_clipboard);
}
}
