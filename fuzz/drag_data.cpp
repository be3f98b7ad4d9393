// Fuzz target of drag data from other programs: the MIME data of a drag (type names,
// text, URI lists, formats registered by name) made into a data object and back, and
// file-drop blocks. The input is a run of records: a byte that picks the type, a length
// byte, then that many bytes (fewer at the input's end):
//  0: text/plain; 1: text/plain;charset=utf-8; 2: text/uri-list;
//  3: a registered format: its name up to the first zero, its data after it;
//  4: any type: its name (Latin-1) up to the first zero, its data after it;
//  5: a file-drop block (CF_HDROP), read alone.
// The bytes of every record are read as a URI list and as a file-drop block too.
// Every format the data object offers is one of text, files or a registered number
// (never a number wrapped onto another standard format), and its text ends in a zero.

#include "platform/clipboard.h"
#include "qt/qt_drag_data.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using platform::user::data_object_of;
using platform::user::drop_files_block;
using platform::user::files_of_drop_block;
using platform::user::files_of_uri_list;
using platform::user::mime_data_of;

constexpr char kRegisteredPrefix[] = "application/x-tarvek-clip;name=";

void check_datum(CLIPFORMAT format, const QByteArray& bytes)
{
    if (format == CF_TEXT && (bytes.isEmpty() || bytes.back() != '\0'))
        __builtin_trap();
    if (format == CF_UNICODETEXT && (bytes.size() < 2 || bytes.size() % 2 != 0 ||
                                     bytes.back() != '\0' || bytes.at(bytes.size() - 2) != '\0'))
        __builtin_trap();
    if (format == CF_HDROP)
        (void)files_of_drop_block(bytes);
}

// Every format the data object lists, each read whole.
void read_data_object(IDataObject* data)
{
    IEnumFORMATETC* list = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &list)) || list == nullptr)
        return;
    FORMATETC format;
    ULONG fetched = 0;
    while (list->Next(1, &format, &fetched) == S_OK && fetched == 1) {
        const CLIPFORMAT number = format.cfFormat;
        if (number != CF_TEXT && number != CF_UNICODETEXT && number != CF_HDROP && number < 0xC000)
            __builtin_trap();
        STGMEDIUM medium;
        if (FAILED(data->GetData(&format, &medium)))
            __builtin_trap(); // listed, so it must be there
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (const void* memory = GlobalLock(medium.hGlobal); memory != nullptr) {
            check_datum(number,
                        QByteArray(static_cast<const char*>(memory), static_cast<qsizetype>(size)));
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
    }
    list->Release();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    QMimeData mime;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t kind = data[at] % 6;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 2),
                               static_cast<qsizetype>(length));
        at += 2 + length;
        (void)files_of_uri_list(bytes);
        (void)files_of_drop_block(bytes);
        const qsizetype zero = bytes.indexOf('\0');
        const QByteArray name = zero >= 0 ? bytes.left(zero) : bytes;
        const QByteArray datum = zero >= 0 ? bytes.mid(zero + 1) : QByteArray();
        switch (kind) {
        case 0:
            mime.setData(QStringLiteral("text/plain"), bytes);
            break;
        case 1:
            mime.setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
            break;
        case 2:
            mime.setData(QStringLiteral("text/uri-list"), bytes);
            break;
        case 3:
            mime.setData(QString::fromLatin1(kRegisteredPrefix) + QString::fromUtf8(name), datum);
            break;
        case 4:
            mime.setData(QString::fromLatin1(name), datum);
            break;
        default: {
            // A block this program builds reads back as the files it was built of.
            const QList<QString> files = files_of_drop_block(bytes);
            if (files_of_drop_block(drop_files_block(files)) != files)
                __builtin_trap();
            break;
        }
        }
    }
    IDataObject* object = data_object_of(mime).release();
    read_data_object(object);
    // And back out, as this program would offer it, and in again.
    const std::unique_ptr<QMimeData> out = mime_data_of(object);
    object->Release();
    IDataObject* again = data_object_of(*out).release();
    read_data_object(again);
    again->Release();
    return 0;
}
