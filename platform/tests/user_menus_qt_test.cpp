// Menus where Qt backs the windows (offscreen): a menu bar as a Qt menu bar above the
// client area, whose choices arrive as WM_COMMAND, and popup menus as Qt menus.

#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_menus.h"
#include "test_support/hang_bound.h"
#include "user_test_support.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace {

using user_test::recorder;
using user_test::WindowTest;

LPCWSTR text(const char16_t* value)
{
    return reinterpret_cast<LPCWSTR>(value);
}

// A menu bar {File {Open (10)}, Edit {Undo (20), Redo (21, grayed)}}.
HMENU two_title_bar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU edit = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuW(file, MF_STRING, 10, text(u"Open")));
    EXPECT_TRUE(AppendMenuW(edit, MF_STRING, 20, text(u"Undo")));
    EXPECT_TRUE(AppendMenuW(edit, MF_STRING | MF_GRAYED, 21, text(u"Redo")));
    EXPECT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), text(u"File")));
    EXPECT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), text(u"Edit")));
    return bar;
}

class QtMenus : public WindowTest {};

TEST_F(QtMenus, AMenuBarIsAQtMenuBarAboveTheClientAreaAndPostsItsChoices)
{
    HWND window = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{20, 20, 320, 220});
    pump();
    QWidget* widget = platform::WidgetOf(window);
    ASSERT_NE(widget, nullptr);
    HMENU bar = two_title_bar();
    ASSERT_TRUE(SetMenu(window, bar));
    pump();
    auto* shown = widget->findChild<QMenuBar*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_EQ(shown->actions().size(), 2);
    EXPECT_EQ(shown->actions()[1]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(shown->geometry(), QRect(0, 0, 300, GetSystemMetrics(SM_CYMENU)));
    QMenu* edit = shown->actions()[1]->menu();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->actions().size(), 2);
    EXPECT_FALSE(edit->actions()[1]->isEnabled());
    // A change of the menu shows at the next DrawMenuBar.
    EnableMenuItem(bar, 21, MF_ENABLED);
    DrawMenuBar(window);
    edit = shown->actions()[1]->menu();
    EXPECT_TRUE(edit->actions()[1]->isEnabled());
    recorder().messages.clear();
    edit->actions()[0]->trigger();
    pump();
    const auto commands = recorder().of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wparam), 20);
    DestroyMenu(bar);
    pump();
    EXPECT_EQ(widget->findChild<QMenuBar*>(), nullptr);
}

TEST_F(QtMenus, APopupMenuIsAQtMenuThatAnswersTheItemChosen)
{
    HWND window = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{20, 20, 320, 220});
    pump();
    HMENU menu = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 7, text(u"Seven")));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 8, text(u"Eight")));
    QTimer::singleShot(0, [] {
        if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            open->setActiveAction(open->actions()[1]);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(open, &enter);
        }
    });
    // Only should the choice above not close the menu: the test then fails, not hangs.
    QTimer::singleShot(test_support::kHangMilliseconds, [] {
        if (QWidget* open = QApplication::activePopupWidget())
            open->close();
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 40, 0, window, nullptr), 8);
    DestroyMenu(menu);
}

}
