/*
 * Checks the path helpers and assigns against fixed inputs. It covers normalising, joining with
 * AddPart, expanding to a full name, extracting and splitting drive, folder, name and extension,
 * comparing names, and expanding assign names into paths. Separators come from the live system
 * locale. WindowsConventions swaps in backslash, slash and colon for one test and restores the old
 * values when it goes out of scope; tests without it run with the default conventions, which write
 * '/'. Strings the library allocates are copied and freed by take, and the Assigns fixture removes
 * the assign names its tests create so they do not carry into the next test.
 */
#include "osmark/assigns.h"
#include "osmark/directories.h"
#include "osmark/errors.h"
#include "osmark/locale.h"
#include "osmark/memory.h"
#include "osmark/paths.h"

#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace paths_tests {

namespace {

// Puts the Windows path conventions into the live locale for one test.
class WindowsConventions {
public:
    // Members initialise in declaration order, so m_locale is set before the saved values are read
    // through it. The locale then points into m_path and m_volume, so this object must outlive
    // every call made under these conventions.
    WindowsConventions()
        : m_locale(GetSystemLocale()), m_saved_path(m_locale->loc_PathSeparators),
          m_saved_volume(m_locale->loc_VolumeSeparators),
          m_saved_root(m_locale->loc_RootAfterVolume)
    {
        m_locale->loc_PathSeparators = m_path;
        m_locale->loc_VolumeSeparators = m_volume;
        m_locale->loc_RootAfterVolume = 1;
    }
    ~WindowsConventions()
    {
        m_locale->loc_PathSeparators = m_saved_path;
        m_locale->loc_VolumeSeparators = m_saved_volume;
        m_locale->loc_RootAfterVolume = m_saved_root;
    }

private:
    Locale* m_locale;
    char* m_saved_path;
    char* m_saved_volume;
    uint32_t m_saved_root;
    // The first character is the one written: the rows below show a '/' coming out as a backslash.
    char m_path[3] = {'\\', '/', '\0'};
    char m_volume[2] = {':', '\0'};
};

// Takes ownership of a string from AllocStr.
std::string take(char* s)
{
    // A null string fails the test and comes back as "<null>", so the comparison after it still
    // has something to show.
    EXPECT_NE(s, nullptr);
    std::string copy = s != nullptr ? s : "<null>";
    FreeStr(s);
    return copy;
}

// NormalisePath edits the buffer in place and may shorten it. The std::string still counts the
// original length, so the result is rebuilt from c_str() to stop at the written terminator.
std::string normalised(const char* path)
{
    std::string buffer = path;
    EXPECT_NE(NormalisePath(buffer.data()), nullptr);
    return buffer.c_str();
}

TEST(Paths, NormaliseWithWindowsConventions)
{
    WindowsConventions windows;
    struct Row {
        const char* path;
        const char* expected;
    };
    // Each '.' part goes, and each '..' removes the part before it. A '..' with nothing before it
    // is kept, a leading separator is dropped, and a trailing '..' is left as it is. In the
    // doubled-separator row the '..' removes the empty part between the two separators.
    const Row rows[] = {
        {"C:/a/b/../c", "C:\\a\\c"},
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"a\\..\\b", "b"},
        {"\\..\\x", "x"},
        {"a\\b\\c\\..\\..\\d", "a\\d"},
        {"..\\x", "..\\x"},
        {"x\\..\\..\\y", "..\\y"},
        {"\\.\\b", "b"},
        {"a\\b\\..", "a\\b\\.."},
        {"a\\\\..\\b", "a\\b"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(normalised(row.path), row.expected);
    }
    EXPECT_EQ(NormalisePath(nullptr), nullptr);
}

TEST(Paths, NormaliseWithLinuxDefaults)
{
    EXPECT_EQ(normalised("/home/u/../v/a.dxf"), "/home/v/a.dxf");
    EXPECT_EQ(normalised("dir\\sub/./x"), "dir/sub/x") << "'\\' is accepted and written as '/'";
    // The extracted path keeps its trailing separator.
    char* path = ExtractFilePath("/home/v/a.dxf");
    EXPECT_EQ(take(path), "/home/v/");
}

TEST(Paths, AddPartJoinsReplacesAndRefuses)
{
    WindowsConventions windows;
    struct Row {
        const char* path;
        const char* component;
        uint32_t size;
        int32_t result;
        const char* expected;
    };
    // A component with a drive, or a server path, replaces the path. One starting with a single
    // separator is joined, not treated as a root. The result abc\de needs six characters and a
    // terminator, so size 7 fits and 6 is refused with the buffer unchanged. An empty component is
    // refused.
    const Row rows[] = {
        {"C:\\dir\\", "x.txt", 64, 1, "C:\\dir\\x.txt"},
        {"C:\\dir", "D:\\y", 64, 1, "D:\\y"},
        // A server path replaces the path whole, both leading separators kept.
        {"C:\\dir", "\\\\srv\\share\\x", 64, 1, "\\\\srv\\share\\x"},
        {"C:\\dir", "\\\\srv\\share\\x", 14, 0, ""},
        {"", "x", 64, 1, "x"},
        {"a", "\\b", 64, 1, "a\\b"},
        {"abc", "de", 7, 1, "abc\\de"},
        {"abc", "de", 6, 0, "abc"},
        {"abc", "", 64, 0, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " + " + row.component);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", row.path);
        EXPECT_EQ(AddPart(buffer, row.component, row.size), row.result);
        EXPECT_STREQ(buffer, row.expected);
    }
}

TEST(Paths, AddPartKeepsTheLinuxRoot)
{
    char buffer[32] = "/";
    // Joining to the bare root adds no second separator.
    EXPECT_EQ(AddPart(buffer, "etc", sizeof buffer), 1);
    EXPECT_STREQ(buffer, "/etc");
    // A server path of the Linux conventions replaces the path as it stands.
    EXPECT_EQ(AddPart(buffer, "//srv/share/x", sizeof buffer), 1);
    EXPECT_STREQ(buffer, "//srv/share/x");
}

// A name from the root or with a drive stands as it is; any other joins the current
// directory.
TEST(Paths, ExpandFileNameKeepsRootedNames)
{
    // Read first so that the relative case can be built from it; this string is freed with
    // FreeVec.
    char* current = GetCurrentDirName();
    ASSERT_NE(current, nullptr);
    const std::string folder = current;
    FreeVec(current);
    EXPECT_EQ(take(ExpandFileName("/tmp/x")), "/tmp/x");
    EXPECT_EQ(take(ExpandFileName("//srv/share/x")), "//srv/share/x");
    // When the current folder is the root, no separator is added, so the expected name is /x.dxf,
    // not //x.dxf.
    EXPECT_EQ(take(ExpandFileName("x.dxf")), folder + (folder == "/" ? "" : "/") + "x.dxf");
    EXPECT_EQ(ExpandFileName(""), nullptr);
    // Switched here, so the calls above use the default conventions and those below read C: as a
    // drive.
    WindowsConventions windows;
    EXPECT_EQ(take(ExpandFileName("C:\\a\\b")), "C:\\a\\b");
    EXPECT_EQ(take(ExpandFileName("\\\\srv\\share\\x")), "\\\\srv\\share\\x");
}

TEST(Paths, ExtractionFunctions)
{
    WindowsConventions windows;
    EXPECT_EQ(take(ExtractFilePath("C:\\a\\b.dxf")), "C:\\a\\");
    EXPECT_EQ(take(ExtractFileDir("C:\\a\\b.dxf")), "C:\\a");
    EXPECT_EQ(take(ExtractFileName("C:\\a\\b.dxf")), "b.dxf");
    EXPECT_EQ(take(ExtractFileExt("C:\\a\\b.dxf")), "dxf");
    // The dot in a.b comes before the last separator, so c has no extension, and ChangeFileExt
    // below appends .x to c.
    EXPECT_EQ(take(ExtractFileExt("C:\\a.b\\c")), "");
    EXPECT_EQ(take(ExtractFileDrive("C:\\a\\b.dxf")), "C:");
    // A server path's drive is the server and share; with no share it is just the server.
    EXPECT_EQ(take(ExtractFileDrive("\\\\srv\\share\\d")), "\\\\srv\\share");
    EXPECT_EQ(take(ExtractFileDrive("\\\\srv")), "\\\\srv");
    EXPECT_EQ(take(ExtractFilePath("name")), "");
    EXPECT_EQ(take(ExtractFileName("name")), "name");

    EXPECT_EQ(take(ChangeFileExt("C:\\a\\b.dxf", "bak")), "C:\\a\\b.bak");
    // A leading dot in the new extension is not doubled, and a null extension removes the old one
    // with its dot.
    EXPECT_EQ(take(ChangeFileExt("C:\\a\\b.dxf", ".bak")), "C:\\a\\b.bak");
    EXPECT_EQ(take(ChangeFileExt("C:\\a\\b.dxf", nullptr)), "C:\\a\\b");
    EXPECT_EQ(take(ChangeFileExt("C:\\a.b\\c", "x")), "C:\\a.b\\c.x");
}

TEST(Paths, SplitPathAndSplitName)
{
    WindowsConventions windows;
    char drive[64], dir[64], name[64], ext[64];
    // For a server path the drive takes server and share, dir keeps its trailing separator and ext
    // keeps its leading dot.
    SplitPath("\\\\srv\\share\\d\\f.txt", drive, dir, name, ext);
    EXPECT_STREQ(drive, "\\\\srv\\share");
    EXPECT_STREQ(dir, "d\\");
    EXPECT_STREQ(name, "f");
    EXPECT_STREQ(ext, ".txt");
    SplitPath("f", drive, dir, name, ext);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "f");
    EXPECT_STREQ(ext, "");

