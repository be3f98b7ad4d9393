// The component-object calls of drag and drop: media, the task allocator, the data
// advise holder and the drag-and-drop helper object.

#include "kernel/make_win32_error.h"
#include "user/com_object.h"
#include "user/ole_drag_image.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/user_paint.h"

#include <QtGui/QImage>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace platform::user {
namespace {

// ---- The advise holder --------------------------------------------------------------

void copy_statdata(const STATDATA& from, STATDATA& to)
{
    // The copy takes its own reference to the sink, so each copy must later be passed to
    // forget_statdata once.
    to = from;
    if (to.pAdvSink != nullptr)
        to.pAdvSink->AddRef();
}

// Clearing the pointer after the release lets a second call on the same entry do nothing.
void forget_statdata(STATDATA& entry)
{
    if (entry.pAdvSink != nullptr)
        entry.pAdvSink->Release();
    entry.pAdvSink = nullptr;
}

using StatDataEnumerator =
    SnapshotEnumerator<IEnumSTATDATA, STATDATA, copy_statdata, forget_statdata>;

// Tells one sink of a change: with the data unless it asked for none.
void notify(IAdviseSink* sink, IDataObject* data, FORMATETC format, DWORD advf)
{
    STGMEDIUM medium;
    // When the sink asked for data but the object cannot supply it, the sink is not told at all.
    if ((advf & ADVF_NODATA) == 0 && data != nullptr && FAILED(data->GetData(&format, &medium)))
        return;
    sink->OnDataChange(&format, &medium);
    ReleaseStgMedium(&medium);
}

// Keeps advise connections in a vector in the order they were made; every entry holds one
// reference to its sink, taken when the entry is added and dropped when it is removed.
class AdviseHolder final : public ComObject<IDataAdviseHolder> {
public:
    HRESULT Advise(IDataObject* data, FORMATETC* format, DWORD advf, IAdviseSink* sink,
                   DWORD* connection) override
    {
        // Zeroing first means a failed call never leaves a stale number; numbering starts at 1, so
        // 0 never names a connection.
        if (connection != nullptr)
            *connection = 0;
        if (format == nullptr || sink == nullptr || connection == nullptr)
            return E_INVALIDARG;
        try {
            // The entry is added before the reference is taken, so a failed push leaves the sink's
            // count untouched.
            m_connections.push_back(STATDATA{*format, advf, sink, m_next_connection});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        sink->AddRef();
        *connection = m_next_connection++;
        if ((advf & ADVF_PRIMEFIRST) != 0) {
            // The extra reference keeps the sink alive through the first notification and through
            // the Unadvise below, which drops the list's reference.
            const ComRef<IAdviseSink> keep = ComRef<IAdviseSink>::share(sink);
            // With ADVF_PRIMEFIRST the sink hears about the current data at once, before any
            // change is sent.
            notify(sink, data, *format, advf);
            if ((advf & ADVF_ONLYONCE) != 0)
                Unadvise(*connection);
        }
        return S_OK;
    }

    HRESULT Unadvise(DWORD connection) override
    {
        // Connection numbers only grow, so at most one entry matches.
        for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
            if (entry->dwConnection == connection) {
                IAdviseSink* sink = entry->pAdvSink;
                // The entry leaves the list before its reference goes, so if releasing the sink
                // leads back into the holder, the list no longer names it.
                m_connections.erase(entry);
                sink->Release();
                return S_OK;
            }
        }
        return OLE_E_NOCONNECTION;
    }

