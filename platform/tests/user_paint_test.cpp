// Painting windows: update regions, WM_PAINT and WM_ERASEBKGND, window DCs over the
// retained surface, and the drawing calls of the user interface.

#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "test_support/gdi_test_support.h"
#include "test_support/memory_surface.h"
#include "user_test_support.h"

#include <QtGui/QImage>

namespace user_paint_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

// Opaque red in Qt's ARGB pixel form, the form WindowSurface pixels are compared in.
constexpr QRgb kRed = 0xFFFF0000u;

class PaintTest : public WindowTest {
protected:
    // A shown window without a frame whose first paint is done.
    HWND make_shown(int width, int height)
    {
        // UpdateWindow paints the new window at once, and the recorder is then cleared so a test
        // sees only the messages it causes itself.
        HWND window = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height});
        UpdateWindow(window);
        recorder().messages.clear();
        return window;
    }
};

TEST_F(PaintTest, InvalidateThenUpdateSendsOnePaintWithTheRectangle)
{
    HWND window = make_shown(100, 60);
    std::vector<RECT> painted;
    std::vector<std::string> events;
    // Handlers are keyed by window and message; this one records the order of events and the
    // rectangle BeginPaint reports.
    recorder().handlers[{window, WM_PAINT}] = [&](HWND w, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT paint{};
        EXPECT_NE(BeginPaint(w, &paint), nullptr);
        events.push_back("drawn");
        painted.push_back(paint.rcPaint);
        EndPaint(w, &paint);
        return LRESULT{0};
    };
    recorder().handlers[{window, WM_ERASEBKGND}] = [&](HWND, UINT, WPARAM, LPARAM) {
        events.push_back("erased");
        // Answering nonzero reports the background as erased.
        return LRESULT{1};
    };
    const RECT area{10, 10, 50, 30};
    for (const BOOL erase : {FALSE, TRUE}) {
        SCOPED_TRACE(erase ? "erase" : "no erase");
        painted.clear();
        events.clear();
        ASSERT_TRUE(InvalidateRect(window, &area, erase));
        // UpdateWindow sends the WM_PAINT straight to the handler, so painted and events are
        // filled when it returns.
        ASSERT_TRUE(UpdateWindow(window));
        ASSERT_EQ(painted.size(), 1u);
        EXPECT_TRUE(EqualRect(&painted[0], &area));
        const std::vector<std::string> expected =
            erase ? std::vector<std::string>{"erased", "drawn"} : std::vector<std::string>{"drawn"};
        EXPECT_EQ(events, expected);
        // EndPaint validated the region, so this second UpdateWindow sends nothing.
        UpdateWindow(window);
        EXPECT_EQ(painted.size(), 1u); // nothing left to paint
    }
}

