// The main window without a display: the first start, keeping the window on the desktop,
// the settings written at the end, listing folders and selecting their drawings, the file
// named on the command line and the film strip's thumbnails.

#include "forms/drawing_view.h"
#include "forms/main_window.h"
#include "units/vector_catalogue.h"
#include "units/vector_object.h"

#include "drawing_files.h"
#include "undrawn_files.h"

#include "framework/inifiles.h"
#include "framework/shellctrls.h"
#include "framework/stdctrls.h"
#include "framework/sysutils.h"
#include "platform/qt.h"
#include "platform/user_paint.h"
#include "test_support/run_until.h"
#include "test_support/temp_folder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFileSystemModel>
#include <QtGui/QImage>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace main_window_tests {

using namespace fw;
using namespace vistrel;
using namespace drawing_files;

namespace {

// A DXF of one rectangle from (x, y), w by h.
std::string rectangle_dxf(double x, double y, double w, double h)
{
    return dxf(
        {section("ENTITIES", line("0", x, y, x + w, y) + line("0", x + w, y, x + w, y + h) +
                                 line("0", x + w, y + h, x, y + h) + line("0", x, y + h, x, y))});
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Each test starts without a settings file and ends with the window closed.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A desktop that holds the window; the offscreen screen is smaller.
        platform::test::SetDesktopSize(1920, 1080);
        QFile::remove(TfrmMain::SettingsFileName());
        QDir(ExtractFilePath(TfrmMain::SettingsFileName())).removeRecursively();
    }
    void TearDown() override
    {
        close();
        platform::test::SetDesktopSize(0, 0);
    }

    // Makes and shows the window and lets the deferred start run.
    TfrmMain* open()
    {
        m_window = new TfrmMain(Application);
        m_window->AfterConstruction();
        m_window->Show();
        Application->ProcessMessages();
        return m_window;
    }
    void close()
    {
        if (m_window == nullptr)
            return;
        Free(m_window);
        m_window = nullptr;
        Application->ProcessMessages();
    }
    TfrmMain* window() const { return m_window; }

    void write_settings(const QString& section, const QString& key, const QString& value)
    {
        ForceDirectories(ExtractFilePath(TfrmMain::SettingsFileName()));
        TIniFile(TfrmMain::SettingsFileName()).WriteString(section, key, value);
    }
    QString setting(const QString& section, const QString& key) const
    {
        return TIniFile(TfrmMain::SettingsFileName())
            .ReadString(section, key, QStringLiteral("(missing)"));
    }

    // The film strip's selected items' indexes, in order.
    std::vector<int> selected() const
    {
        std::vector<int> indexes;
        lv::TLqGlobalItems* items = m_window->lvVectorThumbs->Items();
        for (int index = 0; index < items->GetCount(); ++index)
            if (items->GetItem(index)->Selected())
                indexes.push_back(index);
        return indexes;
    }
    lv::TLqItem* item(int index) const { return m_window->lvVectorThumbs->Items()->GetItem(index); }
    // The drawing's extents as its items lie now. The object keeps them as its bounds
    // from then on, so a test measures once, at its end.
    TFloatRect drawing_extents() const
    {
        m_window->VectorVO->Dxf_GetBounds();
        return m_window->VectorVO->Bounds();
    }

private:
    TfrmMain* m_window = nullptr;
};

TEST_F(MainWindow, TheFirstStartShowsANormalWindowAtTheOriginWithNothingSelected)
{
    TfrmMain* main = open();
    // At the origin, where the window system puts it: the offscreen platform shows a
    // window asked for at (0, 0) inside its 2-pixel frame.
    EXPECT_LE(main->Left(), 2);
    EXPECT_LE(main->Top(), 2);
    EXPECT_EQ(main->Width(), 900);
    EXPECT_EQ(main->Height(), 700);
    EXPECT_EQ(main->WindowState(), wsNormal);
    EXPECT_EQ(main->WinState, 0);
    EXPECT_TRUE(main->LastVectorDir.isEmpty());
    EXPECT_TRUE(main->LastVectorPrev.isEmpty());
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
    ASSERT_NE(main->VectorChild, nullptr);
    EXPECT_EQ(main->VectorChild->Struct(), nullptr);
    EXPECT_TRUE(main->Caption().startsWith(QStringLiteral("TARVEK CAD Viewer - Version ")));
    // The window of the form description: the drawing view fills the black panel above
    // the film strip.
    EXPECT_EQ(main->Splitter1->BoundsRect(), Rect(310, 42, 313, 700));
    EXPECT_EQ(main->lvVectorThumbs->BoundsRect(), Rect(0, 508, 587, 658));
    EXPECT_EQ(main->VectorChild->BoundsRect(), Rect(0, 0, 587, 508));
    EXPECT_FALSE(main->Image1->Picture()->Graphic()->Empty());
    EXPECT_FALSE(main->Logo->Picture()->Graphic()->Empty());
}

