// A general in-memory data object for drag and drop: IDataObject over a list of stored
// media, with a format enumerator, an advise holder made on the first DAdvise, events
// (or, in a derived class, hooks) that may answer a request before the stored media,
// the drag image handed to the platform's drag-image helper, and plain byte blocks
// stored and loaded under a clipboard format.
//
// Ownership: the object keeps every medium it stores and frees it when the format is set
// again or the object goes. A medium handed out by GetData refers to the stored data and
// carries the object as pUnkForRelease (counted), so the receiver's ReleaseStgMedium
// drops that reference and leaves the data alone. A copied medium owns its copy.
#ifndef VISTREL_LISTVIEW_COMMON_DATA_OBJECT_H
#define VISTREL_LISTVIEW_COMMON_DATA_OBJECT_H

#include "framework/classes.h"
#include "framework/types.h"
#include "platform/com.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace fw {
class TBitmap;
}

namespace vistrel::listview {

// IDataObject with the drag image and plain byte blocks.
class ICommonDataObjectEx : public IDataObject {
public:
    static constexpr GUID IID = GUID::Parse("{F8B3EE47-C6C1-4FE3-9D94-757AA35DC038}");
    // Hands a copy of the image to the platform's drag-image helper for this object; the
    // hot spot is the image's point under the pointer, TransparentColor is left out.
    virtual bool AssignDragImage(fw::TBitmap* Image, fw::TPoint HotSpot,
                                 fw::TColor TransparentColor) = 0;
    // Stores a copy of the bytes as a global block under the format (content aspect,
    // lindex -1, TYMED_HGLOBAL).
    virtual bool SaveGlobalBlock(CLIPFORMAT Format, const void* MemoryBlock,
                                 size_t MemoryBlockSize) = 0;
    // The bytes stored or delivered under the format (as SaveGlobalBlock describes it),
    // the whole global block; false (MemoryBlock untouched) when there are none.
    virtual bool LoadGlobalBlock(CLIPFORMAT Format, std::vector<std::byte>& MemoryBlock) = 0;
};

// Reaches the object behind an interface of it.
class ILqDataObject : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{7F667930-E47B-4474-BA62-B100D7DBDA70}");
    virtual fw::TObject* GetObject() = 0;
};

// One stored datum.
struct TDataObjectInfo {
    FORMATETC FormatEtc;
    STGMEDIUM StgMedium;
    bool OwnedByDataObject = false;
};
using TDataObjectInfoArray = std::vector<TDataObjectInfo>;
using TFormatEtcArray = std::vector<FORMATETC>;

using TGetDataEvent = std::function<void(fw::TObject* Sender, const FORMATETC& FormatEtcIn,
                                         STGMEDIUM& Medium, bool& Handled)>;
using TQueryGetDataEvent = std::function<void(fw::TObject* Sender, const FORMATETC& FormatEtcIn,
                                              bool& FormatAvailable, bool& Handled)>;

// Counted like every interfaced object: a new one holds the one reference that its
// creator takes over (fw::NewInterfaced); the last Release frees it.
class TLqCommonDataObject : public fw::TInterfacedObject,
                            public ICommonDataObjectEx,
                            public ILqDataObject {
public:
    TLqCommonDataObject() = default;
    ~TLqCommonDataObject() override;

    HRESULT QueryInterface(REFIID iid, void** object) override;

    // ---- IDataObject
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;
    // Only DATADIR_GET (E_NOTIMPL otherwise): the stored formats in order, which
    // DoGetCustomFormats may change.
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    // Replaces the medium of exactly this format or adds one. With release the object
    // takes the medium over, else it stores a copy; a copy that fails stores nothing.
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;

    // ---- ICommonDataObjectEx, ILqDataObject
    bool AssignDragImage(fw::TBitmap* Image, fw::TPoint HotSpot,
                         fw::TColor TransparentColor) override;
    bool SaveGlobalBlock(CLIPFORMAT Format, const void* MemoryBlock,
                         size_t MemoryBlockSize) override;
    bool LoadGlobalBlock(CLIPFORMAT Format, std::vector<std::byte>& MemoryBlock) override;
    fw::TObject* GetObject() override { return this; }

    const TDataObjectInfoArray& Formats() const { return m_formats; }

    TGetDataEvent OnGetData;
    TQueryGetDataEvent OnQueryGetData;

protected:
    virtual void DoGetCustomFormats(DWORD dwDirection, TFormatEtcArray& Formats);
    // Answers a GetData before the stored media when it sets Handled.
    virtual void DoGetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool& Handled);
    virtual void DoQueryGetData(const FORMATETC& FormatEtcIn, bool& FormatAvailable, bool& Handled);
    // The last chance of a GetData that no stored medium answers.
    virtual bool GetUserData(const FORMATETC& Format, STGMEDIUM& StgMedium);

private:
    // Source into target: with copy the target owns fresh data, else it refers to the
    // source's data and holds this object as pUnkForRelease.
    HRESULT hand_out_medium(const STGMEDIUM& source, STGMEDIUM& target, bool copy);
    TDataObjectInfo* find_exact(const FORMATETC& format);
    bool is_this_object(IUnknown* unknown);

    fw::TInterfacePtr<IDataAdviseHolder> m_advise_holder;
    TDataObjectInfoArray m_formats;
};

// Enumerates a copy of a list of formats.
class TLqCommonEnumFormatEtc : public fw::TInterfacedObject, public IEnumFORMATETC {
public:
    TLqCommonEnumFormatEtc() = default;
    explicit TLqCommonEnumFormatEtc(TFormatEtcArray formats) : m_formats(std::move(formats)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** copy) override;

    void SetFormatLength(size_t Size) { m_formats.resize(Size); }
    TFormatEtcArray& Formats() { return m_formats; }
    size_t Index() const { return m_index; }

private:
    size_t m_index = 0;
    TFormatEtcArray m_formats;
};

// The platform's format records compare field by field.
bool SameFormatEtc(const FORMATETC& a, const FORMATETC& b);

}

#endif