TEST_F(PaintTest, APaintDcOnlyChangesTheUpdateRegion)
{
    HWND window = make_shown(40, 30);
    // The handler fills the whole window, but the paint DC is clipped to the update region.
    recorder().handlers[{window, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(w, &paint);
        const RECT all{0, 0, 40, 30};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(w, &paint);
        return LRESULT{0};
    };
    // Pixels 5 to 14 across and 5 to 9 down turn red; columns from 15 and rows from 10 lie
    // outside, as the checks below show.
    const RECT part{5, 5, 15, 10};
    InvalidateRect(window, &part, FALSE);
    // InvalidateRect only queues the paint; pumping delivers it.
    pump();
    const QImage surface = platform::test::WindowSurface(window);
    ASSERT_EQ(surface.size(), QSize(40, 30));
    EXPECT_EQ(surface.pixel(5, 5), kRed);
    EXPECT_EQ(surface.pixel(14, 9), kRed);
    EXPECT_NE(surface.pixel(15, 9), kRed);
    EXPECT_NE(surface.pixel(4, 5), kRed);
    EXPECT_NE(surface.pixel(30, 20), kRed);
}

TEST_F(PaintTest, ANotXorDottedLineDrawnTwiceLeavesTheSurface)
{
    HWND window = make_shown(64, 48);
    HDC dc = GetDC(window);
    const RECT all{0, 0, 64, 48};
    // A coloured background, so each inverted pixel below visibly changes.
    HBRUSH grey = CreateSolidBrush(RGB(40, 90, 200));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    ReleaseDC(window, dc);
    const QImage before = platform::test::WindowSurface(window);
    // R2_NOTXORPEN writes NOT(dst XOR pen); a second write gives NOT(NOT(dst XOR pen) XOR pen),
    // which is dst again, so two identical passes touch each pixel an even number of times and
    // restore it.
    for (int pass = 0; pass < 2; ++pass) {
        HDC cross = GetDC(window);
        SetROP2(cross, R2_NOTXORPEN);
        HPEN pen = CreatePen(PS_DOT, 0, RGB(0x90, 0x90, 0x90));
        HGDIOBJ old = SelectObject(cross, pen);
        MoveToEx(cross, 0, 20, nullptr);
        LineTo(cross, 64, 20);
        MoveToEx(cross, 30, 0, nullptr);
        LineTo(cross, 30, 48); // crosses the first line
        SelectObject(cross, old);
        DeleteObject(pen);
        // ReleaseDC answers 1 when the DC was released.
        EXPECT_EQ(ReleaseDC(window, cross), 1);
        if (pass == 0) {
            EXPECT_NE(platform::test::WindowSurface(window), before);
        }
    }
    EXPECT_EQ(platform::test::WindowSurface(window), before);
}

TEST_F(PaintTest, FocusRectanglesAreDottedInversionsThatUndoThemselves)
{
    HWND window = make_shown(20, 20);
    const QImage before = platform::test::WindowSurface(window);
    HDC dc = GetDC(window);
    const RECT frame{2, 2, 12, 9};
    // On the white surface each dot turns black; dots fall where x + y is even along the frame's
    // columns 2 to 11 and rows 2 to 8.
    ASSERT_TRUE(DrawFocusRect(dc, &frame));
    const QImage once = platform::test::WindowSurface(window);
    EXPECT_EQ(once.pixel(2, 2), 0xFF000000u);  // white inverted
    EXPECT_EQ(once.pixel(3, 2), 0xFFFFFFFFu);  // the gap between dots
    EXPECT_EQ(once.pixel(11, 3), 0xFF000000u); // (11 + 3) is even
    EXPECT_EQ(once.pixel(6, 5), 0xFFFFFFFFu);  // inside stays
    // Drawing the same frame again inverts the same pixels back.
    DrawFocusRect(dc, &frame);
    ReleaseDC(window, dc);
    EXPECT_EQ(platform::test::WindowSurface(window), before);
}

TEST_F(PaintTest, RedrawWindowReachesChildrenAsAsked)
{
    HWND parent = make_window(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 100, 100});
    HWND child = make_window(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, parent);
    pump();
    recorder().messages.clear();
    // WS_CLIPCHILDREN keeps the parent's invalidation off the child, so only the parent paints.
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    ASSERT_EQ(recorder().of(WM_PAINT).size(), 1u);
    EXPECT_EQ(recorder().of(WM_PAINT)[0].window, parent);

    recorder().messages.clear();
    // RDW_ALLCHILDREN carries the invalidation and erase to the child: the parent paints first,
    // then the child, and each is erased.
    RedrawWindow(parent, nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    pump();
    const std::vector<Recorded> paints = recorder().of(WM_PAINT);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].window, parent);
    EXPECT_EQ(paints[1].window, child);
    EXPECT_EQ(recorder().of(WM_ERASEBKGND).size(), 2u);

    recorder().messages.clear();
    // RDW_UPDATENOW paints both windows before the call returns, so pump then finds nothing left.
    RedrawWindow(parent, nullptr, nullptr, RDW_ALLCHILDREN | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(recorder().of(WM_PAINT).size(), 2u); // painted at once
    EXPECT_EQ(pump(), 0);
}

TEST_F(PaintTest, HiddenWindowsAreNotPaintedAndShowingPaintsThemWhole)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 30, 30});
    // Hidden, the window gets no WM_PAINT however it is invalidated.
    InvalidateRect(window, nullptr, TRUE);
    pump();
    EXPECT_TRUE(recorder().of(WM_PAINT).empty());
    std::vector<RECT> painted;
    // The handler is set only now, so it sees only the paint that showing causes.
    recorder().handlers[{window, WM_PAINT}] = [&](HWND w, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT paint{};
        EXPECT_NE(BeginPaint(w, &paint), nullptr);
        painted.push_back(paint.rcPaint);
        EndPaint(w, &paint);
        return LRESULT{0};
    };
    // SW_SHOWNA shows without activating; the whole 30 x 30 client area then comes in one
    // WM_PAINT.
    ShowWindow(window, SW_SHOWNA);
    pump();
    ASSERT_EQ(painted.size(), 1u);
    const RECT whole{0, 0, 30, 30};
    EXPECT_TRUE(EqualRect(&painted[0], &whole));
}

