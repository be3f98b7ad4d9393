// Windows backed by Qt widgets on the offscreen platform: showing the surface, Qt input
// as messages, real scroll bars, hosted widgets and the window manager's resizes.

#include "platform/qt.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"
#include "test_support/hang_bound.h"
#include "user_test_support.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <clocale>
#include <functional>
#include <thread>

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

// Fixture for every test below: SetUp makes a shown 200x150 popup at (0, 0) and checks that it has
// a widget. send_mouse delivers a Qt mouse event straight to a widget. mouse_buttons picks the
// button messages out of what the recorder holds, so a test can compare them in order.
class QtWindowTest : public WindowTest {
protected:
    // A shown top-level window at the screen's origin with a child filling it.
    void SetUp() override
    {
        // The base setup runs before any window is made. pump() handles the creation and show
        // messages, so WidgetOf can find the widget. processEvents then lets Qt finish its own
        // pending work, so each test starts with both queues drained.
        WindowTest::SetUp();
        // The 200x150 size is what AWindowPaintedRedShowsRedInAGrabOfItsWidget expects as the
        // grab's size.
        m_top = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150});
        ASSERT_NE(m_top, nullptr);
        pump();
        ASSERT_NE(platform::WidgetOf(m_top), nullptr);
        QCoreApplication::processEvents();
    }

    HWND top() const { return m_top; }

    // The local point is `at` and the global point comes from mapToGlobal, so both coordinate
    // systems agree. `held` is the button state after the event: LeftButton for a press or double
    // click, NoButton for a release. sendEvent delivers at once, but the resulting messages may
    // still wait in the window queue until pump().
    static void send_mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          modifiers);
        QApplication::sendEvent(widget, &event);
    }

    // The range is WM_MOUSEMOVE exclusive to WM_MBUTTONDBLCLK inclusive, which covers the left,
    // right and middle down, up and double-click messages. Moves are left out so a stray
    // WM_MOUSEMOVE cannot break a comparison. Recorded order is kept.
    static std::vector<UINT> mouse_buttons()
    {
        std::vector<UINT> found;
        for (const Recorded& recorded : recorder().messages) {
            if (recorded.message > WM_MOUSEMOVE && recorded.message <= WM_MBUTTONDBLCLK)
                found.push_back(recorded.message);
        }
        return found;
    }

private:
    // Set once by SetUp; tests reach it only through top().
    HWND m_top = nullptr;
};

// The WM_PAINT handler fills the update rectangle red. Invalidating the whole client area and
// pumping makes the window paint. A grab of its widget must then be red both at the centre (100,
// 75) and at the corner.
TEST_F(QtWindowTest, AWindowPaintedRedShowsRedInAGrabOfItsWidget)
{
    recorder().handlers[{top(), WM_PAINT}] = [](HWND window, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &paint.rcPaint, red);
        DeleteObject(red);
        EndPaint(window, &paint);
        return LRESULT{0};
    };
    // FALSE asks for no erase, so only the handler's fill decides the pixels.
    InvalidateRect(top(), nullptr, FALSE);
    pump();
    QWidget* widget = platform::WidgetOf(top());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(platform::WindowOf(widget), top());
    const QImage grab = widget->grab().toImage();
    ASSERT_EQ(grab.size(), QSize(200, 150));
    EXPECT_EQ(grab.pixel(100, 75), qRgb(255, 0, 0));
    EXPECT_EQ(grab.pixel(0, 0), qRgb(255, 0, 0));
}