TEST_F(MainWindow, ClosingMakesTheSettingsFolderAndKeepsTheRestoredRectangle)
{
    ASSERT_FALSE(DirectoryExists(ExtractFilePath(TfrmMain::SettingsFileName())));
    const struct {
        const char* name;
        TWindowState state;
        const char* written;
    } kCases[] = {
        {"normal", wsNormal, "0"},
        {"maximised", wsMaximized, "2"},
        {"minimised", wsMinimized, "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TfrmMain* main = open();
        main->SetBounds(120, 80, 1000, 720);
        main->SetWindowState(c.state);
        close();
        EXPECT_EQ(setting(QStringLiteral("Display Management"), QStringLiteral("WinState")),
                  QString::fromLatin1(c.written));
        EXPECT_EQ(setting(QStringLiteral("Display Management"), QStringLiteral("Left")),
                  QStringLiteral("120"));
        EXPECT_EQ(setting(QStringLiteral("Display Management"), QStringLiteral("Top")),
                  QStringLiteral("80"));
        EXPECT_EQ(setting(QStringLiteral("Display Management"), QStringLiteral("Width")),
                  QStringLiteral("1000"));
        EXPECT_EQ(setting(QStringLiteral("Display Management"), QStringLiteral("Height")),
                  QStringLiteral("720"));
        EXPECT_EQ(setting(QStringLiteral("Vectors"), QStringLiteral("LastDirOnStart")),
                  QStringLiteral("0"));
        EXPECT_EQ(setting(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir")), QString());
    }

    // The next start shows the maximised window, which restores to the kept rectangle.
    write_settings(QStringLiteral("Display Management"), QStringLiteral("WinState"),
                   QStringLiteral("2"));
    TfrmMain* main = open();
    EXPECT_EQ(main->WindowState(), wsMaximized);
    main->SetWindowState(wsNormal);
    EXPECT_EQ(main->BoundsRect(), Rect(120, 80, 1120, 800));
}

TEST_F(MainWindow, FixFormSizePosKeepsTheWindowOnTheDesktop)
{
    TfrmMain* main = open();
    const struct {
        const char* name;
        TRect stored;
        TRect fixed;
    } kCases[] = {
        {"off to the right", Bounds(5000, 10, 900, 700), Bounds(0, 10, 900, 700)},
        {"above and left", Bounds(-20, -5, 900, 700), Bounds(0, 0, 900, 700)},
        {"near the right edge", Bounds(1911, 10, 900, 700), Bounds(0, 10, 900, 700)},
        {"too wide, top kept", Bounds(0, 10, 2000, 700), Bounds(0, 10, 1870, 700)},
        {"too wide, top reset", Bounds(0, 2000, 2000, 700), Bounds(0, 0, 1920, 700)},
        {"too wide further right", Bounds(100, 10, 2000, 700), Bounds(100, 10, 1820, 700)},
        {"too high", Bounds(0, 100, 900, 1200), Bounds(0, 100, 900, 980)},
        {"over the right edge", Bounds(1500, 10, 900, 700), Bounds(1500, 10, 420, 700)},
    };
    main->Constraints()->SetMinWidth(0); // the narrow case is the desktop's doing
    main->Constraints()->SetMinHeight(0);
    // The cases are of the whole framed window: the window manager's frame (where the
    // platform has one) lies outside the window's rectangle, and stays on the desktop.
    const TRect frame = WindowManagerFrame(main->Handle());
    const auto inner = [&](const TRect& framed) {
        return Rect(framed.Left + frame.Left, framed.Top + frame.Top, framed.Right - frame.Right,
                    framed.Bottom - frame.Bottom);
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        main->SetBoundsRect(inner(c.stored));
        main->FixFormSizePos();
        EXPECT_EQ(main->BoundsRect(), inner(c.fixed));
    }
}

TEST(WindowPlacement, FitToDesktopTakesAnyIntegers)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const TRect none{};
    const TRect caption{2, 20, 2, 2};
    const struct {
        const char* name;
        TWindowBounds stored;
        TRect frame;
        TWindowBounds fitted;
    } kCases[] = {
        {"off to the right", {5000, 10, 900, 700}, none, {0, 10, 900, 700}},
        {"all at the top of the range", {kMax, kMax, kMax, kMax}, none, {0, 0, 1920, 1030}},
        {"all at the bottom of the range", {kMin, kMin, kMin, kMin}, none, {0, 0, kMin, kMin}},
        {"widest, top kept", {100, 10, kMax, 700}, none, {100, 10, 1820, 700}},
        {"far right and widest", {kMax - 5, 10, kMax, 700}, none, {0, 10, 1870, 700}},
        {"below and highest", {10, kMax - 100, 900, kMax}, none, {10, 0, 900, 1030}},
        {"framed, at the top of the range", {kMax, kMax, kMax, kMax}, caption, {2, 20, 1916, 1008}},
        {"framed, before the start", {kMin, kMin, 900, 700}, caption, {2, 20, 900, 700}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TWindowBounds fitted = FitToDesktop(c.stored, 1920, 1080, c.frame);
        EXPECT_EQ(fitted, c.fitted)
            << fitted.Left << ' ' << fitted.Top << ' ' << fitted.Width << ' ' << fitted.Height;
    }
}

// The settings file is edited by hand: whatever its numbers, the window starts on the
// desktop, and a size of nothing starts at the default.
TEST_F(MainWindow, AHandEditedPlacementStartsOnTheDesktop)
{
    const struct {
        const char* name;
        const char* left;
        const char* top;
        const char* width;
        const char* height;
        const char* state;
    } kCases[] = {
        {"top of the range", "2147483647", "2147483647", "2147483647", "2147483647", "0"},
        {"bottom of the range", "-2147483648", "-2147483648", "-2147483648", "-2147483648",
         "-2147483648"},
        {"widest, top kept", "100", "10", "2147483647", "700", "0"},
        {"far right, maximised", "2147483600", "5", "2147483647", "2147483647", "2"},
        {"no size", "0", "0", "0", "-5", "2147483647"},
        {"not numbers", "left", "0x", "$", "", "?"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString section = QStringLiteral("Display Management");
        write_settings(section, QStringLiteral("Left"), QString::fromLatin1(c.left));
        write_settings(section, QStringLiteral("Top"), QString::fromLatin1(c.top));
        write_settings(section, QStringLiteral("Width"), QString::fromLatin1(c.width));
        write_settings(section, QStringLiteral("Height"), QString::fromLatin1(c.height));
        write_settings(section, QStringLiteral("WinState"), QString::fromLatin1(c.state));
        TfrmMain* main = open();
        main->SetWindowState(wsNormal);
        const TRect frame = WindowManagerFrame(main->Handle());
        const TRect bounds = main->BoundsRect();
        EXPECT_GE(bounds.Left - frame.Left, 0);
        EXPECT_GE(bounds.Top - frame.Top, 0);
        EXPECT_LE(bounds.Right + frame.Right, 1920);
        EXPECT_LE(bounds.Bottom + frame.Bottom, 1080);
        if (std::string(c.name) == "no size" || std::string(c.name) == "not numbers") {
            EXPECT_EQ(main->Width(), 900);
            EXPECT_EQ(main->Height(), 700);
        }
        close();
    }
}

// A folder of two drawings and one that cannot be read, in the order the folder lists
// them.
class MainWindowFolder : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        ASSERT_TRUE(m_folder.ok());
        m_folder.write("a.dxf", rectangle_dxf(10, 20, 100, 50));
        m_folder.write("b.dxf", rectangle_dxf(-5, -5, 30, 30));
        m_folder.write("c.dxf", "no drawing in here\n");
    }
    QString folder() const { return q(m_folder.path()); }
    QString upper_path(const char* name) const { return AnsiUpperCase(q(m_folder.path(name))); }
    test_support::TempFolder m_folder;
};

TEST_F(MainWindowFolder, ListingSelectsTheFirstDrawingAndMovesItToTheOrigin)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    EXPECT_EQ(main->LastVectorDir, folder());
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);
    EXPECT_EQ(item(0)->Caption(), QStringLiteral("a.dxf"));
    EXPECT_EQ(selected(), std::vector<int>{0});
    EXPECT_EQ(main->LastVectorPrev, upper_path("a.dxf"));
    EXPECT_EQ(main->VectorChild->Struct(), main->VectorVO);

    // Selecting the drawing shown again neither reads the file again (it changed on
    // disk meanwhile) nor moves the drawing again: it lies where the one move after
    // loading put it, its lower-left corner at the origin.
    m_folder.write("a.dxf", rectangle_dxf(0, 0, 7, 7));
    main->lvVectorThumbs->Selection()->ClearAll();
    item(0)->SetSelected(true);
    const TFloatRect again = drawing_extents();
    EXPECT_DOUBLE_EQ(again.x1, 0);
    EXPECT_DOUBLE_EQ(again.y1, 0);
    EXPECT_DOUBLE_EQ(again.x2, 100);
    EXPECT_DOUBLE_EQ(again.y2, 50);

    // The folder is kept for the next start.
    close();
    EXPECT_EQ(setting(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir")), folder());
}

TEST_F(MainWindowFolder, ABadDrawingEmptiesTheViewAndIsNotTriedAgain)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    item(2)->SetSelected(true);
    EXPECT_EQ(main->VectorChild->Struct(), nullptr);
    EXPECT_EQ(main->LastVectorPrev, upper_path("c.dxf"));

    // Mended on disk, it is still not read while it is the last file tried.
    m_folder.write("c.dxf", rectangle_dxf(0, 0, 5, 5));
    main->lvVectorThumbs->Selection()->ClearAll();
    item(2)->SetSelected(true);
    EXPECT_EQ(main->VectorChild->Struct(), nullptr);
    // Another drawing, then this one again: now it is read.
    main->lvVectorThumbs->Selection()->ClearAll();
    item(1)->SetSelected(true);
    main->lvVectorThumbs->Selection()->ClearAll();
    item(2)->SetSelected(true);
    EXPECT_EQ(main->VectorChild->Struct(), main->VectorVO);
    EXPECT_EQ(main->LastVectorPrev, upper_path("c.dxf"));
}

TEST_F(MainWindowFolder, AnItemThatStopsBeingSelectedLoadsNothing)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    item(1)->SetSelected(true); // b shown, a still selected
    EXPECT_EQ(main->LastVectorPrev, upper_path("b.dxf"));
    item(0)->SetSelected(false);
    EXPECT_EQ(main->LastVectorPrev, upper_path("b.dxf"));
    EXPECT_EQ(selected(), std::vector<int>{1});

    // A folder without drawings empties the strip and the view and forgets the file.
    test_support::TempFolder empty;
    empty.write("notes.txt", "no drawing here\n");
    main->vectors_ShellTree->SetPath(q(empty.path()));
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
    EXPECT_TRUE(main->LastVectorPrev.isEmpty());
    EXPECT_EQ(main->VectorChild->Struct(), nullptr);
}