TEST_F(PaintTest, APaintThatIsNotHandledEndsAfterOneDispatch)
{
    HWND window = make_shown(10, 10);
    // The handler never calls BeginPaint, so the region stays invalid; the paint is still
    // dispatched once and not queued again.
    recorder().handlers[{window, WM_PAINT}] = [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; };
    InvalidateRect(window, nullptr, FALSE);
    // pump answers how many messages it dispatched: one paint, then none.
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(pump(), 0);
}

TEST_F(PaintTest, TheClassBackgroundErasesAndWindowDcsDieWithTheWindow)
{
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = user_test::recording_procedure;
    // A system colour index plus one stands for that colour's brush, so the window is erased with
    // the button face colour.
    window_class.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = u"FacedWindow";
    // Registration lasts for the process, so a later run of this test in the same process finds
    // the class already there.
    if (RegisterClassExW(&window_class) == 0) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    HWND window = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 12, 12}, nullptr, u"FacedWindow");
    pump();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(platform::test::WindowSurface(window).pixel(5, 5),
              qRgb(GetRValue(face), GetGValue(face), GetBValue(face)));
    HDC dc = GetDC(window);
    EXPECT_EQ(WindowFromDC(dc), window);
    EXPECT_EQ(GetPixel(dc, 5, 5), face);
    DestroyWindow(window);
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID); // the DC went with the window
    // Releasing a DC whose window is gone answers 0.
    EXPECT_EQ(ReleaseDC(window, dc), 0);
}

TEST_F(PaintTest, EdgesAndFramesUseTheSystemColours)
{
    HWND window = make_shown(20, 20);
    HDC dc = GetDC(window);
    RECT rect{0, 0, 10, 10};
    // EDGE_SUNKEN is two pixels deep and BF_ADJUST shrinks the rectangle by that depth, so {0, 0,
    // 10, 10} becomes {2, 2, 8, 8}.
    ASSERT_TRUE(DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.bottom, 8);
    // The outer left column is shadow and the inner dark shadow; on the right the outer is
    // highlight and the inner 3D light.
    EXPECT_EQ(GetPixel(dc, 0, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 1, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(dc, 9, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 8, 5), GetSysColor(COLOR_3DLIGHT));
    const RECT frame{12, 12, 18, 18};
    // FrameRect draws a one-pixel border with the COLOR_WINDOWFRAME brush: column 17 is the right
    // edge of {12, 12, 18, 18}, while (14, 14) inside stays white.
    FrameRect(dc, &frame, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWFRAME + 1)));
    EXPECT_EQ(GetPixel(dc, 17, 14), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(GetPixel(dc, 14, 14), RGB(255, 255, 255));
    ReleaseDC(window, dc);
}

