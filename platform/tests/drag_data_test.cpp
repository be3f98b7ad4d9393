// What drags between programs carry: data objects made from other programs' MIME data
// and back, with their bad entries left out.

#include "ole_test_objects.h"
#include "qt/qt_drag_data.h"
#include "test_support/child_process.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace drag_data_tests {

namespace {

using platform::user::data_object_of;
using platform::user::drop_files_block;
using platform::user::files_of_drop_block;
using platform::user::files_of_uri_list;
using platform::user::mime_data_of;

// Asks the data object for the format in global memory and returns a copy of its bytes, or
// "(none)" when GetData fails. The medium is released after copying, so no call leaves a block
// held.
std::string datum(IDataObject* data, CLIPFORMAT format)
{
    FORMATETC record = ole_test::global_format(format);
    STGMEDIUM medium;
    if (FAILED(data->GetData(&record, &medium)))
        return "(none)";
    std::string bytes = ole_test::bytes_of(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}

TEST(DragData, AUriListKeepsOnlyItsLocalFiles)
{
    struct Row {
        const char* what;
        QByteArray list;
        QList<QString> files;
    };
    const Row rows[] = {
        {"two files, CR LF ends",
         "file:///tmp/a%20b.dxf\r\nfile:///tmp/c.txt\r\n",
         {"/tmp/a b.dxf", "/tmp/c.txt"}},
        {"comments and blank lines", "# a comment\n\n   \nfile:///x\n", {"/x"}},
        {"other schemes", "http://host/a\nmailto:someone\nfile:///y\n", {"/y"}},
        {"garbage", "%%%\n::::\n\xff\xfe\n\x01\x02 file\nfile://\n", {}},
        {"a zero inside a line", QByteArray("file:///a\0b\nfile:///c\n", 22), {"/c"}},
        {"nothing", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(files_of_uri_list(row.list), row.files);
    }
}

TEST(DragData, ADropFilesBlockReadsBackAndABrokenOneGivesNothing)
{
    const QList<QString> files{QStringLiteral("/tmp/ä.dxf"), QStringLiteral("/b")};
    // Round trip through the DROPFILES block with a non-ASCII name, which must come back
    // unchanged.
    const QByteArray block = drop_files_block(files);
    EXPECT_EQ(files_of_drop_block(block), files);
    // Every cut of the block reads as a shorter list or nothing, never past its end.
    for (qsizetype size = 0; size < block.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_LE(files_of_drop_block(block.left(size)).size(), 2);
    }
    // Overwrites the first DWORD, DROPFILES' offset to the file list, with an offset far past the
    // block's end. The reader must then give an empty list.
    QByteArray offset_past_end = block;
    const DWORD far = 0x7FFFFFFF;
    std::memcpy(offset_past_end.data(), &far, sizeof far);
    EXPECT_TRUE(files_of_drop_block(offset_past_end).isEmpty());
}

TEST(DragData, ForeignTextThatIsNoUtf8IsLeftOut)
{
    QMimeData good;
    good.setData(QStringLiteral("text/plain;charset=utf-8"), "Gr\xc3\xbc\xc3\x9f"
                                                             "e");
    // release() hands the data object's reference to the test, which drops it with Release.
    IDataObject* data = data_object_of(good).release();
    // CF_TEXT carries the 7 UTF-8 bytes unchanged plus one terminating zero.
    EXPECT_EQ(datum(data, CF_TEXT), std::string("Gr\xc3\xbc\xc3\x9f"
                                                "e",
                                                7) +
                                        '\0');
    EXPECT_EQ(ole_test::RecordingTarget::text_of(data), u"Grüße");
    data->Release();

    QMimeData bad;
    // Bytes that are not valid UTF-8 give neither text format. In the uri-list beside them, only
    // the line that is no URL is dropped, so /ok still reaches CF_HDROP.
    bad.setData(QStringLiteral("text/plain"), "caf\xe9 \xff\xfe");
    bad.setData(QStringLiteral("text/uri-list"), "not a url\nfile:///ok\n");
    data = data_object_of(bad).release();
    EXPECT_EQ(datum(data, CF_UNICODETEXT), "(none)");
    EXPECT_EQ(datum(data, CF_TEXT), "(none)");
    EXPECT_EQ(files_of_drop_block(QByteArray::fromStdString(datum(data, CF_HDROP))),
              QList<QString>{QStringLiteral("/ok")});
    data->Release();
}

TEST(DragData, ThisProgramsDataGoesOutAsTextFilesAndRegisteredFormats)
{
    ole_test::TestDataObject data;
    data.put_text(u"Grüße");
    data.put(CF_HDROP, drop_files_block({QStringLiteral("/tmp/x y.dxf")}).toStdString());
    // A format registered in this process; on the MIME side its name appears in lower case after
    // "application/x-tarvek-clip;name=".
    const CLIPFORMAT header =
        static_cast<CLIPFORMAT>(RegisterClipboardFormatA("LqListview.Header"));
    data.put(header, std::string("\x01\x02\x03", 3));
    const std::unique_ptr<QMimeData> mime = mime_data_of(&data);
    EXPECT_EQ(mime->text(), QStringLiteral("Grüße"));
    EXPECT_EQ(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/x y.dxf"))});
    EXPECT_EQ(mime->data(QStringLiteral("application/x-tarvek-clip;name=lqlistview.header")),
              QByteArray("\x01\x02\x03", 3));

    // And back: a registered format comes in under its number.
    IDataObject* back = data_object_of(*mime).release();
    // The bytes come back under the same number the registration returned.
    EXPECT_EQ(datum(back, header), std::string("\x01\x02\x03", 3));
    back->Release();

    // A data object that lists no formats is asked for the standard ones.
    data.enumerates = false;
    const std::unique_ptr<QMimeData> standard = mime_data_of(&data);
    EXPECT_EQ(standard->text(), QStringLiteral("Grüße"));
    EXPECT_EQ(standard->urls().size(), 1);
    // A format outside the standard ones is never asked for when nothing is listed.
    EXPECT_FALSE(
        standard->hasFormat(QStringLiteral("application/x-tarvek-clip;name=lqlistview.header")));
}

// Formats that another program's drag names past the registered range get no number:
// they are left out of the data object instead of wrapping onto CF_TEXT, CF_DIB or
// CF_HDROP. The run fills the process's range, so it runs in a child of its own.
TEST(DragData, TypesPastTheRegisteredRangeAreLeftOut)
{
    // The child's exit status is the lambda's return value: 0 when every asked format gave
    // "(none)".
    const int status = test_support::run_in_child([] {
        char name[32];
        // Registers names until a zero comes back, a number at 0xFFFF or above comes back, or the
        // loop cap is reached. CLIPFORMAT is 16 bits, so numbers at that edge are where a wrap
        // would land on the small standard formats.
        for (int index = 0; index < 0x5000; ++index) {
            std::snprintf(name, sizeof name, "filler %d", index);
            const UINT number = RegisterClipboardFormatA(name);
            if (number == 0 || number >= 0xFFFF)
                break;
        }
        QMimeData mime;
        for (int index = 0; index < 20; ++index) {
            std::snprintf(name, sizeof name, "late %d", index);
            mime.setData(QStringLiteral("application/x-tarvek-clip;name=") +
                             QString::fromLatin1(name),
                         "foreign bytes");
        }
        IDataObject* data = data_object_of(mime).release();
        int failed = 0;
        // Format 0 and these standard formats are where a wrapped number would land, so each must
        // answer "(none)".
        for (const CLIPFORMAT format : {CLIPFORMAT{0}, CLIPFORMAT{CF_TEXT}, CLIPFORMAT{CF_DIB},
                                        CLIPFORMAT{CF_UNICODETEXT}, CLIPFORMAT{CF_HDROP}}) {
            if (const std::string bytes = datum(data, format); bytes != "(none)") {
                std::fprintf(stderr, "format %u gives \"%s\"\n", format, bytes.c_str());
                failed = 1;
            }
        }
        data->Release();
        return failed;
    });
    EXPECT_EQ(status, 0);
}

}

}
