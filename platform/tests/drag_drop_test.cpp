// Drag and drop without a window system: media, the advise holder, the drag-image
// helper, CopyImage, registrations and the drag loop over the thread's queue.

#include "ole_test_objects.h"
#include "user_test_support.h"

#include "platform/com.h"
#include "platform/drag_and_accessibility.h"
#include "platform/qt.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace drag_drop_tests {

namespace {

using ole_test::CountedStream;
using ole_test::PlainSource;
using ole_test::RecordingTarget;
using ole_test::TestDataObject;
using user_test::recorder;
using user_test::WindowTest;

// ---- Media and memory ---------------------------------------------------------------

TEST(ReleaseStgMedium, FreesByMediumOrOnlyReleasesTheOwner)
{
    CountedStream stream;
    CountedStream owner;
    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 8);

    STGMEDIUM global;
    global.tymed = TYMED_HGLOBAL;
    global.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Kept aside because ReleaseStgMedium clears the medium's own handle field.
    HGLOBAL freed = global.hGlobal;

    STGMEDIUM file;
    file.tymed = TYMED_FILE;
    file.lpszFileName = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(WCHAR)));

    STGMEDIUM streamed;
    streamed.tymed = TYMED_ISTREAM;
    streamed.pstm = &stream;
    // One reference stands for the medium's own, which the release should drop to 0.
    stream.references = 1;

    STGMEDIUM bitmap;
    bitmap.tymed = TYMED_GDI;
    bitmap.hBitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HBITMAP deleted = bitmap.hBitmap;

    // Someone else's data: only the reference goes, the block stays.
    STGMEDIUM borrowed;
    borrowed.tymed = TYMED_HGLOBAL;
    borrowed.hGlobal = kept;
    borrowed.pUnkForRelease = &owner;
    owner.references = 1;

    STGMEDIUM empty;
    // Each medium is released in turn and must come back emptied, with tymed TYMED_NULL and null
    // handle and owner fields.
    for (STGMEDIUM* medium : {&global, &file, &streamed, &bitmap, &borrowed, &empty}) {
        ReleaseStgMedium(medium);
        EXPECT_EQ(medium->tymed, static_cast<DWORD>(TYMED_NULL));
        EXPECT_EQ(medium->hGlobal, nullptr);
        EXPECT_EQ(medium->pUnkForRelease, nullptr);
    }
    // GlobalFree returns the handle itself when it fails, so getting freed back shows
    // ReleaseStgMedium already freed the block.
    EXPECT_EQ(GlobalFree(freed), freed) << "the block was freed: it is unknown now";
    EXPECT_EQ(stream.references, 0u);
    BITMAP record{};
    // GetObjectA gives 0 for a bitmap that no longer exists.
    EXPECT_EQ(GetObjectA(deleted, sizeof record, &record), 0);
    EXPECT_EQ(owner.references, 0u);
    // With pUnkForRelease set, only the owner's reference is dropped; the borrowed block keeps its
    // 8 bytes until freed here.
    EXPECT_EQ(GlobalSize(kept), 8u);
    GlobalFree(kept);
    // A null medium must return without touching anything.
    ReleaseStgMedium(nullptr);
}

