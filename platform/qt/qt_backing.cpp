// The Qt widgets behind windows. A widget shows its window's retained surface, turns Qt
// input into posted messages and leaves everything else (geometry the window manager
// changed, activation, closing) as tasks for the window's queue, so that no window
// procedure ever runs inside a Qt event handler.

#include "qt/qt_backing.h"

#include "qt/qt_accessibility.h"
#include "qt/qt_drag.h"
#include "qt/qt_menus.h"
#include "qt/qt_pump.h"
#include "user/cursor_table.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <map>
#include <new>
#include <vector>

namespace platform::user {
namespace {

// Facts about a window that the widget side needs, read under the lock.
struct WindowView {
    HWND handle = nullptr;
    HWND parent = nullptr; // of a child window
    DWORD style = 0;
    DWORD ex_style = 0;
    UINT class_style = 0;
    RECT rect{};
    RECT client{};
    RECT parent_client{};
    ShowState show_state = ShowState::Normal;
    bool visible = false; // WS_VISIBLE of the window itself
    std::u16string text;
    ScrollBarState bars[2];
};

std::optional<WindowView> view_of(HWND handle)
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    if (window == nullptr)
        return std::nullopt;
    WindowView view;
    view.handle = handle;
    if (window->is_child() && window->parent != nullptr) {
        view.parent = window->parent->handle;
        view.parent_client = window->parent->client;
    }
    view.style = window->style;
    view.ex_style = window->ex_style;
    view.class_style = window->window_class->style;
    view.rect = window->rect;
    view.client = window->client;
    view.show_state = window->show_state;
    view.visible = (window->style & WS_VISIBLE) != 0;
    view.text = window->text;
    view.bars[0] = window->bars[0];
    view.bars[1] = window->bars[1];
    return view;
}

QRect qrect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Where the widget lies in its parent widget (which covers the parent's whole window).
QRect widget_geometry(const WindowView& view)
{
    QRect geometry = qrect(view.rect);
    if (view.parent != nullptr)
        geometry.translate(view.parent_client.left, view.parent_client.top);
    return geometry;
}

WPARAM key_flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if ((buttons & Qt::LeftButton) != 0)
        flags |= MK_LBUTTON;
    if ((buttons & Qt::RightButton) != 0)
        flags |= MK_RBUTTON;
    if ((buttons & Qt::MiddleButton) != 0)
        flags |= MK_MBUTTON;
    if ((modifiers & Qt::ShiftModifier) != 0)
        flags |= MK_SHIFT;
    if ((modifiers & Qt::ControlModifier) != 0)
        flags |= MK_CONTROL;
    return flags;
}

// The virtual key of a Qt key; 0 for none. Qt names the character a key typed (Shift+1
// is Key_Exclam), so characters are taken back to the key that types them on a US
// layout; a character no key there types still arrives, as VK_PACKET with its text.
int virtual_key(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    struct Pair {
        int qt;
        int vk;
    };
    // The keypad's operators and point have keys of their own.
    static constexpr Pair kKeypad[] = {
        {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT},
        {Qt::Key_Slash, VK_DIVIDE},      {Qt::Key_Period, VK_DECIMAL}, {Qt::Key_Comma, VK_DECIMAL},
    };
    if (keypad) {
        for (const Pair& pair : kKeypad) {
            if (pair.qt == key)
                return pair.vk;
        }
    }
    static constexpr Pair kKeys[] = {
        {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
        {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},         {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},     {Qt::Key_Print, VK_SNAPSHOT},
        {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP},
        {Qt::Key_Meta, VK_LWIN},         {Qt::Key_Menu, VK_APPS},     {Qt::Key_NumLock, VK_NUMLOCK},
        {Qt::Key_ScrollLock, VK_SCROLL},
    };
    for (const Pair& pair : kKeys) {
        if (pair.qt == key)
            return pair.vk;
    }
    // The characters of the main keyboard, unshifted and shifted.
    static constexpr Pair kCharacterKeys[] = {
        {Qt::Key_Exclam, '1'},
        {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},
        {Qt::Key_Semicolon, VK_OEM_1},
        {Qt::Key_Colon, VK_OEM_1},
        {Qt::Key_Equal, VK_OEM_PLUS},
        {Qt::Key_Plus, VK_OEM_PLUS},
        {Qt::Key_Comma, VK_OEM_COMMA},
        {Qt::Key_Less, VK_OEM_COMMA},
        {Qt::Key_Minus, VK_OEM_MINUS},
        {Qt::Key_Underscore, VK_OEM_MINUS},
        {Qt::Key_Period, VK_OEM_PERIOD},
        {Qt::Key_Greater, VK_OEM_PERIOD},
        {Qt::Key_Slash, VK_OEM_2},
        {Qt::Key_Question, VK_OEM_2},
        {Qt::Key_QuoteLeft, VK_OEM_3},
        {Qt::Key_AsciiTilde, VK_OEM_3},
        {Qt::Key_BracketLeft, VK_OEM_4},
        {Qt::Key_BraceLeft, VK_OEM_4},
        {Qt::Key_Backslash, VK_OEM_5},
        {Qt::Key_Bar, VK_OEM_5},
        {Qt::Key_BracketRight, VK_OEM_6},
        {Qt::Key_BraceRight, VK_OEM_6},
        {Qt::Key_Apostrophe, VK_OEM_7},
        {Qt::Key_QuoteDbl, VK_OEM_7},
    };
    for (const Pair& pair : kCharacterKeys) {
        if (pair.qt == key)
            return pair.vk;
    }
    // Qt's keys below this value are characters (letters with accents, other scripts).
    constexpr int kFirstSpecialKey = 0x01000000;
    if (key > 0 && key < kFirstSpecialKey)
        return VK_PACKET;
    return 0;
}

Qt::CursorShape qt_shape(HCURSOR cursor)
{
    const std::optional<CursorShape> shape = shape_of(cursor);
    if (!shape.has_value())
        return cursor == nullptr ? Qt::BlankCursor : Qt::ArrowCursor;
    switch (*shape) {
    case CursorShape::Arrow:
        return Qt::ArrowCursor;
    case CursorShape::IBeam:
        return Qt::IBeamCursor;
    case CursorShape::Wait:
        return Qt::WaitCursor;
    case CursorShape::Cross:
        return Qt::CrossCursor;
    case CursorShape::UpArrow:
        return Qt::UpArrowCursor;
    case CursorShape::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case CursorShape::SizeNESW:
        return Qt::SizeBDiagCursor;
    case CursorShape::SizeWE:
        return Qt::SizeHorCursor;
    case CursorShape::SizeNS:
        return Qt::SizeVerCursor;
    case CursorShape::SizeAll:
        return Qt::SizeAllCursor;
    case CursorShape::No:
        return Qt::ForbiddenCursor;
    case CursorShape::Hand:
        return Qt::PointingHandCursor;
    case CursorShape::AppStarting:
        return Qt::BusyCursor;
    case CursorShape::Help:
        return Qt::WhatsThisCursor;
    case CursorShape::HSplit:
        return Qt::SplitHCursor;
    case CursorShape::VSplit:
        return Qt::SplitVCursor;
    }
    return Qt::ArrowCursor;
}

// Inside a Qt loop of someone else's (a menu's, a dialog's) nobody retrieves messages:
// the queue is emptied here instead, once per batch of input.
void pump_inside_foreign_loop()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::optional<MSG> post_from_qt(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                POINT screen, std::u16string typed = std::u16string())
{
    const std::optional<MSG> posted =
        post_input(window, message, wparam, lparam, screen, std::move(typed));
    if (QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(qApp, &pump_inside_foreign_loop, Qt::QueuedConnection);
    return posted;
}

// Posts a key press or release to the window as WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN /
// WM_SYSKEYUP with Alt alone) with the text it typed. `packet_keys` holds the Qt keys now
// down that went down as VK_PACKET: a key Qt cannot name that still typed something (a
// composed character) goes down and up as VK_PACKET.
std::optional<MSG> post_key(HWND window, const QKeyEvent& event, std::vector<int>& packet_keys)
{
    const bool down = event.type() == QEvent::KeyPress;
    int vk = virtual_key(event);
    if (vk == 0 && down && !event.text().isEmpty()) {
        vk = VK_PACKET;
        packet_keys.push_back(event.key());
    } else if (vk == 0 && !down && std::erase(packet_keys, event.key()) > 0) {
        vk = VK_PACKET;
    }
    if (vk == 0)
        return std::nullopt;
    const bool alt = (event.modifiers() & Qt::AltModifier) != 0;
    const bool system = alt && (event.modifiers() & Qt::ControlModifier) == 0;
    LPARAM data = 1 | static_cast<LPARAM>((event.nativeScanCode() & 0xFF) << 16);
    if (alt)
        data |= LPARAM{1} << 29;
    if (!down)
        data |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    else if (event.isAutoRepeat())
        data |= LPARAM{1} << 30;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    std::u16string typed;
    if (down) {
        const QString text = event.text();
        typed.assign(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<size_t>(text.size()));
    }
    const QPoint global = QCursor::pos();
    return post_from_qt(window, message, static_cast<WPARAM>(vk), data,
                        POINT{global.x(), global.y()}, std::move(typed));
}

// The mouse message of a Qt button event for a window; 0 for buttons without one.
UINT button_message(QEvent::Type type, Qt::MouseButton button, bool double_clicks)
{
    static constexpr UINT kMessages[3][3] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    int row = 0;
    switch (button) {
    case Qt::LeftButton:
        row = 0;
        break;
    case Qt::RightButton:
        row = 1;
        break;
    case Qt::MiddleButton:
        row = 2;
        break;
    default:
        return 0;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        return kMessages[row][0];
    case QEvent::MouseButtonRelease:
        return kMessages[row][1];
    case QEvent::MouseButtonDblClick:
        return kMessages[row][double_clicks ? 2 : 0];
    default:
        return 0;
    }
}

class WindowWidget;

// Set while held input is handed to a hosted widget, which must then take it: what it
// leaves goes up to its host's widget and must not come back as input once more. Qt
// thread only.
bool g_handing_to_hosted = false;

// Marks the widgets that HostWidget placed in a window's widget.
constexpr char kHostedProperty[] = "platform_hosted";

// The widgets by window; used on the Qt thread only.
std::map<HWND, QPointer<WindowWidget>>& widgets()
{
    static auto* map = new std::map<HWND, QPointer<WindowWidget>>;
    return *map;
}

WindowWidget* widget_of(HWND window)
{
    const auto found = widgets().find(window);
    return found != widgets().end() ? found->second.data() : nullptr;
}

bool has_widget_application()
{
    return is_qt_thread() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Ends a user's move or resize once Qt reports no more of it for this long.
constexpr uint32_t kSizeMoveSettles = 200;

class WindowWidget final : public QWidget {
public:
    WindowWidget(HWND window, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), m_window(window)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        // The platform moves the focus; a click never does by itself.
        setFocusPolicy(Qt::TabFocus);
    }

    HWND window() const { return m_window; }
    bool is_syncing() const { return m_syncing; }
    std::vector<int>& packet_keys() { return m_packet_keys; }
    // The hosted widget that typing goes to: the one with Qt's focus, else the first.
    QWidget* typing_target() const;
    // The first half of a character typed as a surrogate pair, or 0.
    char16_t& pending_high_surrogate() { return m_pending_high_surrogate; }

    void sync(const WindowView& view);
    void sync_scroll_bars(const WindowView& view);
    void host(QWidget* hosted)
    {
        hosted->setProperty(kHostedProperty, true);
        hosted->setParent(this);
        m_hosted.push_back(hosted);
        setFocusProxy(hosted);
        hosted->setGeometry(m_client);
        hosted->show();
    }

protected:
    bool event(QEvent* event) override
    {
        // Tab and Backtab are keys for the window, not Qt's focus chain.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                return true;
            }
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const UserLock lock(user_mutex());
        const Window* record = window_of(m_window);
        if (record == nullptr || record->surface.isNull())
            return;
        for (const QRect& rect : event->region())
            painter.drawImage(rect, record->surface, rect);
    }

    void mousePressEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse(*event); }

    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint global = event->globalPosition().toPoint();
        const POINT screen{global.x(), global.y()};
        const WPARAM flags = key_flags(event->buttons(), event->modifiers());
        const QPoint delta = event->angleDelta();
        if (delta.y() != 0)
            post_from_qt(target(), WM_MOUSEWHEEL, MAKEWPARAM(flags, delta.y()),
                         MAKELPARAM(screen.x, screen.y), screen);
        if (delta.x() != 0)
            post_from_qt(target(), WM_MOUSEHWHEEL, MAKEWPARAM(flags, -delta.x()),
                         MAKELPARAM(screen.x, screen.y), screen);
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override { key(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { key(*event); }

    // Only the widgets of windows that take drops (registered drop targets, windows that
    // take files) accept them (backing_drop_target); Qt hands a drag over a child window
    // without one to the nearest that does.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        drop_event(m_window, *this, *event, DropStep::Enter);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        drop_event(m_window, *this, *event, DropStep::Move);
    }
    void dragLeaveEvent(QDragLeaveEvent* /*event*/) override { drop_left(m_window); }
    void dropEvent(QDropEvent* event) override
    {
        drop_event(m_window, *this, *event, DropStep::Drop);
    }

    void leaveEvent(QEvent* event) override
    {
        const QPoint global = QCursor::pos();
        post_from_qt(m_window, WM_MOUSELEAVE, 0, 0, POINT{global.x(), global.y()});
        QWidget::leaveEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The mouse's context menu comes from WM_RBUTTONUP; the keyboard's from here.
        if (event->reason() == QContextMenuEvent::Keyboard) {
            const QPoint global = QCursor::pos();
            post_from_qt(focus_target(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focus_target()),
                         MAKELPARAM(-1, -1), POINT{global.x(), global.y()});
        }
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!m_syncing && isWindow())
            geometry_from_window_manager();
    }

    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        if (!m_syncing && isWindow())
            geometry_from_window_manager();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (!isWindow())
            return;
        const HWND handle = m_window;
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            post_task(queue_of(handle), [handle] { activate_window(handle); });
        } else if (event->type() == QEvent::WindowStateChange && !m_syncing) {
            const Qt::WindowStates states = windowState();
            post_task(queue_of(handle), [handle, states] {
                const std::optional<WindowView> view = view_of(handle);
                if (!view.has_value())
                    return;
                WPARAM command = SC_RESTORE;
                ShowState wanted = ShowState::Normal;
                if ((states & Qt::WindowMinimized) != 0) {
                    command = SC_MINIMIZE;
                    wanted = ShowState::Minimized;
                } else if ((states & Qt::WindowMaximized) != 0) {
                    command = SC_MAXIMIZE;
                    wanted = ShowState::Maximized;
                }
                if (view->show_state != wanted)
                    SendMessageW(handle, WM_SYSCOMMAND, command, 0);
            });
        }
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The window decides: WM_SYSCOMMAND SC_CLOSE, whose default handling closes it.
        event->ignore();
        const HWND handle = m_window;
        post_task(queue_of(handle), [handle] { SendMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0); });
    }