    char part[8];
    // The part is copied with its separator, and the return is the index just past that separator,
    // or -1 for the last part. In a/bc/d the first '/' is at 1, giving 2; from 2 the next '/' is
    // at 4, giving 5.
    EXPECT_EQ(SplitName("a/bc/d", '/', part, 0, sizeof part), 2);
    EXPECT_STREQ(part, "a/");
    EXPECT_EQ(SplitName("a/bc/d", '/', part, 2, sizeof part), 5);
    EXPECT_STREQ(part, "bc/");
    EXPECT_EQ(SplitName("a/bc/d", '/', part, 5, sizeof part), -1);
    EXPECT_STREQ(part, "d");
    // A 4-byte buffer cuts abcdef/ to abc and a terminator, but the return is still 7, past the
    // '/' at index 6.
    EXPECT_EQ(SplitName("abcdef/x", '/', part, 0, 4), 7) << "cut to the buffer";
    EXPECT_STREQ(part, "abc");
    EXPECT_EQ(SplitName("ab", '/', nullptr, 9, 0), -1);
    EXPECT_EQ(SplitName(nullptr, '/', part, 0, sizeof part), -1);
}

TEST(Paths, MakePathCountsAndBuilds)
{
    WindowsConventions windows;
    char buffer[64];
    // The count includes the terminator: C:\data\part.txt is 16 characters, so 17. The same count
    // comes back with no buffer, so a caller can size one first.
    EXPECT_EQ(MakePath(buffer, sizeof buffer, "C", "data", "part", "txt"), 17);
    EXPECT_STREQ(buffer, "C:\\data\\part.txt");
    EXPECT_EQ(MakePath(nullptr, 0, "C", "data", "part", "txt"), 17);
    std::strcpy(buffer, "junk");
    EXPECT_EQ(MakePath(buffer, 16, "C", "data", "part", "txt"), 17);
    EXPECT_STREQ(buffer, "") << "a result that does not fit leaves an empty string";
    // A folder already ending in its separator gets none added, and the name's own .old gives way
    // to the extension: a\x.new is 7 characters plus the terminator.
    EXPECT_EQ(MakePath(buffer, sizeof buffer, nullptr, "a\\", "x.old", "new"), 8);
    EXPECT_STREQ(buffer, "a\\x.new");
}

