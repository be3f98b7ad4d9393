/*
 * The component interfaces of drag and drop, for C++ callers: interface identifiers,
 * IUnknown (the one base of every interface here and in the framework), the data
 * object with its format enumerator and advise holder, drop sources and targets, the
 * drag-image helpers, and the records and calls they use.
 *
 * Provided here: CoTaskMemAlloc, CoTaskMemFree, ReleaseStgMedium, CreateDataAdviseHolder,
 * CoCreateInstance (the drag-and-drop helper object only, CLSID_DragDropHelper, which
 * answers IDragSourceHelper and IDropTargetHelper), OleInitialize and OleUninitialize.
 * The interfaces are abstract classes with the methods in the order of the platform the
 * programs were written for; an
 * implementation counts its own references and frees itself at the last Release.
 * Drag and drop itself (RegisterDragDrop, DoDragDrop) is in platform/drag_and_accessibility.h;
 * CopyImage, which makes the bitmap a drag image takes, in platform/user_paint.h.
 */
#ifndef PLATFORM_COM_H
#define PLATFORM_COM_H

#ifndef __cplusplus
#error "platform/com.h is for C++ callers only"
#endif

#include "platform/api.h"
#include "platform/clipboard.h"
#include "platform/drag_and_accessibility.h"
#include "platform/gdi.h"
#include "platform/win_types.h"

#include <cstdint>

/* ---- Identifiers ----------------------------------------------------------------------- */

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;

    /* From its text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; a text of another shape is a
     * compile-time error where the identifier is a constant. */
    static constexpr GUID Parse(const char* text)
    {
        GUID guid;
        int position = 1;
        guid.Data1 = static_cast<uint32_t>(hex(text, position, 8));
        position += 9;
        guid.Data2 = static_cast<uint16_t>(hex(text, position, 4));
        position += 5;
        guid.Data3 = static_cast<uint16_t>(hex(text, position, 4));
        position += 5;
        for (int i = 0; i < 8; ++i) {
            guid.Data4[i] = static_cast<uint8_t>(hex(text, position, 2));
            position += i == 1 ? 3 : 2;
        }
        if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
            text[24] != '-' || text[37] != '}' || text[38] != '\0')
            throw "interface identifier of the wrong shape";
        return guid;
    }

private:
    static constexpr uint64_t hex(const char* text, int position, int digits)
    {
        uint64_t value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = text[position + i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                throw "interface identifier with a character that is no hexadecimal digit";
            value = value * 16 + static_cast<uint64_t>(digit);
        }
        return value;
    }
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;

/* ---- Results ----------------------------------------------------------------------------- */

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004u);
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

inline bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
inline bool FAILED(HRESULT result)
{
    return result < 0;
}

/* ---- IUnknown ------------------------------------------------------------------------------ */

/* The base of every interface: reference counting and the question for another interface
 * of the same object. An interface type declares its identifier as `static constexpr GUID
 * IID` (IUnknown::IID, IDataObject::IID, ...). */
class IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000000-0000-0000-C000-000000000046}");

    /* S_OK with the interface in *object (counted), or E_NOINTERFACE with nullptr. */
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    /* The new count. */
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

/* Streams and storages travel in media only as references: nothing of them is called here
 * but their IUnknown. */
class IStream : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{0000000C-0000-0000-C000-000000000046}");
};
class IStorage : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{0000000B-0000-0000-C000-000000000046}");
};

/* ---- Formats and media ------------------------------------------------------------------- */

typedef WORD CLIPFORMAT;
typedef struct DVTARGETDEVICE DVTARGETDEVICE;

enum : DWORD {
    DVASPECT_CONTENT = 1,
    DVASPECT_THUMBNAIL = 2,
    DVASPECT_ICON = 4,
    DVASPECT_DOCPRINT = 8
};

enum : DWORD {
    TYMED_NULL = 0,
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64
};

enum : DWORD {
    DATADIR_GET = 1,
    DATADIR_SET = 2
};

/* What a datum is: its clipboard format, target device, aspect, index and the media it
 * can travel in (TYMED_ bits). */
struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    DVTARGETDEVICE* ptd = nullptr;
    DWORD dwAspect = 0;
    LONG lindex = 0;
    DWORD tymed = 0;
};

/* One datum in one medium. pUnkForRelease, when set, is released instead of freeing the
 * medium (ReleaseStgMedium). */
struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    union {
        HBITMAP hBitmap;
        HANDLE hMetaFilePict;
        HANDLE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPWSTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease = nullptr;

    STGMEDIUM() : hGlobal(nullptr) {}
};

/* Frees the medium the way its tymed says (GlobalFree for TYMED_HGLOBAL and
 * TYMED_MFPICT, CoTaskMemFree of the file name, DeleteObject, Release of the stream or
 * storage), or only releases pUnkForRelease when that is set; the record is cleared.
 * Nothing for NULL. A TYMED_FILE medium's file is never deleted, only its name freed. */
extern "C" {
PLATFORM_API void ReleaseStgMedium(STGMEDIUM* medium) noexcept;
}

/* The task allocator: blocks that one side allocates and the other frees. NULL when the
 * memory cannot be had; CoTaskMemFree (NULL) does nothing. */
extern "C" {
PLATFORM_MUST_CHECK PLATFORM_API void* CoTaskMemAlloc(SIZE_T bytes) noexcept;
PLATFORM_API void CoTaskMemFree(void* block) noexcept;
}

/* ---- Data objects -------------------------------------------------------------------------- */

class IEnumFORMATETC : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000103-0000-0000-C000-000000000046}");
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** copy) = 0;
};