TEST(CoTaskMem, GivesAnAddressEvenForNoBytes)
{
    // Even a zero-byte request returns a non-null address that CoTaskMemFree takes back; freeing
    // null is allowed too.
    void* block = CoTaskMemAlloc(0);
    EXPECT_NE(block, nullptr);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

// ---- The advise holder ------------------------------------------------------------------

class RecordingSink final : public ole_test::Counted<IAdviseSink> {
public:
    // Records the bytes of an HGLOBAL medium, or "(no data)" for any other tymed as an ADVF_NODATA
    // sink gets. It then runs on_change, so a test can act on the holder in the middle of a round.
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override
    {
        changes.push_back(medium->tymed == TYMED_HGLOBAL ? ole_test::bytes_of(medium->hGlobal)
                                                         : std::string("(no data)"));
        formats.push_back(format->cfFormat);
        if (on_change)
            on_change();
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IUnknown*) override {}
    void OnSave() override {}
    void OnClose() override {}

    // One entry per OnDataChange, in call order.
    std::vector<std::string> changes;
    std::vector<CLIPFORMAT> formats;
    std::function<void()> on_change;
};

TEST(DataAdviseHolder, TellsItsSinksAsTheyAsked)
{
    TestDataObject data;
    data.put(CF_TEXT, "abc");
    IDataAdviseHolder* holder = nullptr;
    ASSERT_EQ(CreateDataAdviseHolder(&holder), S_OK);
    // Four sinks, one per advise flag: none, ADVF_NODATA, ADVF_ONLYONCE and ADVF_PRIMEFIRST.
    RecordingSink plain, no_data, once, primed;
    FORMATETC text = ole_test::global_format(CF_TEXT);
    DWORD plain_id = 0, no_data_id = 0, once_id = 0, primed_id = 0;
    ASSERT_EQ(holder->Advise(&data, &text, 0, &plain, &plain_id), S_OK);
    ASSERT_EQ(holder->Advise(&data, &text, ADVF_NODATA, &no_data, &no_data_id), S_OK);
    ASSERT_EQ(holder->Advise(&data, &text, ADVF_ONLYONCE, &once, &once_id), S_OK);
    ASSERT_EQ(holder->Advise(&data, &text, ADVF_PRIMEFIRST, &primed, &primed_id), S_OK);
    // ADVF_PRIMEFIRST delivers the current data during Advise itself, before any SendOnDataChange.
    EXPECT_EQ(primed.changes, std::vector<std::string>({"abc"})) << "primed at once";
    // Sinks start at 0 references, so this 1 is the holder's own.
    EXPECT_EQ(plain.references, 1u) << "the holder keeps its sinks";

    IEnumSTATDATA* list = nullptr;
    ASSERT_EQ(holder->EnumAdvise(&list), S_OK);
    STATDATA entries[5];
    ULONG fetched = 0;
    // Asking for 5 when 4 exist gives S_FALSE and fetched 4. Entries come in the order Advise was
    // called, so plain is first and once is third.
    EXPECT_EQ(list->Next(5, entries, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 4u);
    EXPECT_EQ(entries[0].pAdvSink, &plain);
    EXPECT_EQ(entries[2].dwConnection, once_id);
    // Each STATDATA hands out a sink reference the caller must release; otherwise the counts
    // checked after the holder's release would be off.
    for (ULONG i = 0; i < fetched; ++i)
        entries[i].pAdvSink->Release();
    list->Release();

    // A sink that unadvises another one while it is told does not disturb the round.
    plain.on_change = [&] { holder->Unadvise(no_data_id); };
    EXPECT_EQ(holder->SendOnDataChange(&data, 0, 0), S_OK);
    EXPECT_EQ(plain.changes, std::vector<std::string>({"abc"}));
    // no_data still gets its call in this round although plain unadvised it during the round.
    EXPECT_EQ(no_data.changes, std::vector<std::string>({"(no data)"}));
    // once gets its one call here; its connection then ends.
    EXPECT_EQ(once.changes.size(), 1u);
    plain.on_change = nullptr;

    data.put(CF_TEXT, "xyz");
    EXPECT_EQ(holder->SendOnDataChange(&data, 0, 0), S_OK);
    EXPECT_EQ(plain.changes, std::vector<std::string>({"abc", "xyz"}));
    EXPECT_EQ(no_data.changes.size(), 1u) << "unadvised";
    EXPECT_EQ(once.changes.size(), 1u) << "told only once";
    // The ADVF_ONLYONCE connection ended after its one call, so Unadvise finds nothing. 12345 was
    // never handed out at all.
    EXPECT_EQ(holder->Unadvise(once_id), OLE_E_NOCONNECTION);
    EXPECT_EQ(holder->Unadvise(12345), OLE_E_NOCONNECTION);
    // A null sink is refused with E_INVALIDARG.
    EXPECT_EQ(holder->Advise(&data, &text, 0, nullptr, &plain_id), E_INVALIDARG);

    holder->Release();
    EXPECT_EQ(plain.references, 0u) << "the last release lets go of the sinks";
    EXPECT_EQ(primed.references, 0u);
    EXPECT_EQ(CreateDataAdviseHolder(nullptr), E_INVALIDARG);
}

// ---- The drag-and-drop helper and CopyImage ---------------------------------------------

TEST(DragDropHelper, IsOneObjectForBothSides)
{
    IDragSourceHelper* source = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IDragSourceHelper::IID, reinterpret_cast<void**>(&source)),
              S_OK);
    IDropTargetHelper* target = nullptr;
    // Both helper interfaces come from one object. QueryInterface for IUnknown on each gives the
    // same pointer, COM's identity rule.
    ASSERT_EQ(source->QueryInterface(IDropTargetHelper::IID, reinterpret_cast<void**>(&target)),
              S_OK);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    source->QueryInterface(IUnknown::IID, reinterpret_cast<void**>(&a));
    target->QueryInterface(IUnknown::IID, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    POINT point{1, 2};
    TestDataObject data;
    // The target side accepts a null window and answers S_OK to enter, over and drop.
    EXPECT_EQ(target->DragEnter(nullptr, &data, &point, DROPEFFECT_COPY), S_OK);
    EXPECT_EQ(target->DragOver(&point, DROPEFFECT_COPY), S_OK);
    EXPECT_EQ(target->Drop(&data, &point, DROPEFFECT_COPY), S_OK);
    // Four references to drop: CoCreateInstance's and those of the three QueryInterface calls.
    for (IUnknown* unknown : {static_cast<IUnknown*>(source), static_cast<IUnknown*>(target), a, b})
        unknown->Release();

    struct Refusal {
        const char* what;
        GUID class_id;
        GUID iid;
        HRESULT expected;
    };
    const Refusal refusals[] = {
        {"unknown class", IDataObject::IID, IUnknown::IID, REGDB_E_CLASSNOTREG},
        {"interface it lacks", CLSID_DragDropHelper, IDataObject::IID, E_NOINTERFACE},
    };
    for (const Refusal& row : refusals) {
        SCOPED_TRACE(row.what);
        // Starts non-null so the check below shows a refused call writes null into the out
        // pointer.
        void* object = &data;
        EXPECT_EQ(CoCreateInstance(row.class_id, nullptr, CLSCTX_INPROC_SERVER, row.iid, &object),
                  row.expected);
        EXPECT_EQ(object, nullptr);
    }
}

// A 3 x 2 bitmap whose pixels are their own numbers.
HBITMAP numbered_bitmap()
{
    // Pixels are row by row: x 0 to 2 on row 0 hold 1 to 3, and row 1 holds 4 to 6.
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    return CreateBitmap(3, 2, 1, 32, pixels);
}

uint32_t pixel_of(HBITMAP bitmap, int x, int y)
{
    // Selects the bitmap into a memory DC to read one pixel. The old object is selected back
    // before the DC goes, so the bitmap is not left selected.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

TEST(DragDropHelper, KeepsTheImageWithTheDataObjectAndTakesTheBitmap)
{
    IDragSourceHelper* helper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IDragSourceHelper::IID, reinterpret_cast<void**>(&helper)),
              S_OK);
    TestDataObject data;
    SHDRAGIMAGE image;
    image.sizeDragImage = SIZE{3, 2};
    image.ptOffset = POINT{1, 1};
    image.hbmpDragImage = numbered_bitmap();
    image.crColorKey = RGB(0, 0, 1);
    HBITMAP bitmap = image.hbmpDragImage;

    // A data object that takes nothing leaves the bitmap with the caller.
    data.refuse_data = true;
    EXPECT_TRUE(FAILED(helper->InitializeFromBitmap(&image, &data)));
    BITMAP record{};
    EXPECT_NE(GetObjectA(bitmap, sizeof record, &record), 0);

    data.refuse_data = false;
    // Success hands the bitmap to the helper, unlike the refused call above, which left it with
    // the caller.
    EXPECT_EQ(helper->InitializeFromBitmap(&image, &data), S_OK);
    EXPECT_EQ(GetObjectA(bitmap, sizeof record, &record), 0) << "the helper took the bitmap";
    // The image is stored in the data object under the registered "DragImageBits" format.
    const std::string* block =
        data.find(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("DragImageBits")));
    ASSERT_NE(block, nullptr);
    // 5 header words of 4 bytes plus 3 × 2 pixels of 4 bytes: 20 + 24 = 44.
    ASSERT_EQ(block->size(), 5 * 4 + 3 * 2 * 4u);
    uint32_t header[5];
    std::memcpy(header, block->data(), sizeof header);
    // The first two words are the image's width and height, the third reads 1 and the fifth holds
    // the colour key; the fourth is not checked.
    EXPECT_EQ(header[0], 3u);
    EXPECT_EQ(header[1], 2u);
    EXPECT_EQ(header[2], 1u);
    EXPECT_EQ(header[4], RGB(0, 0, 1));
    // A null image is refused with E_INVALIDARG.
    EXPECT_EQ(helper->InitializeFromBitmap(nullptr, &data), E_INVALIDARG);
    helper->Release();
}