private:
    // Mouse messages go to the window with the capture, else to this one.
    HWND target() const
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(m_window);
        if (window != nullptr && window->queue->capture != nullptr &&
            window_of(window->queue->capture) != nullptr)
            return window->queue->capture;
        return m_window;
    }
    HWND focus_target() const
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(m_window);
        if (window != nullptr && window->queue->focus != nullptr &&
            window_of(window->queue->focus) != nullptr)
            return window->queue->focus;
        return m_window;
    }

    void mouse(const QMouseEvent& event)
    {
        if (g_handing_to_hosted)
            return;
        const bool move = event.type() == QEvent::MouseMove;
        if (!move && button_message(QEvent::MouseButtonPress, event.button(), false) == 0)
            return;
        const HWND handle = target();
        const QPoint global = event.globalPosition().toPoint();
        const POINT screen{global.x(), global.y()};
        POINT client = screen;
        bool double_clicks = false;
        {
            const UserLock lock(user_mutex());
            const Window* window = window_of(handle);
            if (window == nullptr)
                return;
            const POINT origin = client_origin_on_screen(*window);
            client.x -= origin.x;
            client.y -= origin.y;
            double_clicks = (window->window_class->style & CS_DBLCLKS) != 0;
        }
        const UINT message =
            move ? WM_MOUSEMOVE : button_message(event.type(), event.button(), double_clicks);
        post_from_qt(handle, message, key_flags(event.buttons(), event.modifiers()),
                     MAKELPARAM(client.x, client.y), screen);
    }

    void key(const QKeyEvent& event)
    {
        if (!g_handing_to_hosted)
            post_key(focus_target(), event, m_packet_keys);
    }

    // The window manager moved or sized the window: the platform follows, and the move
    // or resize counts as ended when Qt reports no more of it for a while.
    void geometry_from_window_manager()
    {
        const HWND handle = m_window;
        const QRect now = geometry();
        const std::shared_ptr<ThreadQueue> queue = queue_of(handle);
        post_task(queue, [handle, now] {
            const std::optional<WindowView> view = view_of(handle);
            if (!view.has_value() || qrect(view->rect) == now)
                return;
            move_window_from_qt(handle,
                                RECT{now.left(), now.top(), now.right() + 1, now.bottom() + 1});
        });
        if (queue != nullptr)
            start_internal_timer(queue, reinterpret_cast<uintptr_t>(handle), kSizeMoveSettles,
                                 [handle] { SendMessageW(handle, WM_EXITSIZEMOVE, 0, 0); });
    }

    HWND m_window;
    bool m_syncing = false;
    QRect m_client;
    QPointer<QScrollBar> m_bars[2];
    std::vector<QPointer<QWidget>> m_hosted;
    std::vector<int> m_packet_keys; // Qt keys now down that went down as VK_PACKET
    char16_t m_pending_high_surrogate = 0;
};

