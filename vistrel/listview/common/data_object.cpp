/*
 * Implements a data object for clipboard and drag transfers. Formats and media set on it are kept
 * in m_formats, each entry marked by whether this object owns, and must free, its medium. GetData
 * first offers the request to the OnGetData handler, then checks it with QueryGetData and hands
 * out a stored medium by reference, with this object as pUnkForRelease, falling back to
 * GetUserData. SetData adopts media given over to it or copies them, replaces any entry with the
 * same FORMATETC and notifies advise sinks. The enumerator walks a copy of the format list taken
 * when EnumFormatEtc is called.
 */
#include "listview/common/data_object.h"

#include "framework/graphics.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cstring>

using namespace fw;

namespace vistrel::listview {

bool SameFormatEtc(const FORMATETC& a, const FORMATETC& b)
{
    // All five fields must match, and ptd is compared as a pointer, not by the device it
    // describes.
    return a.cfFormat == b.cfFormat && a.ptd == b.ptd && a.dwAspect == b.dwAspect &&
           a.lindex == b.lindex && a.tymed == b.tymed;
}

namespace {

// A new global block with the bytes of the given one; nullptr when it cannot be had.
HGLOBAL copy_global(HGLOBAL source)
{
    const SIZE_T size = GlobalSize(source);
    // The copy takes the size GlobalSize reports for the source; GMEM_ZEROINIT keeps its bytes
    // defined if either lock fails.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (copy == nullptr)
        return nullptr;
    const void* from = GlobalLock(source);
    void* to = GlobalLock(copy);
    // When a lock fails, the copy still comes back, zero-filled, rather than nullptr.
    if (from != nullptr && to != nullptr && size > 0)
        std::memcpy(to, from, size);
    if (to != nullptr)
        GlobalUnlock(copy);
    if (from != nullptr)
        GlobalUnlock(source);
    return copy;
}

// A copy of the file name with its terminating zero in task memory.
LPWSTR copy_file_name(LPCWSTR name)
{
    // A null name counts as empty, so its copy is a single zero character.
    size_t length = 0;
    if (name != nullptr)
        while (name[length] != 0)
            ++length;
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(copy, name, length * sizeof(WCHAR));
    copy[length] = 0;
    return copy;
}

}

// ---- TLqCommonDataObject -------------------------------------------------------------------

TLqCommonDataObject::~TLqCommonDataObject()
{
    // Only media marked as owned are freed when the object goes.
    for (TDataObjectInfo& info : m_formats)
        if (info.OwnedByDataObject)
            ReleaseStgMedium(&info.StgMedium);
}

HRESULT TLqCommonDataObject::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // Each interface is tried in turn; any other iid goes to TInterfacedObject.
    if (AnswerInterface<IDataObject>(this, iid, object) ||
        AnswerInterface<ICommonDataObjectEx>(this, iid, object) ||
        AnswerInterface<ILqDataObject>(this, iid, object))
        return S_OK;
    return TInterfacedObject::QueryInterface(iid, object);
}

bool TLqCommonDataObject::is_this_object(IUnknown* unknown)
{
    if (unknown == nullptr)
        return false;
    // Identity is decided by the IUnknown each side answers, so any other interface pointer to
    // this same object still counts as this object.
    const TInterfacePtr<IUnknown> other = Supports<IUnknown>(unknown);
    IUnknown* const self = static_cast<ICommonDataObjectEx*>(this);
    return other.get() == self;
}

TDataObjectInfo* TLqCommonDataObject::find_exact(const FORMATETC& format)
{
    // An exact match on the whole FORMATETC, unlike QueryGetData, which compares only format,
    // aspect and tymed.
    for (TDataObjectInfo& info : m_formats)
        if (SameFormatEtc(info.FormatEtc, format))
            return &info;
    return nullptr;
}

