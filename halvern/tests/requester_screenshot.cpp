// requester_screenshot ARTIFACTS reads, with warnings on, a drawing it writes whose
// external reference names a missing file, on a real X display (Xvfb). The reader's
// warning requester is looked at while it runs (ARTIFACTS/halvern_requester.png):
// centred on the screen, its face in system colour 15, dark text above one button whose
// focus rectangle is dotted. A click injected on the button ends it; the reader returns
// and the requester window is gone. Prints a verdict per check; the exit status is the
// number of checks that failed.

#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

int g_failures = 0;

void check(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++g_failures;
}

constexpr char kDrawing[] = "0\nSECTION\n2\nBLOCKS\n"
                            "0\nBLOCK\n2\nX\n70\n4\n10\n100\n20\n100\n1\nmissing.dxf\n0\nENDBLK\n"
                            "0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n";

QImage grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QImage();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The screen once it shows what the condition looks for and then stays the same over a
// whole round of the windows' messages and Qt's events: what the window still had to
// paint is on it then, however busy the machine. A requester that never shows is a hang,
// which ctest's time limit of the test ends.
template <typename Shows>
QImage shown_screen(Shows shows)
{
    QImage screen;
    for (;;) {
        QImage next = grab();
        if (shows(next) && !screen.isNull() && next == screen)
            return next;
        screen = shows(next) ? std::move(next) : QImage();
        ProcessMsgs();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

QRgb system_rgb(int index)
{
    const DWORD colour = GetSysColor(index);
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF)) &
           0xFFFFFF;
}

// What the hook saw of the requester.
struct Seen {
    int waits = 0;
    Window* window = nullptr; // only while the requester runs
    HWND handle = nullptr;
    bool clicked = false;
    bool closed_instead = false;
};

void look_at(Window* window, const QString& artifacts)
{
    POINT origin{0, 0};
    ClientToScreen(window->win_Handle, &origin);
    const QRgb face = system_rgb(15);
    const auto face_at = [&](const QImage& shot, int x, int y) {
        const QPoint at(origin.x + x, origin.y + y);
        return shot.rect().contains(at) && (shot.pixel(at) & 0xFFFFFF) == face;
    };
    const QImage screen = shown_screen([&](const QImage& shot) {
        return face_at(shot, 3, 3) &&
               face_at(shot, window->win_ClientWidth - 3, window->win_ClientHeight - 3);
    });
    screen.save(artifacts + QStringLiteral("/halvern_requester.png"));
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    const int centre_x = window->win_Left + window->win_Width / 2;
    const int centre_y = window->win_Top + window->win_Height / 2;
    check(std::abs(centre_x - desk.center().x()) <= 1 &&
              std::abs(centre_y - desk.center().y()) <= 1,
          "the requester stands centred on the screen");
    check(window->win_Title != nullptr && std::string(window->win_Title) == "Warning",
          "its title is the reader's");

    auto at = [&](int x, int y) {
        const int sx = origin.x + x;
        const int sy = origin.y + y;
        return screen.rect().contains(sx, sy) ? screen.pixel(sx, sy) & 0xFFFFFF : 0x1000000u;
    };
    check(at(3, 3) == face && at(window->win_ClientWidth - 3, window->win_ClientHeight - 3) == face,
          "the face is in system colour 15");

    int buttons = 0;
    const Gadget* button = window->win_FirstGadget;
    for (const Gadget* g = button; g != nullptr; g = g->gg_NextGadget)
        ++buttons;
    check(buttons == 1, "one button");
    if (button == nullptr)
        return;
    int dark = 0;
    for (int y = 16; y < button->gg_TopEdge - 10; ++y) {
        for (int x = 25; x < window->win_ClientWidth - 25; ++x)
            dark += qGray(at(x, y)) < 96 ? 1 : 0;
    }
    check(dark > 20, "the text is drawn above the button");
    // The focus rectangle: a checkerboard line along the bottom edge, inset by 5 (the
    // label may cross the top edge).
    const int fy = button->gg_TopEdge + button->gg_Height - 6;
    int black = 0;
    int other = 0;
    for (int x = button->gg_LeftEdge + 8; x < button->gg_LeftEdge + button->gg_Width - 8; ++x)
        (at(x, fy) == 0 ? black : other) += 1;
    check(black > 3 && other > 3 && std::abs(black - other) <= 2, "the focus rectangle is dotted");
    int label = 0;
    for (int y = button->gg_TopEdge + 6; y < button->gg_TopEdge + button->gg_Height - 6; ++y) {
        for (int x = button->gg_LeftEdge + 6; x < button->gg_LeftEdge + button->gg_Width - 6; ++x)
            label += qGray(at(x, y)) < 96 ? 1 : 0;
    }
    check(label > 5, "the button shows its label \"Ok\"");
}

void click(Window* window)
{
    const Gadget* button = window->win_FirstGadget;
    const POINT client{button->gg_LeftEdge + button->gg_Width / 2,
                       button->gg_TopEdge + button->gg_Height / 2};
    POINT screen = client;
    ClientToScreen(window->win_Handle, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    platform::test::SetKeyState(VK_LBUTTON, true);
    SendMessageW(window->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, where);
    platform::test::SetKeyState(VK_LBUTTON, false);
    SendMessageW(window->win_Handle, WM_LBUTTONUP, 0, where);
}

QString g_artifacts;

void feed(Window* window, void* data)
{
    auto& seen = *static_cast<Seen*>(data);
    ++seen.waits;
    if (seen.window == nullptr) {
        seen.window = window;
        seen.handle = window->win_Handle;
        look_at(window, g_artifacts);
    }
    // What the click queued is read first.
    IDCMPMsg pending{};
    if (seen.clicked && PeekMsg(&pending, window, 0, 0) != 0)
        return;
    if (!seen.clicked && window->win_FirstGadget != nullptr) {
        seen.clicked = true;
        click(window);
        return;
    }
    // A click that did not end it: close it, so that the program ends and says so.
    seen.closed_instead = true;
    SendMessageW(window->win_Handle, WM_CLOSE, 0, 0);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARTIFACTS\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    g_artifacts = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_artifacts);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("host.dxf"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(kDrawing) != static_cast<qint64>(sizeof kDrawing - 1)) {
        check(false, "the drawing is written");
        return g_failures;
    }
    file.close();

    Seen seen;
    osmark_testing_requester_hook(feed, &seen);
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    const int32_t result = ReadDXF(path.toLocal8Bit().constData(), &drawing);
    osmark_testing_requester_hook(nullptr, nullptr);
    FreeDXFDrawing(&drawing);
    check(seen.window != nullptr, "the reader's warning opened a requester window");
    check(seen.clicked && !seen.closed_instead, "the click on the button ended it with 0");
    check(result == 0, "ReadDXF returned 0 after it");
    check(seen.handle != nullptr && IsWindow(seen.handle) == FALSE &&
              FindWindowFromHandle(seen.handle) == nullptr,
          "the requester window is gone");
    check(std::string(osmark_testing_last_requester_body()) ==
              "Unable to locate external file missing.dxf",
          "the body names the missing file");
    return g_failures;
}
