// Icons in the notification area: Shell_NotifyIconW over Qt's tray icons, or a record
// where there is no tray.

#include "kernel/make_win32_error.h"
#include "qt/qt_pump.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/shell_api.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSystemTrayIcon>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace platform::user {
namespace {

// A record keyed by window and id that holds what Shell_NotifyIconW was given, so NIM_MODIFY and
// the test query work whether or not a Qt tray icon exists.
struct TrayIcon {
    HWND window = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    QImage picture;
    std::u16string tip;
    QSystemTrayIcon* tray = nullptr; // made, shown and deleted on the Qt thread
};

struct TrayTable {
    std::mutex mutex;
    // Each record is held by pointer, so a reference to one stays valid when the vector grows.
    std::vector<std::unique_ptr<TrayIcon>> icons;
};

TrayTable& tray_table()
{
    // The table is never destroyed, so it stays usable through static destruction.
    static auto* table = new TrayTable;
    return *table;
}

// Under the table's lock.
std::vector<std::unique_ptr<TrayIcon>>::iterator find_icon(HWND window, UINT id)
{
    auto& icons = tray_table().icons;
    return std::find_if(icons.begin(), icons.end(), [&](const std::unique_ptr<TrayIcon>& icon) {
        return icon->window == window && icon->id == id;
    });
}

bool has_tray()
{
    // A Qt tray icon is made only on the Qt thread, with a widgets QApplication and a tray the
    // platform offers; otherwise the record stays without one.
    return is_qt_thread() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

// The mouse messages a click on the tray icon stands for.
std::vector<UINT> clicks_of(QSystemTrayIcon::ActivationReason reason)
{
    // Each activation maps to the Win32 sequence of messages it stands for; a double click gives
    // WM_LBUTTONDBLCLK followed by WM_LBUTTONUP. Other reasons post nothing.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default:
        return {};
    }
}

// Brings the Qt tray icon in line with the record; on the Qt thread. Under the table's
// lock.
void show_in_tray(TrayIcon& icon)
{
    // The Qt icon is made on the first call that can make one, and is reused after that.
    if (icon.tray == nullptr) {
        if (!has_tray())
            return;
        icon.tray = new QSystemTrayIcon;
        // The slot captures window and id, not the record, and looks the record up again under the
        // lock. A click after NIM_DELETE then posts nothing, and a callback message changed by
        // NIM_MODIFY is the one used.
        const HWND window = icon.window;
        const UINT id = icon.id;
        QObject::connect(icon.tray, &QSystemTrayIcon::activated,
                         [window, id](QSystemTrayIcon::ActivationReason reason) {
                             UINT message = 0;
                             {
                                 TrayTable& table = tray_table();
                                 const std::lock_guard lock(table.mutex);
                                 const auto found = find_icon(window, id);
                                 if (found == table.icons.end())
                                     return;
                                 message = (*found)->callback_message;
                             }
                             // The messages are posted after the lock is released, with the icon
                             // id as wParam and the mouse message as lParam.
                             for (const UINT click : clicks_of(reason))
                                 PostMessageW(window, message, id, static_cast<LPARAM>(click));
                         });
    }
    // A record without a picture shows an empty QIcon.
    icon.tray->setIcon(icon.picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon.picture)));
    icon.tray->setToolTip(
        QString::fromUtf16(icon.tip.data(), static_cast<qsizetype>(icon.tip.size())));
    icon.tray->show();
}

void take_fields(TrayIcon& icon, const NOTIFYICONDATAW& data)
{
    // Only fields flagged in uFlags change, so NIM_MODIFY with NIF_TIP alone keeps the icon and
    // the callback message.
    if ((data.uFlags & NIF_MESSAGE) != 0)
        icon.callback_message = data.uCallbackMessage;
    if ((data.uFlags & NIF_ICON) != 0)
        icon.picture = icon_image(data.hIcon);
    if ((data.uFlags & NIF_TIP) != 0) {
        // The tip ends at the first NUL, or at the end of szTip when it holds none.
        const WCHAR* end = std::find(std::begin(data.szTip), std::end(data.szTip), u'\0');
        icon.tip.assign(std::begin(data.szTip), end);
    }
}

}

}

using namespace platform::user;

extern "C" {

PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) noexcept
{
    // A cbSize smaller than this structure is rejected with ERROR_INVALID_PARAMETER.
    if (data == nullptr || data->cbSize < sizeof(NOTIFYICONDATAW)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        TrayTable& table = tray_table();
        const std::lock_guard lock(table.mutex);
        const auto found = find_icon(data->hWnd, data->uID);
        switch (message) {
        case NIM_ADD: {
            // A second NIM_ADD for the same window and id, or one for a window that does not
            // exist, fails.
            if (found != table.icons.end() || !IsWindow(data->hWnd))
                return FALSE;
            auto icon = std::make_unique<TrayIcon>();
            icon->window = data->hWnd;
            icon->id = data->uID;
            take_fields(*icon, *data);
            table.icons.push_back(std::move(icon));
            show_in_tray(*table.icons.back());
            return TRUE;
        }
        case NIM_MODIFY:
            if (found == table.icons.end())
                return FALSE;
            take_fields(**found, *data);
            // Only a record that already has a Qt icon is shown again; NIM_MODIFY does not make
            // one for a record that lacks it.
            if ((*found)->tray != nullptr)
                show_in_tray(**found);
            return TRUE;
        case NIM_DELETE:
            if (found == table.icons.end())
                return FALSE;
            // The Qt icon is hidden and left to deleteLater, while the record is erased at once,
            // so a pending click finds no record.
            if ((*found)->tray != nullptr) {
                (*found)->tray->hide();
                (*found)->tray->deleteLater();
            }
            table.icons.erase(found);
            return TRUE;
        default:
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL platform_tray_icon_for_testing(HWND window, UINT id, UINT* callback_message,
                                                 BOOL* has_icon, WCHAR* tip) noexcept
{
    TrayTable& table = tray_table();
    const std::lock_guard lock(table.mutex);
    const auto found = find_icon(window, id);
    if (found == table.icons.end())
        return FALSE;
    const TrayIcon& icon = **found;
    if (callback_message != nullptr)
        *callback_message = icon.callback_message;
    if (has_icon != nullptr)
        *has_icon = icon.picture.isNull() ? FALSE : TRUE;
    if (tip != nullptr) {
        // At most 127 characters are copied, followed by a terminator, which fills the 128 WCHARs
        // of szTip.
        const size_t length = std::min<size_t>(icon.tip.size(), 127);
        std::copy_n(icon.tip.begin(), length, tip);
        tip[length] = u'\0';
    }
    return TRUE;
}
}