TEST(Paths, PointersIntoAPath)
{
    WindowsConventions windows;
    const char* path = "C:\\a\\b.dxf";
    // In C:\a\b.dxf the last separator is at 4 and the name starts at 5; a bare name gives its own
    // start for both.
    EXPECT_EQ(FilePart(path), path + 5);
    EXPECT_EQ(PathPart(path), path + 4);
    const char* bare = "name";
    EXPECT_EQ(FilePart(bare), bare);
    EXPECT_EQ(PathPart(bare), bare);
    // LastDelimiter gives the index of the last character from the set, or -1 for an empty string.
    // IsDelimiter tests one index and gives 0 past the end.
    EXPECT_EQ(LastDelimiter("\\:", path), 4);
    EXPECT_EQ(LastDelimiter("\\", ""), -1);
    EXPECT_EQ(IsDelimiter("\\", path, 2), 1);
    EXPECT_EQ(IsDelimiter("\\", path, 99), 0);
}

TEST(Paths, FileNameCmpIgnoresCaseSeparatorsAndATrailingSeparator)
{
    WindowsConventions windows;
    EXPECT_EQ(FileNameCmp("C:\\Dir\\", "c:/dir"), 0);
    EXPECT_LT(FileNameCmp("a", "b"), 0);
}

TEST(Paths, FileNameCmpWithoutMemoryFailsRatherThanTellsADifference)
{
    // Names compared before their normalisation differ where the places are the same;
    // the normalisation's own memory comes from the standard library.
    WindowsConventions windows;
    test_support::SweepOptions options;
    options.new_fails = test_support::NewFails::Yes;
    // Each run must either compare equal or give -1 with IoErrNoMemory, never another nonzero
    // result claiming the names differ; the sweep must make at least one run.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<int32_t> {
            SetIoErr(IoErrNone);
            const int32_t result = arm([&] { return FileNameCmp("C:\\Dir\\Sub", "c:/dir/sub"); });
            if (result != 0) {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(IoErr(), IoErrNoMemory);
                return std::nullopt;
            }
            return result;
        },
        options);
    EXPECT_GT(counts.runs, 0u);
}