// The same Qt sequence (press, release, double click, release) goes to a child of each class. Only
// the class with double clicks turns Qt's double click into WM_LBUTTONDBLCLK. The plain class sees
// a second WM_LBUTTONDOWN in its place.
TEST_F(QtWindowTest, ADoubleClickIsADoubleClickOnlyForClassesThatAskForIt)
{
    struct Row {
        const char16_t* window_class;
        std::vector<UINT> expected;
    };
    const Row rows[] = {
        {kDoubleClickClass, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {kClass, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Row& row : rows) {
        // Labels any failure with the row it came from.
        SCOPED_TRACE(row.window_class == kClass ? "plain class" : "CS_DBLCLKS");
        HWND child =
            make_window(WS_CHILD | WS_VISIBLE, RECT{20, 10, 120, 110}, top(), row.window_class);
        QWidget* widget = platform::WidgetOf(child);
        ASSERT_NE(widget, nullptr);
        pump();
        // Cleared after pump() so that the creation and show messages of the new child do not
        // count as input.
        recorder().messages.clear();
        const QPoint at(5, 7);
        send_mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Shift is held only on the double click. The third message's wparam must therefore carry
        // MK_SHIFT as well as MK_LBUTTON, which proves that the modifiers come from this event.
        send_mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton,
                   Qt::ShiftModifier);
        send_mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        pump();
        EXPECT_EQ(mouse_buttons(), row.expected);
        // row.expected[2] is the third message's type for the row. For the plain class two
        // WM_LBUTTONDOWN are recorded, and back() takes the later one, from the double click.
        const Recorded third = recorder().of(row.expected[2]).back();
        EXPECT_EQ(third.window, child);
        EXPECT_EQ(third.wparam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
        // The widget point (5, 7) arrives unchanged as the child's client coordinates.
        EXPECT_EQ(GET_X_LPARAM(third.lparam), 5);
        EXPECT_EQ(GET_Y_LPARAM(third.lparam), 7);
        // The window under the pointer was asked for its cursor first.
        EXPECT_FALSE(recorder().of(WM_SETCURSOR).empty());
        // Destroyed before the next row makes its own child in the same rectangle.
        DestroyWindow(child);
    }
}

// Child a sits at x 0 and child b at x 100. A move over b's widget at (3, 4) must go to the
// capturing window a, with x turned into a's client coordinates: 3 + 100 - 0 = 103.
TEST_F(QtWindowTest, MouseMessagesGoToTheCaptureInItsCoordinates)
{
    HWND a = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top());
    HWND b = make_window(WS_CHILD | WS_VISIBLE, RECT{100, 0, 150, 50}, top());
    QWidget* widget_b = platform::WidgetOf(b);
    ASSERT_NE(widget_b, nullptr);
    SetCapture(a);
    recorder().messages.clear();
    send_mouse(widget_b, QEvent::MouseMove, QPoint(3, 4), Qt::NoButton, Qt::NoButton);
    pump();
    const std::vector<Recorded> moves = recorder().of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].window, a);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lparam), 103);
    // Released so that capture does not outlast the test.
    ReleaseCapture();
}

// One plain key, one Alt key, Tab and a Control wheel notch, all sent to the focused child's
// widget and then pumped. Only key-range messages are compared, as (message, wparam) pairs in
// order.
TEST_F(QtWindowTest, KeysAndTheWheelBecomeMessages)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top());
    QWidget* widget = platform::WidgetOf(child);
    ASSERT_NE(widget, nullptr);
    SetFocus(child);
    pump();
    recorder().messages.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget, &alt);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(widget, &tab);
    const QPoint at(10, 20);
    // angleDelta (0, -120) is one notch towards the user, and pixelDelta is empty. It must become
    // a wheel delta of -WHEEL_DELTA.
    QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    pump();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Recorded& recorded : recorder().messages) {
        if (recorded.message >= WM_KEYFIRST && recorded.message <= WM_KEYLAST)
            keys.emplace_back(recorded.message, recorded.wparam);
    }
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},       {WM_KEYUP, 'A'}, {WM_SYSKEYDOWN, 'X'},
        {WM_SYSCHAR, 'x'}, {WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9},
    };
    EXPECT_EQ(keys, expected);
    // Bit 29 of lparam is the context code that Alt sets on WM_SYSKEYDOWN. Bit 31 is the
    // transition state, which is set on a key release.
    EXPECT_NE(recorder().of(WM_SYSKEYDOWN).front().lparam & (LPARAM{1} << 29), 0);
    EXPECT_NE(recorder().of(WM_KEYUP).front().lparam & (LPARAM{1} << 31), 0);
    // The wheel goes to the window and on to its parent (default handling).
    const std::vector<Recorded> wheels = recorder().of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].window, child);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wparam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wparam), MK_CONTROL);
    // Unlike the button messages, WM_MOUSEWHEEL carries screen coordinates. The expected point is
    // the child's client point (10, 20) mapped through ClientToScreen.
    POINT screen{10, 20};
    ClientToScreen(child, &screen);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lparam), screen.x);
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lparam), screen.y);
}