// ---- Scroll bars ---------------------------------------------------------------------

int scroll_code(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    default:
        return -1;
    }
}

// A real scroll bar in the window's non-client ring. Its actions become WM_HSCROLL /
// WM_VSCROLL; it never moves by itself: the window sets the new position.
class ScrollBar final : public QScrollBar {
public:
    ScrollBar(HWND window, int bar, QWidget* parent)
        : QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent), m_window(window),
          m_bar(bar)
    {
        setTracking(false);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            const int code = scroll_code(action);
            if (code >= 0)
                send(code, 0);
            // Back to where the window has it; the window moves it with SetScrollInfo.
            if (!isSliderDown())
                setSliderPosition(value());
        });
        connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
            set_scroll_tracking(m_window, m_bar, true, position);
            send(SB_THUMBTRACK, position);
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool thumb = isSliderDown();
        const int position = sliderPosition();
        QScrollBar::mouseReleaseEvent(event);
        if (thumb) {
            // The track position stays the dropped one: the window may still have
            // thumb messages of the drag to handle, and each reads it then. The bar
            // shows the thumb where it was dropped until the window moves it.
            set_scroll_tracking(m_window, m_bar, true, position);
            send(SB_THUMBPOSITION, position);
            setValue(position);
            setSliderPosition(position);
        }
        send(SB_ENDSCROLL, 0);
    }