// A combo-box button 15 x 15 at (2, 3) of a white surface: the face, the frame, and an
// arrow of four rows (7, 5, 3, 1 pixels) centred; pushed moves it right and down.
TEST(FrameControl, TheComboBoxButtonDrawsItsFaceFrameAndArrow)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // Each case gives the frame colour, the arrow colour and where the arrow's top row starts:
    // only inactive gives the arrow the shadow colour, only pushed moves it by one pixel each way,
    // and only raised changes the frame.
    const struct {
        const char* name;
        UINT state;
        COLORREF frame;
        COLORREF arrow;
        int arrow_left; // of the arrow's top row
        int arrow_top;
    } cases[] = {
        {"flat", DFCS_FLAT, shadow, text, 6, 8},
        {"flat and hot", DFCS_FLAT | DFCS_HOT, shadow, text, 6, 8},
        {"flat and inactive", DFCS_FLAT | DFCS_INACTIVE, shadow, shadow, 6, 8},
        {"flat and pushed", DFCS_FLAT | DFCS_PUSHED, shadow, text, 7, 9},
        {"raised", 0, GetSysColor(COLOR_3DLIGHT), text, 6, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh white surface for each case, so no case sees another's drawing.
        gdi_test::MemorySurface surface(20, 20);
        surface.fill(gdi_test::kWhitePixel);
        HDC dc = surface.dc();
        RECT rect{2, 3, 17, 18};
        ASSERT_TRUE(DrawFrameControl(dc, &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | c.state));
        EXPECT_EQ(rect.left, 2) << "the rectangle is not changed";

        const RECT ink = surface.ink(gdi_test::kWhitePixel);
        EXPECT_EQ(ink.left, 2);
        EXPECT_EQ(ink.top, 3);
        EXPECT_EQ(ink.right, 16);
        EXPECT_EQ(ink.bottom, 17);
        // (2, 10) lies on the left edge and (9, 3) on the top edge, both frame; (4, 5) just inside
        // is face.
        EXPECT_EQ(GetPixel(dc, 2, 10), c.frame);
        EXPECT_EQ(GetPixel(dc, 9, 3), c.frame);
        EXPECT_EQ(GetPixel(dc, 4, 5), face);

        // Row by row the arrow narrows by a pixel on each side down to its point.
        int arrow_pixels = 0;
        // Counting covers columns 3 to 15 and rows 4 to 16, leaving out column 2 and row 3 where
        // the frame was checked, so an inactive arrow in the shadow colour is counted apart from
        // them.
        for (int y = 4; y < 17; ++y)
            for (int x = 3; x < 16; ++x)
                arrow_pixels += GetPixel(dc, x, y) == c.arrow ? 1 : 0;
        // Row r spans columns arrow_left + r to arrow_left + 6 - r, 7 - 2r pixels: flat row 0 is 6
        // to 12 at y = 8 and row 3 the single pixel 9 at y = 11. The pixel just past each end must
        // differ.
        for (int row = 0; row < 4; ++row) {
            const int y = c.arrow_top + row;
            EXPECT_NE(GetPixel(dc, c.arrow_left + row - 1, y), c.arrow) << "row " << row;
            for (int x = c.arrow_left + row; x < c.arrow_left + 7 - row; ++x)
                EXPECT_EQ(GetPixel(dc, x, y), c.arrow) << "row " << row << ", x " << x;
            EXPECT_NE(GetPixel(dc, c.arrow_left + 7 - row, y), c.arrow) << "row " << row;
        }
        EXPECT_EQ(arrow_pixels, 16) << "nothing else is drawn in the arrow's colour";
    }
}

