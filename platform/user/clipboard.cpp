// Global memory blocks and the clipboard over Qt's.

#include "kernel/make_win32_error.h"
#include "platform/clipboard.h"
#include "user/clipboard_mime.h"
#include "platform/kernel.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "qt/qt_application.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif

namespace {

// A handle is the address of one of these. locks counts GlobalLock calls minus GlobalUnlock calls,
// and bytes holds the memory.
struct GlobalBlock {
    UINT flags = 0;
    int locks = 0;
    std::vector<uint8_t> bytes;
};

// Guards the register of live blocks and each block's lock count.
std::mutex g_blocks_lock;
std::set<GlobalBlock*>& live_blocks()
{
    static std::set<GlobalBlock*> blocks;
    return blocks;
}

// Checks a handle against the register, so freed or foreign handles give null without being
// dereferenced. The caller must hold g_blocks_lock.
GlobalBlock* block_of(HGLOBAL handle)
{
    auto* block = static_cast<GlobalBlock*>(handle);
    return live_blocks().count(block) != 0 ? block : nullptr;
}

// ---- The clipboard -------------------------------------------------------------------

// Registered formats take the numbers up to the largest that a format record's 16 bits
// hold; past it a number would wrap onto the standard formats.
constexpr UINT kFirstRegisteredFormat = 0xC000;
// 0xC000 to 0xFFFF leaves room for 16384 registered names.
constexpr UINT kLastRegisteredFormat = 0xFFFF;

constexpr char kDibMime[] = "application/x-tarvek-dib";
constexpr char kTextMime[] = "text/plain";

// The one clipboard of the process, guarded by g_clipboard_lock apart from its destructor.
struct ClipboardState {
    // The blocks' register is made first, so that it is still there when this goes.
    ClipboardState() { live_blocks(); }
    ~ClipboardState()
    {
        free_blocks(held);
        free_blocks(fetched);
    }
    ClipboardState(const ClipboardState&) = delete;
    ClipboardState& operator=(const ClipboardState&) = delete;
    static void free_blocks(std::map<UINT, HGLOBAL>& blocks);

    // Opening is not counted: one CloseClipboard closes the clipboard however many times its owner
    // opened it.
    bool open = false;
    HWND owner = nullptr;
    // The blocks handed over by this process, by format, until the next EmptyClipboard.
    std::map<UINT, HGLOBAL> held;
    // Blocks made from what Qt holds, given out by GetClipboardData.
    std::map<UINT, HGLOBAL> fetched;
    std::map<std::string, UINT> registered; // lower-case name -> number
    // Grows by one for each new name and passes kLastRegisteredFormat once every number is used,
    // after which registrations fail.
    UINT next_format = kFirstRegisteredFormat;
};

std::mutex g_clipboard_lock;
ClipboardState& clipboard_state()
{
    static ClipboardState state;
    return state;
}

// Only ASCII A to Z are folded. UTF-8 bytes pass through unchanged, so non-ASCII names that differ
// in case stay distinct. Example: "Shell IDList" becomes "shell idlist".
std::string lower(const char* name)
{
    std::string text(name);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// A linear search by number. RegisterClipboardFormatA never stores an empty name, so an empty
// result always means the number is unregistered.
std::string registered_name(const ClipboardState& state, UINT format)
{
    for (const auto& [name, number] : state.registered) {
        if (number == format)
            return name;
    }
    return {};
}

constexpr char kRegisteredMimePrefix[] = "application/x-tarvek-clip;name=";

// Builds the prefix followed by the lower-case name; registered_format_of_mime reads it back.
QString registered_mime(const ClipboardState& state, UINT format)
{
    const std::string name = registered_name(state, format);
    if (name.empty())
        return {};
    return QString::fromLatin1(kRegisteredMimePrefix) + QString::fromStdString(name);
}

// A format with no MIME type, such as an unregistered number, is neither published to Qt nor
// fetched from it.
QString mime_of(const ClipboardState& state, UINT format)
{
    if (format == CF_TEXT)
        return QString::fromLatin1(kTextMime);
    if (format == CF_DIB)
        return QString::fromLatin1(kDibMime);
    return registered_mime(state, format);
}

void ClipboardState::free_blocks(std::map<UINT, HGLOBAL>& blocks)
{
    for (auto& entry : blocks)
        GlobalFree(entry.second);
    blocks.clear();
}

// Lets the clipboard functions below free a map without naming the class.
void free_blocks(std::map<UINT, HGLOBAL>& blocks)
{
    ClipboardState::free_blocks(blocks);
}

// A 0-byte block still locks to a non-null address, so the isEmpty check is what skips the copy.
// Returns null if the allocation fails.
HGLOBAL block_with(const QByteArray& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes.size()));
    if (block == nullptr)
        return nullptr;
    if (void* memory = GlobalLock(block); memory != nullptr && !bytes.isEmpty())
        std::memcpy(memory, bytes.constData(), static_cast<size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
}

QClipboard* qt_clipboard()
{
    if (!platform::ensure_gui_application())
        return nullptr;
    return QGuiApplication::clipboard();
}

// What the held blocks give Qt: each format under its MIME type; text also as text.
void publish(const ClipboardState& state)
{
    QClipboard* clipboard = qt_clipboard();
    if (clipboard == nullptr)
        return;
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, handle] : state.held) {
        const QString mime = mime_of(state, format);
        if (mime.isEmpty())
            continue;
        QByteArray bytes;
        if (const void* memory = GlobalLock(handle); memory != nullptr) {
            bytes = QByteArray(static_cast<const char*>(memory),
                               static_cast<qsizetype>(GlobalSize(handle)));
            GlobalUnlock(handle);
        }
        // Text stops at the first NUL and is read as UTF-8. The raw bytes, NUL included, still go
        // under the text MIME type.
        if (format == CF_TEXT) {
            const qsizetype end = bytes.indexOf('\0');
            data->setText(QString::fromUtf8(end >= 0 ? bytes.left(end) : bytes));
        }
        data->setData(mime, bytes);
    }
    // QClipboard takes ownership of the released MIME data.
    clipboard->setMimeData(data.release());
}

}

