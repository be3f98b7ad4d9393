// Menus as Qt shows them: a window's menu bar as a Qt menu bar in its widget, and popup
// menus as Qt menus (user_menus.cpp asks for these).
#ifndef PLATFORM_QT_QT_MENUS_H
#define PLATFORM_QT_QT_MENUS_H

#include "platform/user_menus.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <optional>

class QWidget;

namespace platform::user {

// Gives the window's widget a Qt menu bar over the strip above its client area (window
// coordinates) while the window has a menu, rebuilt when menus changed since; removes
// it otherwise. Called whenever the widget is brought in step with its window.
void sync_menu_bar(HWND window, QWidget& widget, const QRect& client) noexcept;

// Whether popup menus can be Qt menus here (the thread of the program's QApplication).
bool can_show_qt_menu() noexcept;
// Runs the menu as a Qt menu at the screen point until it closes: the id of the item
// chosen, or none. The window hears WM_MENUSELECT for each item highlighted.
std::optional<UINT> run_qt_menu(HMENU menu, HWND window, QPoint at);
// The answer a test left for the next popup menu (platform::test::ChooseMenuItem): true
// and the item's position when there is one; the answer is used up.
bool take_scripted_menu_choice(int& position) noexcept;

}

#endif