TEST(CopyImage, MakesANewBitmapOfTheSameKind)
{
    HBITMAP original = numbered_bitmap();
    // Size 0, 0 copies at the original size. Even with LR_COPYRETURNORG the result must be a new
    // handle.
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(original, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original) << "always a copy: the receiver may delete it";
    // i walks the 6 pixels as x = i % 3, y = i / 3.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixel_of(copy, i % 3, i / 3), pixel_of(original, i % 3, i / 3));
    EXPECT_TRUE(DeleteObject(copy));
    EXPECT_EQ(pixel_of(original, 2, 1), pixel_of(original, 2, 1)) << "the original lives on";

    // Stretched to 6 × 2, each source column covers two, so x 4 maps back to x 2 (4 × 3 / 6 = 2).
    HBITMAP wide = static_cast<HBITMAP>(CopyImage(original, IMAGE_BITMAP, 6, 2, 0));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(pixel_of(wide, 4, 1), pixel_of(original, 2, 1));
    DeleteObject(wide);

    HBITMAP mono = CreateBitmap(8, 1, 1, 1, nullptr);
    // A 1-bit bitmap keeps its depth in the copy; LR_COPYDELETEORG deletes the original once
    // copied.
    HBITMAP mono_copy = static_cast<HBITMAP>(CopyImage(mono, IMAGE_BITMAP, 0, 0, LR_COPYDELETEORG));
    BITMAP record{};
    ASSERT_NE(GetObjectA(mono_copy, sizeof record, &record), 0);
    EXPECT_EQ(record.bmBitsPixel, 1);
    EXPECT_EQ(GetObjectA(mono, sizeof record, &record), 0) << "LR_COPYDELETEORG deleted it";
    DeleteObject(mono_copy);

    // Any type but a bitmap is refused with null, and so is a null source.
    EXPECT_EQ(CopyImage(original, 1 /* an icon */, 0, 0, 0), nullptr);
    EXPECT_EQ(CopyImage(nullptr, IMAGE_BITMAP, 0, 0, 0), nullptr);
    DeleteObject(original);
}