private:
    void send(int code, int position)
    {
        const QPoint global = QCursor::pos();
        post_from_qt(m_window, m_bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(code, position & 0xFFFF), 0, POINT{global.x(), global.y()});
    }

    HWND m_window;
    int m_bar;
};

void WindowWidget::sync_scroll_bars(const WindowView& view)
{
    const RECT& client = view.client;
    const int thickness_v = GetSystemMetrics(SM_CXVSCROLL);
    const int thickness_h = GetSystemMetrics(SM_CYHSCROLL);
    const bool left = (view.ex_style & WS_EX_LEFTSCROLLBAR) != 0;
    for (const int bar : {SB_HORZ, SB_VERT}) {
        const bool shown = (view.style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        QPointer<QScrollBar>& widget = m_bars[bar];
        if (!shown) {
            if (widget != nullptr)
                widget->hide();
            continue;
        }
        if (widget == nullptr)
            widget = new ScrollBar(m_window, bar, this);
        const ScrollBarState& state = view.bars[bar];
        const QSignalBlocker quiet(widget.data());
        const int page = static_cast<int>(state.page);
        widget->setRange(state.minimum,
                         std::max(state.minimum, state.maximum - std::max(page - 1, 0)));
        widget->setPageStep(std::max(page, 1));
        widget->setSingleStep(1);
        if (!widget->isSliderDown()) {
            widget->setValue(state.position);
            widget->setSliderPosition(state.position);
        }
        if (bar == SB_HORZ)
            widget->setGeometry(client.left, client.bottom, client.right - client.left,
                                thickness_h);
        else
            widget->setGeometry(left ? client.left - thickness_v : client.right, client.top,
                                thickness_v, client.bottom - client.top);
        widget->show();
    }
}

void WindowWidget::sync(const WindowView& view)
{
    m_syncing = true;
    const QRect geometry = widget_geometry(view);
    if (isWindow()) {
        setWindowTitle(
            QString::fromUtf16(view.text.data(), static_cast<qsizetype>(view.text.size())));
        const Qt::WindowStates wanted =
            view.show_state == ShowState::Maximized   ? Qt::WindowMaximized
            : view.show_state == ShowState::Minimized ? Qt::WindowMinimized
                                                      : Qt::WindowNoState;
        if (view.show_state == ShowState::Normal && this->geometry() != geometry)
            setGeometry(geometry);
        if ((windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != wanted)
            setWindowState((windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized)) | wanted);
    } else if (this->geometry() != geometry) {
        setGeometry(geometry);
    }
    setEnabled((view.style & WS_DISABLED) == 0);
    m_client = qrect(view.client);
    for (const QPointer<QWidget>& hosted : m_hosted) {
        if (hosted != nullptr)
            hosted->setGeometry(m_client);
    }
    sync_scroll_bars(view);
    sync_menu_bar(m_window, *this, m_client);
    if (isVisible() != view.visible)
        setVisible(view.visible);
    m_syncing = false;
}

void sync_z_order(HWND handle)
{
    // Children stack in the window's order: the first child lies on top.
    std::vector<HWND> children;
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return;
        for (const Window* child : window->children)
            children.push_back(child->handle);
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (WindowWidget* widget = widget_of(*child); widget != nullptr)
            widget->raise();
    }
}

