// GDI objects and device contexts: stock objects, creation, selection and deletion
// rules, DIB sections, regions, DCs over a caller's pixels and the recording DC.

#include "test_support/gdi_test_support.h"

#include "platform/kernel.h"

#include <climits>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace gdi_tests {

namespace {

using gdi_test::MemorySurface;
using gdi_test::recording_log;

using gdi_test::dib_info;

// ---- Device contexts -----------------------------------------------------------------

TEST(DeviceContexts, StartWithWin32Defaults)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_TOP | TA_LEFT | TA_NOUPDATECP));
    POINT position{-1, -1};
    EXPECT_TRUE(GetCurrentPositionEx(dc, &position));
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    // LineTo reports success even though nothing can be seen, so a caller cannot tell from the
    // return value whether its drawing reached real pixels.
    EXPECT_TRUE(LineTo(dc, 5, 5)) << "the 1-by-1 default bitmap takes drawing and shows none";
    // Reading back from the default bitmap fails even at its origin, so drawing on a DC with no
    // bitmap of its own can never be observed through GetPixel.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeviceContexts, AttributesReturnTheirPreviousValues)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // Each Set call returns the value it replaces: the first SetTextColor gives the default black,
    // and the second gives the colour set just before it.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // Mode 3 is unknown, so the call returns 0 and keeps the mode; GetBkMode then still reads
    // TRANSPARENT.
    EXPECT_EQ(SetBkMode(dc, 3), 0) << "unknown mode";
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // The previous alignment reads 0 because TA_TOP, TA_LEFT and TA_NOUPDATECP are all zero bits
    // in Win32.
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER | TA_UPDATECP), 0u);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_BASELINE | TA_CENTER | TA_UPDATECP));
    // A bit outside the known alignment flags makes the call fail with GDI_ERROR.
    EXPECT_EQ(SetTextAlign(dc, 0x8000), GDI_ERROR);
    POINT old{};
    // Moving with a null old-point pointer only moves; the next MoveToEx then reports (3, 4) as
    // the position it replaced.
    MoveToEx(dc, 3, 4, nullptr);
    EXPECT_TRUE(MoveToEx(dc, 7, 8, &old));
    EXPECT_EQ(old.x, 3);
    EXPECT_EQ(old.y, 4);
    DeleteDC(dc);
}

// What a DC's state holds, read through the public calls.
struct DcState {
    // The selected objects are compared by handle, so two states match only if the very same
    // objects are selected.
    HGDIOBJ pen, brush, font;
    COLORREF text, back;
    int mode, rop;
    UINT align;
    // position is the current pen position from MoveToEx; origin is the window origin from
    // SetWindowOrgEx.
    POINT position, origin;
    // The clip box as GetClipBox gives it; operator== compares it byte by byte.
    RECT clip;

    // Reads every field through the public getters; the return values are not checked, so a failed
    // read leaves the zero from value-initialisation.
    static DcState of(HDC dc)
    {
        DcState state{};
        state.pen = GetCurrentObject(dc, OBJ_PEN);
        state.brush = GetCurrentObject(dc, OBJ_BRUSH);
        state.font = GetCurrentObject(dc, OBJ_FONT);
        state.text = GetTextColor(dc);
        state.back = GetBkColor(dc);
        state.mode = GetBkMode(dc);
        state.rop = GetROP2(dc);
        state.align = GetTextAlign(dc);
        GetCurrentPositionEx(dc, &state.position);
        GetWindowOrgEx(dc, &state.origin);
        GetClipBox(dc, &state.clip);
        return state;
    }
    bool operator==(const DcState& other) const
    {
        // POINT fields are compared member by member and the RECT with memcmp over its four LONGs,
        // so any change to a single coordinate makes the states differ.
        return pen == other.pen && brush == other.brush && font == other.font &&
               text == other.text && back == other.back && mode == other.mode && rop == other.rop &&
               align == other.align && position.x == other.position.x &&
               position.y == other.position.y && origin.x == other.origin.x &&
               origin.y == other.origin.y && std::memcmp(&clip, &other.clip, sizeof clip) == 0;
    }
};

// Changes every part of the state that SaveDC keeps; the pen, brush and font are the
// caller's.
void change_state(HDC dc, HPEN pen, HBRUSH brush, HFONT font, int step)
{
    // Selecting the caller's objects is what lets the test delete them later and watch saved
    // levels keep them alive.
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SelectObject(dc, font);
    // step feeds the colours, position, origin and clip, so calls with 5 and 7 leave states that
    // differ in every one of those fields.
    SetTextColor(dc, RGB(step, 2, 3));
    SetBkColor(dc, RGB(4, step, 6));
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_XORPEN);
    SetTextAlign(dc, TA_BASELINE);
    MoveToEx(dc, step, 9, nullptr);
    SetWindowOrgEx(dc, step, -step, nullptr);
    // IntersectClipRect only narrows, so each call shrinks the clip further; restoring a level
    // must bring back the wider clip that was saved.
    IntersectClipRect(dc, step, step, 20, 20);
}