// Qt names a typed character by a key code that often differs from the key pressed. Here Key_Plus
// with Shift must give VK_OEM_PLUS, but with the keypad modifier VK_ADD. Characters with no key of
// their own arrive as VK_PACKET.
TEST_F(QtWindowTest, EveryTypedCharacterArrivesWhateverKeyQtNamesForIt)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top());
    SetFocus(child);
    pump();
    struct Row {
        int qt_key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        WPARAM virtual_key;
        std::vector<WPARAM> characters;
    };
    const Row rows[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), '1', {'!'}},
        {Qt::Key_Underscore, Qt::ShiftModifier, QStringLiteral("_"), VK_OEM_MINUS, {'_'}},
        {Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), VK_OEM_PLUS, {'+'}},
        {Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"), VK_ADD, {'+'}},
        {Qt::Key_Asterisk, Qt::ShiftModifier, QStringLiteral("*"), '8', {'*'}},
        {Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"), VK_OEM_2, {'/'}},
        {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), VK_PACKET, {0xE9}},
        // A character outside the basic plane: one WM_CHAR per UTF-16 unit.
        {Qt::Key_unknown,
         Qt::NoModifier,
         QString::fromUtf16(u"\U0001F600"),
         VK_PACKET,
         {0xD83D, 0xDE00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        recorder().messages.clear();
        ASSERT_TRUE(platform::test::SendKeyInput(child, true, row.qt_key, row.modifiers, row.text));
        // The release carries no text, so every WM_CHAR must come from the press.
        ASSERT_TRUE(platform::test::SendKeyInput(child, false, row.qt_key, row.modifiers, {}));
        pump();
        const std::vector<Recorded> downs = recorder().of(WM_KEYDOWN);
        const std::vector<Recorded> ups = recorder().of(WM_KEYUP);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].wparam, row.virtual_key);
        EXPECT_EQ(ups[0].wparam, row.virtual_key);
        std::vector<WPARAM> characters;
        for (const Recorded& recorded : recorder().of(WM_CHAR))
            characters.push_back(recorded.wparam);
        EXPECT_EQ(characters, row.characters);
    }
}

// A timer fires only while Qt's event loop runs. GetMessageW returns the click, rather than
// blocking, only if it runs Qt while waiting. The message is returned, not dispatched, so its hwnd
// and lParam (4, 5) are checked here.
TEST_F(QtWindowTest, GetMessageLetsQtRunWhileItWaits)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top());
    ASSERT_NE(platform::WidgetOf(child), nullptr);
    pump();
    recorder().messages.clear();
    // Input that Qt delivers only once the loop waits for events.
    QTimer::singleShot(1, qApp, [child] {
        platform::test::SendMouseInput(child, platform::test::MouseInput::Press, POINT{4, 5},
                                       Qt::LeftButton, Qt::LeftButton);
    });
    MSG message{};
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.hwnd, child);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(message.lParam, MAKELPARAM(4, 5));
    // Another thread's message wakes the wait inside Qt.
    std::thread poster([child] { PostMessageW(child, WM_USER, 7, 0); });
    ASSERT_EQ(GetMessageW(&message, child, WM_USER, WM_USER), TRUE);
    poster.join();
    EXPECT_EQ(message.wParam, 7u);
}