class Assigns : public ::testing::Test {
protected:
    // Removes every name the tests below assign, whether or not a test got as far as assigning it.
    void TearDown() override
    {
        (void)AssignPath("Work", nullptr); // taking away: it may not be there
        (void)AssignPath("A", nullptr);    // taking away: it may not be there
        (void)AssignPath("B", nullptr);    // taking away: it may not be there
        (void)AssignPath("C", nullptr);    // taking away: it may not be there
    }
};

TEST_F(Assigns, ExpandIntoBuffersOfEverySize)
{
    WindowsConventions windows;
    // The colon in Work: is not part of the name, and lookup ignores case, so work: finds it.
    ASSERT_EQ(AssignPath("Work:", "D:\\Jobs"), 1);
    char buffer[100];
    // 14 is the 13 characters of D:\Jobs\a.dxf plus the terminator. A separator right after the
    // colon is not doubled.
    EXPECT_EQ(AssignExpand("work:a.dxf", buffer, sizeof buffer), 14);
    EXPECT_STREQ(buffer, "D:\\Jobs\\a.dxf");
    EXPECT_EQ(AssignExpand("work:\\a.dxf", buffer, sizeof buffer), 14);
    EXPECT_STREQ(buffer, "D:\\Jobs\\a.dxf");

    char exact[14];
    EXPECT_EQ(AssignExpand("work:a.dxf", exact, sizeof exact), 14);
    EXPECT_STREQ(exact, "D:\\Jobs\\a.dxf");

    char short_buffer[14];
    std::memset(short_buffer, 'x', sizeof short_buffer);
    // With room for 13, twelve characters are written with no terminator, and 14 still comes back
    // so the caller can tell it was too small.
    EXPECT_EQ(AssignExpand("work:a.dxf", short_buffer, 13), 14);
    EXPECT_EQ(std::string(short_buffer, 12), "D:\\Jobs\\a.dx");
    EXPECT_EQ(short_buffer[12], 'x') << "no terminator when it does not fit";

    EXPECT_EQ(AssignExpand("work:a.dxf", nullptr, 0), 14);
    // A path that ends in a separator other than the first one: counting reserves a
    // separator that the expansion does not write.
    ASSERT_EQ(AssignPath("Work", "D:\\Jobs/"), 1);
    EXPECT_EQ(AssignExpand("work:a.dxf", buffer, sizeof buffer), 14);
    EXPECT_EQ(AssignExpand("work:a.dxf", nullptr, 0), 15);
    // No assign named C exists, so C:\x is copied as it is: 4 characters plus the terminator.
    EXPECT_EQ(AssignExpand("C:\\x", buffer, sizeof buffer), 5) << "no assign C: unchanged";
    EXPECT_STREQ(buffer, "C:\\x");
    EXPECT_EQ(AssignExpand(nullptr, buffer, sizeof buffer), 1);
}

