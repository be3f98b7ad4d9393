// Component objects for drag-and-drop tests: a data object that keeps global-memory
// data by format, a drop target that records what it hears, a drop source that answers
// as a plain source does, and a counted stand-in for streams and sinks.
#ifndef PLATFORM_TESTS_OLE_TEST_OBJECTS_H
#define PLATFORM_TESTS_OLE_TEST_OBJECTS_H

#include "platform/com.h"
#include "platform/user_input.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ole_test {

// Counts like a component object but is owned by the test (Release never frees), so
// that a test can read its count after everyone else let go.
template <typename... Interfaces>
class Counted : public Interfaces... {
public:
    // Clears *object first so that a miss leaves null, matches IUnknown and then each listed
    // interface through the fold, and on a hit adds a reference that shows in references.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid == IUnknown::IID)
            *object = static_cast<IUnknown*>(this);
        ((iid == Interfaces::IID ? (*object = static_cast<Interfaces*>(this), true) : false), ...);
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Only counts down: the object is never deleted here, so the count may reach zero while the
    // test still holds it.
    ULONG Release() override { return --references; }

    // The count beyond the test's own.
    ULONG references = 0;
};

class CountedStream final : public Counted<IStream> {};

// Asks for the content aspect, all pages (lindex -1) and global memory only; other fields are not
// set.
inline FORMATETC global_format(CLIPFORMAT format)
{
    FORMATETC record;
    record.cfFormat = format;
    record.dwAspect = DVASPECT_CONTENT;
    record.lindex = -1;
    record.tymed = TYMED_HGLOBAL;
    return record;
}

// Copies size bytes into a new movable block; with size zero a block is still made and nothing is
// copied.
inline HGLOBAL block_of(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (size != 0)
        std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Takes the whole GlobalSize of the block; a block that cannot be locked gives an empty string.
inline std::string bytes_of(HGLOBAL block)
{
    const size_t size = GlobalSize(block);
    const auto* memory = static_cast<const char*>(GlobalLock(block));
    std::string bytes(memory != nullptr ? memory : "", memory != nullptr ? size : 0);
    GlobalUnlock(block);
    return bytes;
}

// The formats of a TestDataObject, in the order they were put.
class FormatList final : public IEnumFORMATETC {
public:
    // The count starts at one, the reference that EnumFormatEtc hands to its caller.
    explicit FormatList(std::vector<FORMATETC> formats) : m_formats(std::move(formats)) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    // Deletes itself when the last reference goes; the destructor is private, so Release is the
    // only way to end a list.
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // Copies up to count records from the cursor onward: with three formats, Next(2) gives two and
    // S_OK, then Next(2) gives one and S_FALSE.
    HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override
    {
        ULONG done = 0;
        for (; done < count && m_next < m_formats.size(); ++done)
            formats[done] = m_formats[m_next++];
        if (fetched != nullptr)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    ~FormatList() override = default;
    std::vector<FORMATETC> m_formats;
    size_t m_next = 0;
    ULONG m_references = 1;
};

// Keeps one global-memory block per format; GetData hands out a copy.
class TestDataObject final : public Counted<IDataObject> {
public:
    // Frees the blocks it kept; each block that GetData hands out belongs to its caller.
    ~TestDataObject()
    {
        for (Entry& entry : entries)
            GlobalFree(entry.block);
    }
    // Goes through SetData with release set, so the object takes the block, and refuse_data stops
    // put as well.
    void put(CLIPFORMAT format, const std::string& bytes)
    {
        FORMATETC record = global_format(format);
        STGMEDIUM medium;
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = block_of(bytes.data(), bytes.size());
        SetData(&record, &medium, TRUE);
    }
    // Keeps the terminating zero: "ab" becomes three char16_t units, six bytes.
    void put_text(const std::u16string& text)
    {
        put(CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(text.c_str()),
                                        (text.size() + 1) * sizeof(char16_t)));
    }
    // Points at the copy taken when the format was set; it is good until that format is set again
    // or the object ends.
    const std::string* find(CLIPFORMAT format) const
    {
        for (const Entry& entry : entries) {
            if (entry.format == format)
                return &entry.copy;
        }
        return nullptr;
    }

    // The medium is cleared first so a failure leaves nothing to release; a hit gives a new block
    // made from the copy, not the kept one.
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        *medium = STGMEDIUM();
        if ((format->tymed & TYMED_HGLOBAL) == 0)
            return DV_E_TYMED;
        for (const Entry& entry : entries) {
            if (entry.format == format->cfFormat) {
                medium->tymed = TYMED_HGLOBAL;
                medium->hGlobal = block_of(entry.copy.data(), entry.copy.size());
                return S_OK;
            }
        }
        return DV_E_FORMATETC;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        return find(format->cfFormat) != nullptr ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    // Only global memory given with release is taken; the same format again frees its old block
    // and replaces the entry in place, so put order is kept for EnumFormatEtc.
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        if (refuse_data || medium->tymed != TYMED_HGLOBAL || !release)
            return E_NOTIMPL;
        for (Entry& entry : entries) {
            if (entry.format == format->cfFormat) {
                GlobalFree(entry.block);
                // The bytes are copied at once, so find and GetData read the copy rather than the
                // block.
                entry = Entry{format->cfFormat, medium->hGlobal, bytes_of(medium->hGlobal)};
                return S_OK;
            }
        }
        entries.push_back(Entry{format->cfFormat, medium->hGlobal, bytes_of(medium->hGlobal)});
        return S_OK;
    }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        *formats = nullptr;
        // With enumerates cleared, or for the set direction, no list is given.
        if (direction != DATADIR_GET || !enumerates)
            return E_NOTIMPL;
        std::vector<FORMATETC> list;
        for (const Entry& entry : entries)
            list.push_back(global_format(entry.format));
        *formats = new FormatList(std::move(list));
        return S_OK;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    bool refuse_data = false;
    // Without a list of its formats a data object is asked for the standard ones only.
    bool enumerates = true;

private:
    struct Entry {
        CLIPFORMAT format;
        HGLOBAL block;
        std::string copy;
    };
    std::vector<Entry> entries;
};