void watch_application_state();

// The window's widget, made with its ancestors' and its children's when missing.
WindowWidget* ensure_widget(HWND handle)
{
    if (WindowWidget* existing = widget_of(handle); existing != nullptr)
        return existing;
    if (!has_widget_application())
        return nullptr;
    const std::optional<WindowView> view = view_of(handle);
    if (!view.has_value())
        return nullptr;
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr || window->queue->thread != std::this_thread::get_id())
            return nullptr;
    }
    QWidget* parent = nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if (view->parent != nullptr) {
        parent = ensure_widget(view->parent);
        if (parent == nullptr)
            return nullptr;
    } else if ((view->style & WS_POPUP) != 0) {
        flags = (view->ex_style & WS_EX_TOOLWINDOW) != 0 ? Qt::ToolTip
                                                         : Qt::Window | Qt::FramelessWindowHint;
    } else {
        flags = Qt::Window;
    }
    // Ensuring the parent may have made this one already, as one of its children.
    if (WindowWidget* existing = widget_of(handle); existing != nullptr)
        return existing;
    watch_application_state();
    auto* widget = new WindowWidget(handle, parent, flags);
    widgets()[handle] = widget;
    accessibility_widget_made(widget);
    widget->sync(*view);
    widget->setAcceptDrops(takes_qt_drops(handle));
    std::vector<HWND> children;
    {
        const UserLock lock(user_mutex());
        if (const Window* window = window_of(handle); window != nullptr) {
            for (const Window* child : window->children)
                children.push_back(child->handle);
        }
    }
    for (HWND child : children)
        ensure_widget(child);
    sync_z_order(handle);
    return widget;
}