    HRESULT EnumAdvise(IEnumSTATDATA** advises) override
    {
        if (advises == nullptr)
            return E_INVALIDARG;
        *advises = nullptr;
        try {
            // Each snapshot entry carries its own sink reference, so the enumerator stays valid if
            // connections change while it is used.
            std::vector<STATDATA> snapshot(m_connections.size());
            for (size_t i = 0; i < m_connections.size(); ++i)
                copy_statdata(m_connections[i], snapshot[i]);
            *advises = new (std::nothrow) StatDataEnumerator(std::move(snapshot));
            // When the enumerator cannot be allocated, the snapshot still holds the references
            // copy_statdata took, and they are dropped here.
            if (*advises == nullptr) {
                for (STATDATA& entry : snapshot)
                    forget_statdata(entry);
                return E_OUTOFMEMORY;
            }
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT SendOnDataChange(IDataObject* data, DWORD /*reserved*/, DWORD advf) override
    {
        // A sink may advise or unadvise while it is told: the round goes over the
        // connections as they were, each kept alive until it has been told.
        std::vector<STATDATA> round;
        try {
            // Sizing the vector up front is the only allocation, so an out-of-memory failure
            // happens before any sink is told or any reference is taken.
            round.resize(m_connections.size());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        for (size_t i = 0; i < m_connections.size(); ++i)
            copy_statdata(m_connections[i], round[i]);
        for (STATDATA& entry : round) {
            // The caller's flags are added to the connection's own, so a caller's ADVF_NODATA
            // withholds data from every sink in this round.
            notify(entry.pAdvSink, data, entry.formatetc, entry.advf | advf);
            // A one-time connection is removed after its first notice; if the sink already
            // unadvised itself during the call, Unadvise finds nothing and the result is ignored.
            if ((entry.advf & ADVF_ONLYONCE) != 0)
                Unadvise(entry.dwConnection);
            forget_statdata(entry);
        }
        return S_OK;
    }

private:
    // Drops the reference still held for each connection that was never unadvised.
    ~AdviseHolder() override
    {
        for (STATDATA& entry : m_connections)
            forget_statdata(entry);
    }

    std::vector<STATDATA> m_connections;
    DWORD m_next_connection = 1;
};

// ---- The drag-and-drop helper ------------------------------------------------------

constexpr size_t kImageHeaderWords = 5;

// Reads the bitmap's pixels (32 bits, top row first) through a DIB copy, so that any
// bitmap the GDI holds will do.
QImage pixels_of(HBITMAP bitmap)
{
    // A bitmap with no width or height gives a null image, which image_block treats as failure.
    BITMAP record{};
    if (GetObjectA(bitmap, sizeof record, &record) == 0 || record.bmWidth <= 0 ||
        record.bmHeight <= 0)
        return {};
    QImage image(record.bmWidth, record.bmHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = record.bmWidth;
    // A negative height asks GetDIBits for a top-down DIB, so its first row lands in the image's
    // first scan line; 32-bit rows need no padding, so they match the QImage rows byte for byte.
    info.bmiHeader.biHeight = -record.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(record.bmHeight), image.bits(),
                               &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Any count other than the full height, such as 15 rows of a 16-row bitmap, counts as failure.
    return rows == record.bmHeight ? image : QImage();
}

// The image block of a drag image (see ole_drag_image.h), or NULL.
HGLOBAL image_block(const SHDRAGIMAGE& image)
{
    const QImage pixels = pixels_of(image.hbmpDragImage);
    if (pixels.isNull())
        return nullptr;
    const auto width = static_cast<uint32_t>(pixels.width());
    const auto height = static_cast<uint32_t>(pixels.height());
    const uint32_t header[kImageHeaderWords] = {
        width, height, static_cast<uint32_t>(image.ptOffset.x),
        static_cast<uint32_t>(image.ptOffset.y), image.crColorKey};
    // A 32 by 32 image needs 4096 pixel bytes plus the 20-byte header.
    const size_t pixel_bytes = size_t{width} * height * 4;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + pixel_bytes);
    // If GlobalAlloc failed, the lock gives null and this branch returns null as well.
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, header, sizeof header);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bytes + sizeof header + size_t{y} * width * 4, pixels.constScanLine(int(y)),
                    size_t{width} * 4);
    GlobalUnlock(block);
    return block;
}

FORMATETC image_format()
{
    FORMATETC format;
    format.cfFormat = static_cast<CLIPFORMAT>(drag_image_format());
    format.dwAspect = DVASPECT_CONTENT;
    // An lindex of -1 asks for the whole content.
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}

// One object for both sides. The source side keeps the image with the data object; the
// target side has nothing to draw here (the window system shows the dragged pixmap),
// so its calls only check what they are given.
class DragDropHelper final : public ComObject<IDragSourceHelper, IDropTargetHelper> {
public:
    // On success, ownership of the bitmap passes to the helper: it is deleted and the caller's
    // handle is cleared, so the caller must not delete it again.
    HRESULT InitializeFromBitmap(SHDRAGIMAGE* image, IDataObject* data) override
    {
        if (image == nullptr || data == nullptr || image->hbmpDragImage == nullptr)
            return E_INVALIDARG;
        // A zero format number means the format could not be registered.
        if (drag_image_format() == 0)
            return E_OUTOFMEMORY;
        HGLOBAL block = image_block(*image);
        if (block == nullptr)
            return E_FAIL;
        FORMATETC format = image_format();
        STGMEDIUM medium;
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = block;
        // With fRelease TRUE the data object owns the block once SetData succeeds.
        const HRESULT stored = data->SetData(&format, &medium, TRUE);
        if (FAILED(stored)) {
            // The caller keeps its bitmap when the helper could not take it.
            GlobalFree(block);
            return stored;
        }
        DeleteObject(image->hbmpDragImage);
        image->hbmpDragImage = nullptr;
        return S_OK;
    }
    HRESULT InitializeFromWindow(HWND /*window*/, POINT* /*point*/, IDataObject* /*data*/) override
    {
        // No image is ever taken from a window.
        return E_NOTIMPL;
    }

