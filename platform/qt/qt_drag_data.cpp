// Data objects and Qt's MIME data, both ways.

#include "qt/qt_drag_data.h"

#include "user/clipboard_mime.h"
#include "user/ole_drag_image.h"
#include "platform/clipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace platform::user {
namespace {

constexpr char kUriListMime[] = "text/uri-list";
constexpr char kUtf8TextMime[] = "text/plain;charset=utf-8";
constexpr char kTextMime[] = "text/plain";

// lindex -1 asks for the whole datum, and only global memory is requested.
FORMATETC global_format(CLIPFORMAT format)
{
    FORMATETC record;
    record.cfFormat = format;
    record.dwAspect = DVASPECT_CONTENT;
    record.lindex = -1;
    record.tymed = TYMED_HGLOBAL;
    return record;
}

// The bytes of the datum in global memory, or none.
std::optional<QByteArray> global_bytes(IDataObject* data, FORMATETC format)
{
    STGMEDIUM medium;
    // Any medium but global memory yields no bytes; the bytes are copied before the unlock, so the
    // result outlives ReleaseStgMedium below.
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::optional<QByteArray> bytes;
    if (medium.tymed == TYMED_HGLOBAL) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (const void* memory = GlobalLock(medium.hGlobal); memory != nullptr) {
            bytes = QByteArray(static_cast<const char*>(memory), static_cast<qsizetype>(size));
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return bytes;
}

// The formats that the data object lists, and the standard ones it does not list: a data
// object may answer for text or files without listing them (one that lists only what it
// stores, a drag image, say), and a format it cannot give is passed over by the caller.
std::vector<FORMATETC> offered_formats(IDataObject* data)
{
    std::vector<FORMATETC> formats;
    IEnumFORMATETC* raw = nullptr;
    if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &raw)) && raw != nullptr) {
        // Adopted, so the enumerator is released when the block ends.
        const ComRef<IEnumFORMATETC> list = ComRef<IEnumFORMATETC>::adopt(raw);
        FORMATETC format;
        ULONG fetched = 0;
        // A list longer than any data object holds is a broken enumerator.
        constexpr size_t kMostFormats = 1024;
        // Stops at the cap, at the end of the list, or when Next returns anything but one format.
        while (formats.size() < kMostFormats && list->Next(1, &format, &fetched) == S_OK &&
               fetched == 1)
            formats.push_back(format);
    }
    // Missing standard formats are added as plain global-memory requests; global_bytes drops them
    // when the data object cannot give them.
    for (const CLIPFORMAT standard :
         {CLIPFORMAT{CF_UNICODETEXT}, CLIPFORMAT{CF_TEXT}, CLIPFORMAT{CF_HDROP}}) {
        const bool listed =
            std::any_of(formats.begin(), formats.end(),
                        [&](const FORMATETC& format) { return format.cfFormat == standard; });
        if (!listed)
            formats.push_back(global_format(standard));
    }
    return formats;
}

// The bytes up to the first zero (all of them without one).
QByteArray up_to_zero(const QByteArray& bytes)
{
    // For example "ab\0cd" gives "ab".
    const qsizetype end = bytes.indexOf('\0');
    return end >= 0 ? bytes.left(end) : bytes;
}

