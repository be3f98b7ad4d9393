// The data object of drag and drop: stored media handed out and copied, the answers to
// format questions, the format enumerator, and byte blocks stored under a format.

#include "framework/graphics.h"
#include "listview/common/data_object.h"
#include "platform/clipboard.h"
#include "platform/com.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace listview_drag_data_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

constexpr CLIPFORMAT kText = CF_UNICODETEXT;
constexpr CLIPFORMAT kOther = 0xC123;

FORMATETC format_of(CLIPFORMAT cf, DWORD aspect = DVASPECT_CONTENT, DWORD tymed = TYMED_HGLOBAL)
{
    FORMATETC format;
    format.cfFormat = cf;
    format.dwAspect = aspect;
    format.lindex = -1;
    format.tymed = tymed;
    return format;
}

// A global block with the bytes of the text (without its terminating zero).
STGMEDIUM global_medium(const char* text)
{
    const size_t size = std::strlen(text);
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(medium.hGlobal), text, size);
    GlobalUnlock(medium.hGlobal);
    return medium;
}

std::string text_of(HGLOBAL block)
{
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    std::string text(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return text;
}

// An object that only counts its references: it stands for a stream or for the owner
// of a medium.
class Counted : public TInterfacedObject, public IStream {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (AnswerInterface<IStream>(this, iid, object))
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }
};

class DataObjectTest : public ::testing::Test {
protected:
    TInterfacePtr<TLqCommonDataObject> data = NewInterfaced<TLqCommonDataObject>();

    HRESULT set(CLIPFORMAT cf, STGMEDIUM medium, BOOL release = TRUE)
    {
        FORMATETC format = format_of(cf);
        return data->SetData(&format, &medium, release);
    }
    IUnknown* unknown() const { return static_cast<IDataObject*>(data.get()); }
};

}

TEST_F(DataObjectTest, AMediumGivenOverIsHandedOutAsItIsAndItsReleaseKeepsTheData)
{
    const STGMEDIUM given = global_medium("drawing.dxf");
    ASSERT_EQ(set(kText, given), S_OK);
    const LONG references = data->RefCount();

    FORMATETC format = format_of(kText);
    STGMEDIUM out;
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    EXPECT_EQ(out.hGlobal, given.hGlobal) << "the same block, not a copy";
    EXPECT_EQ(out.pUnkForRelease, unknown());
    EXPECT_EQ(data->RefCount(), references + 1) << "the medium keeps the object alive";

    ReleaseStgMedium(&out);
    EXPECT_EQ(data->RefCount(), references);
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    EXPECT_EQ(text_of(out.hGlobal), "drawing.dxf") << "the stored data outlives the release";
    ReleaseStgMedium(&out);
}

TEST_F(DataObjectTest, ACopiedMediumIsTheObjectsOwnAndTheCallerKeepsItsBlock)
{
    STGMEDIUM given = global_medium("first");
    ASSERT_EQ(set(kText, given, FALSE), S_OK);
    std::memcpy(GlobalLock(given.hGlobal), "FIRST", 5);
    GlobalUnlock(given.hGlobal);

    FORMATETC format = format_of(kText);
    STGMEDIUM out;
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    EXPECT_NE(out.hGlobal, given.hGlobal);
    EXPECT_EQ(text_of(out.hGlobal), "first");
    ReleaseStgMedium(&out);
    GlobalFree(given.hGlobal);
}

TEST_F(DataObjectTest, AMediumThatTheObjectHandedOutIsStoredAgainAsACopy)
{
    ASSERT_EQ(set(kText, global_medium("shared")), S_OK);
    FORMATETC format = format_of(kText);
    STGMEDIUM out;
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    const LONG references = data->RefCount();
    // Taken over as it is, both formats would own one block and free it twice.
    ASSERT_EQ(set(kOther, out), S_OK);
    EXPECT_EQ(data->RefCount(), references - 1) << "the handed-out reference went";

    FORMATETC other = format_of(kOther);
    STGMEDIUM again;
    ASSERT_EQ(data->GetData(&other, &again), S_OK);
    EXPECT_EQ(text_of(again.hGlobal), "shared");
    STGMEDIUM first;
    ASSERT_EQ(data->GetData(&format, &first), S_OK);
    EXPECT_NE(again.hGlobal, first.hGlobal);
    ReleaseStgMedium(&again);
    ReleaseStgMedium(&first);
}