    HRESULT DragEnter(HWND /*target*/, IDataObject* data, POINT* point, DWORD /*effect*/) override
    {
        return data != nullptr && point != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT DragOver(POINT* point, DWORD /*effect*/) override
    {
        return point != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT Drop(IDataObject* data, POINT* point, DWORD /*effect*/) override
    {
        return data != nullptr && point != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT Show(BOOL /*show*/) override { return S_OK; }

private:
    ~DragDropHelper() override = default;
};

}

UINT drag_image_format() noexcept
{
    // Registered once, on first use; a failed registration stays 0 for the life of the process.
    static const UINT format = RegisterClipboardFormatA("DragImageBits");
    return format;
}

std::optional<DragImage> drag_image_of(IDataObject* data)
{
    if (data == nullptr || drag_image_format() == 0)
        return std::nullopt;
    FORMATETC format = image_format();
    STGMEDIUM medium;
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::optional<DragImage> result;
    // A medium of any other kind is read as size 0 and yields no image.
    const size_t size = medium.tymed == TYMED_HGLOBAL ? GlobalSize(medium.hGlobal) : 0;
    const auto* bytes =
        size != 0 ? static_cast<const uint8_t*>(GlobalLock(medium.hGlobal)) : nullptr;
    uint32_t header[kImageHeaderWords] = {};
    if (bytes != nullptr && size >= sizeof header) {
        std::memcpy(header, bytes, sizeof header);
        const uint64_t width = header[0];
        const uint64_t height = header[1];
        // The block must hold exactly the pixels its header names, and the image must
        // be one that a surface may have.
        const bool fits = width > 0 && height > 0 && width <= 65536 && height <= 65536 &&
                          size - sizeof header == width * height * 4;
        if (fits) {
            QImage image(int(width), int(height), QImage::Format_ARGB32);
            if (!image.isNull()) {
                // Swaps the COLORREF's red and blue bytes into the image's 0xRRGGBB order, so the
                // COLORREF 0x00FF0000 becomes the key 0x0000FF.
                const uint32_t key =
                    (header[4] & 0xFFu) << 16 | (header[4] & 0xFF00u) | (header[4] >> 16 & 0xFFu);
                for (int y = 0; y < image.height(); ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
                    std::memcpy(row, bytes + sizeof header + size_t(y) * width * 4, width * 4);
                    for (int x = 0; x < image.width(); ++x)
                        row[x] = (row[x] & 0xFFFFFFu) == key ? 0u : (row[x] | 0xFF000000u);
                }
                result =
                    DragImage{image, POINT{LONG(int32_t(header[2])), LONG(int32_t(header[3]))}};
            }
        }
    }
    if (bytes != nullptr)
        GlobalUnlock(medium.hGlobal);
    // The medium is released whether or not an image came out, and in every case after the unlock.
    ReleaseStgMedium(&medium);
    return result;
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API void ReleaseStgMedium(STGMEDIUM* medium) noexcept
{
    if (medium == nullptr)
        return;
    if (medium->pUnkForRelease != nullptr) {
        // The data belongs to whoever handed it out: only its reference goes.
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
        case TYMED_MFPICT:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_FILE:
            // Only the name goes: releasing a medium never deletes a file.
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm != nullptr)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg != nullptr)
                medium->pstg->Release();
            break;
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        default:
            // TYMED_NULL, and enhanced metafiles, which this platform never makes.
            break;
        }
    }
    // Resetting the fields makes a second release of the same medium a no-op.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

PLATFORM_API void* CoTaskMemAlloc(SIZE_T bytes) noexcept
{
    // A block of no bytes still has an address of its own.
    return std::malloc(bytes != 0 ? bytes : 1);
}

PLATFORM_API void CoTaskMemFree(void* block) noexcept
{
    std::free(block);
}

PLATFORM_API HRESULT CreateDataAdviseHolder(IDataAdviseHolder** holder) noexcept
{
    if (holder == nullptr)
        return E_INVALIDARG;
    *holder = new (std::nothrow) AdviseHolder;
    return *holder != nullptr ? S_OK : E_OUTOFMEMORY;
}

PLATFORM_API HRESULT CoCreateInstance(REFCLSID class_id, IUnknown* outer, DWORD context, REFIID iid,
                                      void** object) noexcept
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (class_id != CLSID_DragDropHelper ||
        (context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0)
        return REGDB_E_CLASSNOTREG;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    auto* helper = new (std::nothrow) DragDropHelper;
    if (helper == nullptr)
        return E_OUTOFMEMORY;
    // QueryInterface gives the caller its own reference, and the creation's reference is dropped
    // either way, so the caller ends up holding only the reference that QueryInterface returned.
    const HRESULT answer = helper->QueryInterface(iid, object);
    helper->Release();
    return answer;
}
}