void watch_hosted_focus()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now == nullptr || dynamic_cast<WindowWidget*>(now) != nullptr)
            return;
        const HWND host = WindowOf(now);
        if (host == nullptr || GetFocus() == host)
            return;
        post_task(queue_of(host), [host] {
            if (GetFocus() != host)
                SetFocus(host);
        });
    });
}

// ---- Input of hosted widgets -------------------------------------------------------------
//
// Keys and mouse buttons meant for a hosted widget go through the host window's queue
// like any window's input: the event is held, the host is posted its message, and the
// event reaches the widget only when the default window procedure gets that very message
// (DefWindowProcW). A message loop of the program's own (a modal edit) thus sees the
// input and may keep it from the widget, and a key that the window's procedure swallows
// never reaches it. Typing goes by WM_CHAR: a held key reaches the widget without its
// text, and each character typed comes to the widget when its WM_CHAR is handled by
// default, so that a window procedure may change or drop characters.

// The window widget that hosts the widget (placed by HostWidget, or lying inside such a
// widget); NULL for the windows' own widgets, their scroll bars and widgets elsewhere.
WindowWidget* hosting_widget(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (dynamic_cast<WindowWidget*>(w) != nullptr)
            return nullptr;
        if (w->property(kHostedProperty).toBool())
            return dynamic_cast<WindowWidget*>(w->parentWidget());
    }
    return nullptr;
}

QWidget* WindowWidget::typing_target() const
{
    if (QWidget* focus = QApplication::focusWidget();
        focus != nullptr && hosting_widget(focus) == this)
        return focus;
    for (const QPointer<QWidget>& hosted : m_hosted) {
        if (hosted != nullptr)
            return hosted->focusWidget() != nullptr ? hosted->focusWidget() : hosted.data();
    }
    return nullptr;
}

struct HeldInput {
    MSG message{};
    QPointer<QWidget> receiver;
    std::unique_ptr<QEvent> event;
};

// The held input by host window, oldest first; used on the Qt thread only.
std::map<HWND, std::deque<HeldInput>>& held_inputs()
{
    static auto* map = new std::map<HWND, std::deque<HeldInput>>;
    return *map;
}

// Input that no procedure handled by default (a modal loop dropped it) goes when later
// input of its window reaches the widget, or when this much is held.
constexpr size_t kMostHeldInputs = 64;

bool same_message(const MSG& a, const MSG& b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam &&
           a.lParam == b.lParam && a.time == b.time;
}

// Posts the event to the host's window and holds it; false when the event has no
// message (a button without one, a key Qt cannot name): the widget takes it at once.
bool hold_input(WindowWidget& host, QWidget& receiver, QEvent& event)
{
    std::optional<MSG> posted;
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        posted = post_key(host.window(), static_cast<QKeyEvent&>(event), host.packet_keys());
    } else {
        const auto& mouse = static_cast<QMouseEvent&>(event);
        const QPoint global = mouse.globalPosition().toPoint();
        POINT client{global.x(), global.y()};
        bool double_clicks = false;
        {
            const UserLock lock(user_mutex());
            const Window* window = window_of(host.window());
            if (window == nullptr)
                return false;
            const POINT origin = client_origin_on_screen(*window);
            client.x -= origin.x;
            client.y -= origin.y;
            double_clicks = (window->window_class->style & CS_DBLCLKS) != 0;
        }
        const UINT message = button_message(mouse.type(), mouse.button(), double_clicks);
        if (message == 0)
            return false;
        posted = post_from_qt(host.window(), message, key_flags(mouse.buttons(), mouse.modifiers()),
                              MAKELPARAM(client.x, client.y), POINT{global.x(), global.y()});
    }
    if (!posted.has_value())
        return false;
    std::deque<HeldInput>& held = held_inputs()[host.window()];
    if (held.size() >= kMostHeldInputs)
        held.pop_front();
    held.push_back(HeldInput{*posted, &receiver, std::unique_ptr<QEvent>(event.clone())});
    return true;
}

class HostedInputFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
        }
        if (g_handing_to_hosted || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        WindowWidget* host = hosting_widget(widget);
        if (host == nullptr)
            return false;
        try {
            return hold_input(*host, *widget, *event);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
};

void watch_hosted_input()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    qApp->installEventFilter(new HostedInputFilter(qApp));
}

void hand_to_hosted(QWidget* receiver, QEvent* event)
{
    const bool was = std::exchange(g_handing_to_hosted, true);
    QApplication::sendEvent(receiver, event);
    g_handing_to_hosted = was;
}

