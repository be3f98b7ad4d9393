// Icons: CreateIconIndirect, DestroyIcon, LoadIconW, and the icons of windows
// (WM_SETICON, WM_GETICON) with their title-bar icon in Qt.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "qt/qt_pump.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/qt.h"
#include "platform/user_icons.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace platform::user {
namespace {

struct Icon {
    QImage image; // ARGB32
    // Set only by system_icon. DestroyIcon then answers TRUE but keeps the record, so the one
    // handle that LoadIconW hands to every caller stays valid.
    bool shared = false;
};

// Every icon, keyed by its handle (the record's address). Icons are used from any
// thread, so the table has a lock of its own; the records live until DestroyIcon.
struct IconTable {
    std::mutex mutex;
    std::map<HICON, std::unique_ptr<Icon>> icons;
};

IconTable& icon_table()
{
    // Reached through a pointer that is never deleted, so the table is never destroyed and is
    // still there for calls made while static objects are torn down at exit.
    static auto* table = new IconTable;
    return *table;
}

HICON add_icon(std::unique_ptr<Icon> icon)
{
    IconTable& table = icon_table();
    const std::lock_guard lock(table.mutex);
    // Moving the unique_ptr into the map does not move the record, so the address taken here stays
    // the handle until DestroyIcon erases the entry. Two live records never share an address, so
    // emplace always inserts.
    const auto handle = reinterpret_cast<HICON>(icon.get());
    table.icons.emplace(handle, std::move(icon));
    return handle;
}

// Width and height in pixels of every picture that system_picture draws.
constexpr int kSystemIconSize = 32;

// The system icons: a disc of a colour of their own on a transparent ground (the
// application icon a window with a dark title bar).
struct SystemIcon {
    WORD id;
    QRgb colour;
};

constexpr std::array<SystemIcon, 6> kSystemIcons{{
    {32512, qRgb(0, 84, 166)},   // IDI_APPLICATION
    {32513, qRgb(200, 30, 30)},  // IDI_HAND
    {32514, qRgb(30, 110, 200)}, // IDI_QUESTION
    {32515, qRgb(230, 180, 0)},  // IDI_EXCLAMATION
    {32516, qRgb(30, 110, 200)}, // IDI_ASTERISK
    {32517, qRgb(0, 150, 70)},   // IDI_WINLOGO
}};

QImage system_picture(const SystemIcon& kind)
{
    // Starts fully transparent; only pixels inside the shape are painted below.
    QImage image(kSystemIconSize, kSystemIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    constexpr int kCentre = kSystemIconSize / 2;
    constexpr int kRadius = kSystemIconSize / 2 - 1;
    for (int y = 0; y < kSystemIconSize; ++y) {
        for (int x = 0; x < kSystemIconSize; ++x) {
            // For the application icon (32512) the shape is the rectangle x 2..29, y 4..27. For
            // the others it is the disc of centre 16 and radius 15: (16, 1) is inside because 15²
            // = 225 ≤ 225, while (0, 16) is not because 16² = 256.
            const bool inside =
                kind.id == 32512
                    ? x >= 2 && x < kSystemIconSize - 2 && y >= 4 && y < kSystemIconSize - 4
                    : (x - kCentre) * (x - kCentre) + (y - kCentre) * (y - kCentre) <=
                          kRadius * kRadius;
            if (!inside)
                continue;
            // In the application icon the rows y < 10 form the coloured title bar. Below them the
            // pixels with x 4..27 and y up to 25 are white, and the rest of the rectangle is a
            // coloured frame.
            const bool title_bar = kind.id == 32512 && y < 10;
            const bool body = kind.id == 32512 && !title_bar && x > 3 && x < kSystemIconSize - 4 &&
                              y < kSystemIconSize - 6;
            image.setPixel(x, y, body ? qRgb(255, 255, 255) : kind.colour);
        }
    }
    return image;
}

HICON system_icon(WORD id)
{
    // One handle per table entry, made on first request under the mutex, so concurrent LoadIconW
    // calls for one id all get the same handle.
    static std::array<HICON, kSystemIcons.size()> made{};
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    for (size_t i = 0; i < kSystemIcons.size(); ++i) {
        if (kSystemIcons[i].id != id)
            continue;
        if (made[i] == nullptr) {
            auto icon = std::make_unique<Icon>();
            icon->image = system_picture(kSystemIcons[i]);
            icon->shared = true;
            made[i] = add_icon(std::move(icon));
        }
        return made[i];
    }
    // An id not in kSystemIcons; LoadIconW turns this into ERROR_RESOURCE_NAME_NOT_FOUND.
    return nullptr;
}

// The colours of a bitmap's pixels (0x00BBGGRR), top row first; empty for a handle that
// is no bitmap.
std::vector<COLORREF> colours_of(HBITMAP handle, int& width, int& height)
{
    // Pinned while it is read: another thread may delete it.
    const gdi::Pinned<gdi::Bitmap> bitmap(handle);
    // width and height are left untouched here, so a caller keeps whatever it set them to before.
    if (!bitmap)
        return {};
    // What a caller wrote into a 1-bit section's rows counts.
    if (bitmap->packed() != nullptr)
        bitmap->packed_to_pixels();
    const gdi::Surface surface = bitmap->surface();
    width = surface.width;
    height = surface.height;
    std::vector<COLORREF> colours;
    // Width and height are already set, possibly to zero, when the empty result comes back.
    if (surface.is_empty())
        return colours;
    // The product is formed in size_t so a large bitmap cannot overflow int before the reserve.
    colours.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            colours.push_back(surface.colour_at(*surface.pixel(x, y)));
    }
    return colours;
}

QRgb rgb_of(COLORREF colour)
{
    // COLORREF keeps red in the low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33, fully
    // opaque.
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// A top-level widget that Qt has made for the window already, or NULL.
QWidget* existing_widget(HWND handle)
{
    // Widgets are touched only on the Qt thread, and only when the application is a QApplication.
    // Anywhere else no widget is found and apply_window_icon returns without changing the title
    // bar.
    if (!is_qt_thread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (platform::WindowOf(widget) == handle && widget->isWindow())
            return widget;
    }
    return nullptr;
}

}

QImage icon_image(HICON handle)
{
    IconTable& table = icon_table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.icons.find(handle);
    // A null, unknown or destroyed handle gives a null image. The copy is made under the lock, so
    // a DestroyIcon on another thread cannot free the record during it.
    return found != table.icons.end() ? found->second->image : QImage();
}

LRESULT icon_message(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    HICON previous = nullptr;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return 0;
        // WM_GETICON reads a slot: ICON_BIG gives only the big icon and ICON_SMALL only the small
        // one. ICON_SMALL2 falls back to the big icon when no small one was set.
        if (message == WM_GETICON) {
            if (wparam == ICON_BIG)
                return reinterpret_cast<LRESULT>(window->icons[ICON_BIG]);
            HICON small = window->icons[ICON_SMALL];
            if (small == nullptr && wparam == ICON_SMALL2)
                small = window->icons[ICON_BIG];
            return reinterpret_cast<LRESULT>(small);
        }
        // Any other message is taken as WM_SETICON: ICON_BIG fills the big slot and every other
        // wparam fills the small one. The old handle is returned; neither icon is destroyed here.
        HICON& slot = window->icons[wparam == ICON_BIG ? ICON_BIG : ICON_SMALL];
        previous = slot;
        slot = reinterpret_cast<HICON>(lparam);
    }
    // Called after the user lock is released; apply_window_icon takes that lock again itself.
    apply_window_icon(handle);
    return reinterpret_cast<LRESULT>(previous);
}