TEST_F(DataObjectTest, SettingAFormatAgainReleasesTheFirstMedium)
{
    const auto stream = NewInterfaced<Counted>();
    STGMEDIUM medium;
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream.get();
    stream->AddRef();
    FORMATETC format = format_of(kText, DVASPECT_CONTENT, TYMED_ISTREAM);
    ASSERT_EQ(data->SetData(&format, &medium, TRUE), S_OK);
    EXPECT_EQ(stream->RefCount(), 2);

    STGMEDIUM second = global_medium("second");
    ASSERT_EQ(data->SetData(&format, &second, TRUE), S_OK);
    EXPECT_EQ(stream->RefCount(), 1) << "the first medium was released";
    TInterfacePtr<IEnumFORMATETC> formats;
    IEnumFORMATETC* raw = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &raw), S_OK);
    formats = TInterfacePtr<IEnumFORMATETC>::Adopt(raw);
    EXPECT_EQ(formats->Skip(1), S_OK);
    EXPECT_EQ(formats->Skip(1), S_FALSE) << "one entry for the format, reused";
}

TEST_F(DataObjectTest, ASetDataWhoseCopyFailsStoresNothing)
{
    STGMEDIUM bitmap;
    bitmap.tymed = TYMED_GDI;
    FORMATETC format = format_of(kText, DVASPECT_CONTENT, TYMED_GDI);
    EXPECT_EQ(data->SetData(&format, &bitmap, FALSE), DV_E_TYMED);
    EXPECT_EQ(data->QueryGetData(&format), E_UNEXPECTED) << "nothing stored";

    ASSERT_EQ(set(kText, global_medium("kept")), S_OK);
    FORMATETC text = format_of(kText);
    STGMEDIUM odd;
    odd.tymed = 0x400;
    EXPECT_EQ(data->SetData(&text, &odd, FALSE), DV_E_TYMED);
    STGMEDIUM out;
    ASSERT_EQ(data->GetData(&text, &out), S_OK);
    EXPECT_EQ(text_of(out.hGlobal), "kept") << "a failed replacement leaves the entry";
    ReleaseStgMedium(&out);
}

TEST_F(DataObjectTest, QueryGetDataNamesWhatDiffers)
{
    FORMATETC probe = format_of(kText);
    EXPECT_EQ(data->QueryGetData(&probe), E_UNEXPECTED) << "nothing stored yet";
    ASSERT_EQ(set(kText, global_medium("x")), S_OK);
    const struct {
        const char* name;
        FORMATETC format;
        HRESULT expected;
    } rows[] = {
        {"same", format_of(kText), S_OK},
        {"another aspect", format_of(kText, DVASPECT_ICON), DV_E_DVASPECT},
        {"no shared medium", format_of(kText, DVASPECT_CONTENT, TYMED_ISTREAM), DV_E_TYMED},
        {"one of the media", format_of(kText, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_FILE), S_OK},
        {"another format", format_of(kOther), DV_E_FORMATETC},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FORMATETC format = row.format;
        EXPECT_EQ(data->QueryGetData(&format), row.expected);
    }
    FORMATETC icon = format_of(kText, DVASPECT_ICON);
    STGMEDIUM out;
    EXPECT_EQ(data->GetData(&icon, &out), DV_E_DVASPECT);
}