TEST_F(MainWindowFolder, LayoutChangesRepaintTheViewAndOtherSystemCommandsDoNot)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    ASSERT_EQ(main->VectorChild->Struct(), main->VectorVO);
    HWND box = main->VectorChild->VectorBox->Handle();
    constexpr COLORREF kMark = RGB(255, 0, 0);
    const auto mark = [box] {
        HDC dc = GetDC(box);
        SetPixelV(dc, 100, 5, kMark);
        ReleaseDC(box, dc);
    };
    const auto marked = [box] {
        const QImage surface = platform::test::WindowSurface(box);
        return (surface.pixel(100, 5) & 0xFFFFFF) == 0xFF0000u;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        bool repainted;
    } kCases[] = {
        {"splitter moved", [main] { main->Splitter1Moved(main->Splitter1); }, true},
        {"size or move ended", [main] { SendMessageW(main->Handle(), WM_EXITSIZEMOVE, 0, 0); },
         true},
        {"restore", [main] { SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0); }, true},
        // The low four bits make it another command for this window.
        {"restore with low bits",
         [main] { SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_RESTORE | 2, 0); }, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mark();
        ASSERT_TRUE(marked());
        c.change();
        EXPECT_EQ(marked(), !c.repainted);
        Application->ProcessMessages();
    }
}

