// The desktop's share of windows that Qt backs: the window manager's moves and sizes
// proposed to the window first, files that Qt drops, and the title-bar icon.

#include "platform/qt.h"
#include "platform/shell_api.h"
#include "platform/user_icons.h"
#include "user_test_support.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <string>

namespace user_desktop_qt_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

// Each test gets a visible 200 by 150 popup and the QWidget behind it. The pump and processEvents
// let Qt settle first, and the recorded messages are then cleared so each test sees only its own.
class DesktopQtTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150});
        ASSERT_NE(m_window, nullptr);
        pump();
        m_widget = platform::WidgetOf(m_window);
        ASSERT_NE(m_widget, nullptr);
        QCoreApplication::processEvents();
        recorder().messages.clear();
    }

    HWND window() const { return m_window; }
    QWidget* widget() const { return m_widget; }

private:
    HWND m_window = nullptr;
    QWidget* m_widget = nullptr;
};

TEST_F(DesktopQtTest, TheWindowManagersMoveAndSizeAreProposedToTheWindowFirst)
{
    // The window keeps to a grid of 50 pixels when moved and to 240 pixels of width.
    recorder().handlers[{window(), WM_MOVING}] = [](HWND, UINT, WPARAM, LPARAM lparam) {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        const LONG width = rect->right - rect->left;
        rect->left = rect->left / 50 * 50;
        rect->right = rect->left + width;
        return LRESULT{TRUE};
    };
    // Moves the proposed right edge in so the width is at most 240.
    recorder().handlers[{window(), WM_SIZING}] = [](HWND, UINT, WPARAM, LPARAM lparam) {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect->right - rect->left > 240)
            rect->right = rect->left + 240;
        return LRESULT{TRUE};
    };
    // Moving the widget stands for a move by the window manager. It must reach the window as
    // exactly one WM_MOVING, and the result must be the handler's rectangle: left 100, top 40
    // unchanged.
    widget()->move(123, 40);
    pump();
    const std::vector<Recorded> moving = recorder().of(WM_MOVING);
    ASSERT_EQ(moving.size(), 1u);
    RECT rect{};
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 200);

    // The widget's 260 by 170 is proposed as one WM_SIZING with the bottom-right edge. Its width
    // is cut to 240 and the height of 170 kept.
    widget()->resize(260, 170);
    pump();
    const std::vector<Recorded> sizing = recorder().of(WM_SIZING);
    ASSERT_EQ(sizing.size(), 1u);
    EXPECT_EQ(sizing[0].wparam, static_cast<WPARAM>(WMSZ_BOTTOMRIGHT));
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.right - rect.left, 240);
    EXPECT_EQ(rect.bottom - rect.top, 170);
    // Qt delivers the size back to the widget only after its events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget()->width(), 240) << "the widget follows what the window took";
}

TEST_F(DesktopQtTest, LocalFilesDroppedOnTheWidgetArriveAsDropFiles)
{
    QMimeData data;
    // The middle URL is not a local file, so the drop should leave it out.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.dxf")),
                  QUrl(QStringLiteral("https://example.invalid/two.dxf")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/three.dxf"))});
    // A drag enters the widget, then the files are dropped, as Qt delivers them.
    const auto drag_and_drop = [&] {
        QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(widget(), &enter);
        QDropEvent drop(QPointF(10, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget(), &drop);
        pump();
    };
    drag_and_drop();
    // Until DragAcceptFiles is called, the drag and drop produces no WM_DROPFILES.
    EXPECT_TRUE(recorder().of(WM_DROPFILES).empty()) << "the window takes no files";

    DragAcceptFiles(window(), TRUE);
    // DragAcceptFiles turns on the widget's acceptDrops.
    EXPECT_TRUE(widget()->acceptDrops());
    drag_and_drop();
    const std::vector<Recorded> drops = recorder().of(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    const auto handle = reinterpret_cast<HDROP>(drops[0].wparam);
    // An index of 0xFFFFFFFF asks for the count. With the web URL left out, index 1 is the third
    // URL.
    ASSERT_EQ(DragQueryFileA(handle, 0xFFFFFFFFu, nullptr, 0), 2u) << "local files only";
    char name[64] = {};
    DragQueryFileA(handle, 1, name, sizeof name);
    EXPECT_STREQ(name, "/tmp/three.dxf");
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(handle, &at));
    // The drop point arrives as the widget-local position given to the events.
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 20);
    DragFinish(handle);
}

TEST_F(DesktopQtTest, TheBigIconIsTheTitleBarIcon)
{
    // WM_SETICON with ICON_BIG sets the widget's window icon, and setting 0 clears it again.
    EXPECT_TRUE(widget()->windowIcon().isNull());
    SendMessageW(window(), WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
    EXPECT_FALSE(widget()->windowIcon().isNull());
    SendMessageW(window(), WM_SETICON, ICON_BIG, 0);
    EXPECT_TRUE(widget()->windowIcon().isNull());
}

}

}