TEST(DeviceContexts, SaveAndRestoreTheState)
{
    MemorySurface surface(32, 32);
    HDC dc = surface.dc();
    // Two of each object, so that the states saved at different levels hold different handles.
    HPEN pens[2] = {CreatePen(PS_SOLID, 1, RGB(9, 9, 9)), CreatePen(PS_SOLID, 2, RGB(1, 1, 1))};
    HBRUSH brushes[2] = {CreateSolidBrush(RGB(1, 2, 3)), CreateSolidBrush(RGB(3, 2, 1))};
    LOGFONTA record{};
    record.lfHeight = 12;
    // The two fonts differ only in height, 12 against 14, which is enough to give them distinct
    // handles.
    HFONT fonts[2] = {CreateFontIndirectA(&record), nullptr};
    record.lfHeight = 14;
    fonts[1] = CreateFontIndirectA(&record);

    // Captured before any save, so restoring to level 1 must give this state back.
    const DcState initial = DcState::of(dc);
    // SaveDC returns the depth after saving: 1 here, then 2, then 3.
    EXPECT_EQ(SaveDC(dc), 1);
    change_state(dc, pens[0], brushes[0], fonts[0], 5);
    // The state that level 2 is about to keep.
    const DcState first = DcState::of(dc);
    EXPECT_EQ(SaveDC(dc), 2);
    change_state(dc, pens[1], brushes[1], fonts[1], 7);
    // Level 3 saves the state with pens[1], brushes[1] and fonts[1] selected.
    EXPECT_EQ(SaveDC(dc), 3);

    // Level 3 kept the second pen although it is no longer selected after the restore:
    // deleted now, it lives until that level is dropped.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // Deleting succeeds even though a saved level still holds the pen, and GetObjectA can still
    // read it afterwards.
    EXPECT_TRUE(DeleteObject(pens[1]));
    EXPECT_GT(GetObjectA(pens[1], 0, nullptr), 0) << "a saved state holds it";

    // A negative level counts back from the top: at depth 3, -1 names level 3 and -2 names level
    // 2. Restoring level 2 pops both 2 and 3 and leaves depth 1.
    EXPECT_TRUE(RestoreDC(dc, -2)) << "back to level 2, dropping 3";
    EXPECT_TRUE(DcState::of(dc) == first);
    // The pen went with level 3, the last thing that held it.
    EXPECT_EQ(GetObjectA(pens[1], 0, nullptr), 0) << "freed with the level that held it";
    EXPECT_FALSE(RestoreDC(dc, 3)) << "dropped";
    // Level 0 is refused and sets ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Level 1 survived the restore to level 2, so it can still be restored.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_TRUE(DcState::of(dc) == initial);
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left";

    // pens[0] was held only by level 2's state, which the restore to level 1 replaced, so this
    // delete frees it at once.
    EXPECT_TRUE(DeleteObject(pens[0])) << "neither selected nor saved any more";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(DeleteObject(brushes[i]));
        EXPECT_TRUE(DeleteObject(fonts[i]));
    }
    // Without a DC, SaveDC returns 0 and RestoreDC fails.
    EXPECT_EQ(SaveDC(nullptr), 0);
    EXPECT_FALSE(RestoreDC(nullptr, 1));
}

TEST(DeviceContexts, DeletingADcLetsGoOfItsSavedObjects)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    // The pen is selected before the save, so level 1 keeps it.
    SelectObject(dc, pen);
    EXPECT_EQ(SaveDC(dc), 1);
    // After this selection the saved level is the only holder of the pen.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_GT(GetObjectA(pen, 0, nullptr), 0) << "the saved level still holds it";
    // DeleteDC drops every saved level along with the DC, so nothing holds the pen any more.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), 0) << "freed with the DC";
}

// A thread that drew with a DC must see it gone once another thread deletes it.
TEST(DeviceContexts, DeletedOnAnotherThreadIsRefusedHere)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // The DC is used on this thread first, so this thread has already touched it before the other
    // thread deletes it.
    EXPECT_TRUE(MoveToEx(dc, 1, 1, nullptr));
    BOOL deleted = FALSE;
    // join() happens before deleted is read, so the other thread's write is always visible here.
    std::thread other([&] { deleted = DeleteDC(dc); });
    other.join();
    ASSERT_TRUE(deleted);
    // The error is cleared first, so the ERROR_INVALID_HANDLE checked next can only have come from
    // LineTo.
    SetLastError(0);
    EXPECT_FALSE(LineTo(dc, 2, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(DeviceContexts, RefuseUnknownAndDeletedHandles)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    SetLastError(0);
    EXPECT_FALSE(LineTo(dc, 1, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A second DeleteDC of the same handle fails.
    EXPECT_FALSE(DeleteDC(dc));
    // Calls that return a colour or an object report a dead DC as CLR_INVALID or null instead of
    // failing with FALSE.
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    int made_up = 0;
    // The address of a local int is a handle that was never issued, so MoveToEx refuses it.
    EXPECT_FALSE(MoveToEx(reinterpret_cast<HDC>(&made_up), 0, 0, nullptr));
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&made_up)), nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // A handle carries its kind: a live pen is refused where a DC is wanted, and a DC is refused
    // by DeleteObject.
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(pen))) << "a pen is no DC";
    DeleteObject(pen);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(DeleteObject(other)) << "a DC goes with DeleteDC only";
    EXPECT_TRUE(DeleteDC(other));
}