std::optional<QString> utf8_text(const QByteArray& bytes)
{
    // Stateless decoding reports any invalid sequence, and then the whole text is refused rather
    // than partly kept.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString utf16_text(const QByteArray& bytes)
{
    // An odd trailing byte is dropped, and the units are copied into a char16_t buffer so they are
    // read from aligned storage; e.g. the 7 bytes 'h',0,'i',0,0,0,'x' give 3 units and the text
    // "hi".
    const qsizetype units = bytes.size() / 2;
    std::vector<char16_t> buffer(static_cast<size_t>(units));
    if (units > 0)
        std::memcpy(buffer.data(), bytes.constData(), static_cast<size_t>(units) * 2);
    qsizetype length = 0;
    while (length < units && buffer[static_cast<size_t>(length)] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

QByteArray zero_ended_utf16(const QString& text)
{
    // QString's UTF-16 buffer ends in a zero unit, so size() + 1 units include it: "ab" gives 6
    // bytes.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
    return bytes;
}

// ---- The data object of a drag from another program -----------------------------------

struct Entry {
    FORMATETC format;
    QByteArray bytes;
};

// The copy's ptd is cleared so the enumerator never hands out a target-device pointer it would
// have to free; hence forget_format has nothing to release.
void copy_format(const FORMATETC& from, FORMATETC& to)
{
    to = from;
    to.ptd = nullptr;
}
void forget_format(FORMATETC& /*format*/)
{
}

using FormatEnumerator = SnapshotEnumerator<IEnumFORMATETC, FORMATETC, copy_format, forget_format>;

// Holds byte snapshots per format; every GetData copies one into a fresh global block that the
// caller owns and frees through its medium.
class MimeDataObject final : public ComObject<IDataObject> {
public:
    explicit MimeDataObject(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format == nullptr || medium == nullptr)
            return E_INVALIDARG;
        *medium = STGMEDIUM();
        // QueryGetData has checked the format, medium and aspect, so find below cannot come back
        // null.
        const HRESULT found = QueryGetData(format);
        if (found != S_OK)
            return found;
        const Entry& entry = *find(format->cfFormat);
        // An empty entry asks for a zero-byte block; when the block cannot be locked it is freed
        // and the call fails with out of memory.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(entry.bytes.size()));
        void* memory = GlobalLock(block);
        if (memory == nullptr) {
            GlobalFree(block);
            return E_OUTOFMEMORY;
        }
        if (!entry.bytes.isEmpty())
            std::memcpy(memory, entry.bytes.constData(), static_cast<size_t>(entry.bytes.size()));
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC* /*format*/, STGMEDIUM* /*medium*/) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (format == nullptr)
            return E_INVALIDARG;
        const Entry* entry = find(format->cfFormat);
        if (entry == nullptr)
            return DV_E_FORMATETC;
        if ((format->tymed & TYMED_HGLOBAL) == 0)
            return DV_E_TYMED;
        // An aspect of all ones is taken as any aspect.
        if (format->dwAspect != DVASPECT_CONTENT && format->dwAspect != 0xFFFFFFFFu)
            return DV_E_DVASPECT;
        return S_OK;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC* /*format_in*/, FORMATETC* format_out) override
    {
        // The out format's ptd is cleared before reporting that no canonical form exists.
        if (format_out != nullptr)
            format_out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC* /*format*/, STGMEDIUM* /*medium*/, BOOL /*release*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (formats == nullptr)
            return E_INVALIDARG;
        *formats = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        try {
            std::vector<FORMATETC> list;
            for (const Entry& entry : m_entries)
                list.push_back(entry.format);
            *formats = new FormatEnumerator(std::move(list));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT DAdvise(FORMATETC* /*format*/, DWORD /*advf*/, IAdviseSink* /*sink*/,
                    DWORD* /*connection*/) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT DUnadvise(DWORD /*connection*/) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA** /*advises*/) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private so the object goes only through its reference count.
    ~MimeDataObject() override = default;

    // When two entries share a format, the first one is served.
    const Entry* find(CLIPFORMAT format) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.format.cfFormat == format)
                return &entry;
        }
        return nullptr;
    }

    std::vector<Entry> m_entries;
};

}

QList<QString> files_of_uri_list(const QByteArray& list)
{
    QList<QString> files;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        // Comments and empty lines are part of the format; anything else that is no
        // URL of a local file is a line of another program that means nothing here.
        if (line.isEmpty() || line.startsWith('#') || line.contains('\0'))
            continue;
        // StrictMode refuses malformed URLs, which the next check skips along with URLs that name
        // no local file.
        const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            files.append(path);
    }
    return files;
}

QByteArray drop_files_block(const QList<QString>& files)
{
    DROPFILES head{};
    // The names start right after the header, as UTF-16; each one ends in a zero unit and one more
    // zero unit ends the list, so the file "a" gives the header followed by 'a',0,0,0,0,0.
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    QByteArray block(reinterpret_cast<const char*>(&head), sizeof head);
    for (const QString& file : files)
        block.append(zero_ended_utf16(file));
    block.append(2, '\0');
    return block;
}