// The click is delivered inside a nested QEventLoop, with no GetMessageW or pump() around it. The
// handler quits the loop on WM_LBUTTONDOWN, so the loop ends only if input is dispatched from
// within Qt's own loop.
TEST_F(QtWindowTest, InputIsDispatchedInsideALoopThatQtRuns)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top());
    ASSERT_NE(platform::WidgetOf(child), nullptr);
    pump();
    QEventLoop menu_loop; // as a popup menu runs one
    recorder().handlers[{child, WM_LBUTTONDOWN}] = [&menu_loop](HWND, UINT, WPARAM, LPARAM) {
        menu_loop.quit();
        return LRESULT{0};
    };
    QTimer::singleShot(0, qApp, [child] {
        platform::test::SendMouseInput(child, platform::test::MouseInput::Press, POINT{1, 2},
                                       Qt::LeftButton, Qt::LeftButton);
    });
    // Only when the fault is back: the test then fails, not hangs.
    QTimer::singleShot(test_support::kHangMilliseconds, &menu_loop, &QEventLoop::quit);
    // Returns either when the handler quits the loop or when the hang-bound timer does. In the
    // second case the count below is 0.
    menu_loop.exec();
    EXPECT_EQ(recorder().of(WM_LBUTTONDOWN).size(), 1u);
}

// Qt's Leave event must become WM_MOUSELEAVE. A keyboard context-menu event must become
// WM_CONTEXTMENU with lparam (-1, -1), the marker for a menu asked for from the keyboard.
TEST_F(QtWindowTest, WindowSystemEventsBecomeTheWindowsMessages)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top());
    QWidget* child_widget = platform::WidgetOf(child);
    ASSERT_NE(child_widget, nullptr);
    SetFocus(child);
    pump();
    recorder().messages.clear();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(child_widget, &leave);
    QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(child_widget, &menu_key);
    pump();
    ASSERT_EQ(recorder().of(WM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(recorder().of(WM_MOUSELEAVE)[0].window, child);
    const std::vector<Recorded> menus = recorder().of(WM_CONTEXTMENU);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus[0].window, child);
    EXPECT_EQ(menus[0].lparam, MAKELPARAM(-1, -1));

    // The window manager maximizes, restores and closes the top-level window: the window
    // hears of each as a system command and decides.
    QWidget* top_widget = platform::WidgetOf(top());
    std::vector<WPARAM> commands;
    // The low four bits of a system command's wparam are used internally by the system, so they
    // are masked off before comparing. Passing the command on to DefWindowProcW lets the default
    // action happen, so IsZoomed changes and the close destroys the window.
    recorder().handlers[{top(), WM_SYSCOMMAND}] = [&commands](HWND w, UINT m, WPARAM c, LPARAM l) {
        commands.push_back(c & 0xFFF0);
        return DefWindowProcW(w, m, c, l);
    };
    top_widget->setWindowState(Qt::WindowMaximized);
    pump();
    EXPECT_TRUE(IsZoomed(top()));
    top_widget->setWindowState(Qt::WindowNoState);
    pump();
    EXPECT_FALSE(IsZoomed(top()));
    top_widget->close();
    pump();
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_CLOSE}));
    EXPECT_EQ(recorder().of(WM_CLOSE).size(), 1u);
    // The close ran through WM_CLOSE to its default handling, which destroys the window, so top()
    // is no longer a window.
    EXPECT_FALSE(IsWindow(top()));
}