HRESULT TLqCommonDataObject::hand_out_medium(const STGMEDIUM& source, STGMEDIUM& target, bool copy)
{
    STGMEDIUM result = source;
    IUnknown* const self = static_cast<ICommonDataObjectEx*>(this);
    // A copy owns what it holds, so that the receiver's release frees it; a medium
    // handed out refers to the stored data and keeps this object alive instead.
    result.pUnkForRelease = copy ? nullptr : self;
    switch (source.tymed) {
    case TYMED_HGLOBAL:
        if (copy) {
            // A failed copy returns before target is touched.
            result.hGlobal = copy_global(source.hGlobal);
            if (result.hGlobal == nullptr)
                return E_OUTOFMEMORY;
        }
        break;
    case TYMED_FILE:
        if (copy) {
            result.lpszFileName = copy_file_name(source.lpszFileName);
            if (result.lpszFileName == nullptr)
                return E_OUTOFMEMORY;
        }
        break;
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
        // The receiver's release drops the reference added here.
        result.pUnkForRelease = nullptr;
        // Even when a copy is asked for, the same stream or storage is shared rather than
        // duplicated.
        if (source.tymed == TYMED_ISTREAM && source.pstm != nullptr)
            source.pstm->AddRef();
        if (source.tymed == TYMED_ISTORAGE && source.pstg != nullptr)
            source.pstg->AddRef();
        break;
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        // GDI and metafile media can be handed out by reference but not copied, so SetData refuses
        // them when it has to copy.
        if (copy)
            return DV_E_TYMED;
        break;
    default:
        // Any other tymed, TYMED_NULL included, is refused.
        return DV_E_TYMED;
    }
    // This AddRef keeps the object alive while the receiver holds a medium that refers to its
    // data, and the receiver's ReleaseStgMedium drops it.
    if (result.pUnkForRelease != nullptr)
        result.pUnkForRelease->AddRef();
    target = result;
    return S_OK;
}

HRESULT TLqCommonDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    *medium = STGMEDIUM{};
    bool handled = false;
    // The medium is cleared beforehand, so a handler that does nothing leaves an empty record; a
    // handler that sets handled answers first, even for formats never stored.
    DoGetData(*format, *medium, handled);
    if (handled)
        return S_OK;
    if (m_formats.empty())
        return E_UNEXPECTED;
    const HRESULT query = QueryGetData(format);
    if (query != S_OK)
        return query;
    // A format QueryGetData accepts may still lack an exact entry. Example: a stored lindex of -1
    // against a request with lindex 0 passes the query, finds no exact entry, and gets
    // E_UNEXPECTED from the default GetUserData.
    for (const TDataObjectInfo& info : m_formats)
        if (info.OwnedByDataObject && SameFormatEtc(info.FormatEtc, *format))
            return hand_out_medium(info.StgMedium, *medium, false);
    return GetUserData(*format, *medium) ? S_OK : E_UNEXPECTED;
}

HRESULT TLqCommonDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT TLqCommonDataObject::QueryGetData(FORMATETC* format)
{
    if (format == nullptr)
        return E_INVALIDARG;
    bool available = false;
    bool handled = false;
    // available set without handled still gives S_OK below.
    DoQueryGetData(*format, available, handled);
    if (handled)
        return available ? S_OK : DV_E_FORMATETC;
    if (available)
        return S_OK;
    if (m_formats.empty())
        return E_UNEXPECTED;
    // The first entry of the format decides; target device and index are not compared.
    for (const TDataObjectInfo& info : m_formats) {
        if (info.FormatEtc.cfFormat != format->cfFormat)
            continue;
        if (info.FormatEtc.dwAspect != format->dwAspect)
            return DV_E_DVASPECT;
        // tymed is a bit mask, and any shared bit is enough. Example: a stored TYMED_HGLOBAL
        // passes a request for TYMED_HGLOBAL | TYMED_ISTREAM, while a request for TYMED_ISTREAM
        // alone gets DV_E_TYMED.
        if ((info.FormatEtc.tymed & format->tymed) == 0)
            return DV_E_TYMED;
        return S_OK;
    }
    return DV_E_FORMATETC;
}

HRESULT TLqCommonDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    STGMEDIUM stored;
    // A medium that is given over and was not handed out by this object is adopted as it is, and
    // either way the stored medium becomes the entry's own.
    if (release && !is_this_object(medium->pUnkForRelease)) {
        stored = *medium;
    } else {
        // A medium that this object handed out refers to data another entry owns: it
        // is stored as a copy, and the caller's reference, when given over, goes.
        const HRESULT copied = hand_out_medium(*medium, stored, true);
        if (copied != S_OK)
            return copied;
        if (release)
            ReleaseStgMedium(medium);
    }
    // An exact match has its old medium freed, when owned, and replaced; otherwise a new entry is
    // appended, and the pointer is taken from back() after push_back, which may move the vector.
    TDataObjectInfo* entry = find_exact(*format);
    if (entry != nullptr) {
        if (entry->OwnedByDataObject)
            ReleaseStgMedium(&entry->StgMedium);
        entry->StgMedium = STGMEDIUM{};
    } else {
        m_formats.push_back(TDataObjectInfo{*format, STGMEDIUM{}, false});
        entry = &m_formats.back();
    }
    entry->OwnedByDataObject = true;
    entry->StgMedium = stored;
    // Sinks are notified only once an advise holder exists, that is, after a successful DAdvise.
    if (m_advise_holder)
        m_advise_holder->SendOnDataChange(this, 0, 0);
    return S_OK;
}

