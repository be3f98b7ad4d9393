// Menus as Qt menus: a window's menu bar as a QMenuBar over the strip above its client
// area, and popup menus run as QMenus.
//
// The Qt side only shows the platform's menus and reports what the user does: a choice
// from the menu bar is posted to the window as WM_COMMAND, entering and leaving the
// menus and the item highlighted as WM_ENTERMENULOOP, WM_EXITMENULOOP and
// WM_MENUSELECT, all posted, since they arise inside Qt's event handling where no
// window procedure runs.

#include "qt/qt_menus.h"

#include "qt/qt_pump.h"
#include "user/menu_table.h"
#include "platform/system_metrics.h"
#include "platform/user_messages.h"

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <new>

namespace platform::user {
namespace {

constexpr char kMenuBarName[] = "platform_menu_bar";
constexpr char kGenerationProperty[] = "platform_menus_generation";
constexpr char kMenuProperty[] = "platform_menu";
// A menu that holds itself, by a caller's mistake, is not followed for ever.
constexpr int kDeepest = 64;

QString text_of(const MenuItemView& item)
{
    return QString::fromUtf16(item.text.data(), static_cast<qsizetype>(item.text.size()));
}

// What WM_MENUSELECT says of an item: its id, or its position when it opens a submenu,
// and its MF_* flags.
WPARAM select_word(const MenuItemView& item, int position)
{
    UINT flags = MF_HILITE;
    if (item.submenu != nullptr)
        flags |= MF_POPUP;
    if ((item.state & MFS_GRAYED) != 0)
        flags |= MF_GRAYED;
    if ((item.state & MFS_CHECKED) != 0)
        flags |= MF_CHECKED;
    if ((item.type & MFT_BITMAP) != 0)
        flags |= MF_BITMAP;
    const UINT word = item.submenu != nullptr ? static_cast<UINT>(position) : item.id;
    return MAKEWPARAM(word, flags);
}

// Adds the menu's items to a Qt menu (or menu bar), submenus as Qt submenus; each
// action carries the WM_MENUSELECT words of its item and, when it can be chosen, its id.
template <typename Target>
void add_items(Target& target, HMENU menu, int depth)
{
    const std::optional<MenuView> view = menu_view(menu);
    if (!view.has_value() || depth > kDeepest)
        return;
    for (size_t i = 0; i < view->items.size(); ++i) {
        const MenuItemView& item = view->items[i];
        if ((item.type & MFT_SEPARATOR) != 0) {
            target.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.submenu != nullptr) {
            QMenu* submenu = target.addMenu(text_of(item));
            add_items(*submenu, item.submenu, depth + 1);
            action = submenu->menuAction();
        } else {
            action = target.addAction(text_of(item));
            action->setData(item.id);
        }
        if ((item.type & MFT_BITMAP) != 0 && !item.picture.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item.picture)));
        action->setEnabled((item.state & MFS_GRAYED) == 0);
        if ((item.state & MFS_CHECKED) != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setProperty("platform_select",
                            static_cast<qulonglong>(select_word(item, static_cast<int>(i))));
        action->setProperty(kMenuProperty,
                            static_cast<qulonglong>(reinterpret_cast<uintptr_t>(menu)));
    }
}

WPARAM select_word_of(const QAction* action)
{
    return static_cast<WPARAM>(action->property("platform_select").toULongLong());
}

LPARAM menu_of(const QAction* action)
{
    return static_cast<LPARAM>(action->property(kMenuProperty).toULongLong());
}

// Reports the menus of a menu bar to its window as they open, highlight and close.
void watch_bar_menu(QMenu& menu, HWND window)
{
    QObject::connect(&menu, &QMenu::aboutToShow,
                     [window] { PostMessageW(window, WM_ENTERMENULOOP, FALSE, 0); });
    QObject::connect(&menu, &QMenu::aboutToHide, [window] {
        PostMessageW(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        PostMessageW(window, WM_EXITMENULOOP, FALSE, 0);
    });
    QObject::connect(&menu, &QMenu::hovered, [window](QAction* action) {
        PostMessageW(window, WM_MENUSELECT, select_word_of(action), menu_of(action));
    });
}

void build_bar(QMenuBar& bar, HMENU menu, HWND window)
{
    bar.clear();
    add_items(bar, menu, 0);
    for (QAction* title : bar.actions()) {
        if (QMenu* submenu = title->menu(); submenu != nullptr)
            watch_bar_menu(*submenu, window);
    }
    QObject::connect(&bar, &QMenuBar::triggered, [window](QAction* action) {
        if (action->data().isValid())
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(action->data().toUInt(), 0), 0);
    });
}

}

void sync_menu_bar(HWND window, QWidget& widget, const QRect& client) noexcept
{
    try {
        auto* bar = widget.findChild<QMenuBar*>(kMenuBarName, Qt::FindDirectChildrenOnly);
        const HMENU menu = GetMenu(window);
        if (menu == nullptr) {
            delete bar;
            return;
        }
        if (bar == nullptr) {
            bar = new QMenuBar(&widget);
            bar->setObjectName(kMenuBarName);
            bar->setNativeMenuBar(false);
        }
        const auto generation = static_cast<qulonglong>(menus_generation());
        if (bar->property(kGenerationProperty).toULongLong() != generation) {
            // The triggers of the last build go with its actions' bar connection.
            QObject::disconnect(bar, &QMenuBar::triggered, nullptr, nullptr);
            build_bar(*bar, menu, window);
            bar->setProperty(kGenerationProperty, generation);
        }
        const int height = GetSystemMetrics(SM_CYMENU);
        bar->setGeometry(client.left(), client.top() - height, client.width(), height);
        bar->show();
    } catch (...) {
        // The bar misses this change and catches up with the next one.
    }
}

bool can_show_qt_menu() noexcept
{
    return is_qt_thread() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::optional<UINT> run_qt_menu(HMENU menu, HWND window, QPoint at)
{
    QMenu shown;
    add_items(shown, menu, 0);
    if (shown.isEmpty())
        return std::nullopt;
    const auto report = [window](QAction* action) {
        SendMessageW(window, WM_MENUSELECT, select_word_of(action), menu_of(action));
    };
    QObject::connect(&shown, &QMenu::hovered, report);
    for (QMenu* submenu : shown.findChildren<QMenu*>())
        QObject::connect(submenu, &QMenu::hovered, report);
    const QAction* chosen = shown.exec(at);
    if (chosen == nullptr || !chosen->data().isValid())
        return std::nullopt;
    return chosen->data().toUInt();
}

}