TEST_F(Assigns, NamesAreTrimmedAndSorted)
{
    IoErr();
    // A name that is only blanks is invalid; a null name is a missing argument.
    EXPECT_EQ(AssignPath("  ", "x"), 0);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);
    EXPECT_EQ(AssignPath(nullptr, "x"), 0);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);

    // ' B ' is trimmed to B and a: loses its colon. The list is kept sorted ignoring case, so the
    // walk reads aBC even though a was added after B.
    ASSERT_EQ(AssignPath(" B ", "b"), 1);
    ASSERT_EQ(AssignPath("a:", "a"), 1);
    ASSERT_EQ(AssignPath("C", "c"), 1);
    std::string order;
    // The walk stops at the node whose successor is null, so that node's name is never read.
    for (Node* n = GetAssignList()->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ)
        order += n->ln_Name;
    EXPECT_EQ(order, "aBC");

    const char* path = nullptr;
    uint32_t active = 0;
    // Lookup ignores case and everything after the colon, and reports this assign as active.
    EXPECT_EQ(AssignFind("b:anything", &path, &active), 1);
    EXPECT_STREQ(path, "b");
    EXPECT_EQ(active, 1u);
    ASSERT_EQ(AssignPath("b", "new"), 1) << "replaces";
    EXPECT_EQ(AssignFind("B", &path, nullptr), 1);
    EXPECT_STREQ(path, "new");
    EXPECT_EQ(AssignPath("B", nullptr), 1);
    EXPECT_EQ(AssignPath("B", nullptr), 1) << "removing nothing still succeeds";
    // After removal, the lookup gives 0 and IoErrObjectNotFound.
    EXPECT_EQ(AssignFind("B", &path, nullptr), 0);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
}

TEST_F(Assigns, UserAssignsHideSystemAssignsAndChainsExpand)
{
    // A user assign of the same name hides the system one, and removing it makes the system one
    // visible again.
    AddSystemAssign("Sysdir", "/system/place");
    char buffer[128];
    EXPECT_GT(AssignExpand("SYSDIR:f", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/system/place/f");
    ASSERT_EQ(AssignPath("Sysdir", "/mine"), 1);
    EXPECT_GT(AssignExpand("SYSDIR:f", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/mine/f");
    ASSERT_EQ(AssignPath("Sysdir", nullptr), 1);
    EXPECT_GT(AssignExpand("SYSDIR:f", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/system/place/f") << "visible again";

    // A's path starts with another assign, so expansion goes through B: A:file becomes
    // /base/inner/file.
    ASSERT_EQ(AssignPath("A", "B:inner"), 1);
    ASSERT_EQ(AssignPath("B", "/base"), 1);
    char* expanded = AllocExpandedPath("A:file");
    EXPECT_EQ(take(expanded), "/base/inner/file");
}

TEST_F(Assigns, AssignsThatReferToEachOtherFailInsteadOfLooping)
{
    ASSERT_EQ(AssignPath("A", "B:x"), 1);
    ASSERT_EQ(AssignPath("B", "A:y"), 1);
    char buffer[256];
    IoErr();
    // A and B expand into each other, so expansion stops with 0 and IoErrSystemLimit, and
    // AllocExpandedPath gives null.
    EXPECT_EQ(AssignExpand("A:z", buffer, sizeof buffer), 0);
    EXPECT_EQ(IoErr(), IoErrSystemLimit);
    EXPECT_EQ(AllocExpandedPath("A:z"), nullptr);
}

}

}