HRESULT TLqCommonDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats)
{
    if (formats == nullptr)
        return E_INVALIDARG;
    *formats = nullptr;
    // Only the get direction is enumerated.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    TFormatEtcArray list;
    list.reserve(m_formats.size());
    for (const TDataObjectInfo& info : m_formats)
        list.push_back(info.FormatEtc);
    // The enumerator lists the stored formats plus whatever DoGetCustomFormats appends; the
    // default appends nothing.
    DoGetCustomFormats(direction, list);
    try {
        *formats = new TLqCommonEnumFormatEtc(std::move(list));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT TLqCommonDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out)
{
    // ptd is cleared for a caller that reads format_out, although the call still reports
    // E_NOTIMPL.
    if (format_out != nullptr)
        format_out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT TLqCommonDataObject::DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink,
                                     DWORD* connection)
{
    // The holder is made on the first DAdvise; when it cannot be made, advising is reported as
    // unsupported.
    if (!m_advise_holder) {
        IDataAdviseHolder* holder = nullptr;
        if (FAILED(CreateDataAdviseHolder(&holder)) || holder == nullptr)
            return OLE_E_ADVISENOTSUPPORTED;
        // Adopt takes over the reference CreateDataAdviseHolder returned, without adding another.
        m_advise_holder = TInterfacePtr<IDataAdviseHolder>::Adopt(holder);
    }
    return m_advise_holder->Advise(this, format, advf, sink, connection);
}

HRESULT TLqCommonDataObject::DUnadvise(DWORD connection)
{
    // Before any successful DAdvise there is no holder, so DUnadvise and EnumDAdvise fail in the
    // same way.
    if (!m_advise_holder)
        return OLE_E_ADVISENOTSUPPORTED;
    return m_advise_holder->Unadvise(connection);
}

HRESULT TLqCommonDataObject::EnumDAdvise(IEnumSTATDATA** advises)
{
    if (!m_advise_holder)
        return OLE_E_ADVISENOTSUPPORTED;
    return m_advise_holder->EnumAdvise(advises);
}

void TLqCommonDataObject::DoGetCustomFormats(DWORD, TFormatEtcArray&)
{
}

void TLqCommonDataObject::DoGetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool& Handled)
{
    if (OnGetData)
        OnGetData(this, FormatEtcIn, Medium, Handled);
}

void TLqCommonDataObject::DoQueryGetData(const FORMATETC& FormatEtcIn, bool& FormatAvailable,
                                         bool& Handled)
{
    if (OnQueryGetData)
        OnQueryGetData(this, FormatEtcIn, FormatAvailable, Handled);
}

bool TLqCommonDataObject::GetUserData(const FORMATETC&, STGMEDIUM&)
{
    return false;
}