TEST_F(MainWindowFolder, TheLastFolderIsOpenedAgainAtTheNextStart)
{
    write_settings(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir"), folder());
    TfrmMain* main = open();
    EXPECT_EQ(main->LastVectorDir, folder());
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);
    EXPECT_EQ(main->LastVectorPrev, upper_path("a.dxf"));
    close();

    // A folder that is gone is not opened.
    write_settings(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir"),
                   folder() + QStringLiteral("/gone"));
    main = open();
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
}

TEST_F(MainWindow, TheCommandLineFileIsFoundByItsFileName)
{
    test_support::TempFolder folder;
    folder.write("BRACKET(B).KZV", "not a part file\n");
    folder.write("a.dxf", rectangle_dxf(0, 0, 10, 10));
    folder.write("PLATE.KZV", "not a part file\n");
    TfrmMain* main = open();

    main->OpenCommandLineFile(q(folder.path("BRACKET(B).KZV")));
    EXPECT_EQ(main->LastVectorDir, q(folder.path()));
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("BRACKET(B)"));
    EXPECT_EQ(selected(), std::vector<int>{1});
    EXPECT_EQ(main->LastVectorPrev, AnsiUpperCase(q(folder.path("BRACKET(B).KZV"))));

    main->OpenCommandLineFile(q(folder.path("PLATE.KZV")));
    EXPECT_EQ(selected(), std::vector<int>{2});
    // A name that names no file changes nothing.
    main->OpenCommandLineFile(q(folder.path("GONE.DXF")));
    EXPECT_EQ(selected(), std::vector<int>{2});
}

