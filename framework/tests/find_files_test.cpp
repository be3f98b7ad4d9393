// FindFirst / FindNext / FindClose over a folder.

#include "framework/sysutils.h"
#include "qstring_printer.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <utility>
#include <vector>

namespace find_files_tests {

using namespace fw;
using test_support::TempFolder;

namespace {

// One found entry: its name as the search gave it, and whether it is a folder.
struct Entry {
    QString name;
    bool folder;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Lets gtest print an entry in failure messages, with a slash after a folder.
void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << entry.name.toStdString() << (entry.folder ? "/" : "");
}

// Runs one whole search: FindFirst, then FindNext while the result is 0, collecting each record.
// FindFirst's own result is passed out when asked for, and the search ends with FindClose. Every
// call expects the end code 18, so scan is used only where a search ends that way.
std::vector<Entry> scan(const QString& pattern, int32_t attributes, int* first_result = nullptr)
{
    std::vector<Entry> entries;
    TSearchRec record;
    int result = FindFirst(pattern, attributes, record);
    if (first_result != nullptr)
        *first_result = result;
    while (result == 0) {
        entries.push_back({record.Name, (record.Attr & faDirectory) != 0});
        result = FindNext(record);
    }
    EXPECT_EQ(result, 18); // no more files
    FindClose(record);
    return entries;
}

}

TEST(FindFiles, EntriesComeInCaseInsensitiveOrderWithoutDotEntries)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // ".hidden.dxf" starts with a dot; of the scans below, only the faAnyFile one lists it.
    for (const char* name : {"b.dxf", "A.DXF", "c.KZV", "a2.dxf", ".hidden.dxf"})
        folder.write(name, "x");
    folder.write("Sub/inner.dxf", "x");
    folder.write("apple/inner.dxf", "x");
    const QString base = QString::fromStdString(folder.path());

    // The order ignores case, so "A.DXF" comes before "a2.dxf" and "apple", and "Sub" comes last;
    // "." and ".." never appear.
    EXPECT_EQ(scan(base + QStringLiteral("/*.*"), faAnyFile),
              (std::vector<Entry>{{".hidden.dxf", false},
                                  {"A.DXF", false},
                                  {"a2.dxf", false},
                                  {"apple", true},
                                  {"b.dxf", false},
                                  {"c.KZV", false},
                                  {"Sub", true}}));
    // Folders and hidden entries only when asked for; the pattern ignores case.
    EXPECT_EQ(scan(base + QStringLiteral("/*.dxf"), faArchive | faReadOnly),
              (std::vector<Entry>{{"A.DXF", false}, {"a2.dxf", false}, {"b.dxf", false}}));
    // faDirectory adds the folders to the plain files, which are listed anyway; the hidden file is
    // still left out.
    EXPECT_EQ(scan(base + QStringLiteral("/*"), faDirectory), (std::vector<Entry>{{"A.DXF", false},
                                                                                  {"a2.dxf", false},
                                                                                  {"apple", true},
                                                                                  {"b.dxf", false},
                                                                                  {"c.KZV", false},
                                                                                  {"Sub", true}}));
}

// A name that is no UTF-8 is found, and its text opens the same file again.
TEST(FindFiles, NamesThatAreNoUtf8AreFoundByteForByte)
{
    const TempFolder folder;
    const std::string name = "caf\xE9.dxf";
    folder.write(name, "x");
    const std::vector<Entry> entries =
        scan(QString::fromStdString(folder.path()) + QStringLiteral("/*.*"), faAnyFile);
    ASSERT_EQ(entries.size(), 1u);
    // The found text turns back into exactly the bytes written, and that same text finds the file
    // again.
    EXPECT_EQ(PathToUtf8(entries[0].name), name);
    EXPECT_TRUE(
        FileExists(QString::fromStdString(folder.path()) + QLatin1Char('/') + entries[0].name));
}

TEST(FindFiles, RecordsCarrySizeAndLocalTime)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.write("part.gr", "12345");
    // 2021-06-15 10:20:30 local time.
    std::tm parts{};
    // tm_year counts from 1900 and tm_mon from 0, so these mean 2021 and June. tm_isdst -1 lets
    // mktime decide on daylight saving.
    parts.tm_year = 121;
    parts.tm_mon = 5;
    parts.tm_mday = 15;
    parts.tm_hour = 10;
    parts.tm_min = 20;
    parts.tm_sec = 30;
    parts.tm_isdst = -1;
    const utimbuf times{std::mktime(&parts), std::mktime(&parts)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    TSearchRec record;
    ASSERT_EQ(FindFirst(QString::fromStdString(folder.path()) + QStringLiteral("/PART.GR"),
                        faAnyFile, record),
              0);
    // The pattern was upper case, but the record gives the name as spelled on disk.
    EXPECT_EQ(record.Name, QStringLiteral("part.gr"));
    // Five bytes were written.
    EXPECT_EQ(record.Size, 5);
    EXPECT_EQ(record.Attr & faDirectory, 0);
    // The packed Time is local: it unpacks to the 10:20:30 set above, on day 44362.
    EXPECT_DOUBLE_EQ(FileDateToDateTime(record.Time),
                     44362.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
    FindClose(record);
    EXPECT_EQ(FindNext(record), 18); // a closed scan finds nothing more
}

TEST(FindFiles, MissingFoldersAndEmptyResultsGiveWin32Errors)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString base = QString::fromStdString(folder.path());
    TSearchRec record;
    EXPECT_EQ(FindFirst(base + QStringLiteral("/*.dxf"), faAnyFile, record), 2); // nothing matches
    EXPECT_EQ(FindFirst(base + QStringLiteral("/none/*.dxf"), faAnyFile, record), 3); // no folder
    // Makes "only" hold one subfolder and no files.
    folder.write("only/Sub/x", "x");
    int first = 0;
    EXPECT_TRUE(
        scan(base + QStringLiteral("/only/*"), faArchive, &first).empty()); // all filtered out
    // The first result is 18 rather than 2: an entry matched the pattern, but faArchive left the
    // folder out.
    EXPECT_EQ(first, 18);
}

}