void apply_window_icon(HWND handle)
{
    try {
        // A widget made later takes the icon when it shows.
        watch_window_widgets();
        QWidget* widget = existing_widget(handle);
        if (widget == nullptr)
            return;
        HICON icon = nullptr;
        {
            const UserLock lock(user_mutex());
            const Window* window = window_of(handle);
            if (window == nullptr)
                return;
            // The big icon wins. With neither set, icon stays null, icon_image gives a null image,
            // and the title bar icon is cleared.
            icon = window->icons[ICON_BIG] != nullptr ? window->icons[ICON_BIG]
                                                      : window->icons[ICON_SMALL];
        }
        const QImage image = icon_image(icon);
        widget->setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    } catch (...) {
        // The title bar keeps the icon it had.
    }
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HICON CreateIconIndirect(PICONINFO info) noexcept
{
    // A mask is required; a colour bitmap is optional.
    if (info == nullptr || info->hbmMask == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        int mask_width = 0;
        int mask_height = 0;
        const std::vector<COLORREF> mask = colours_of(info->hbmMask, mask_width, mask_height);
        int width = mask_width;
        int height = mask_height;
        std::vector<COLORREF> colours;
        // Without a picture the mask holds it: the mask above, the picture below.
        size_t picture_offset = 0;
        if (info->hbmColor != nullptr) {
            colours = colours_of(info->hbmColor, width, height);
        } else {
            // Example: a 32×64 mask gives a 32×32 icon with picture_offset 1024. Pixel (x, y) then
            // takes its mask at y*32+x and its colour at 1024+y*32+x.
            height = mask_height / 2;
            picture_offset = static_cast<size_t>(width) * static_cast<size_t>(height);
        }
        // With a colour bitmap, its size must match the mask exactly. Without one, the mask's
        // height must be even so it splits into two halves.
        const bool sizes_agree = info->hbmColor != nullptr
                                     ? width == mask_width && height == mask_height
                                     : mask_height % 2 == 0;
        // A colours_of failure shows here. Either the mask's vector is empty, or the colour
        // bitmap's is while width and height still hold the mask's values.
        if (mask.empty() || width <= 0 || height <= 0 || !sizes_agree ||
            (info->hbmColor != nullptr && colours.empty())) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto icon = std::make_unique<Icon>();
        icon->image = QImage(width, height, QImage::Format_ARGB32);
        // QImage gives a null image when it cannot allocate; that is reported as
        // ERROR_NOT_ENOUGH_MEMORY like any other bad_alloc.
        if (icon->image.isNull())
            throw std::bad_alloc();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t at =
                    static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                // Any nonzero mask colour makes the pixel fully transparent. A zero (black) mask
                // pixel shows the colour opaque, with no blending of the two.
                const bool background = mask[at] != 0;
                const COLORREF colour =
                    info->hbmColor != nullptr ? colours[at] : mask[picture_offset + at];
                icon->image.setPixel(x, y, background ? qRgba(0, 0, 0, 0) : rgb_of(colour));
            }
        }
        return add_icon(std::move(icon));
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL DestroyIcon(HICON handle) noexcept
{
    IconTable& table = icon_table();
    // The record is moved out under the lock and freed after the lock is released, when freed goes
    // out of scope.
    std::unique_ptr<Icon> freed;
    {
        const std::lock_guard lock(table.mutex);
        const auto found = table.icons.find(handle);
        if (found == table.icons.end()) {
            platform::make_win32_error(ERROR_INVALID_ICON_HANDLE);
            return FALSE;
        }
        // System icons answer TRUE but stay in the table.
        if (found->second->shared)
            return TRUE;
        freed = std::move(found->second);
        table.icons.erase(found);
    }
    return TRUE;
}

PLATFORM_API HICON LoadIconW(HINSTANCE module, LPCWSTR name) noexcept
{
    try {
        // Only system icons are known: module must be NULL and name must be an integer id. Every
        // other request, and any id not in kSystemIcons, ends with ERROR_RESOURCE_NAME_NOT_FOUND.
        if (module == nullptr && name != nullptr && IS_INTRESOURCE(name)) {
            if (HICON icon = system_icon(static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
                icon != nullptr)
                return icon;
        }
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    platform::make_win32_error(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// pixels needs room for width × height DWORDs, row by row from the top; passing NULL for it first
// gives the size. Each DWORD is a QRgb, 0xAARRGGBB.
PLATFORM_API BOOL platform_icon_pixels_for_testing(HICON handle, int* width, int* height,
                                                   DWORD* pixels) noexcept
{
    const QImage image = icon_image(handle);
    if (image.isNull())
        return FALSE;
    if (width != nullptr)
        *width = image.width();
    if (height != nullptr)
        *height = image.height();
    if (pixels != nullptr) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                pixels[y * image.width() + x] = image.pixel(x, y);
        }
    }
    return TRUE;
}
}