// The first count lines of a text.
std::string first_lines(const std::string& text, int count)
{
    size_t end = 0;
    for (int line = 0; line < count && end != std::string::npos; ++line)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The pixels of a canvas's rectangle that have the colour.
int pixels_of(TCanvas* canvas, const TRect& rect, TColor colour)
{
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            count += canvas->Pixels(x, y) == colour ? 1 : 0;
    return count;
}

// The pixels of a canvas's rectangle whose colour passes the test.
int pixels_where(TCanvas* canvas, const TRect& rect, const std::function<bool(TColor)>& test)
{
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            count += test(canvas->Pixels(x, y)) ? 1 : 0;
    return count;
}

int red_of(TColor colour)
{
    return static_cast<int>(colour & 0xFF);
}
int green_of(TColor colour)
{
    return static_cast<int>((colour >> 8) & 0xFF);
}
int blue_of(TColor colour)
{
    return static_cast<int>((colour >> 16) & 0xFF);
}
// Text in light grey to white (smoothed at its edges): brighter than any grid dot.
bool light(TColor colour)
{
    return green_of(colour) >= 0x80 && red_of(colour) == green_of(colour) &&
           blue_of(colour) == green_of(colour);
}
// Light text on the dark red band, smoothed: green and blue rise with the text.
bool light_on_red(TColor colour)
{
    return green_of(colour) >= 0x60 && blue_of(colour) >= 0x60;
}
// Dark red text on white, smoothed: red ahead of green and blue.
bool reddish(TColor colour)
{
    return red_of(colour) > green_of(colour) + 40 && green_of(colour) == blue_of(colour);
}

constexpr TColor kNoteRed = 0x000080;

// A folder with a drawing that breaks off, a picture and an empty file under drawings'
// names, between good drawings.
class MainWindowBadFiles : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        ASSERT_TRUE(m_folder.ok());
        m_folder.write("a_good.dxf", rectangle_dxf(10, 20, 100, 50));
        // Two of the rectangle's four lines, and the start of the third.
        m_folder.write("b_cut.dxf", first_lines(rectangle_dxf(0, 0, 40, 30), 30));
        m_folder.write("c_picture.dxf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        m_folder.write("d_empty.dxf", "");
        m_folder.write("e_good.dxf", rectangle_dxf(-5, -5, 30, 30));
    }
    QString folder() const { return q(m_folder.path()); }
    void select(int index)
    {
        window()->lvVectorThumbs->Selection()->ClearAll();
        item(index)->SetSelected(true);
    }
    // The thumbnail cell of the item drawn on a green canvas; the cell's 64 x 64 area.
    // The cell is drawn in the canvas's type, or in the strip's face at font_height.
    TRect draw_cell(int index, TBitmap& bitmap, int font_height = 0)
    {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(100, 100);
        bitmap.Canvas()->Brush()->SetColor(0x00FF00);
        bitmap.Canvas()->FillRect(Rect(0, 0, 100, 100));
        if (font_height != 0) {
            bitmap.Canvas()->Font()->SetName(QStringLiteral("MS Shell Dlg 2"));
            bitmap.Canvas()->Font()->SetHeight(font_height);
        }
        bool do_default = true;
        window()->lvVectorThumbsItemThumbnailDraw(window()->lvVectorThumbs, item(index),
                                                  bitmap.Canvas(), Rect(10, 20, 90, 100), nullptr,
                                                  do_default);
        return Rect(10, 20, 74, 84);
    }
    test_support::TempFolder m_folder;
};

