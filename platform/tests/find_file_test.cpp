// Directory scans: the Win32 wildcard rules, the order of entries, what each entry
// reports, and the ends of a scan.

#include "files_test_support.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace find_file_tests {

namespace {

using files_test::invalid_handle;
using test_support::TempFolder;
using test_support::write_file;

// Every name a scan reports, in its order; the last error when it finds nothing.
std::vector<std::string> scan(const std::string& pattern, DWORD* error = nullptr)
{
    // Names go in the order FindNextFileA hands them out, so callers can compare them either as a
    // set or as a sequence.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // FindFirstFileA already fills data with the first match, which is why the loop below is a
    // do-while that records an entry before it asks for the next one.
    const HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // On failure the last error is read at once, before any other platform call can change it. A
    // successful scan always yields at least one name, so an empty vector here always means a
    // failed scan.
    if (find == invalid_handle()) {
        if (error != nullptr)
            *error = GetLastError();
        return names;
    }
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    // The loop stops as soon as FindNextFileA returns false, so this check makes sure it stopped
    // because the entries ran out and not because of some other error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
}

// Every test gets a new TempFolder that holds one empty file for each name in kNames and one empty
// folder, Sub.
class WildcardScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
            write_file(folder.path(name), "");
        test_support::make_folders(folder.path("Sub"));
    }

    // The names cover the wildcard edge cases: no extension, a leading point, several points,
    // mixed case, and a first character that takes two bytes.
    static constexpr const char* kNames[] = {
        "a",
        "a.txt",
        "ab.txt",
        "abc.txt",
        "A.DXF",
        "part.dxf",
        "part.dxf.bak",
        "noext",
        ".hidden",
        "x.y.z",
        "\xC3\xA9.txt" /* é.txt */,
    };
    TempFolder folder;
};

TEST_F(WildcardScan, PatternsFindTheNamesWin32Finds)
{
    struct Row {
        const char* pattern;
        std::set<std::string> names;
    };
    // Besides the created names, a "*" scan also reports the folder's own "." and ".." entries.
    const std::set<std::string> everything = {
        ".",        "..",           "a",     "a.txt",   "ab.txt", "abc.txt",      "A.DXF",
        "part.dxf", "part.dxf.bak", "noext", ".hidden", "x.y.z",  "\xC3\xA9.txt", "Sub"};
    const Row rows[] = {
        {"*", everything},
        {"*.*", everything}, // also the names without a point
        {"*.", {".", "..", "a", "noext", "Sub"}},
        {"*.txt", {"a.txt", "ab.txt", "abc.txt", "\xC3\xA9.txt"}},
        {"*.TXT", {"a.txt", "ab.txt", "abc.txt", "\xC3\xA9.txt"}},
        {"?.txt", {"a.txt", "\xC3\xA9.txt"}}, // one character, not one byte
        {"a?.txt", {"a.txt", "ab.txt"}},      // '?' may match nothing before a point
        {"a??.txt", {"a.txt", "ab.txt", "abc.txt"}},
        {"a?", {"a"}},
        {"a.*", {"a", "a.txt", "A.DXF"}}, // ".*" may match the end
        {"part.*", {"part.dxf", "part.dxf.bak"}},
        {"*.dxf", {"A.DXF", "part.dxf"}},
        {"*.dxf*", {"A.DXF", "part.dxf", "part.dxf.bak"}},
        {"x.*.z", {"x.y.z"}},
        {"no*", {"noext"}},
        {"*b*", {"ab.txt", "abc.txt", "part.dxf.bak", "Sub"}},
        {".*", {".", "..", ".hidden"}},
        {"?", {"a"}}, // not "." and "..": a point is never "any character"
        {"S?B", {"Sub"}},
        {"A.TXT", {"a.txt"}}, // no wildcard: the one entry, as spelt on disk
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        const std::vector<std::string> found = scan(folder.path(row.pattern));
        // The names are compared as sets because order has its own test; a set collapses
        // duplicates, so the size check on the next line is what catches an entry reported twice.
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), row.names);
        EXPECT_EQ(found.size(), row.names.size()) << "no entry twice";
    }
}