// With range 0..999, page 100 and position 10, SetScrollInfo must add WS_HSCROLL and show a real
// QScrollBar as high as SM_CYHSCROLL. A click near the right end must send SB_LINERIGHT on the
// press and SB_ENDSCROLL on the release.
TEST_F(QtWindowTest, AClickOnTheRightArrowScrollsOneLineThenEnds)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 120}, top());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 999;
    info.nPage = 100;
    info.nPos = 10;
    SetScrollInfo(child, SB_HORZ, &info, TRUE);
    ASSERT_NE(GetWindowLongW(child, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL), 0);
    QWidget* widget = platform::WidgetOf(child);
    ASSERT_NE(widget, nullptr);
    QScrollBar* bar = widget->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(bar->value(), 10);
    pump();
    recorder().messages.clear();
    // Three pixels in from the bar's right edge, at half its height: inside the right arrow.
    const QPoint arrow(bar->width() - 3, bar->height() / 2);
    send_mouse(bar, QEvent::MouseButtonPress, arrow, Qt::LeftButton, Qt::LeftButton);
    send_mouse(bar, QEvent::MouseButtonRelease, arrow, Qt::LeftButton, Qt::NoButton);
    pump();
    std::vector<WORD> codes;
    for (const Recorded& recorded : recorder().of(WM_HSCROLL))
        codes.push_back(LOWORD(recorded.wparam));
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINERIGHT, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(child, SB_HORZ), 10); // the window moves it, not the bar
    // The Qt bar must not move itself either. Its value follows only what the window sets.
    EXPECT_EQ(bar->value(), 10);
}