TEST(FrameControl, OtherKindsOfControlAreRefusedAndDrawNothing)
{
    gdi_test::MemorySurface surface(20, 20);
    surface.fill(gdi_test::kWhitePixel);
    RECT rect{0, 0, 16, 16};
    // The scroll kind with state 0 and a button kind are not drawn; each call fails.
    EXPECT_FALSE(DrawFrameControl(surface.dc(), &rect, DFC_SCROLL, 0 /* an up arrow */));
    EXPECT_FALSE(DrawFrameControl(surface.dc(), &rect, 4 /* a button */, DFCS_SCROLLCOMBOBOX));
    // A null rectangle is refused as well.
    EXPECT_FALSE(DrawFrameControl(surface.dc(), nullptr, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
    // After the three refused calls no pixel has changed from white.
    EXPECT_TRUE(surface.marked(gdi_test::kWhitePixel).empty());
}

// The box of the pixels that are not white.
QRect ink_of(const QImage& image)
{
    // An empty QRect grows by union with each non-white pixel; an all-white image leaves it empty,
    // and its right() and bottom() are inclusive.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != 0xFFFFFFFFu)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(PaintTest, DrawTextPlacesClipsAndMeasures)
{
    HWND window = make_shown(200, 100);
    HDC dc = GetDC(window);
    LOGFONTA font{};
    // A negative height asks for a character height of 13 pixels.
    font.lfHeight = -13;
    std::strcpy(font.lfFaceName, "Arial");
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    // Transparent mode draws only glyphs, so ink_of sees only the text.
    SetBkMode(dc, TRANSPARENT);

    RECT measured{0, 0, 200, 100};
    // DT_CALCRECT measures into measured without drawing; since top is 0, the answered height
    // equals the new bottom.
    const int height = DrawTextW(dc, u"Image Unavailable", -1, &measured,
                                 DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(height, 0);
    EXPECT_EQ(measured.bottom, height);
    EXPECT_EQ(platform::test::WindowSurface(window),
              platform::test::WindowSurface(window)); // nothing drawn
    EXPECT_TRUE(ink_of(platform::test::WindowSurface(window)).isEmpty());

    RECT box{0, 0, 200, 100};
    // Centred in 200 x 100, the answer is where the text ends: a height of 16 would put its top at
    // 42 and answer 58.
    const int bottom = DrawTextW(dc, u"Image Unavailable", -1, &box,
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const QRect ink = ink_of(platform::test::WindowSurface(window));
    ASSERT_FALSE(ink.isEmpty());
    const int width = measured.right - measured.left;
    // The ink must lie within the measured width centred in 200, with one pixel of slack each
    // side.
    EXPECT_GE(ink.left(), (200 - width) / 2 - 1);
    EXPECT_LE(ink.right(), (200 + width) / 2 + 1);
    EXPECT_GE(ink.top(), (100 - height) / 2);
    EXPECT_EQ(bottom, (100 - height) / 2 + height);

    // Clipped to its rectangle; broken into lines between words.
    const RECT all{0, 0, 200, 100};
    // The window background brush first clears the earlier text.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    RECT narrow{10, 10, 40, 100};
    // The rectangle is only 30 pixels wide, so the three words cannot share one line and the
    // answer covers at least two lines.
    const int lines = DrawTextW(dc, u"one two three", -1, &narrow, DT_WORDBREAK);
    EXPECT_GE(lines, 2 * height);
    // Nothing is drawn past column 39, the last inside narrow.
    EXPECT_LE(ink_of(platform::test::WindowSurface(window)).right(), 39);
    RECT prefix{0, 0, 200, 100};
    RECT plain{0, 0, 200, 100};
    // Without DT_NOPREFIX the ampersand is not drawn, so "&File" measures as wide as "File".
    DrawTextW(dc, u"&File", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc, u"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(prefix.right, plain.right);
    // The old font goes back into the DC before the new one is deleted.
    SelectObject(dc, old);
    DeleteObject(handle);
    ReleaseDC(window, dc);
}

}

namespace {

TEST_F(PaintTest, BitBltCopiesABackBufferIntoTheWindowClipped)
{
    HWND window = make_shown(40, 30);
    // The negative height asks for a top-down DIB, so pixel (x, y) sits at index 50 * y + x.
    const BITMAPINFO info = gdi_test::dib_info(50, -50);
    HDC buffer = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(buffer, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(buffer, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 50 * 50; ++i)
        pixels[i] = static_cast<uint32_t>(i % 50) << 16 |
                    static_cast<uint32_t>(i / 50); // red = x, blue = y
    HDC dc = GetDC(window);
    // 50 x 50 at (10, 5) runs past the 40 x 30 window; only columns 10 to 39 and rows 5 to 29
    // land, so (39, 29) shows source (29, 24).
    ASSERT_TRUE(BitBlt(dc, 10, 5, 50, 50, buffer, 0, 0, SRCCOPY)); // runs past the window
    QImage surface = platform::test::WindowSurface(window);
    EXPECT_EQ(surface.pixel(10, 5), qRgb(0, 0, 0));
    EXPECT_EQ(surface.pixel(39, 29), qRgb(29, 0, 24));
    // Left of the copy the surface stays white.
    EXPECT_EQ(surface.pixel(9, 5), 0xFFFFFFFFu);
    const QImage before = surface;
    // SRCINVERT XORs the source in; a second identical call XORs it out again.
    BitBlt(dc, 0, 0, 40, 30, buffer, 3, 3, SRCINVERT);
    EXPECT_NE(platform::test::WindowSurface(window), before);
    BitBlt(dc, 0, 0, 40, 30, buffer, 3, 3, SRCINVERT);
    EXPECT_EQ(platform::test::WindowSurface(window), before);
    BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT); // needs no source
    // White at (0, 0) inverts to black.
    EXPECT_EQ(platform::test::WindowSurface(window).pixel(0, 0), 0xFF000000u);
    // SRCCOPY needs a source, so a null one fails.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    // An overlapping copy on one surface moves the pixels as a whole.
    BitBlt(dc, 12, 7, 20, 20, dc, 10, 5, SRCCOPY);
    // Each destination pixel gets the source as it stood before the copy: (12, 7) takes the black
    // of (10, 5), and (31, 26) takes what (29, 24) held, the bitmap's (19, 19).
    EXPECT_EQ(platform::test::WindowSurface(window).pixel(12, 7), qRgb(0, 0, 0));
    EXPECT_EQ(platform::test::WindowSurface(window).pixel(31, 26), qRgb(19, 0, 19));
    ReleaseDC(window, dc);
    // The bitmap is deselected before it and its DC are deleted.
    SelectObject(buffer, old);
    DeleteObject(bitmap);
    DeleteDC(buffer);
}

}

}
