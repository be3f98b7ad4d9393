// The parts of platform/qt.h that need no widgets: DCs over Qt images, DIB sections as
// Qt images, and the test hooks.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "qt/qt_menus.h"
#include "user/user_state.h"
#include "platform/gdi_support.h"
#include "platform/qt.h"

#include <QtGui/QImage>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Keyed by bitmap handle, each QImage wraps the bitmap's own pixel rows rather than a copy; the
// mutex guards the map across threads, and an entry stays until a later BitmapImage call finds its
// handle no longer pins.
struct BitmapImages {
    std::mutex lock;
    std::map<HBITMAP, std::unique_ptr<QImage>> images;
};

BitmapImages& bitmap_images()
{
    // Made with new and never deleted, so the table has no destructor to run at exit and calls
    // made during static teardown still find it.
    static auto* images = new BitmapImages;
    return *images;
}

// Any other int, negative ones included, counts as a scripted choice; passing INT32_MIN to
// ChooseMenuItem is the same as clearing it.
constexpr int kNoChoice = INT32_MIN;
std::atomic<int> g_menu_choice{kNoChoice};

}

// Only 32-bit pixel formats pass; the DC is made over the image's own buffer, with its width,
// height and bytes per line, so drawing lands in the image's bits.
PLATFORM_API HDC CreateImageDC(QImage* image) noexcept
{
    if (image == nullptr || image->isNull()) {
        make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return platform_create_dc_for_pixels(image->bits(), image->width(), image->height(),
                                         image->bytesPerLine(), PLATFORM_PIXELS_OPAQUE_ALPHA);
}

PLATFORM_API QImage* BitmapImage(HBITMAP bitmap) noexcept
{
    try {
        BitmapImages& table = bitmap_images();
        const std::lock_guard guard(table.lock);
        // Failed pins of dead handles during the sweep may change the thread's last error;
        // restoring it keeps the caller's error as it was.
        const DWORD saved_error = GetLastError();
        // Images of bitmaps that are gone go too; their handles never come back.
        for (auto it = table.images.begin(); it != table.images.end();) {
            if (!gdi::Pinned<gdi::Bitmap>(it->first))
                it = table.images.erase(it);
            else
                ++it;
        }
        SetLastError(saved_error);
        // Pinned while its pixels are looked at: another thread may delete it.
        const gdi::Pinned<gdi::Bitmap> object(bitmap);
        if (!object)
            return nullptr;
        const gdi::Surface surface = object->surface();
        // The stride is counted in 4-byte pixels (it is multiplied by 4 below), so a non-positive
        // one or an empty surface cannot be wrapped.
        if (surface.is_empty() || surface.stride <= 0) {
            make_win32_error(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // operator[] inserts an empty slot the first time, so the QImage is built once and the
        // same pointer comes back on each later call for a live bitmap; e.g. width 100 and stride
        // 100 give 400 bytes per line.
        std::unique_ptr<QImage>& image = table.images[bitmap];
        if (image == nullptr)
            image = std::make_unique<QImage>(
                reinterpret_cast<uchar*>(surface.top_row), surface.width, surface.height,
                static_cast<qsizetype>(surface.stride * 4), QImage::Format_RGB32);
        // The pointer stays valid until a call made after the bitmap's deletion sweeps its entry
        // away.
        return image.get();
    } catch (const std::bad_alloc&) {
        make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

namespace test {

PLATFORM_API void AdvanceClock(uint32_t milliseconds) noexcept
{
    // The clock moves first so that the threads woken below see the new time; a memory failure
    // while waking only skips the wakes.
    user::advance_clock(milliseconds);
    try {
        // Threads waiting for their next timer look again.
        const user::UserLock lock(user::user_mutex());
        for (user::Window* window : user::all_windows())
            window->queue->wake();
        user::current_queue().wake();
    } catch (const std::bad_alloc&) {
    }
}

PLATFORM_API void SetKeyState(int virtual_key, bool down) noexcept
{
    try {
        const user::UserLock lock(user::user_mutex());
        user::QueuedMessage key;
        key.msg.message = down ? WM_KEYDOWN : WM_KEYUP;
        // Only the low byte is kept: 0x141 becomes 0x41.
        key.msg.wParam = static_cast<WPARAM>(virtual_key & 0xFF);
        // The key is recorded as if the current thread had retrieved it from its queue, then the
        // asynchronous key state is set too.
        user::note_retrieved_input(user::current_queue(), key);
        user::note_async_key(virtual_key, down);
    } catch (const std::bad_alloc&) {
    }
}

PLATFORM_API QImage WindowSurface(HWND window) noexcept
{
    try {
        const user::UserLock lock(user::user_mutex());
        const user::Window* record = user::window_of(window);
        // The copy is taken under the lock, so the caller's image does not change with later
        // drawing; an unknown window or a memory failure gives a null image.
        return record != nullptr ? record->surface.copy() : QImage();
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

PLATFORM_API void ChooseMenuItem(int index) noexcept
{
    g_menu_choice.store(index);
}

PLATFORM_API void SetDesktopSize(int width, int height) noexcept
{
    user::set_desktop_size(width, height);
}

}

bool user::take_scripted_menu_choice(int& position) noexcept
{
    // Reading and clearing in one atomic step means a stored choice is taken only once, even when
    // several threads ask.
    const int choice = g_menu_choice.exchange(kNoChoice);
    if (choice == kNoChoice)
        return false;
    position = choice;
    return true;
}

}