TEST_F(DataObjectTest, TheEventsAnswerBeforeTheStoredMedia)
{
    ASSERT_EQ(set(kText, global_medium("stored")), S_OK);
    data->OnQueryGetData = [](TObject*, const FORMATETC& format, bool& available, bool& handled) {
        handled = format.cfFormat == kOther;
        available = handled;
    };
    data->OnGetData = [](TObject*, const FORMATETC& format, STGMEDIUM& medium, bool& handled) {
        if (format.cfFormat != kOther)
            return;
        medium = global_medium("asked");
        handled = true;
    };
    FORMATETC other = format_of(kOther);
    EXPECT_EQ(data->QueryGetData(&other), S_OK);
    STGMEDIUM out;
    ASSERT_EQ(data->GetData(&other, &out), S_OK);
    EXPECT_EQ(text_of(out.hGlobal), "asked");
    ReleaseStgMedium(&out);
}

TEST_F(DataObjectTest, OnlyTheFormatsToGetAreEnumerated)
{
    IEnumFORMATETC* formats = reinterpret_cast<IEnumFORMATETC*>(this);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    EXPECT_EQ(formats, nullptr);

    ASSERT_EQ(set(kOther, global_medium("b")), S_OK);
    ASSERT_EQ(set(kText, global_medium("a")), S_OK);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    const auto owned = TInterfacePtr<IEnumFORMATETC>::Adopt(formats);
    FORMATETC got[3];
    ULONG fetched = 0;
    EXPECT_EQ(owned->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, kOther);
    EXPECT_EQ(got[1].cfFormat, kText);
}

TEST(EnumFormatEtcTest, SkipMovesOnlyWithinTheListAndCloneKeepsThePlace)
{
    const auto formats = NewInterfaced<TLqCommonEnumFormatEtc>(
        TFormatEtcArray{format_of(1), format_of(2), format_of(3)});
    const struct {
        ULONG skip;
        HRESULT expected;
        size_t index_after;
    } rows[] = {{2, S_OK, 3}, {3, S_FALSE, 1}, {0, S_OK, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.skip);
        formats->Reset();
        ASSERT_EQ(formats->Skip(1), S_OK);
        EXPECT_EQ(formats->Skip(row.skip), row.expected);
        EXPECT_EQ(formats->Index(), row.index_after);
    }

    formats->Reset();
    formats->Skip(1);
    IEnumFORMATETC* raw = nullptr;
    ASSERT_EQ(formats->Clone(&raw), S_OK);
    const auto clone = TInterfacePtr<IEnumFORMATETC>::Adopt(raw);
    FORMATETC next;
    ASSERT_EQ(clone->Next(1, &next, nullptr), S_OK);
    EXPECT_EQ(next.cfFormat, 2);

    const auto empty = NewInterfaced<TLqCommonEnumFormatEtc>();
    EXPECT_EQ(empty->Next(1, &next, nullptr), E_UNEXPECTED);
    EXPECT_EQ(empty->Skip(0), E_UNEXPECTED);
}

TEST_F(DataObjectTest, ABlockStoredUnderAFormatLoadsBackWhole)
{
    const unsigned char bytes[] = {0, 1, 2, 250, 251};
    ASSERT_TRUE(data->SaveGlobalBlock(kOther, bytes, sizeof bytes));
    std::vector<std::byte> loaded;
    ASSERT_TRUE(data->LoadGlobalBlock(kOther, loaded));
    ASSERT_EQ(loaded.size(), sizeof bytes);
    EXPECT_EQ(std::memcmp(loaded.data(), bytes, sizeof bytes), 0);
    std::vector<std::byte> untouched{std::byte{7}};
    EXPECT_FALSE(data->LoadGlobalBlock(kText, untouched));
    EXPECT_EQ(untouched.size(), 1u);
}

// A sink that keeps the text of each change it is told of.
class TextSink : public TInterfacedObject, public IAdviseSink {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (AnswerInterface<IAdviseSink>(this, iid, object))
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }
    void OnDataChange(FORMATETC*, STGMEDIUM* medium) override
    {
        changes.push_back(medium->tymed == TYMED_HGLOBAL ? text_of(medium->hGlobal) : "(none)");
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IUnknown*) override {}
    void OnSave() override {}
    void OnClose() override {}

    std::vector<std::string> changes;
};