QList<QString> files_of_drop_block(const QByteArray& block)
{
    QList<QString> files;
    DROPFILES head{};
    // A block too short for its header, or whose offset points inside the header or past the end,
    // gives no files.
    if (static_cast<size_t>(block.size()) < sizeof head)
        return files;
    std::memcpy(&head, block.constData(), sizeof head);
    if (head.pFiles < sizeof head || head.pFiles > static_cast<DWORD>(block.size()))
        return files;
    const QByteArray names = block.mid(head.pFiles);
    if (head.fWide) {
        std::vector<char16_t> units(static_cast<size_t>(names.size() / 2));
        if (!units.empty())
            std::memcpy(units.data(), names.constData(), units.size() * 2);
        const QString text(reinterpret_cast<const QChar*>(units.data()),
                           static_cast<qsizetype>(units.size()));
        // The first empty name (the double zero, or the end of the block) stops the list; a last
        // name without its zero is still taken.
        for (const QString& name : text.split(QChar(0))) {
            if (name.isEmpty())
                break;
            files.append(name);
        }
        return files;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            break;
        // Narrow names are decoded as UTF-8; one that does not decode is skipped without ending
        // the list.
        if (const std::optional<QString> text = utf8_text(name); text.has_value())
            files.append(*text);
    }
    return files;
}

std::unique_ptr<QMimeData> mime_data_of(IDataObject* data)
{
    auto mime = std::make_unique<QMimeData>();
    std::optional<QString> text;
    std::optional<QString> narrow_text;
    for (FORMATETC format : offered_formats(data)) {
        if ((format.tymed & TYMED_HGLOBAL) == 0)
            continue;
        // The drag image stays in the process and never becomes MIME data.
        if (format.cfFormat == drag_image_format())
            continue;
        const CLIPFORMAT number = format.cfFormat;
        // Registered formats are numbered from 0xC000; other predefined formats have no MIME form
        // here.
        const bool wanted =
            number == CF_UNICODETEXT || number == CF_TEXT || number == CF_HDROP || number >= 0xC000;
        if (!wanted)
            continue;
        const std::optional<QByteArray> bytes = global_bytes(data, format);
        if (!bytes.has_value())
            continue;
        if (number == CF_UNICODETEXT) {
            // The UTF-16 text is kept apart from CF_TEXT so it wins after the loop, whatever order
            // the formats came in.
            text = utf16_text(*bytes);
        } else if (number == CF_TEXT) {
            narrow_text = utf8_text(up_to_zero(*bytes));
        } else if (number == CF_HDROP) {
            QList<QUrl> urls;
            for (const QString& file : files_of_drop_block(*bytes))
                urls.append(QUrl::fromLocalFile(file));
            if (!urls.isEmpty())
                mime->setUrls(urls);
        } else if (const QString type = registered_format_mime(number); !type.isEmpty()) {
            mime->setData(type, *bytes);
        }
    }
    if (text.has_value())
        mime->setText(*text);
    else if (narrow_text.has_value())
        mime->setText(*narrow_text);
    return mime;
}

ComRef<IDataObject> data_object_of(const QMimeData& mime)
{
    std::vector<Entry> entries;
    const QString utf8_type = QString::fromLatin1(kUtf8TextMime);
    const QString text_type = QString::fromLatin1(kTextMime);
    // UTF-8 text is preferred; plain text is also decoded as UTF-8, so text in another encoding
    // gives neither text entry.
    const QString& type = mime.hasFormat(utf8_type) ? utf8_type : text_type;
    if (mime.hasFormat(type)) {
        if (const std::optional<QString> text = utf8_text(up_to_zero(mime.data(type)));
            text.has_value()) {
            // Both text formats come from the same decoded string: CF_UNICODETEXT as zero-ended
            // UTF-16, CF_TEXT as UTF-8 with one zero byte added.
            entries.push_back(Entry{global_format(CF_UNICODETEXT), zero_ended_utf16(*text)});
            QByteArray narrow = text->toUtf8();
            narrow.append('\0');
            entries.push_back(Entry{global_format(CF_TEXT), narrow});
        }
    }
    if (mime.hasFormat(QString::fromLatin1(kUriListMime))) {
        const QList<QString> files =
            files_of_uri_list(mime.data(QString::fromLatin1(kUriListMime)));
        // A URI list that names no local file gives no CF_HDROP entry.
        if (!files.isEmpty())
            entries.push_back(Entry{global_format(CF_HDROP), drop_files_block(files)});
    }
    for (const QString& format_type : mime.formats()) {
        // Zero means the MIME type names no registered format; each other matching type is stored
        // as its raw bytes.
        const UINT number = registered_format_of_mime(format_type);
        if (number == 0 || number == drag_image_format())
            continue;
        entries.push_back(
            Entry{global_format(static_cast<CLIPFORMAT>(number)), mime.data(format_type)});
    }
    // adopt takes over the new object's first reference.
    return ComRef<IDataObject>::adopt(new MimeDataObject(std::move(entries)));
}

}