TEST_F(MainWindowBadFiles, TheViewAndTheCellsSayWhyAndTheGoodDrawingsListAsBefore)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 5);
    const char* captions[] = {"a_good.dxf", "b_cut.dxf", "c_picture.dxf", "d_empty.dxf",
                              "e_good.dxf"};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(item(index)->Caption().toStdString(), captions[index]);
    TfrmComponentVector* view = main->VectorChild;
    EXPECT_EQ(view->Struct(), main->VectorVO);
    EXPECT_TRUE(view->FileNotice().isEmpty());
    TCanvas* buffer = view->BackBuff()->Canvas();
    const TRect area = view->DrawingRect();
    const TRect band_corner = Rect(area.Left, area.Top, area.Left + 4, area.Top + 4);
    EXPECT_EQ(pixels_of(buffer, band_corner, kNoteRed), 0);

    // The drawing that breaks off is shown as far as it was read, under a band that
    // says where it broke off.
    select(1);
    EXPECT_EQ(view->Struct(), main->VectorVO);
    EXPECT_EQ(view->FileNotice().toStdString(), "b_cut.dxf is damaged near line 30");
    EXPECT_EQ(main->VectorVO->pInternal()->dxf_ItemBuffer.ib_N, 2);
    EXPECT_EQ(pixels_of(buffer, band_corner, kNoteRed), 16);
    EXPECT_EQ(pixels_of(buffer, Rect(area.Right - 4, area.Top, area.Right, area.Top + 4), kNoteRed),
              16);
    EXPECT_EQ(pixels_of(buffer, Rect(area.Left, area.Top + 40, area.Right, area.Bottom), kNoteRed),
              0);

    // The picture and the empty file leave the view empty and say so in the same band,
    // not in small type in its middle.
    for (const auto& [index, notice] :
         {std::pair{2, "Cannot read c_picture.dxf: not a drawing file"},
          std::pair{3, "d_empty.dxf is empty"}}) {
        SCOPED_TRACE(notice);
        select(index);
        EXPECT_EQ(view->Struct(), nullptr);
        EXPECT_EQ(view->FileNotice().toStdString(), notice);
        const TRect empty_area = view->DrawingRect();
        EXPECT_EQ(pixels_of(buffer,
                            Rect(empty_area.Left, empty_area.Top, empty_area.Left + 4,
                                 empty_area.Top + 4),
                            kNoteRed),
                  16);
        EXPECT_GT(pixels_where(
                      buffer,
                      Rect(empty_area.Left, empty_area.Top, empty_area.Right, empty_area.Top + 20),
                      light_on_red),
                  50);
        const TRect middle =
            Rect(0, view->VectorBox->ClientHeight() / 2 - 10, view->VectorBox->ClientWidth(),
                 view->VectorBox->ClientHeight() / 2 + 10);
        EXPECT_EQ(pixels_where(buffer, middle, light), 0);
    }

    // A good drawing again: no notice.
    select(4);
    EXPECT_EQ(view->Struct(), main->VectorVO);
    EXPECT_TRUE(view->FileNotice().isEmpty());
    EXPECT_EQ(pixels_of(buffer, band_corner, kNoteRed), 0);

    // The cells: the good drawings' thumbnails as they are; the cut one with a band over
    // its bottom; the picture and the empty file say why on white.
    const catalogue::TVectorManager& catalogue = catalogue::VectorManager();
    for (const int index : {0, 4}) {
        SCOPED_TRACE(index);
        TBitmap bitmap;
        const TRect cell = draw_cell(index, bitmap);
        TBitmap* thumb = catalogue.IndexedFile(index)->Thumb.get();
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                differing += bitmap.Canvas()->Pixels(cell.Left + x, cell.Top + y) !=
                                     thumb->Canvas()->Pixels(x, y)
                                 ? 1
                                 : 0;
        EXPECT_EQ(differing, 0);
    }
    {
        TBitmap bitmap;
        const TRect cell = draw_cell(1, bitmap);
        TCanvas* canvas = bitmap.Canvas();
        EXPECT_EQ(canvas->Pixels(cell.Left, cell.Bottom - 1), kNoteRed);
        EXPECT_EQ(canvas->Pixels(cell.Right - 1, cell.Bottom - 1), kNoteRed);
        // White text on the band.
        EXPECT_GT(pixels_where(canvas, Rect(cell.Left, cell.Bottom - 12, cell.Right, cell.Bottom),
                               [](TColor colour) { return green_of(colour) >= 0x80; }),
                  10);
        EXPECT_EQ(pixels_of(canvas, Rect(cell.Left, cell.Top, cell.Right, cell.Top + 20), kNoteRed),
                  0);
        EXPECT_EQ(canvas->Pixels(cell.Right, cell.Top), 0x00FF00u);
    }
    for (const int index : {2, 3}) {
        SCOPED_TRACE(index);
        TBitmap bitmap;
        const TRect cell = draw_cell(index, bitmap);
        TCanvas* canvas = bitmap.Canvas();
        EXPECT_EQ(canvas->Pixels(cell.Left, cell.Top), clWhite);
        EXPECT_EQ(canvas->Pixels(cell.Right - 1, cell.Bottom - 1), clWhite);
        EXPECT_GT(pixels_where(canvas, cell, reddish), 40);
        EXPECT_EQ(canvas->Pixels(cell.Right, cell.Top), 0x00FF00u);
    }
}