TEST(DeviceContexts, OverCallersPixels)
{
    std::vector<uint32_t> pixels(4 * 3, 0x11111111);
    // Three rows of 3 pixels with a stride of 16 bytes, which is 4 pixels, so indices 3, 7 and 11
    // are padding. With PLATFORM_PIXELS_OPAQUE_ALPHA, drawn pixels get an alpha byte of 0xFF.
    HDC dc = platform_create_dc_for_pixels(pixels.data(), 3, 3, 16, PLATFORM_PIXELS_OPAQUE_ALPHA);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr) << "no bitmap behind it";
    MoveToEx(dc, 0, 1, nullptr);
    // The line on row 1 covers pixels 4, 5 and 6; x = 3 is the excluded end point and lies past
    // the width anyway.
    LineTo(dc, 3, 1);
    EXPECT_EQ(pixels[4], 0xFF000000u);
    EXPECT_EQ(pixels[6], 0xFF000000u);
    EXPECT_EQ(pixels[7], 0x11111111u) << "stride padding";
    // GetPixel drops the alpha byte and returns the 0x11 colour as a COLORREF.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x11, 0x11, 0x11));
    BITMAPINFO info = dib_info(2, 2);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // A DC over the caller's pixels refuses any bitmap.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr) << "only memory DCs take bitmaps";
    DeleteObject(bitmap);
    DeleteDC(dc);

    struct Bad {
        const char* why;
        void* pixels;
        int width;
        int height;
        ptrdiff_t stride;
        DWORD flags;
    };
    // Each row breaks exactly one argument; the valid pixels.data() is reused wherever the pointer
    // is not the point.
    const Bad bad[] = {
        {"no pixels", nullptr, 3, 3, 16, 0},
        {"width 0", pixels.data(), 0, 3, 16, 0},
        {"negative height", pixels.data(), 3, -3, 16, 0},
        {"huge width", pixels.data(), 70000, 1, 280000, 0},
        {"stride below width", pixels.data(), 3, 3, 8, 0},
        {"stride not whole pixels", pixels.data(), 3, 3, 14, 0},
        {"unaligned", reinterpret_cast<char*>(pixels.data()) + 1, 2, 2, 16, 0},
        {"unknown flag", pixels.data(), 3, 3, 16, 0x10},
    };
    // Every bad row must give null and ERROR_INVALID_PARAMETER; the error is cleared before each
    // call.
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.why);
        SetLastError(0);
        EXPECT_EQ(
            platform_create_dc_for_pixels(row.pixels, row.width, row.height, row.stride, row.flags),
            nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

// ---- Objects ---------------------------------------------------------------------------

TEST(Objects, StockObjectsSurviveDeleteObject)
{
    // The count taken before the stock deletes, which must not change them.
    const size_t live = platform_gdi_object_count();
    for (const int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
                            SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        SCOPED_TRACE(index);
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(object, nullptr);
        // DeleteObject on a stock object returns TRUE but changes nothing: the same handle comes
        // back and can still be read.
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetStockObject(index), object);
        EXPECT_GT(GetObjectA(object, 0, nullptr), 0) << "still alive";
    }
    // Indices that the stock table lacks give null.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(platform_gdi_object_count(), live);

    MemorySurface surface(4, 1);
    surface.fill(gdi_test::kWhitePixel);
    // Even after this delete, the surface's default stock pen draws: row 0 from x = 0 to the
    // excluded end x = 4 gives 4 black pixels.
    DeleteObject(GetStockObject(BLACK_PEN));
    MoveToEx(surface.dc(), 0, 0, nullptr);
    LineTo(surface.dc(), 4, 0);
    EXPECT_EQ(surface.count(0), 4) << "the stock pen still draws black";
}

TEST(Objects, DeletedPensGoAtOnceUnlessSelected)
{
    MemorySurface surface(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    // A pen no DC holds is freed at once, so the second delete fails and GetObjectA reads nothing.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "deleted twice";
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), 0);
    EXPECT_EQ(SelectObject(surface.dc(), pen), nullptr) << "a deleted pen cannot be selected";
}

// A pen, brush or font deleted while a DC holds it (selected, or kept by a saved level)
// is deleted at once as far as the caller can tell: no error, and the handle cannot be
// selected again. The DC goes on drawing with it, and it is freed as the last DC lets
// go of it: by another selection, a restore, the drop of a saved level or DeleteDC.
TEST(Objects, APenBrushOrFontDeletedWhileSelectedIsFreedWhenTheDcLetsGo)
{
    LOGFONTA font_record{};
    font_record.lfHeight = 12;
    const struct Kind {
        const char* name;
        // make takes the font record so that one table can build all three kinds.
        HGDIOBJ (*make)(const LOGFONTA&);
        // The stock default of this kind, selected to push the object out of the DC.
        int stock;
    } kinds[] = {
        {"pen", [](const LOGFONTA&) -> HGDIOBJ { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); },
         BLACK_PEN},
        {"brush", [](const LOGFONTA&) -> HGDIOBJ { return CreateSolidBrush(RGB(1, 2, 3)); },
         WHITE_BRUSH},
        {"font", [](const LOGFONTA& record) -> HGDIOBJ { return CreateFontIndirectA(&record); },
         SYSTEM_FONT},
    };
    // Each way a DC can let go of the object: its last holder goes, and with it the object.
    enum class LetGo {
        SelectAnother,
        RestoreDC,
        DropSavedLevel,
        DeleteDC,
        SecondDcToo
    };
    const struct Way {
        const char* name;
        LetGo let_go;
    } ways[] = {
        {"another object selected", LetGo::SelectAnother},
        {"the DC restored", LetGo::RestoreDC},
        {"the saved level holding it dropped", LetGo::DropSavedLevel},
        {"the DC deleted", LetGo::DeleteDC},
        {"both of two DCs let go", LetGo::SecondDcToo},
    };
    // 3 kinds by 5 ways gives 15 runs, each starting and ending with the same object count.
    for (const Kind& kind : kinds) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << way.name);
            const size_t live = platform_gdi_object_count();
            HDC dc = CreateCompatibleDC(nullptr);
            // A second DC exists only when both DCs must let go before the object is freed.
            HDC second = way.let_go == LetGo::SecondDcToo ? CreateCompatibleDC(nullptr) : nullptr;
            const HGDIOBJ object = kind.make(font_record);
            ASSERT_NE(object, nullptr);
            // Saving before the object is selected makes level 1 hold the stock default, so
            // RestoreDC(-1) brings that back.
            if (way.let_go == LetGo::RestoreDC || way.let_go == LetGo::DropSavedLevel) {
                ASSERT_EQ(SaveDC(dc), 1);
            }
            SelectObject(dc, object);
            if (second != nullptr)
                SelectObject(second, object);
            // Level 2 saves the state with the object selected; then the stock object replaces it,
            // so only the saved level holds it.
            if (way.let_go == LetGo::DropSavedLevel) {
                ASSERT_EQ(SaveDC(dc), 2);
                SelectObject(dc, GetStockObject(kind.stock));
            }
            // held counts the DC or DCs and the object, taken while the object is still alive.
            const size_t held = platform_gdi_object_count();

            SetLastError(0);
            EXPECT_TRUE(DeleteObject(object));
            EXPECT_EQ(GetLastError(), 0u) << "no error for a delete that worked";
            EXPECT_GT(GetObjectA(object, 0, nullptr), 0) << "held until the DC lets go";
            // The deleted object still counts until the DC lets go of it.
            EXPECT_EQ(platform_gdi_object_count(), held);
            EXPECT_EQ(SelectObject(dc, object), nullptr) << "not taken up again";
            EXPECT_TRUE(DeleteObject(object)) << "a second delete changes nothing";

            // The number of DCs that went with the let-go, subtracted from the count below.
            size_t dcs_deleted = 0;
            switch (way.let_go) {
            case LetGo::SelectAnother:
                // The deleted object is still what the DC had selected, so SelectObject returns it
                // as the previous object.
                EXPECT_EQ(SelectObject(dc, GetStockObject(kind.stock)), object);
                break;
            case LetGo::RestoreDC:
                EXPECT_TRUE(RestoreDC(dc, -1));
                break;
            case LetGo::DropSavedLevel:
                // Restoring level 1 drops level 2, and level 2 is the one that held the object.
                EXPECT_TRUE(RestoreDC(dc, 1)) << "level 2, which holds it, goes too";
                break;
            case LetGo::DeleteDC:
                EXPECT_TRUE(DeleteDC(dc));
                dc = nullptr;
                dcs_deleted = 1;
                break;
            case LetGo::SecondDcToo:
                // The first DC lets go, but the object lives on because the second DC still has it
                // selected.
                SelectObject(dc, GetStockObject(kind.stock));
                EXPECT_GT(GetObjectA(object, 0, nullptr), 0) << "the second DC holds it";
                EXPECT_TRUE(DeleteDC(second));
                second = nullptr;
                dcs_deleted = 1;
                break;
            }
            EXPECT_EQ(GetObjectA(object, 0, nullptr), 0) << "freed";
            // For example, with DeleteDC the count falls from held by 2, the object and the DC;
            // with SelectAnother it falls by 1.
            EXPECT_EQ(platform_gdi_object_count(), held - 1 - dcs_deleted);
            if (dc != nullptr) {
                EXPECT_TRUE(DeleteDC(dc));
            }
            EXPECT_EQ(platform_gdi_object_count(), live);
        }
    }
}