// One call that a drop target heard.
struct TargetCall {
    std::string name; // "enter", "over", "leave", "drop"
    POINTL point{};
    DWORD keys = 0;
    IDataObject* data = nullptr;

    // Equality looks at names only, so an expected list of calls can be written from names alone.
    friend bool operator==(const TargetCall& a, const TargetCall& b) { return a.name == b.name; }
};

class RecordingTarget final : public Counted<IDropTarget> {
public:
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        // The effects offered are cut down to those in answer; the same holds in DragOver.
        calls.push_back(TargetCall{"enter", point, keys, data});
        *effect &= answer;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override
    {
        calls.push_back(TargetCall{"over", point, keys, nullptr});
        *effect &= answer;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        calls.push_back(TargetCall{"leave"});
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        calls.push_back(TargetCall{"drop", point, keys, data});
        // The text is read during the call, while the data object is sure to be there.
        dropped_text = text_of(data);
        *effect &= drop_answer;
        return S_OK;
    }

    // The names of the calls, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const TargetCall& call : calls)
            found.push_back(call.name);
        return found;
    }

    // Asks for Unicode text in global memory; null data or a refused request give an empty string.
    static std::u16string text_of(IDataObject* data)
    {
        FORMATETC format = global_format(CF_UNICODETEXT);
        STGMEDIUM medium;
        if (data == nullptr || FAILED(data->GetData(&format, &medium)))
            return {};
        const std::string bytes = bytes_of(medium.hGlobal);
        ReleaseStgMedium(&medium);
        // Two bytes per unit, an odd last byte dropped; the text is cut at the first zero, which
        // takes off the terminator that put_text stores.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }

    // Both answers allow copy, move and link until a test narrows them.
    DWORD answer = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    DWORD drop_answer = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    std::vector<TargetCall> calls;
    std::u16string dropped_text;
};

// Drops when no button is held, quits on Escape, else goes on.
class PlainSource final : public Counted<IDropSource> {
public:
    // Every question is counted; Escape cancels whatever keys are held, no mouse button held means
    // drop, any held button means go on.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        ++questions;
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT GiveFeedback(DWORD effect) override
    {
        // Each effect offered for feedback is kept in order, and the default cursors are asked
        // for.
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

    int questions = 0;
    std::vector<DWORD> feedback;
};

}

#endif