TEST_F(MainWindowFolder, ThumbnailsAreDrawnAtTheCornerAndMissingOnesAsText)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    const catalogue::TVectorFile* entry = catalogue::VectorManager().IndexedFile(0);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Thumb, nullptr);

    TBitmap canvas_bitmap;
    canvas_bitmap.SetPixelFormat(pf32bit);
    canvas_bitmap.SetSize(100, 100);
    TCanvas* canvas = canvas_bitmap.Canvas();
    const auto clear = [&] {
        canvas->Brush()->SetColor(0x00FF00);
        canvas->FillRect(Rect(0, 0, 100, 100));
    };
    const TRect cell = Rect(10, 20, 74, 84);
    bool do_default = true;
    clear();
    main->lvVectorThumbsItemThumbnailDraw(main->lvVectorThumbs, item(0), canvas, cell, nullptr,
                                          do_default);
    for (const TPoint point : {TPoint{0, 0}, TPoint{63, 0}, TPoint{0, 63}, TPoint{63, 63}})
        EXPECT_EQ(canvas->Pixels(cell.Left + point.X, cell.Top + point.Y),
                  entry->Thumb->Canvas()->Pixels(point.X, point.Y));
    EXPECT_EQ(canvas->Pixels(cell.Left + 64, cell.Top), 0x00FF00u);
    EXPECT_TRUE(do_default);

    // An item without catalogue entry: "No Picture" in the middle of the rectangle.
    lv::TLqItem* stray = main->lvVectorThumbs->Items()->Add(nullptr);
    clear();
    main->lvVectorThumbsItemThumbnailDraw(main->lvVectorThumbs, stray, canvas, cell, nullptr,
                                          do_default);
    int inked = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x)
            inked += canvas->Pixels(x, y) != 0x00FF00u ? 1 : 0;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(canvas->Pixels(cell.Left, cell.Top), 0x00FF00u);
}

// A folder of drawings that are read whole but of which nothing is drawn, after a good
// one: a trimmed surface, a solid, and hatches.
class MainWindowNothingDrawn : public MainWindowBadFiles {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        ASSERT_TRUE(m_folder.ok());
        m_folder.write("a_good.dxf", rectangle_dxf(10, 20, 100, 50));
        m_folder.write("b_surfaces.igs", iges_writer::write_iges(undrawn_files::trimmed_patch()));
        m_folder.write("c_solid.igs", iges_writer::write_iges(undrawn_files::brep_solid()));
        m_folder.write("d_hatches.dxf",
                       dxf({section("ENTITIES", undrawn_files::acad_hatch("2A", 0, 0, 10))}));
    }
};

TEST_F(MainWindowNothingDrawn, TheViewAndTheCellSayWhyNothingIsDrawn)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 4);
    TfrmComponentVector* view = main->VectorChild;
    TCanvas* buffer = view->BackBuff()->Canvas();
    const struct {
        int index;
        const char* notice;
        const char* cell_words;
    } rows[] = {
        {1, "b_surfaces.igs holds only surfaces or solids, which are not drawn",
         "Only surfaces or solids"},
        {2, "c_solid.igs holds only surfaces or solids, which are not drawn",
         "Only surfaces or solids"},
        {3, "d_hatches.dxf holds only entities that are not drawn, such as hatches or dimensions",
         "No drawable entities"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.notice);
        select(row.index);
        // No empty drawing under rulers: the grid, and the band that says why.
        EXPECT_EQ(view->Struct(), nullptr);
        EXPECT_EQ(view->FileNotice().toStdString(), row.notice);
        const TRect area = view->DrawingRect();
        EXPECT_EQ(
            pixels_of(buffer, Rect(area.Left, area.Top, area.Left + 4, area.Top + 4), kNoteRed),
            16);
        EXPECT_GT(pixels_where(buffer, Rect(area.Left, area.Top, area.Right, area.Top + 20),
                               light_on_red),
                  100);

        const catalogue::TVectorFile* entry = catalogue::VectorManager().IndexedFile(row.index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(LoadMessageShort(entry->LoadStatus).toStdString(), row.cell_words);
        TBitmap bitmap;
        const TRect cell = draw_cell(row.index, bitmap);
        TCanvas* canvas = bitmap.Canvas();
        EXPECT_EQ(canvas->Pixels(cell.Left, cell.Top), clWhite);
        EXPECT_GT(pixels_where(canvas, cell, reddish), 40);
    }
    // The good drawing again: drawn, nothing to say.
    select(0);
    EXPECT_EQ(view->Struct(), main->VectorVO);
    EXPECT_TRUE(view->FileNotice().isEmpty());
}

// Every short message fits its cell whole: where a word is wider than the cell, the type
// grows smaller, so that no word is cut at the cell's edge ("Unsupportec"), in the
// strip's own type and in a larger one, as a desktop set to larger type gives.
constexpr int kFaults =
    static_cast<int>(TLoadFault::NothingToDraw) - static_cast<int>(TLoadFault::CannotOpen) + 1;