// Stock objects stay whatever is selected or deleted; a selected bitmap cannot be
// deleted: the DC draws into it.
TEST(Objects, ASelectedBitmapCannotBeDeleted)
{
    MemorySurface surface(2, 2);
    BITMAPINFO info = dib_info(2, -2);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    // old is the DC's default bitmap, which is needed to release ours.
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SetLastError(0);
    // Unlike a pen, a selected bitmap is not kept for later: the delete fails with
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Putting the default back returns our bitmap, after which the delete works.
    EXPECT_EQ(SelectObject(dc, old), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Objects, ABitmapLivesInOneDcAtATime)
{
    BITMAPINFO info = dib_info(4, -4);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first);
    HGDIOBJ default_bitmap = SelectObject(first, bitmap);
    ASSERT_NE(default_bitmap, nullptr);
    // While the first DC holds the bitmap, the second DC refuses it.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(first)) << "deleting the DC lets go of the bitmap";
    // The previous bitmap of the second DC equals the first DC's default, so both memory DCs
    // started with the same default handle.
    EXPECT_EQ(SelectObject(second, bitmap), default_bitmap);
    EXPECT_EQ(SelectObject(second, default_bitmap), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(second);
}

TEST(Objects, GetObjectReadsTheRecords)
{
    HPEN pen = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN logpen{};
    // With room for the record, GetObjectA fills it and returns its size.
    EXPECT_EQ(GetObjectA(pen, sizeof logpen, &logpen), static_cast<int>(sizeof logpen));
    EXPECT_EQ(logpen.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(logpen.lopnWidth.x, 3);
    EXPECT_EQ(logpen.lopnColor, RGB(1, 2, 3));
    // One byte too small returns 0 and writes nothing usable.
    EXPECT_EQ(GetObjectA(pen, sizeof logpen - 1, &logpen), 0) << "buffer too small";
    // A null buffer asks only for the size.
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), static_cast<int>(sizeof logpen));
    DeleteObject(pen);

    const LOGBRUSH hatch{BS_HATCHED, RGB(4, 5, 6), HS_CROSS};
    HBRUSH brush = CreateBrushIndirect(&hatch);
    LOGBRUSH logbrush{};
    EXPECT_EQ(GetObjectA(brush, sizeof logbrush, &logbrush), static_cast<int>(sizeof logbrush));
    EXPECT_EQ(logbrush.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(logbrush.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    DeleteObject(brush);

    LOGFONTA font{};
    font.lfHeight = -17;
    font.lfEscapement = 900;
    font.lfOrientation = 1200;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    std::strcpy(font.lfFaceName, "Times New Roman");
    HFONT handle = CreateFontIndirectA(&font);
    LOGFONTA read{};
    EXPECT_EQ(GetObjectA(handle, sizeof read, &read), static_cast<int>(sizeof read));
    // The whole record comes back byte for byte, including escapement and orientation that differ,
    // and the zeroed bytes after the face name.
    EXPECT_EQ(std::memcmp(&read, &font, sizeof font), 0);
    DeleteObject(handle);

    // A positive height; bmHeight reads back as the same 3.
    BITMAPINFO info = dib_info(5, 3);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    BITMAP record{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.bmWidth, 5);
    EXPECT_EQ(record.bmHeight, 3);
    // Each row takes 5 pixels at 4 bytes, which is 20 bytes.
    EXPECT_EQ(record.bmWidthBytes, 20);
    EXPECT_EQ(record.bmBitsPixel, 32);
    // bmBits is the same pointer CreateDIBSection returned.
    EXPECT_EQ(record.bmBits, bits);
    DeleteObject(bitmap);

    HRGN region = CreateRectRgn(0, 0, 1, 1);
    // A region has no record, so the result is 0 even with room to spare.
    EXPECT_EQ(GetObjectA(region, 64, &record), 0) << "a region has no record";
    DeleteObject(region);
}

TEST(Objects, CreationRefusesBadArguments)
{
    // 7 is not a known pen style, and a width of -1 is refused.
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
    EXPECT_EQ(CreatePen(PS_SOLID, -1, 0), nullptr);
    EXPECT_EQ(CreateBrushIndirect(nullptr), nullptr);
    // Pattern brushes are refused, as is hatch index 6, which lies past HS_DIAGCROSS, the last of
    // the known hatches.
    const LOGBRUSH pattern{3 /* BS_PATTERN */, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&pattern), nullptr);
    const LOGBRUSH bad_hatch{BS_HATCHED, 0, 6};
    EXPECT_EQ(CreateBrushIndirect(&bad_hatch), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST(Objects, EveryObjectMadeIsFreed)
{
    const size_t live = platform_gdi_object_count();
    // An 8-by-8 recording DC counts as two objects, the DC and its surface.
    HDC dc = platform_create_recording_dc(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    // Four objects in all, and all of them go once the pen, the brush and the DC are deleted.
    EXPECT_EQ(platform_gdi_object_count(), live + 4)
        << "the DC, its surface, the pen and the brush";
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteDC(dc);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// ---- DIB sections --------------------------------------------------------------------------

TEST(DibSections, SizesAreCheckedBeforeAllocation)
{
    // One refused request: the header's sides, bit count and compression, and whether a section
    // handle is passed, with the error it must give.
    struct Row {
        const char* why;
        LONG width;
        LONG height;
        WORD bits;
        DWORD compression;
        bool use_section;
        DWORD error;
    };
    // 65536 by 65536 at 4 bytes a pixel is 2^34 bytes; INT_MAX sides would overflow any product of
    // int sizes.
    const Row rows[] = {
        {"zero width", 0, 10, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"zero height", 10, 0, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"negative width", -10, 10, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"width past the limit", 65537, 1, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"height past the limit", 1, -65537, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"most negative height", 1, INT_MIN, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"over a gibibyte", 65536, 65536, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"largest sides", INT_MAX, INT_MAX, 32, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"24 bits", 4, 4, 24, BI_RGB, false, ERROR_INVALID_PARAMETER},
        {"bit fields", 4, 4, 32, 3, false, ERROR_INVALID_PARAMETER},
        {"file section", 4, 4, 32, BI_RGB, true, ERROR_INVALID_PARAMETER},
    };
    const size_t live = platform_gdi_object_count();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        BITMAPINFO info = dib_info(row.width, row.height);
        info.bmiHeader.biBitCount = row.bits;
        info.bmiHeader.biCompression = row.compression;
        // bits starts non-null, so the check below shows that a failure writes null into it.
        void* bits = &info;
        // The address of an int, used only as a non-null section handle.
        int section = 0;
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits,
                                   row.use_section ? &section : nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // No BITMAPINFO at all is refused.
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    BITMAPINFO short_header = dib_info(4, 4);
    // 12 is shorter than a BITMAPINFOHEADER, so the header is refused.
    short_header.bmiHeader.biSize = 12;
    EXPECT_EQ(CreateDIBSection(nullptr, &short_header, DIB_RGB_COLORS, nullptr, nullptr, 0),
              nullptr);
    // None of the refused requests leaves an object behind.
    EXPECT_EQ(platform_gdi_object_count(), live);
}

TEST(DibSections, StartCleared)
{
    // A negative height; 7 by 5 is 35 pixels, and every one of them must read 0.
    BITMAPINFO info = dib_info(7, -5);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(pixels[i], 0u);
    DeleteObject(bitmap);
}

// ---- Regions ---------------------------------------------------------------------------------

TEST(Regions, RectInRegionMeetsAnyPixel)
{
    // The region covers x 10 to 29 and y 20 to 39; right and bottom are exclusive.
    HRGN region = CreateRectRgn(10, 20, 30, 40);
    struct Row {
        RECT rect;
        BOOL inside;
    };
    // {0,0,11,21} meets the single pixel (10,20), and {30,20,40,40} starts just past it.
    // {15,25,15,35} has no width and meets nothing. {29,39,0,0} is taken with its corners swapped
    // and so meets the region.
    const Row rows[] = {
        {{12, 22, 14, 24}, TRUE},  {{0, 0, 11, 21}, TRUE},    {{29, 39, 50, 50}, TRUE},
        {{30, 20, 40, 40}, FALSE}, {{10, 40, 30, 45}, FALSE}, {{0, 0, 10, 20}, FALSE},
        {{15, 25, 15, 35}, FALSE}, {{0, 0, 100, 100}, TRUE},  {{29, 39, 0, 0}, TRUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rect.left << "," << row.rect.top << " "
                                        << row.rect.right << "," << row.rect.bottom);
        EXPECT_EQ(RectInRegion(region, &row.rect), row.inside);
    }
    // A null rectangle and a deleted region both give FALSE.
    EXPECT_FALSE(RectInRegion(region, nullptr));
    DeleteObject(region);
    const RECT rect{0, 0, 1, 1};
    EXPECT_FALSE(RectInRegion(region, &rect)) << "deleted region";
    // Zero width makes this region empty, so even the 100-by-100 rectangle does not meet it.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    EXPECT_FALSE(RectInRegion(empty, &rows[7].rect));
    DeleteObject(empty);
    // A region over the whole int range holds the pixel at the origin.
    HRGN huge = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(RectInRegion(huge, &rect));
    DeleteObject(huge);
}

// ---- The recording DC --------------------------------------------------------------------------

TEST(RecordingDc, LogsEveryCallWithItsArguments)
{
    // A 0-by-0 recording DC still logs every call made on it.
    HDC dc = platform_create_recording_dc(0, 0);
    ASSERT_NE(dc, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetTextColor(dc, RGB(0, 0, 255));
    // Getters are logged as well, without their results.
    GetTextColor(dc);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 30, -4);
    SetPixelV(dc, 30, -4, RGB(255, 0, 0));
    Arc(dc, 0, 0, 10, 10, 0, 5, 0, 5);
    SetROP2(dc, R2_XORPEN);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    GetCurrentObject(dc, OBJ_PEN);
    BeginPath(dc);
    CloseFigure(dc);
    EndPath(dc);
    SelectObject(dc, old);
    DeleteObject(pen);
    // Colours are logged as COLORREF hex, so RGB(255,0,0) shows as 0x0000FF, and stock objects are
    // logged by name. DeleteObject takes no DC, so it does not appear in the log.
    EXPECT_EQ(recording_log(dc), "SelectObject(pen PS_SOLID 1 0x0000FF)\n"
                                 "SetTextColor(0xFF0000)\n"
                                 "GetTextColor()\n"
                                 "MoveToEx(1, 2)\n"
                                 "LineTo(30, -4)\n"
                                 "SetPixelV(30, -4, 0x0000FF)\n"
                                 "Arc(0, 0, 10, 10, 0, 5, 0, 5)\n"
                                 "SetROP2(7)\n"
                                 "SetBkMode(1)\n"
                                 "SetTextAlign(24)\n"
                                 "GetCurrentObject(OBJ_PEN)\n"
                                 "BeginPath()\n"
                                 "CloseFigure()\n"
                                 "EndPath()\n"
                                 "SelectObject(BLACK_PEN)\n");
    // Clearing empties the log; the DC stays usable.
    platform_recording_dc_clear(dc);
    EXPECT_EQ(recording_log(dc), "");
    DeleteDC(dc);
}

TEST(RecordingDc, DescribesFontsAndBrushes)
{
    HDC dc = platform_create_recording_dc(0, 0);
    LOGFONTA font{};
    font.lfHeight = 12;
    font.lfEscapement = 450;
    font.lfOrientation = 450;
    font.lfWeight = FW_NORMAL;
    std::strcpy(font.lfFaceName, "Arial");
    HFONT handle = CreateFontIndirectA(&font);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    HGDIOBJ old_font = SelectObject(dc, handle);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    SelectObject(dc, old_font);
    SelectObject(dc, old_brush);
    // A font is logged with its face and every listed field; the brush RGB(0x12,0x34,0x56) shows
    // as 0x563412.
    EXPECT_EQ(recording_log(dc), "SelectObject(font \"Arial\" height=12 width=0 escapement=450 "
                                 "orientation=450 weight=400 italic=0 "
                                 "underline=0 strikeout=0)\n"
                                 "SelectObject(brush BS_SOLID 0x563412)\n"
                                 "SelectObject(SYSTEM_FONT)\n"
                                 "SelectObject(WHITE_BRUSH)\n");
    DeleteObject(handle);
    DeleteObject(brush);
    DeleteDC(dc);
}

TEST(RecordingDc, LogCopiesCutToTheBuffer)
{
    HDC dc = platform_create_recording_dc(0, 0);
    LineTo(dc, 1, 2);
    char buffer[6];
    // The full length, 13, comes back whatever the buffer holds; a 6-byte buffer gets 5 characters
    // and a terminator.
    EXPECT_EQ(platform_recording_dc_log(dc, buffer, sizeof buffer), std::strlen("LineTo(1, 2)\n"));
    EXPECT_STREQ(buffer, "LineT");
    // A size of 0 gives only the length.
    EXPECT_EQ(platform_recording_dc_log(dc, buffer, 0), std::strlen("LineTo(1, 2)\n"));
    DeleteDC(dc);

    MemorySurface plain(1, 1);
    LineTo(plain.dc(), 1, 1);
    // A DC that does not record returns 0.
    EXPECT_EQ(platform_recording_dc_log(plain.dc(), buffer, sizeof buffer), 0u)
        << "a DC that does not record";
}

TEST(RecordingDc, DrawsIntoItsOwnSurface)
{
    HDC dc = platform_create_recording_dc(6, 4);
    ASSERT_NE(dc, nullptr);
    // The surface starts black, and (6,3) lies one past the right edge.
    EXPECT_EQ(GetPixel(dc, 5, 3), RGB(0, 0, 0));
    SetPixelV(dc, 5, 3, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 5, 3), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 6, 3), CLR_INVALID);
    DeleteDC(dc);
    // A negative width and a 100000-by-100000 surface are both refused with null.
    EXPECT_EQ(platform_create_recording_dc(-1, 4), nullptr);
    EXPECT_EQ(platform_create_recording_dc(100000, 100000), nullptr);
}

// ---- Handles after their objects are gone ---------------------------------------------------

// Objects made after a deletion reuse the table's room, but never a handle: the old
// handle must keep failing while a new object lives where its object was.
TEST(Handles, ADeletedObjectsHandleStaysDeadWhileNewObjectsCome)
{
    HPEN first = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(DeleteObject(first));
    // seen starts with the deleted handle, so any reuse of it is caught.
    std::set<HGDIOBJ> seen{first};
    std::vector<HGDIOBJ> alive;
    // Every 100th pen is kept: i = 0, 100, …, 1900, which makes 20 pens.
    for (int i = 0; i < 2000; ++i) {
        // Pens made and deleted in turn (as a renderer does per item), plus a few kept.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, i % 256));
        ASSERT_NE(pen, nullptr);
        // Each handle must differ from every earlier one, deleted or not.
        EXPECT_TRUE(seen.insert(pen).second) << "handle given twice at " << i;
        if (i % 100 == 0)
            alive.push_back(pen);
        else
            ASSERT_TRUE(DeleteObject(pen));
    }
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(seen.insert(brush).second);

    SetLastError(0);
    // The first handle still names nothing after 2000 creations.
    EXPECT_EQ(GetObjectA(first, 0, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(first));
    MemorySurface surface(2, 1);
    EXPECT_EQ(SelectObject(surface.dc(), first), nullptr);

    // Handles next to a live one name nothing.
    const auto live = reinterpret_cast<uintptr_t>(brush);
    // Values a small or a large step away from a live handle are each refused with
    // ERROR_INVALID_HANDLE.
    for (const uintptr_t near : {live + 1, live + 2, live + 3, live + (uintptr_t{1} << 26),
                                 live - (uintptr_t{1} << 26), live + (uintptr_t{1} << 40)}) {
        SCOPED_TRACE(near);
        SetLastError(0);
        EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(near), 0, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    LOGBRUSH record{};
    // The live brush still reads its own colour.
    EXPECT_EQ(GetObjectA(brush, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.lbColor, RGB(1, 2, 3));
    for (HGDIOBJ pen : alive)
        EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

// A pen made where a deleted one was must carry its own record and draw in its colour.
TEST(Handles, ARecycledPenDrawsWithItsOwnRecord)
{
    MemorySurface surface(4, 1);
    surface.fill(gdi_test::kWhitePixel);
    // All three pens draw across the same row, so the pixel checked shows only the newest pen's
    // colour.
    for (const COLORREF colour : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}) {
        SCOPED_TRACE(colour);
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        LOGPEN record{};
        ASSERT_EQ(GetObjectA(pen, sizeof record, &record), static_cast<int>(sizeof record));
        EXPECT_EQ(record.lopnColor, colour);
        {
            const gdi_test::Selected selected(surface.dc(), pen);
            MoveToEx(surface.dc(), 0, 0, nullptr);
            LineTo(surface.dc(), 4, 0);
        }
        // x = 3 is the last pixel that LineTo drew; it ends before x = 4.
        EXPECT_EQ(GetPixel(surface.dc(), 3, 0), colour);
    }
}

// Threads that make and delete objects at once each get live, distinct handles, and
// the table ends as it began.
TEST(Handles, ThreadsMakeAndDeleteObjectsAtOnce)
{
    const size_t live = platform_gdi_object_count();
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::vector<std::vector<HGDIOBJ>> kept(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &kept, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                // t * 3000 + i is distinct across every thread and round, so a record taken from
                // another pen would show the wrong colour.
                const auto colour = static_cast<COLORREF>(t * kRounds + i);
                HPEN pen = CreatePen(PS_SOLID, 1, colour);
                LOGPEN record{};
                if (pen == nullptr || GetObjectA(pen, sizeof record, &record) == 0 ||
                    record.lopnColor != colour)
                    ++failures[static_cast<size_t>(t)];
                // Every 10th pen is kept: 300 per thread, 1200 in all.
                if (i % 10 == 0)
                    kept[static_cast<size_t>(t)].push_back(pen);
                else if (!DeleteObject(pen))
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<HGDIOBJ> distinct;
    size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
        total += kept[static_cast<size_t>(t)].size();
        distinct.insert(kept[static_cast<size_t>(t)].begin(), kept[static_cast<size_t>(t)].end());
    }
    // No two kept pens share a handle.
    EXPECT_EQ(distinct.size(), total);
    // Only the kept pens remain in the table.
    EXPECT_EQ(platform_gdi_object_count(), live + total);
    for (HGDIOBJ pen : distinct)
        EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// A memory DC draws on the bitmap selected now, and a DC over pixels on those pixels.
TEST(DeviceContexts, DrawOnTheBitmapSelectedNow)
{
    // One row of 3 pixels; both sections start cleared.
    BITMAPINFO info = dib_info(3, -1);
    void* first_bits = nullptr;
    void* second_bits = nullptr;
    HBITMAP first = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &first_bits, nullptr, 0);
    HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &second_bits, nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto* first_pixels = static_cast<const uint32_t*>(first_bits);
    const auto* second_pixels = static_cast<const uint32_t*>(second_bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ default_bitmap = SelectObject(dc, first);
    SetPixelV(dc, 0, 0, RGB(0, 0, 255));
    // Selecting the second bitmap returns the first, and later drawing goes to the second.
    EXPECT_EQ(SelectObject(dc, second), first);
    SetPixelV(dc, 1, 0, RGB(0, 0, 255));
    // RGB(0,0,255) is the COLORREF 0xFF0000, but it is stored in the section as 0x0000FF.
    EXPECT_EQ(first_pixels[0], 0x0000FFu);
    EXPECT_EQ(first_pixels[1], 0u);
    EXPECT_EQ(second_pixels[0], 0u);
    EXPECT_EQ(second_pixels[1], 0x0000FFu);
    EXPECT_EQ(SelectObject(dc, default_bitmap), second);
    // Once the default bitmap is back, SetPixelV fails.
    EXPECT_FALSE(SetPixelV(dc, 0, 0, RGB(0, 0, 255))) << "the default bitmap shows nothing";
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(second));
}

// A DC keeps what it made of its last clips and makes them over as the clip changes:
// after any series of clips it draws as a fresh DC given only the last of them, and a
// bitmap of other sides and rows the other way up is clipped as its own.
TEST(DeviceContexts, DrawsWithinTheClipItWasGivenLast)
{
    constexpr int kWidth = 48;
    constexpr int kHeight = 32;
    using Step = void (*)(HDC);
    // A list view's paint: the header band cut off, then a cell within, back, the next.
    const struct {
        const char* name;
        Step step;
    } steps[] = {
        {"band cut off", [](HDC dc) { ExcludeClipRect(dc, 0, 0, kWidth, 8); }},
        {"a cell", [](HDC dc) { IntersectClipRect(dc, 4, 10, 20, 16); }},
        {"no clip", [](HDC dc) { SelectClipRgn(dc, nullptr); }},
        {"band again", [](HDC dc) { ExcludeClipRect(dc, 0, 0, kWidth, 8); }},
        {"the next cell", [](HDC dc) { IntersectClipRect(dc, 18, 14, 40, 22); }},
        {"no clip again", [](HDC dc) { SelectClipRgn(dc, nullptr); }},
        {"band again", [](HDC dc) { ExcludeClipRect(dc, 0, 0, kWidth, 8); }},
        {"a cell over the edge", [](HDC dc) { IntersectClipRect(dc, 30, 20, 90, 90); }},
        {"a hole", [](HDC dc) { ExcludeClipRect(dc, 34, 24, 38, 28); }},
        {"no clip at last", [](HDC dc) { SelectClipRgn(dc, nullptr); }},
        {"the left half", [](HDC dc) { IntersectClipRect(dc, 0, 0, kWidth / 2, kHeight); }},
        {"the right half",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             IntersectClipRect(dc, kWidth / 2, 0, kWidth, kHeight);
         }},
        // A report's header: its column boxes one after another, each with the rows' clip
        // below the band between them.
        {"a header box",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             IntersectClipRect(dc, 0, 0, 16, 8);
         }},
        {"the rows",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             ExcludeClipRect(dc, 0, 0, kWidth, 8);
         }},
        {"the next header box",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             IntersectClipRect(dc, 16, 0, 32, 8);
         }},
        {"the rows again",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             ExcludeClipRect(dc, 0, 0, kWidth, 8);
         }},
        {"the last header box",
         [](HDC dc) {
             SelectClipRgn(dc, nullptr);
             IntersectClipRect(dc, 32, 0, kWidth, 8);
         }},
        {"nothing", [](HDC dc) { IntersectClipRect(dc, 0, 0, 0, 0); }},
    };
    // PatBlt with PATCOPY paints the brush over the rectangle and honours the current clip; the
    // brush is deselected before it is deleted.
    const auto fill = [](HDC dc, const RECT& rect, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old_brush = SelectObject(dc, brush);
        PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
    };
    // The kept DC's clip given to a fresh DC at once, and drawn on once.
    const auto check = [&](const MemorySurface& kept) {
        MemorySurface fresh(kept.width(), kept.height());
        const RECT whole{0, 0, kept.width(), kept.height()};
        fill(fresh.dc(), whole, RGB(255, 255, 255));
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 when the DC has a clip and 0 when it has none, so the fresh DC gets
        // the same region or no clip.
        const int clipped = GetClipRgn(kept.dc(), region);
        ASSERT_NE(clipped, -1);
        SelectClipRgn(fresh.dc(), clipped == 1 ? region : nullptr);
        DeleteObject(region);
        fill(fresh.dc(), whole, RGB(0, 0, 255));
        EXPECT_EQ(kept.snapshot(), fresh.snapshot());
    };
    MemorySurface surface(kWidth, kHeight);
    const RECT whole{0, 0, kWidth, kHeight};
    // The clips build up from step to step: each step starts from the clip the previous steps
    // left.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].name);
        // The save and restore around the whitening clear the clip only for that fill and then
        // bring back the clip built up so far.
        ASSERT_NE(SaveDC(surface.dc()), 0);
        SelectClipRgn(surface.dc(), nullptr);
        fill(surface.dc(), whole, RGB(255, 255, 255));
        RestoreDC(surface.dc(), -1);
        // The step narrows or replaces that clip; the blue fill then shows exactly what the clip
        // lets through.
        steps[i].step(surface.dc());
        fill(surface.dc(), whole, RGB(0, 0, 255));
        check(surface);
    }
    // A bottom-up bitmap of other sides in the same DC: the clip is made for it.
    SelectClipRgn(surface.dc(), nullptr);
    ExcludeClipRect(surface.dc(), 0, 0, kWidth, 8);
    // 32 wide and 48 high with a positive height, so the sides are swapped against the 48-by-32
    // surface.
    BITMAPINFO info = dib_info(kHeight, kWidth);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(surface.dc(), bitmap);
    // The clip is set again after the bitmap is selected.
    SelectClipRgn(surface.dc(), nullptr);
    ExcludeClipRect(surface.dc(), 0, 0, kWidth, 8);
    fill(surface.dc(), RECT{0, 0, kHeight, kWidth}, RGB(0, 0, 255));
    // Rows bottom-up: the first row in memory is the lowest.
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < kWidth; ++y) {
        const uint32_t expected = y < 8 ? 0u : 0x0000FFu;
        // Row y is stored at memory row 47 - y with 32 pixels a row; for y = 0 that is 47 * 32 + 3
        // = 1507. The rows of the excluded band keep the cleared 0.
        ASSERT_EQ(pixels[(kWidth - 1 - y) * kHeight + 3], expected) << y;
    }
    SelectObject(surface.dc(), old);
    DeleteObject(bitmap);
}

}

}
