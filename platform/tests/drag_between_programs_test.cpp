// Drags between this program and another one (drag_peer) on a real X display: the
// pointer is driven through the X test extension, the drag runs through the window
// system (XDND). Run under Xvfb (run_under_xvfb.sh); skipped without the extension.

#include "ole_test_objects.h"

#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/drag_and_accessibility.h"
#include "platform/kernel.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Last: the X headers define names (None, KeyPress, ...) that Qt's headers use.
#include "test_support/run_until.h"
#include "test_support/peer_program.h"
#include "test_support/x_pointer.h"

#ifndef DRAG_PEER_PROGRAM
#error "DRAG_PEER_PROGRAM names the other program"
#endif

namespace drag_between_programs_tests {

namespace {

using ole_test::RecordingTarget;
using ole_test::TestDataObject;

// This program's window and the peer's, side by side on the screen.
constexpr RECT kOurWindow{50, 50, 250, 250};
constexpr int kPeerX = 600;
constexpr int kPeerY = 50;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "drag_between_programs_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

using x_pointer::run_until;

// What a window of this program does when it is the drag's source: the first move with
// the left button held starts DoDragDrop with the data object of the test.
struct SourceState {
    IDataObject* data = nullptr;
    IDropSource* source = nullptr;
    bool started = false;
    bool done = false;
    HRESULT result = E_FAIL;
    DWORD effect = 0;
};
SourceState g_source;

LRESULT source_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_LBUTTONDOWN) {
        SetCapture(window);
        return 0;
    }
    if (message == WM_MOUSEMOVE && (wparam & MK_LBUTTON) != 0 && g_source.data != nullptr &&
        !g_source.started) {
        g_source.started = true;
        g_source.result = DoDragDrop(g_source.data, g_source.source,
                                     DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_source.effect);
        g_source.done = true;
        return 0;
    }
    if (message == WM_LBUTTONUP)
        ReleaseCapture();
    return DefWindowProcW(window, message, wparam, lparam);
}

class BetweenPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        if (!m_pointer.available())
            GTEST_SKIP() << "the display has no X test extension";
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = source_procedure;
        window_class.lpszClassName = u"DragBetweenPrograms";
        if (RegisterClassExW(&window_class) == 0) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
        }
        m_window =
            CreateWindowExW(0, u"DragBetweenPrograms", u"drag", WS_POPUP | WS_VISIBLE,
                            kOurWindow.left, kOurWindow.top, kOurWindow.right - kOurWindow.left,
                            kOurWindow.bottom - kOurWindow.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        QWidget* widget = platform::WidgetOf(m_window);
        ASSERT_NE(widget, nullptr);
        // The pointer finds the window once the display shows it.
        ASSERT_TRUE(run_until([widget] {
            return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
        }));
        g_source = SourceState{};
    }
    void TearDown() override
    {
        m_peer.stop();
        if (m_window != nullptr)
            DestroyWindow(m_window);
        g_source = SourceState{};
    }

    // The places this program's drop target heard, in order, as rest_drag_on takes them.
    static x_pointer::Places places_heard(const RecordingTarget& target)
    {
        x_pointer::Places places;
        for (const ole_test::TargetCall& call : target.calls)
            if (call.name == "enter" || call.name == "over")
                places.emplace_back(call.point.x, call.point.y);
        return places;
    }

    x_pointer::PointerScript m_pointer;
    HWND m_window = nullptr;
    // It says "over" when a drag first comes over it.
    x_pointer::PeerProgram m_peer{DRAG_PEER_PROGRAM};
};

TEST_F(BetweenPrograms, ADragFromARegisteredWindowDeliversTextAndFilesToTheOtherProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString received = folder.filePath(QStringLiteral("received.txt"));
    const QString first = folder.filePath(QStringLiteral("a drawing.dxf"));
    const QString second = folder.filePath(QStringLiteral("b.txt"));

    TestDataObject data;
    data.put_text(u"hello from tarvek");
    QByteArray files;
    {
        DROPFILES head{};
        head.pFiles = sizeof head;
        head.fWide = TRUE;
        files.append(reinterpret_cast<const char*>(&head), sizeof head);
        for (const QString& file : {first, second})
            files.append(reinterpret_cast<const char*>(file.utf16()), (file.size() + 1) * 2);
        files.append(2, '\0');
    }
    data.put(CF_HDROP, files.toStdString());
    ole_test::PlainSource source;
    g_source.data = &data;
    g_source.source = &source;

    ASSERT_TRUE(m_peer.start(
        {QStringLiteral("receive"), QString::number(kPeerX), QString::number(kPeerY), received}));
    m_pointer.move(150, 150);
    m_pointer.press();
    m_pointer.glide(150, 150, kPeerX + 100, kPeerY + 100);
    // The release drops only where this program heard the peer take the drag: before the
    // peer's answer it would cancel. The drag runs in a modal loop, so the script waits.
    m_pointer.wait_for([&] {
        return m_peer.said("over") && !source.feedback.empty() &&
               source.feedback.back() != DROPEFFECT_NONE;
    });
    m_pointer.release();
    m_pointer.start();
    ASSERT_TRUE(run_until([] { return g_source.done; })) << "the drag never ended";
    EXPECT_FALSE(m_pointer.gave_up()) << "the peer's answer never came";
    EXPECT_EQ(g_source.result, DRAGDROP_S_DROP);
    EXPECT_EQ(g_source.effect, static_cast<DWORD>(DROPEFFECT_MOVE)) << "no key: a move";
    // The peer reads the data after the drop: this program must go on serving it.
    ASSERT_TRUE(m_peer.finished());
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("text:hello from tarvek"),
                           QStringLiteral("file:") + first, QStringLiteral("file:") + second}));
}

TEST_F(BetweenPrograms, TextDraggedFromTheOtherProgramReachesTheDropTarget)
{
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(m_window, &target), S_OK);
    ASSERT_TRUE(m_peer.start({QStringLiteral("send"), QString::number(kPeerX),
                              QString::number(kPeerY), QStringLiteral("text from the peer")}));
    m_pointer.move(kPeerX + 100, kPeerY + 100);
    m_pointer.press();
    m_pointer.glide(kPeerX + 100, kPeerY + 100, 150, 150);
    m_pointer.start();
    // The peer's release drops where it last told this program the pointer was, and only
    // once it has this program's answer: the drag is brought to rest where both hold.
    const bool rested =
        x_pointer::rest_drag_on(m_pointer, 150, 150, [&] { return places_heard(target); });
    m_pointer.release();
    m_pointer.start();
    const bool dropped =
        run_until([&] { return !target.calls.empty() && target.calls.back().name == "drop"; });
    RevokeDragDrop(m_window);
    ASSERT_TRUE(rested) << "the drag never came to rest over this program's window";
    ASSERT_TRUE(dropped) << "no drop arrived";
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.front().name, "enter");
    EXPECT_EQ(target.dropped_text, u"text from the peer");
    const ole_test::TargetCall& drop = target.calls.back();
    EXPECT_GE(drop.point.x, kOurWindow.left);
    EXPECT_LT(drop.point.x, kOurWindow.right);
    ASSERT_TRUE(m_peer.finished());
    const QByteArray& output = m_peer.output();
    EXPECT_TRUE(output.contains("action 1")) << output.constData() << " (1: a copy)";
}

}

}