class IAdviseSink : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{0000010F-0000-0000-C000-000000000046}");
    virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual void OnViewChange(DWORD aspect, LONG index) = 0;
    virtual void OnRename(IUnknown* moniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;
};

/* One advise connection, as EnumDAdvise lists it. */
struct STATDATA {
    FORMATETC formatetc;
    DWORD advf = 0;
    IAdviseSink* pAdvSink = nullptr;
    DWORD dwConnection = 0;
};

class IEnumSTATDATA : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000105-0000-0000-C000-000000000046}");
    virtual HRESULT Next(ULONG count, STATDATA* entries, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATDATA** copy) = 0;
};

enum : DWORD {
    ADVF_NODATA = 1,
    ADVF_PRIMEFIRST = 2,
    ADVF_ONLYONCE = 4
};

class IDataObject : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{0000010E-0000-0000-C000-000000000046}");
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink,
                            DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;
};

/* Keeps a data object's advise connections and tells them of changes. Advise counts
 * the sink (released by Unadvise or with the holder) and answers connection numbers
 * from 1; with ADVF_PRIMEFIRST the sink is told at once. SendOnDataChange tells every
 * sink of the connections as they were when it began: with the data (GetData of the
 * connection's format, released afterwards) unless the connection or the call asks for
 * ADVF_NODATA (then an empty medium); ADVF_ONLYONCE connections end after being told.
 * EnumAdvise lists the connections with counted sinks (the caller releases them).
 * Unadvise of an unknown number: OLE_E_NOCONNECTION. */
class IDataAdviseHolder : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000110-0000-0000-C000-000000000046}");
    virtual HRESULT Advise(IDataObject* data, FORMATETC* format, DWORD advf, IAdviseSink* sink,
                           DWORD* connection) = 0;
    virtual HRESULT Unadvise(DWORD connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** advises) = 0;
    virtual HRESULT SendOnDataChange(IDataObject* data, DWORD reserved, DWORD advf) = 0;
};

/* A new advise holder in *holder (one reference); E_OUTOFMEMORY, E_INVALIDARG for NULL. */
extern "C" {
PLATFORM_MUST_CHECK PLATFORM_API HRESULT
CreateDataAdviseHolder(IDataAdviseHolder** holder) noexcept;
}

/* ---- Drag and drop -------------------------------------------------------------------------- */

class IDropSource : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000121-0000-0000-C000-000000000046}");
    /* S_OK to go on, DRAGDROP_S_DROP to drop, DRAGDROP_S_CANCEL to stop. */
    virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) = 0;
    /* DRAGDROP_S_USEDEFAULTCURSORS, or S_OK when the source showed its own cursor. */
    virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

/* Key states as the drop target hears them (MK_ bits and MK_ALT). */
constexpr DWORD MK_ALT = 0x20;

/* The points are screen points. */
struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

class IDropTarget : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00000122-0000-0000-C000-000000000046}");
    virtual HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
};

/* A drag image: its size, the point of it under the pointer, a bitmap (the helper takes
 * it over) and the colour left out (COLORREF). */
struct SHDRAGIMAGE {
    SIZE sizeDragImage{};
    POINT ptOffset{};
    HBITMAP hbmpDragImage = nullptr;
    COLORREF crColorKey = 0;
};

class IDragSourceHelper : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{DE5BF786-477A-11D2-839D-00C04FD918D0}");
    /* Keeps the image with the data object: SetData (taking ownership) of the format
     * registered as "DragImageBits", which DoDragDrop shows as the dragged picture. On
     * success the bitmap is the helper's (deleted, the field cleared); on failure (the
     * data object refuses it: its SetData's result; E_INVALIDARG for NULL) it stays the
     * caller's. InitializeFromWindow: E_NOTIMPL. */
    virtual HRESULT InitializeFromBitmap(SHDRAGIMAGE* image, IDataObject* data) = 0;
    virtual HRESULT InitializeFromWindow(HWND window, POINT* point, IDataObject* data) = 0;
};

/* The target side: the window system shows the dragged picture itself, so its calls
 * only check their arguments (S_OK, E_INVALIDARG for NULL). */
class IDropTargetHelper : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{4657278B-411B-11D2-839A-00C04FD918D0}");
    virtual HRESULT DragEnter(HWND target, IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT DragOver(POINT* point, DWORD effect) = 0;
    virtual HRESULT Drop(IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT Show(BOOL show) = 0;
};

/* The object behind IDragSourceHelper and IDropTargetHelper. */
constexpr GUID CLSID_DragDropHelper = GUID::Parse("{4657278A-411B-11D2-839A-00C04FD918D0}");

enum : DWORD {
    CLSCTX_INPROC_SERVER = 1,
    CLSCTX_INPROC_HANDLER = 2,
    CLSCTX_LOCAL_SERVER = 4
};

/* OLE for the calling thread: OleInitialize answers S_OK the first time on a thread and
 * S_FALSE when the thread has it already; each call is matched by one OleUninitialize,
 * and the thread has OLE until the last. The reserved argument must be NULL
 * (E_INVALIDARG otherwise). OleUninitialize without OleInitialize does nothing. */
extern "C" {
PLATFORM_API HRESULT OleInitialize(void* reserved) noexcept;
PLATFORM_API void OleUninitialize() noexcept;
}

/* A new object of the class asking for the interface (one reference) in *object. Only
 * CLSID_DragDropHelper exists here (in-process); others give REGDB_E_CLASSNOTREG, an
 * interface it lacks E_NOINTERFACE; *object is NULL on failure. */
extern "C" {
PLATFORM_MUST_CHECK PLATFORM_API HRESULT CoCreateInstance(REFCLSID class_id, IUnknown* outer,
                                                          DWORD context, REFIID iid,
                                                          void** object) noexcept;
}

#endif