void hand_held_input(HWND window, UINT message)
{
    const auto found = held_inputs().find(window);
    if (found == held_inputs().end() || found->second.empty())
        return;
    const std::optional<MSG> current = last_retrieved_input();
    if (!current.has_value() || current->hwnd != window || current->message != message)
        return;
    std::deque<HeldInput>& held = found->second;
    const auto match = std::find_if(held.begin(), held.end(), [&](const HeldInput& input) {
        return same_message(input.message, *current);
    });
    if (match == held.end())
        return;
    HeldInput input = std::move(*match);
    held.erase(held.begin(), match + 1);
    if (input.receiver == nullptr)
        return;
    QEvent* event = input.event.get();
    std::unique_ptr<QKeyEvent> without_text;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Tab moves the focus between windows, never along Qt's focus chain.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return;
        without_text = std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                   key->nativeScanCode(), key->nativeVirtualKey(),
                                                   key->nativeModifiers(), QString(),
                                                   key->isAutoRepeat(), key->count());
        event = without_text.get();
    }
    hand_to_hosted(input.receiver.data(), event);
}

void type_into_hosted(HWND window, char16_t character)
{
    WindowWidget* host = widget_of(window);
    if (host == nullptr)
        return;
    QString text;
    char16_t& high = host->pending_high_surrogate();
    if (QChar::isHighSurrogate(character)) {
        high = character;
        return;
    }
    if (QChar::isLowSurrogate(character)) {
        if (high == 0)
            return;
        text = QString(QChar(high)) + QChar(character);
    } else if (character >= 0x20 && character != 0x7F) {
        text = QString(QChar(character));
    }
    high = 0;
    QWidget* target = host->typing_target();
    if (text.isEmpty() || target == nullptr)
        return;
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
    hand_to_hosted(target, &typed);
}

// ---- Activation of the application -----------------------------------------------------

// Qt reports that the program is no longer the active one (another program's window has
// the input): the thread's top-level windows hear WM_ACTIVATEAPP (FALSE).
void application_state_changed(Qt::ApplicationState state)
{
    static bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool was_active = std::exchange(active, state == Qt::ApplicationActive);
    if (active || !was_active)
        return;
    const std::shared_ptr<ThreadQueue> queue = [] {
        const UserLock lock(user_mutex());
        return current_queue_shared();
    }();
    post_task(queue, [] {
        std::vector<HWND> top_levels;
        {
            const UserLock lock(user_mutex());
            const std::thread::id thread = std::this_thread::get_id();
            for (const Window* window : all_windows()) {
                if (!window->is_child() && !window->destroying && window->queue->thread == thread)
                    top_levels.push_back(window->handle);
            }
        }
        for (HWND window : top_levels)
            SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0);
    });
}

void watch_application_state()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [](Qt::ApplicationState state) noexcept {
                         try {
                             application_state_changed(state);
                         } catch (const std::bad_alloc&) {
                             // The windows miss this change.
                         }
                     });
}

}