TEST_F(MainWindowBadFiles, CellNotesCutNoWord)
{
    TfrmMain* main = open();
    main->vectors_ShellTree->SetPath(folder());
    catalogue::TVectorFile* entry = catalogue::VectorManager().IndexedFile(2);
    ASSERT_NE(entry, nullptr);
    for (int cell_fault = 0; cell_fault < 2 * kFaults; ++cell_fault) {
        const int fault = static_cast<int>(TLoadFault::CannotOpen) + cell_fault % kFaults;
        const int font_height = cell_fault < kFaults ? -11 : -16;
        entry->LoadStatus = {static_cast<TLoadFault>(fault), -25, 12345};
        const QString words = LoadMessageShort(entry->LoadStatus);
        SCOPED_TRACE(words.toStdString() + " at " + std::to_string(font_height));
        TBitmap bitmap;
        const TRect cell = draw_cell(2, bitmap, font_height);
        TCanvas* canvas = bitmap.Canvas();
        // The text lies between the cell's two-pixel margins; a word cut there leaves its
        // strokes on the margin's inner column. A damaged file's words are light on the
        // band at the cell's foot, the others dark red on white.
        const bool in_band = entry->LoadStatus.Fault == TLoadFault::Damaged;
        const auto inked = [&](int x, int y) {
            const TColor colour = canvas->Pixels(x, y);
            if (!in_band)
                return reddish(colour);
            return canvas->Pixels(cell.Left, y) == kNoteRed && colour != kNoteRed;
        };
        const auto ink_in = [&](int left, int right) {
            int count = 0;
            for (int y = cell.Top; y < cell.Bottom; ++y)
                for (int x = left; x < right; ++x)
                    count += inked(x, y) ? 1 : 0;
            return count;
        };
        EXPECT_GT(ink_in(cell.Left, cell.Right), 20);
        EXPECT_EQ(ink_in(cell.Left + 2, cell.Left + 3), 0);
        EXPECT_EQ(ink_in(cell.Right - 3, cell.Right - 2), 0);
    }
}

// ---- Folders that cannot be shown ------------------------------------------------------

TEST_F(MainWindowFolder, AStartOnANameOfNothingSaysSoAndOpensNoOtherFolder)
{
    TfrmMain* main = open();
    TfrmComponentVector* view = main->VectorChild;
    main->LastVectorDir = folder();
    const QString missing = folder() + QStringLiteral("/gone");
    main->OpenStartTarget(missing);
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
    EXPECT_EQ(view->FileNotice(),
              QStringLiteral("Cannot open %1: there is no such file or folder").arg(missing));
    EXPECT_EQ(view->Struct(), nullptr);

    // A folder named is listed; without a name (or with an option), the last folder.
    test_support::TempFolder other;
    other.write("x.dxf", rectangle_dxf(0, 0, 10, 10));
    main->OpenStartTarget(q(other.path()));
    EXPECT_EQ(main->LastVectorDir, q(other.path()));
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 1);
    EXPECT_TRUE(view->FileNotice().isEmpty());
    main->LastVectorDir = folder();
    main->OpenStartTarget(QStringLiteral("--gtest_filter=*"));
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);
}

TEST_F(MainWindowFolder, TheLastFolderGoneIsSaidAtTheStart)
{
    write_settings(QStringLiteral("Dirs"), QStringLiteral("LastvectorDir"),
                   folder() + QStringLiteral("/gone"));
    TfrmMain* main = open();
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
    EXPECT_EQ(main->VectorChild->FileNotice(),
              QStringLiteral("The folder used last, %1/gone, is gone").arg(folder()));
}

// The tree does not follow the folders: one that went after it was listed is still
// there to click, says that it is gone, and leaves the tree.
TEST_F(MainWindowFolder, AFolderThatWentSaysItIsGoneAndLeavesTheTree)
{
    const QString sub = folder() + QStringLiteral("/sub");
    m_folder.write("sub/s.dxf", rectangle_dxf(0, 0, 10, 10));
    TfrmMain* main = open();
    QFileSystemModel* model = main->vectors_ShellTree->Model();
    QTreeView* tree = main->vectors_ShellTree->TreeView();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(tree, nullptr);
    // The model lists the folder that holds sub once, when the tree opens it.
    bool listed = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { listed = listed || path == folder(); });
    main->vectors_ShellTree->SetPath(sub);
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 1);
    ASSERT_TRUE(x_pointer::run_until([&] { return listed; }));
    main->vectors_ShellTree->SetPath(folder());
    ASSERT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);

    std::filesystem::remove_all(sub.toStdString());
    const QModelIndex gone = model->index(sub);
    ASSERT_TRUE(gone.isValid());
    ASSERT_FALSE(tree->isRowHidden(gone.row(), gone.parent()));
    tree->setCurrentIndex(gone);
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 0);
    EXPECT_EQ(main->VectorChild->FileNotice(),
              QStringLiteral("Cannot open folder %1: it is gone").arg(sub));
    EXPECT_EQ(main->VectorChild->Struct(), nullptr);
    EXPECT_TRUE(tree->isRowHidden(gone.row(), gone.parent()));

    // The folder that holds it is listed as before.
    main->vectors_ShellTree->SetPath(folder());
    EXPECT_EQ(main->lvVectorThumbs->Items()->GetCount(), 3);
    EXPECT_TRUE(main->VectorChild->FileNotice().isEmpty());
}

}

}