TEST_F(DataObjectTest, AnAdvisedSinkHearsOfEveryChangeUntilItIsUnadvised)
{
    const auto sink = NewInterfaced<TextSink>();
    FORMATETC format = format_of(kText);
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&format, 0, sink.get(), &connection), S_OK);
    ASSERT_EQ(set(kText, global_medium("one")), S_OK);
    ASSERT_EQ(set(kText, global_medium("two")), S_OK);
    EXPECT_EQ(sink->changes, (std::vector<std::string>{"one", "two"}));
    IEnumSTATDATA* raw = nullptr;
    ASSERT_EQ(data->EnumDAdvise(&raw), S_OK);
    const auto list = TInterfacePtr<IEnumSTATDATA>::Adopt(raw);
    STATDATA entry;
    ULONG fetched = 0;
    ASSERT_EQ(list->Next(1, &entry, &fetched), S_OK);
    EXPECT_EQ(entry.dwConnection, connection);
    entry.pAdvSink->Release();
    EXPECT_EQ(data->DUnadvise(connection), S_OK);
    ASSERT_EQ(set(kText, global_medium("three")), S_OK);
    EXPECT_EQ(sink->changes.size(), 2u);
}

TEST_F(DataObjectTest, ADragImageIsACopyKeptWithTheObject)
{
    TBitmap image;
    image.SetPixelFormat(pf32bit);
    image.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            static_cast<uint32_t*>(image.ScanLine(y))[x] =
                static_cast<uint32_t>(0x10 * (y * 3 + x + 1));
    ASSERT_TRUE(data->AssignDragImage(&image, TPoint{1, 1}, clRed));
    std::vector<std::byte> block;
    ASSERT_TRUE(data->LoadGlobalBlock(
        static_cast<CLIPFORMAT>(RegisterClipboardFormatA("DragImageBits")), block));
    // Width, height, hot spot, colour key, then the pixels.
    ASSERT_EQ(block.size(), 5 * 4 + 3 * 2 * 4u);
    uint32_t head[5];
    std::memcpy(head, block.data(), sizeof head);
    EXPECT_EQ(head[0], 3u);
    EXPECT_EQ(head[1], 2u);
    EXPECT_EQ(head[2], 1u);
    EXPECT_EQ(head[3], 1u);
    EXPECT_EQ(head[4], static_cast<uint32_t>(ColorToRGB(clRed)));
    uint32_t last = 0;
    std::memcpy(&last, block.data() + block.size() - 4, 4);
    EXPECT_EQ(last & 0xFFFFFF, 0x60u);
    // The caller's bitmap is its own still.
    BITMAP record{};
    EXPECT_NE(GetObjectA(image.Handle(), sizeof record, &record), 0);
    EXPECT_EQ(static_cast<uint32_t*>(image.ScanLine(1))[2], 0x60u);

    TBitmap empty;
    EXPECT_FALSE(data->AssignDragImage(&empty, TPoint{}, clRed));
    EXPECT_FALSE(data->AssignDragImage(nullptr, TPoint{}, clRed));
}

TEST_F(DataObjectTest, TheObjectAnswersItsInterfacesAndHandsOutItself)
{
    const auto ex = Supports<ICommonDataObjectEx>(unknown());
    ASSERT_TRUE(ex);
    const auto link = Supports<ILqDataObject>(unknown());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetObject(), static_cast<TObject*>(data.get()));
    EXPECT_FALSE(Supports<IDropTarget>(unknown()));
    FORMATETC in = format_of(kText);
    FORMATETC out = format_of(kText);
    out.ptd = reinterpret_cast<DVTARGETDEVICE*>(&in);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&in, &out), E_NOTIMPL);
    EXPECT_EQ(out.ptd, nullptr);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
}

}