bool TLqCommonDataObject::AssignDragImage(TBitmap* Image, TPoint HotSpot, TColor TransparentColor)
{
    if (Image == nullptr)
        return false;
    void* answer = nullptr;
    // The drag helper is created on each call; when it cannot be created, no image is set and
    // false comes back.
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                IDragSourceHelper::IID, &answer)) ||
        answer == nullptr)
        return false;
    const auto helper =
        TInterfacePtr<IDragSourceHelper>::Adopt(static_cast<IDragSourceHelper*>(answer));
    SHDRAGIMAGE image;
    image.sizeDragImage = SIZE{Image->Width(), Image->Height()};
    image.ptOffset = POINT{HotSpot.X, HotSpot.Y};
    // The helper takes over the bitmap it is given: it gets a copy, the image stays.
    image.hbmpDragImage =
        static_cast<HBITMAP>(CopyImage(Image->Handle(), IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
    image.crColorKey = static_cast<COLORREF>(ColorToRGB(TransparentColor));
    if (image.hbmpDragImage == nullptr)
        return false;
    // When initialization fails, the copied bitmap is still this caller's and is deleted.
    if (FAILED(helper->InitializeFromBitmap(&image, this))) {
        DeleteObject(image.hbmpDragImage);
        return false;
    }
    return true;
}

bool TLqCommonDataObject::SaveGlobalBlock(CLIPFORMAT Format, const void* MemoryBlock,
                                          size_t MemoryBlockSize)
{
    // A null block is accepted only with size 0, which stores an empty global block.
    if (MemoryBlock == nullptr && MemoryBlockSize > 0)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, MemoryBlockSize);
    if (block == nullptr)
        return false;
    void* bytes = GlobalLock(block);
    // With size 0 a failed lock is tolerated, since nothing is copied.
    if (bytes == nullptr && MemoryBlockSize > 0) {
        GlobalFree(block);
        return false;
    }
    if (MemoryBlockSize > 0)
        std::memcpy(bytes, MemoryBlock, MemoryBlockSize);
    GlobalUnlock(block);
    FORMATETC format;
    format.cfFormat = Format;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    // SetData is given release TRUE and adopts the block, so the block is freed here only when
    // storing failed.
    if (FAILED(SetData(&format, &medium, TRUE))) {
        GlobalFree(block);
        return false;
    }
    return true;
}

bool TLqCommonDataObject::LoadGlobalBlock(CLIPFORMAT Format, std::vector<std::byte>& MemoryBlock)
{
    FORMATETC format;
    format.cfFormat = Format;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    // GetData runs the same query again; checking first returns false without building a medium.
    if (QueryGetData(&format) != S_OK)
        return false;
    STGMEDIUM medium;
    if (GetData(&format, &medium) != S_OK)
        return false;
    bool loaded = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        const void* bytes = GlobalLock(medium.hGlobal);
        // An empty block that cannot be locked still loads as an empty vector, and MemoryBlock is
        // replaced only when loading succeeds.
        if (bytes != nullptr || size == 0) {
            std::vector<std::byte> copy(size);
            if (size > 0)
                std::memcpy(copy.data(), bytes, size);
            MemoryBlock = std::move(copy);
            loaded = true;
        }
        if (bytes != nullptr)
            GlobalUnlock(medium.hGlobal);
    }
    // A medium handed out refers to the stored block, so this release drops the reference to this
    // object and leaves the block stored.
    ReleaseStgMedium(&medium);
    return loaded;
}

// ---- TLqCommonEnumFormatEtc ----------------------------------------------------------------

HRESULT TLqCommonEnumFormatEtc::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (AnswerInterface<IEnumFORMATETC>(this, iid, object))
        return S_OK;
    return TInterfacedObject::QueryInterface(iid, object);
}

HRESULT TLqCommonEnumFormatEtc::Next(ULONG count, FORMATETC* formats, ULONG* fetched)
{
    // An enumerator over an empty list answers E_UNEXPECTED to Next and Skip, not S_FALSE.
    if (m_formats.empty())
        return E_UNEXPECTED;
    if (formats == nullptr && count > 0)
        return E_POINTER;
    ULONG copied = 0;
    // Copies until count is reached or the list runs out, and fetched may be null. Example: with 3
    // formats and the index at 2, Next(2) copies one, sets fetched to 1 and returns S_FALSE.
    while (copied < count && m_index < m_formats.size())
        formats[copied++] = m_formats[m_index++];
    if (fetched != nullptr)
        *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

HRESULT TLqCommonEnumFormatEtc::Skip(ULONG count)
{
    if (m_formats.empty())
        return E_UNEXPECTED;
    // A skip past the end leaves the position where it was. Example: with 3 formats and the index
    // at 1, Skip(3) returns S_FALSE and the index stays 1.
    if (m_index + count > m_formats.size())
        return S_FALSE;
    m_index += count;
    return S_OK;
}

HRESULT TLqCommonEnumFormatEtc::Reset()
{
    m_index = 0;
    return S_OK;
}

HRESULT TLqCommonEnumFormatEtc::Clone(IEnumFORMATETC** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    *copy = nullptr;
    try {
        // The clone copies the list and carries on from the same position.
        auto* clone = new TLqCommonEnumFormatEtc(m_formats);
        clone->m_index = m_index;
        *copy = clone;
    } catch (const std::bad_alloc&) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

}