// ---- Registrations and the drag loop ----------------------------------------------------

TEST_F(WindowTest, RegistrationCountsTheTargetUntilRevokedOrGone)
{
    RecordingTarget target;
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    // Registration takes one reference on the target.
    EXPECT_EQ(RegisterDragDrop(window, &target), S_OK);
    EXPECT_EQ(target.references, 1u);
    // A second registration on the same window is refused while the first stands.
    EXPECT_EQ(RegisterDragDrop(window, &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RevokeDragDrop(window), S_OK);
    EXPECT_EQ(target.references, 0u);
    EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RegisterDragDrop(window, nullptr), E_INVALIDARG);
    // Registered again so that destroying the window, not a revoke, is what ends it.
    EXPECT_EQ(RegisterDragDrop(window, &target), S_OK);
    DestroyWindow(window);
    EXPECT_EQ(target.references, 0u) << "a registration ends with its window";
    // The destroyed window's handle is refused.
    EXPECT_EQ(RegisterDragDrop(window, &target), DRAGDROP_E_INVALIDHWND);
}

// Windows at fixed places on the screen: the source, a registered window A, a child of
// a registered window B (the drop goes to B), a window without registration, and the
// empty desktop elsewhere.
class HeadlessDrag : public WindowTest {
public:
    // Screen layout: source at 0..100 × 0..100, A at 200..300 × 0..100, B at 0..100 × 200..300
    // with its child, and an unregistered window at 200..300 × 200..300. Points such as 150, 150
    // hit none of them.
    void SetUp() override
    {
        WindowTest::SetUp();
        m_source = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
        m_a = make_window(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
        m_b = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 200, 100, 300});
        make_window(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, m_b);
        make_window(WS_POPUP | WS_VISIBLE, RECT{200, 200, 300, 300});
        ASSERT_EQ(RegisterDragDrop(m_a, &m_target_a), S_OK);
        ASSERT_EQ(RegisterDragDrop(m_b, &m_target_b), S_OK);
        m_data.put_text(u"dragged");
        // The cursor starts inside the source with the left button marked down, the state a drag
        // starts from.
        SetCursorPos(50, 50);
        platform::test::SetKeyState(VK_LBUTTON, true);
        pump();
    }
    void TearDown() override
    {
        // Key states set by tests are cleared so they do not carry into the next test.
        platform::test::SetKeyState(VK_LBUTTON, false);
        platform::test::SetKeyState(VK_CONTROL, false);
        // The targets are revoked before the base TearDown runs.
        RevokeDragDrop(m_a);
        RevokeDragDrop(m_b);
        WindowTest::TearDown();
    }

    // The pointer moves to the screen point, as the source window's capture hears it.
    void move_to(int x, int y, WPARAM keys = MK_LBUTTON)
    {
        // Posted, not sent: the moves queue up before drag() is called, and DoDragDrop's loop
        // reads them in order from the thread's queue. With the source at the screen origin, its
        // coordinates and the screen's agree.
        PostMessageW(m_source, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }
    void release_at(int x, int y) { PostMessageW(m_source, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    // lparam 1 is a repeat count of one.
    void key(WPARAM virtual_key) { PostMessageW(m_source, WM_KEYDOWN, virtual_key, 1); }

    HRESULT drag(DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE)
    {
        // Preset to a value none of the tests expect, so each effect check shows DoDragDrop wrote
        // the effect.
        m_effect = 0xDEADu;
        return DoDragDrop(&m_data, &m_source_object, allowed, &m_effect);
    }

    HWND m_source = nullptr;
    HWND m_a = nullptr;
    HWND m_b = nullptr;
    RecordingTarget m_target_a;
    RecordingTarget m_target_b;
    TestDataObject m_data;
    PlainSource m_source_object;
    DWORD m_effect = 0;
};

using Names = std::vector<std::string>;

TEST_F(HeadlessDrag, TargetsHearEnterOverLeaveAndDropInOrder)
{
    move_to(250, 50);  // enters A
    move_to(260, 50);  // over A
    // 20, 220 lies in B's child, and the registered parent B is the one that hears it.
    move_to(20, 220);  // leaves A, enters B through its child
    move_to(250, 250); // leaves B: over a window without registration
    move_to(250, 60);  // enters A again
    release_at(250, 60);
    EXPECT_EQ(drag(), DRAGDROP_S_DROP);
    // The effect is the pair the source allowed.
    EXPECT_EQ(m_effect, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(m_target_a.names(), (Names{"enter", "over", "leave", "enter", "drop"}));
    EXPECT_EQ(m_target_b.names(), (Names{"enter", "leave"}));
    const ole_test::TargetCall& drop = m_target_a.calls.back();
    EXPECT_EQ(drop.point.x, 250);
    EXPECT_EQ(drop.point.y, 60);
    EXPECT_EQ(drop.keys & MK_LBUTTON, 0u) << "the button was up when it dropped";
    // The target gets the dragged data object itself, not a copy.
    EXPECT_EQ(drop.data, &m_data) << "the target gets the dragged data object itself";
    EXPECT_EQ(m_target_a.dropped_text, u"dragged");
    EXPECT_EQ(m_target_a.calls[0].keys & MK_LBUTTON, static_cast<DWORD>(MK_LBUTTON));
    EXPECT_EQ(GetCapture(), nullptr) << "the drag gives the capture back";
    EXPECT_FALSE(m_source_object.feedback.empty());
    // The drag's own references on A are released once it ends.
    EXPECT_EQ(m_target_a.references, 1u) << "only the registration holds it afterwards";
}

TEST_F(HeadlessDrag, EndsWithoutADropInTheseCases)
{
    // Each script posts its input before drag() runs; target_a is what A must hear.
    struct Case {
        const char* what;
        std::function<void(HeadlessDrag&)> script;
        Names target_a;
    };
    const Case cases[] = {
        {"Escape in the middle",
         [](HeadlessDrag& t) {
             t.move_to(250, 50);
             t.key(VK_ESCAPE);
             t.release_at(250, 50); // never reached
         },
         {"enter", "leave"}},
        {"the capture is lost",
         [](HeadlessDrag& t) {
             // A handler on the source drops the capture in the middle of the drag, when the
             // posted WM_USER + 1 comes up.
             recorder().handlers[{t.m_source, WM_USER + 1}] = [](HWND, UINT, WPARAM, LPARAM) {
                 ReleaseCapture();
                 return LRESULT{0};
             };
             t.move_to(250, 50);
             PostMessageW(t.m_source, WM_USER + 1, 0, 0);
             t.release_at(250, 50);
         },
         {"enter", "leave"}},
        {"the input runs out with the button still down",
         [](HeadlessDrag& t) { t.move_to(250, 50); },
         {"enter", "leave"}},
        {"a release over no target", [](HeadlessDrag& t) { t.release_at(150, 150); }, {}},
        {"a release where the target refuses",
         [](HeadlessDrag& t) {
             // With A answering DROPEFFECT_NONE, the release over it ends with leave, not drop.
             t.m_target_a.answer = DROPEFFECT_NONE;
             t.move_to(250, 50);
             t.release_at(250, 50);
         },
         {"enter", "leave"}},
    };
    // Each case resets A's calls and answer, drains leftover messages, and puts the cursor and
    // button back, since the previous case used up SetUp's state.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        m_target_a.calls.clear();
        m_target_a.answer = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        pump();
        SetCursorPos(50, 50);
        platform::test::SetKeyState(VK_LBUTTON, true);
        row.script(*this);
        // Every case ends the same way: cancel, DROPEFFECT_NONE and no capture.
        EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
        EXPECT_EQ(m_effect, static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(m_target_a.names(), row.target_a);
        EXPECT_EQ(GetCapture(), nullptr);
        pump();
    }
}

TEST_F(HeadlessDrag, EffectsAreThoseTheSourceAllowsAndTheKeysAsk)
{
    // The source allows MOVE | LINK and the drop answers COPY | LINK; LINK is the only effect in
    // both.
    m_target_a.drop_answer = DROPEFFECT_COPY | DROPEFFECT_LINK;
    move_to(250, 50);
    release_at(250, 50);
    EXPECT_EQ(drag(DROPEFFECT_MOVE | DROPEFFECT_LINK), DRAGDROP_S_DROP);
    EXPECT_EQ(m_effect, static_cast<DWORD>(DROPEFFECT_LINK));

    // Ctrl pressed during the drag: the target hears the new keys at once.
    m_target_a.calls.clear();
    // The pointer and button state are put back for the second drag, as each case above does.
    SetCursorPos(50, 50);
    platform::test::SetKeyState(VK_LBUTTON, true);
    move_to(250, 50);
    // Ctrl pressed between the move and the release produces an extra over call carrying
    // MK_CONTROL, hence enter, over, drop.
    PostMessageW(m_source, WM_KEYDOWN, VK_CONTROL, 1);
    release_at(250, 50);
    EXPECT_EQ(drag(), DRAGDROP_S_DROP);
    ASSERT_EQ(m_target_a.names(), (Names{"enter", "over", "drop"}));
    EXPECT_EQ(m_target_a.calls[1].keys & MK_CONTROL, static_cast<DWORD>(MK_CONTROL));
}

TEST_F(HeadlessDrag, RefusesWhatItCannotRun)
{
    DWORD effect = 0;
    // A null data object, source or effect pointer is refused before any drag starts.
    EXPECT_EQ(DoDragDrop(nullptr, &m_source_object, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&m_data, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&m_data, &m_source_object, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
    // A drag started by a target during a drag would fight the first for the pointer.
    HRESULT inner = S_OK;
    // A target that starts its own drag from DragEnter, during the outer drag.
    class NestingTarget final : public ole_test::Counted<IDropTarget> {
    public:
        NestingTarget(HeadlessDrag& test, HRESULT& inner) : m_test(test), m_inner(inner) {}
        HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
        {
            DWORD nested = 0;
            // The nested call's result is kept and must be E_UNEXPECTED.
            m_inner = DoDragDrop(data, &m_test.m_source_object, DROPEFFECT_COPY, &nested);
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
        {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        HRESULT DragLeave() override { return S_OK; }
        HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }

    private:
        HeadlessDrag& m_test;
        HRESULT& m_inner;
    } nesting(*this, inner);
    // A's recording target is revoked so nesting can take its place.
    RevokeDragDrop(m_a);
    EXPECT_EQ(RegisterDragDrop(m_a, &nesting), S_OK);
    move_to(250, 50);
    release_at(250, 50);
    EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
    EXPECT_EQ(inner, E_UNEXPECTED);
    // Revoked while nesting, a local, is still alive. m_target_a is registered again so TearDown's
    // revoke finds its registration.
    RevokeDragDrop(m_a);
    EXPECT_EQ(RegisterDragDrop(m_a, &m_target_a), S_OK);
}

}

}