void backing_created(HWND window) noexcept
{
    try {
        if (!has_widget_application())
            return;
        const std::optional<WindowView> view = view_of(window);
        if (view.has_value() && view->parent != nullptr && widget_of(view->parent) != nullptr)
            ensure_widget(window);
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_destroyed(HWND window) noexcept
{
    try {
        held_inputs().erase(window);
        const auto found = widgets().find(window);
        if (found == widgets().end())
            return;
        QPointer<WindowWidget> widget = found->second;
        widgets().erase(found);
        delete widget.data();
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_geometry_changed(HWND window) noexcept
{
    try {
        if (!has_widget_application())
            return;
        WindowWidget* widget = widget_of(window);
        const std::optional<WindowView> view = view_of(window);
        if (!view.has_value())
            return;
        if (widget == nullptr) {
            // A top-level window that is shown gets its widget now; a child one when its
            // parent has one.
            const bool wanted =
                view->parent == nullptr ? view->visible : widget_of(view->parent) != nullptr;
            if (!wanted || ensure_widget(window) == nullptr)
                return;
        } else {
            widget->sync(*view);
        }
        if (view->parent != nullptr)
            sync_z_order(view->parent);
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_update(HWND window, const QRect& rect) noexcept
{
    try {
        if (WindowWidget* widget = widget_of(window); widget != nullptr)
            widget->update(rect);
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_focus(HWND window) noexcept
{
    try {
        if (WindowWidget* widget = widget_of(window); widget != nullptr && widget->isVisible())
            widget->setFocus(Qt::OtherFocusReason);
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_cursor(HWND window, HCURSOR cursor) noexcept
{
    try {
        if (WindowWidget* widget = widget_of(window); widget != nullptr)
            widget->setCursor(qt_cursor(cursor, qt_shape(system_cursor_of(cursor))));
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_cursor_position(POINT point) noexcept
{
    try {
        if (has_widget_application())
            QCursor::setPos(point.x, point.y);
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_scroll_bars(HWND window) noexcept
{
    try {
        if (WindowWidget* widget = widget_of(window); widget != nullptr) {
            if (const std::optional<WindowView> view = view_of(window); view.has_value())
                widget->sync_scroll_bars(*view);
        }
    } catch (const std::bad_alloc&) {
        // The widget misses this change and catches up with the next one.
    }
}

void backing_text(HWND window) noexcept
{
    backing_geometry_changed(window);
}

void backing_drop_target(HWND window, bool /*registered*/) noexcept
{
    if (!is_qt_thread())
        return;
    // A window that takes files keeps taking drops when its drop target goes.
    if (WindowWidget* widget = widget_of(window); widget != nullptr)
        widget->setAcceptDrops(takes_qt_drops(window));
}

void backing_enabled(HWND window) noexcept
{
    backing_geometry_changed(window);
}

HWND window_of_backing(const QObject* object) noexcept
{
    const auto* backing = dynamic_cast<const WindowWidget*>(object);
    return backing != nullptr ? backing->window() : nullptr;
}

QWidget* existing_backing(HWND window) noexcept
{
    if (!is_qt_thread())
        return nullptr;
    return widget_of(window);
}

void backing_default_input(HWND window, UINT message, WPARAM wparam) noexcept
{
    try {
        // Hosted widgets live on the Qt thread, and so does what they hold.
        if (!is_qt_thread())
            return;
        if (message == WM_CHAR)
            type_into_hosted(window, static_cast<char16_t>(wparam));
        else
            hand_held_input(window, message);
    } catch (const std::bad_alloc&) {
        // The input is lost, as input of a window without memory is.
    }
}

}

namespace platform {

PLATFORM_API QWidget* WidgetOf(HWND window) noexcept
{
    try {
        return user::ensure_widget(window);
    } catch (...) {
        return nullptr;
    }
}

PLATFORM_API HWND WindowOf(const QWidget* widget) noexcept
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* backing = dynamic_cast<const user::WindowWidget*>(w); backing != nullptr)
            return backing->window();
    }
    return nullptr;
}

PLATFORM_API bool HostWidget(HWND window, QWidget* widget) noexcept
{
    if (widget == nullptr)
        return false;
    try {
        user::WindowWidget* host = user::ensure_widget(window);
        if (host == nullptr)
            return false;
        user::watch_hosted_focus();
        user::watch_hosted_input();
        host->host(widget);
        return true;
    } catch (...) {
        return false;
    }
}

}

namespace platform::test {
namespace {

// The window's widget and where the client point lies in it.
user::WindowWidget* widget_at(HWND window, POINT client, QPoint& local)
{
    user::WindowWidget* widget = user::ensure_widget(window);
    const std::optional<user::WindowView> view = user::view_of(window);
    if (widget == nullptr || !view.has_value())
        return nullptr;
    local = QPoint(client.x + view->client.left, client.y + view->client.top);
    return widget;
}

}

PLATFORM_API bool SendMouseInput(HWND window, MouseInput kind, POINT client, Qt::MouseButton button,
                                 Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) noexcept
{
    try {
        QPoint local;
        QWidget* widget = widget_at(window, client, local);
        if (widget == nullptr)
            return false;
        static constexpr QEvent::Type kTypes[] = {QEvent::MouseButtonPress,
                                                  QEvent::MouseButtonRelease,
                                                  QEvent::MouseButtonDblClick, QEvent::MouseMove};
        QMouseEvent event(kTypes[static_cast<int>(kind)], QPointF(local),
                          QPointF(widget->mapToGlobal(local)), button, held, modifiers);
        QApplication::sendEvent(widget, &event);
        return true;
    } catch (...) {
        return false;
    }
}

PLATFORM_API bool SendKeyInput(HWND window, bool press, int qt_key, Qt::KeyboardModifiers modifiers,
                               const QString& text) noexcept
{
    try {
        QWidget* widget = user::ensure_widget(window);
        if (widget == nullptr)
            return false;
        if (QWidget* hosted = widget->focusProxy(); hosted != nullptr)
            widget = hosted;
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, modifiers, text);
        QApplication::sendEvent(widget, &event);
        return true;
    } catch (...) {
        return false;
    }
}

PLATFORM_API void ReportApplicationState(Qt::ApplicationState state) noexcept
{
    try {
        user::application_state_changed(state);
    } catch (...) {
        // The windows miss this change.
    }
}

PLATFORM_API bool SendWheelInput(HWND window, POINT client, int delta,
                                 Qt::KeyboardModifiers modifiers) noexcept
{
    try {
        QPoint local;
        QWidget* widget = widget_at(window, client, local);
        if (widget == nullptr)
            return false;
        QWheelEvent event(QPointF(local), QPointF(widget->mapToGlobal(local)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
        return true;
    } catch (...) {
        return false;
    }
}

}