TEST_F(WildcardScan, DotsFirstThenByNameWithoutRegardToCase)
{
    // Case is ignored when sorting, so A.DXF comes after "a" (the shorter prefix) and before
    // "a.txt" (d before t). The name starting with a two-byte character sorts after every ASCII
    // name.
    const std::vector<std::string> expected = {
        ".",     "..",       ".hidden",      "a",   "A.DXF", "a.txt",       "ab.txt", "abc.txt",
        "noext", "part.dxf", "part.dxf.bak", "Sub", "x.y.z", "\xC3\xA9.txt"};
    EXPECT_EQ(scan(folder.path("*")), expected);
    // "SUB" in upper case, in backslash form, still finds the folder "Sub". A scan of that empty
    // folder gives only its two dot entries.
    EXPECT_EQ(scan(files_test::windows_form(folder.path("SUB")) + "\\*"),
              (std::vector<std::string>{".", ".."}));
}

TEST_F(WildcardScan, FailuresTellWhatWasMissing)
{
    struct Row {
        std::string pattern;
        DWORD error;
    };
    // When nothing in an existing folder matches, the error is ERROR_FILE_NOT_FOUND. When the part
    // before the pattern is missing or is a file, it is ERROR_PATH_NOT_FOUND. A trailing separator
    // with no pattern after it counts as finding nothing.
    const Row rows[] = {
        {folder.path("nomatch*"), ERROR_FILE_NOT_FOUND},
        {folder.path("missing.txt"), ERROR_FILE_NOT_FOUND},
        {folder.path("missing/*"), ERROR_PATH_NOT_FOUND},
        {folder.path("missing/a.txt"), ERROR_PATH_NOT_FOUND},
        {folder.path("a.txt/*"), ERROR_PATH_NOT_FOUND},
        {folder.path("Sub/"), ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        // None of the expected codes is 0, so starting at 0 makes a scan that never sets the error
        // fail the comparison.
        DWORD error = 0;
        EXPECT_TRUE(scan(row.pattern, &error).empty());
        EXPECT_EQ(error, row.error);
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(nullptr, &data), invalid_handle());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FindFile, EntriesReportAttributesSizesAndTimes)
{
    const TempFolder folder;
    // The size of 1234 bytes is checked later against nFileSizeLow; nFileSizeHigh must stay 0.
    write_file(folder.path("data.bin"), std::string(1234, 'x'));
    test_support::make_folders(folder.path("dir"));
    // The file is opened for writing only so that its times can be set.
    const HANDLE file = CreateFileA(folder.path("data.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, invalid_handle());
    const FILETIME written = files_test::file_time_of(130069660291234567ULL);
    // The creation time is null, so only the last access and last write times are set, both to the
    // same value. The checks below compare the two as tick counts.
    ASSERT_TRUE(SetFileTime(file, nullptr, &written, &written));
    CloseHandle(file);

    WIN32_FIND_DATAA data;
    // An upper-case pattern finds the lower-case file, and it is the only match.
    HANDLE find = FindFirstFileA(folder.path("DATA.*").c_str(), &data);
    ASSERT_NE(find, invalid_handle());
    EXPECT_STREQ(data.cFileName, "data.bin");
    EXPECT_STREQ(data.cAlternateFileName, "");
    // A plain file reports the archive attribute and nothing else.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(files_test::ticks_of(data.ftLastWriteTime), files_test::ticks_of(written));
    EXPECT_EQ(files_test::ticks_of(data.ftLastAccessTime), files_test::ticks_of(written));
    // Once past the only entry, FindNextFileA fails with ERROR_NO_MORE_FILES, and a second call
    // fails again.
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileA(find, &data)) << "and stays at the end";
    EXPECT_TRUE(FindClose(find));
    // Closing the same scan twice fails the second time with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    find = FindFirstFileA(folder.path("*").c_str(), &data);
    ASSERT_NE(find, invalid_handle());
    int folders = 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ++folders;
            EXPECT_EQ(data.nFileSizeLow, 0u) << data.cFileName;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The three folders are ".", ".." and "dir", and each one must report a size of 0.
    EXPECT_EQ(folders, 3) << ". .. dir";

    // A file handle is no scan, and a scan no file.
    const HANDLE pipe_read = nullptr;
    // A null handle is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindNextFileA(pipe_read, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FindFile, TheRootHasNoDotEntries)
{
    // The drive-letter form and the slash form are both treated as the root. Each must list
    // entries, must have no dot entries, and must show "tmp" exactly once.
    for (const char* pattern : {"C:\\*", "/*"}) {
        SCOPED_TRACE(pattern);
        const std::vector<std::string> names = scan(pattern);
        EXPECT_FALSE(names.empty());
        EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "tmp"), 1);
    }
}

}

}