// With WS_BORDER the client area is smaller than the window, so the hosted editor is compared with
// GetClientRect. It is checked both after hosting and after SetWindowPos to 150x50.
TEST_F(QtWindowTest, HostedWidgetsFillTheClientAreaAndCarryTheFocus)
{
    HWND host = make_window(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 40}, top());
    auto* edit = new QLineEdit;
    ASSERT_TRUE(platform::HostWidget(host, edit));
    EXPECT_EQ(platform::WindowOf(edit), host);
    RECT client{};
    GetClientRect(host, &client);
    EXPECT_EQ(edit->width(), client.right);
    SetWindowPos(host, nullptr, 0, 0, 150, 50, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(host, &client);
    EXPECT_EQ(edit->width(), client.right);
    EXPECT_EQ(edit->height(), client.bottom);
    recorder().messages.clear();
    SetFocus(host);
    EXPECT_EQ(recorder().of(WM_SETFOCUS).size(), 1u);
    // Qt moving the focus into the hosted widget (a click in it) moves the window's.
    HWND other = make_window(WS_CHILD | WS_VISIBLE, RECT{10, 60, 110, 90}, top());
    SetFocus(other);
    pump();
    recorder().messages.clear();
    platform::WidgetOf(top())->activateWindow();
    // MouseFocusReason stands in for a click. Giving Qt's focus to the editor must make the host
    // the focused window, with exactly one WM_KILLFOCUS sent to `other`.
    edit->setFocus(Qt::MouseFocusReason);
    pump();
    EXPECT_EQ(GetFocus(), host);
    ASSERT_EQ(recorder().of(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(recorder().of(WM_KILLFOCUS)[0].window, other);
    DestroyWindow(host); // takes the hosted widget with it
}

// Counts the mouse presses that reach it.
class PressCounter : public QWidget {
public:
    // Incremented by each press event that reaches the widget. accept() keeps the press from going
    // on to a parent.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// Key presses sent to a hosted editor are queued as the host's messages. Only those that reach
// default handling are passed on to the editor. Traced: a types "a", b's character is dropped, c
// makes "ac", Backspace's key is dropped so nothing is erased, Left moves the cursor, and d is
// inserted, giving "adc".
TEST_F(QtWindowTest, HostedWidgetsGetKeysAndTypingOnlyAsTheHostsMessagesAreHandledByDefault)
{
    HWND host = make_window(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, top());
    auto* edit = new QLineEdit;
    ASSERT_TRUE(platform::HostWidget(host, edit));
    SetFocus(host);
    pump();
    recorder().messages.clear();
    // The host drops the character 'b' and the key Backspace before the default handling.
    recorder().handlers[{host, WM_CHAR}] = [](HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
        return wparam == 'b' ? LRESULT{0} : DefWindowProcW(window, message, wparam, lparam);
    };
    recorder().handlers[{host, WM_KEYDOWN}] = [](HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
        return wparam == VK_BACK ? LRESULT{0} : DefWindowProcW(window, message, wparam, lparam);
    };
    const struct {
        int qt_key;
        const char* text;
    } keys[] = {{Qt::Key_A, "a"},          {Qt::Key_B, "b"},    {Qt::Key_C, "c"},
                {Qt::Key_Backspace, "\b"}, {Qt::Key_Tab, "\t"}, {Qt::Key_Left, ""},
                {Qt::Key_D, "d"}};
    for (const auto& key : keys) {
        // Left has empty text, so it gives a WM_KEYDOWN but no character. All seven presses still
        // count as key-downs.
        QKeyEvent press(QEvent::KeyPress, key.qt_key, Qt::NoModifier, QString::fromUtf8(key.text));
        QApplication::sendEvent(edit, &press);
    }
    // Nothing has reached the editor: the keys wait in the queue.
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(recorder().of(WM_KEYDOWN).empty());
    pump();
    EXPECT_EQ(recorder().of(WM_KEYDOWN).size(), 7u);
    EXPECT_EQ(recorder().of(WM_KEYDOWN)[0].window, host);
    // Left moved the cursor before "c"; Tab typed nothing and kept Qt's focus.
    EXPECT_EQ(edit->text(), QStringLiteral("adc"));
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == nullptr);
    DestroyWindow(host);
}

TEST_F(QtWindowTest, HostedWidgetsGetClicksOnlyAsTheHostsButtonMessagesAreHandledByDefault)
{
    HWND host = make_window(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, top());
    auto* counter = new PressCounter;
    ASSERT_TRUE(platform::HostWidget(host, counter));
    pump();
    recorder().messages.clear();
    // Captured by reference and read when the message is dispatched, so setting it to false later
    // changes how later presses are handled.
    bool drop = true;
    recorder().handlers[{host, WM_LBUTTONDOWN}] = [&drop](HWND window, UINT message, WPARAM wparam,
                                                          LPARAM lparam) {
        return drop ? LRESULT{0} : DefWindowProcW(window, message, wparam, lparam);
    };
    const QPoint at(7, 5);
    send_mouse(counter, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(counter, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Still 0 before pump(): the press only queues a message for the host.
    EXPECT_EQ(counter->presses, 0);
    pump();
    EXPECT_EQ(counter->presses, 0); // the host dropped it
    ASSERT_EQ(recorder().of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(recorder().of(WM_LBUTTONDOWN)[0].lparam, MAKELPARAM(7, 5));
    EXPECT_EQ(recorder().of(WM_LBUTTONUP).size(), 1u);
    drop = false;
    // This time the handler defers to DefWindowProcW, which passes the click on to the hosted
    // widget.
    send_mouse(counter, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(counter, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    pump();
    EXPECT_EQ(counter->presses, 1);
    DestroyWindow(host);
}

// The application first reports itself active. Going inactive and then hidden are two reports of
// losing the input, but they must make a single WM_ACTIVATEAPP with wparam FALSE. It goes to the
// top-level window only, never to its child.
TEST_F(QtWindowTest, TheApplicationLosingTheInputTellsTheTopLevelWindowsOnce)
{
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top());
    platform::test::ReportApplicationState(Qt::ApplicationActive);
    pump();
    recorder().messages.clear();
    platform::test::ReportApplicationState(Qt::ApplicationInactive);
    platform::test::ReportApplicationState(Qt::ApplicationHidden);
    EXPECT_TRUE(recorder().of(WM_ACTIVATEAPP).empty()); // at the next look at the queue
    pump();
    const std::vector<Recorded> told = recorder().of(WM_ACTIVATEAPP);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].window, top());
    EXPECT_EQ(told[0].wparam, WPARAM{FALSE});
    EXPECT_NE(told[0].window, child);
}

// A Qt resize of the top-level widget stands in for the window manager. It must give WM_SIZE with
// the new client size 260x170 and a 260-wide window rectangle. The test drives the clock: there is
// no WM_EXITSIZEMOVE while the clock stands still, and exactly one after it advances by 200.
TEST_F(QtWindowTest, TheWindowManagersResizeArrivesAsSizeMessagesAndAnEndOfSizing)
{
    QWidget* widget = platform::WidgetOf(top());
    platform::test::AdvanceClock(0);
    recorder().messages.clear();
    widget->resize(260, 170);
    pump();
    ASSERT_FALSE(recorder().of(WM_SIZE).empty());
    EXPECT_EQ(recorder().of(WM_SIZE).back().lparam, MAKELPARAM(260, 170));
    RECT rect{};
    GetWindowRect(top(), &rect);
    EXPECT_EQ(rect.right - rect.left, 260);
    EXPECT_TRUE(recorder().of(WM_EXITSIZEMOVE).empty());
    platform::test::AdvanceClock(200);
    pump();
    EXPECT_EQ(recorder().of(WM_EXITSIZEMOVE).size(), 1u);
}

// What a top-level window's widget has put on the screen (the offscreen platform's
// backing store), which only changes when Qt paints the widget after an update: a grab
// of the widget would paint it afresh from the surface.
QImage on_screen(HWND window)
{
    QWidget* widget = platform::WidgetOf(window);
    // Returns a null image when the window has no widget or the widget has no screen.
    if (widget == nullptr || widget->screen() == nullptr)
        return QImage();
    return widget->screen()->grabWindow(widget->winId()).toImage();
}

void fill(HDC dc, RECT rect, COLORREF colour)
{
    // The brush is deleted right after the fill, so repeated calls leave no brushes behind.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Counts the paints that Qt gives a widget.
class PaintCounter final : public QObject {
public:
    // The filter is installed on the widget at construction, so only paints that come after it are
    // counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the widget still handle each event, paints included.
        return false;
    }
};

// Each pass draws a new colour through the held DC into a 20x40 rectangle, moved right by 30 each
// time: (10,20)-(30,60), then (40,20)-(60,60), then (70,20)-(90,60). The drawing must be absent
// from the screen before the look and present after it.
TEST_F(QtWindowTest, WhatAHeldWindowDcDrawsReachesTheScreenWhenTheThreadLooksForMessages)
{
    struct Look {
        const char* name;
        std::function<void()> look;
    };
    const Look looks[] = {
        {"PeekMessageW",
         [] {
             MSG message{};
             PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
         }},
        {"GetMessageW",
         [this] {
             // Posting first gives GetMessageW something to return, so it cannot block.
             PostMessageW(top(), WM_USER, 0, 0);
             MSG message{};
             ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
         }},
        {"WaitMessage",
         [this] {
             PostMessageW(top(), WM_USER, 0, 0);
             // WaitMessage leaves the posted message queued. pump() then handles it.
             ASSERT_EQ(WaitMessage(), TRUE);
             pump();
         }},
    };
    const COLORREF colours[] = {RGB(0, 0, 255), RGB(0, 160, 0), RGB(255, 0, 0)};
    // Kept for the window's life, as a class DC is.
    HDC dc = GetDC(top());
    ASSERT_NE(dc, nullptr);
    int step = 0;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const COLORREF colour = colours[step];
        const QRgb shown = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        const RECT rect{10 + 30 * step, 20, 30 + 30 * step, 60};
        ++step;
        fill(dc, rect, colour);
        ASSERT_NE(on_screen(top()).pixel(rect.left + 5, 40), shown) << "shown before the look";
        look.look();
        const QImage screen = on_screen(top());
        EXPECT_EQ(screen.pixel(rect.left, rect.top), shown);
        EXPECT_EQ(screen.pixel(rect.right - 1, rect.bottom - 1), shown);
        // RECT's right and bottom are exclusive, so (right, bottom) lies just outside the filled
        // rectangle.
        EXPECT_NE(screen.pixel(rect.right, rect.bottom), shown);
    }
    EXPECT_EQ(ReleaseDC(top(), dc), 1);
}

// Paint counts are cumulative. Taking the DC or only reading from it gives no paint. A fill gives
// one paint at the next look. Two fills between looks still give one. A release gives one even
// with nothing drawn since. Looks after that add none.
TEST_F(QtWindowTest, OnlyADcThatDrewOrWasReleasedUpdatesTheWidget)
{
    QWidget* widget = platform::WidgetOf(top());
    pump();
    QCoreApplication::processEvents();
    // Attached only after both queues are drained, so paints from earlier work are not counted.
    const PaintCounter counter(widget);
    HDC held = GetDC(top());
    ASSERT_NE(held, nullptr);
    RECT box{};
    struct Step {
        const char* name;
        std::function<void()> act;
        int paints; // in all, after the act and a look at the queue
    };
    const Step steps[] = {
        {"a DC only taken", [] {}, 0},
        {"only asked about its pixels",
         [&] {
             GetPixel(held, 3, 3);
             GetClipBox(held, &box);
             GetDeviceCaps(held, HORZRES);
         },
         0},
        {"drew",
         [&] {
             fill(held, RECT{0, 0, 8, 8}, RGB(0, 0, 255));
         },
         1},
        {"drew nothing since", [] {}, 1},
        {"drew twice between looks",
         [&] {
             fill(held, RECT{0, 0, 8, 8}, RGB(255, 0, 0));
             fill(held, RECT{20, 0, 28, 8}, RGB(255, 0, 0));
         },
         2},
        {"released without drawing since", [&] { ASSERT_EQ(ReleaseDC(top(), held), 1); }, 3},
        {"after the release", [] {}, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        MSG message{};
        // Peeking without removing is the look at the queue that pushes pending drawing to the
        // widget.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(counter.paints, step.paints);
    }
}

// A worker thread draws through its own DC. After join() the screen must not show it yet. The
// window's own thread must show it at its next look, whether the worker released the DC or only
// looked at its own queue while still holding it.
TEST_F(QtWindowTest, AnotherThreadsDrawingShowsThroughTheWindowsOwnThread)
{
    struct Case {
        const char* name;
        bool release; // else the DC stays held and the thread looks for messages
        COLORREF colour;
    };
    const Case cases[] = {
        {"held, then the thread looks", false, RGB(0, 0, 255)},
        {"released", true, RGB(0, 160, 0)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QRgb shown =
            qRgb(GetRValue(item.colour), GetGValue(item.colour), GetBValue(item.colour));
        HDC held = nullptr;
        // `held` is written by the worker and read here only after join(), which orders the two
        // threads.
        std::thread worker([&] {
            held = GetDC(top());
            fill(held, RECT{40, 40, 80, 80}, item.colour);
            if (item.release) {
                ReleaseDC(top(), held);
                held = nullptr;
            } else {
                MSG message{};
                PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            }
        });
        worker.join();
        ASSERT_NE(on_screen(top()).pixel(50, 50), shown);
        MSG message{};
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(on_screen(top()).pixel(50, 50), shown);
        if (held != nullptr) {
            // A DC the worker kept is released here by the window's thread.
            EXPECT_EQ(ReleaseDC(top(), held), 1);
        }
    }
}

}

int main(int argc, char** argv)
{
    // The program's application, as the viewer makes it; numbers stay in the C locale.
    QApplication application(argc, argv);
    // Set after QApplication is made, since Qt's application setup on Unix takes the locale from
    // the environment.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest runs after QApplication, which has already taken the Qt options out of argv.
    return RUN_ALL_TESTS();
}