namespace platform::user {

// Takes g_clipboard_lock itself, so it must not be called while that lock is held; std::mutex is
// not recursive.
QString registered_format_mime(UINT format)
{
    const std::lock_guard lock(g_clipboard_lock);
    return registered_mime(clipboard_state(), format);
}

// The prefix with nothing after it gives 0. Any other name goes through RegisterClipboardFormatA,
// so an unknown name is registered and takes a new number.
UINT registered_format_of_mime(const QString& mime)
{
    const QString prefix = QString::fromLatin1(kRegisteredMimePrefix);
    if (!mime.startsWith(prefix) || mime.size() == prefix.size())
        return 0;
    const QByteArray name = mime.mid(prefix.size()).toUtf8();
    return RegisterClipboardFormatA(name.constData());
}

}

extern "C" {

// The block is zero-filled. A size too large for a vector throws length_error, and both failures
// set ERROR_NOT_ENOUGH_MEMORY.
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) noexcept
{
    try {
        auto block = std::make_unique<GlobalBlock>();
        block->flags = flags;
        block->bytes.assign(bytes, 0);
        const std::lock_guard lock(g_blocks_lock);
        // If inserting throws, unique_ptr still deletes the block, so nothing leaks.
        live_blocks().insert(block.get());
        return block.release();
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    } catch (const std::length_error&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Every lock is counted. Nothing in this file resizes bytes after GlobalAlloc, so the address
// stays the same while the block lives.
PLATFORM_API LPVOID GlobalLock(HGLOBAL handle) noexcept
{
    const std::lock_guard lock(g_blocks_lock);
    GlobalBlock* block = block_of(handle);
    if (block == nullptr) {
        platform::make_win32_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    // A block of 0 bytes still has an address.
    return block->bytes.empty() ? static_cast<void*>(block) : block->bytes.data();
}

// Returns TRUE while the block stays locked and FALSE when the count reaches 0 or the handle is
// bad. Example: after two locks, the first unlock gives TRUE and the second FALSE.
PLATFORM_API BOOL GlobalUnlock(HGLOBAL handle) noexcept
{
    const std::lock_guard lock(g_blocks_lock);
    GlobalBlock* block = block_of(handle);
    if (block == nullptr || block->locks == 0)
        return FALSE;
    return --block->locks > 0 ? TRUE : FALSE;
}

PLATFORM_API SIZE_T GlobalSize(HGLOBAL handle) noexcept
{
    const std::lock_guard lock(g_blocks_lock);
    const GlobalBlock* block = block_of(handle);
    return block != nullptr ? block->bytes.size() : 0;
}

// Success returns null. A handle that is not live comes back unchanged, so freeing twice returns
// the handle. The block leaves the register under the lock and is deleted outside it, whatever its
// lock count.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL handle) noexcept
{
    GlobalBlock* block = nullptr;
    {
        const std::lock_guard lock(g_blocks_lock);
        block = block_of(handle);
        if (block == nullptr)
            return handle;
        live_blocks().erase(block);
    }
    delete block;
    return nullptr;
}

// The owner that already holds the clipboard may open it again. A different owner is refused with
// ERROR_ACCESS_DENIED until it is closed.
PLATFORM_API BOOL OpenClipboard(HWND owner) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (state.open && state.owner != owner) {
        platform::make_win32_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    state.open = true;
    state.owner = owner;
    return TRUE;
}

PLATFORM_API BOOL CloseClipboard(void) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (!state.open)
        return FALSE;
    state.open = false;
    state.owner = nullptr;
    // Fetched blocks die at close, so handles from GetClipboardData are invalid afterwards. Held
    // blocks stay, since they back what was published.
    free_blocks(state.fetched);
    return TRUE;
}

PLATFORM_API BOOL EmptyClipboard(void) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (!state.open)
        return FALSE;
    // Both the blocks handed over and the fetched copies are freed before Qt's clipboard is
    // cleared.
    free_blocks(state.held);
    free_blocks(state.fetched);
    try {
        if (QClipboard* clipboard = qt_clipboard(); clipboard != nullptr)
            clipboard->clear();
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// The clipboard takes ownership of data. Replacing a format frees its previous block unless the
// same handle is set again, and then every held format is republished.
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (!state.open || data == nullptr)
        return nullptr;
    try {
        if (auto found = state.held.find(format);
            found != state.held.end() && found->second != data)
            GlobalFree(found->second);
        state.held[format] = data;
        publish(state);
        return data;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// The order is held blocks, then cached copies, then a new copy of Qt's data. A copy is kept until
// close or empty, so later changes in Qt do not show for that format meanwhile. The clipboard owns
// the returned handle.
PLATFORM_API HANDLE GetClipboardData(UINT format) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (!state.open)
        return nullptr;
    if (auto found = state.held.find(format); found != state.held.end())
        return found->second;
    if (auto found = state.fetched.find(format); found != state.fetched.end())
        return found->second;
    try {
        QClipboard* clipboard = qt_clipboard();
        const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
        if (data == nullptr)
            return nullptr;
        QByteArray bytes;
        const QString mime = mime_of(state, format);
        if (!mime.isEmpty() && data->hasFormat(mime)) {
            bytes = data->data(mime);
        } else if (format == CF_TEXT && data->hasText()) {
            bytes = data->text().toUtf8();
        } else {
            return nullptr;
        }
        // CF_TEXT is a string, but other programs offer their text without its zero.
        if (format == CF_TEXT && (bytes.isEmpty() || bytes.back() != '\0'))
            bytes.append('\0');
        HGLOBAL block = block_with(bytes);
        if (block != nullptr)
            state.fetched[format] = block;
        return block;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Works without an open clipboard and checks held blocks and then Qt. Cached copies are not
// consulted.
PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format) noexcept
{
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    if (state.held.count(format) != 0)
        return TRUE;
    try {
        QClipboard* clipboard = qt_clipboard();
        const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
        if (data == nullptr)
            return FALSE;
        const QString mime = mime_of(state, format);
        if (!mime.isEmpty() && data->hasFormat(mime))
            return TRUE;
        return format == CF_TEXT && data->hasText() ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        // Asking costs a text of the format's name; without memory nothing is known.
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

// Equal names, ignoring ASCII case, always get the same number. Numbers are never reused, and
// after 16384 distinct names the call fails with ERROR_NOT_ENOUGH_MEMORY.
PLATFORM_API UINT RegisterClipboardFormatA(LPCSTR name) noexcept
{
    if (name == nullptr || name[0] == '\0') {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::lock_guard lock(g_clipboard_lock);
    ClipboardState& state = clipboard_state();
    try {
        const std::string key = lower(name);
        if (auto found = state.registered.find(key); found != state.registered.end())
            return found->second;
        if (state.next_format > kLastRegisteredFormat) {
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        const UINT number = state.next_format++;
        state.registered.emplace(key, number);
        return number;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API UINT RegisterClipboardFormatW(LPCWSTR name) noexcept
{
    if (name == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        // The name is converted to UTF-8 and registered through the A form, which shares its
        // numbers. An empty wide name becomes an empty string and is refused there.
        const QByteArray utf8 = QString::fromUtf16(name).toUtf8();
        return RegisterClipboardFormatA(utf8.constData());
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
}
