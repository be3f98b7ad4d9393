// File names as text, and files and folders through the platform's path rules.

#include "framework/sysutils.h"
#include "qstring_printer.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace file_routines_tests {

using namespace fw;
using test_support::TempFolder;

namespace {

// Turns a path from the test folder helper into a QString, reading its bytes as UTF-8.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

}

TEST(FileNames, PartsOfAPathTakeBothSeparators)
{
    struct Row {
        const char* path;
        const char* name;
        const char* folder;
        const char* extension;
        const char* as_ini;
    };
    // Only the last dot after the last separator starts an extension: "a.dxf.bak" gives ".bak",
    // and "/a.b/c" gives none. "name." gives ".", and ".hidden" counts wholly as an extension, so
    // it becomes ".ini".
    const Row rows[] = {
        {"/home/u/Vistrel", "Vistrel", "/home/u/", "", "/home/u/Vistrel.ini"},
        {"/home/u/a.dxf.bak", "a.dxf.bak", "/home/u/", ".bak", "/home/u/a.dxf.ini"},
        {"C:\\Parts\\P1.KZV", "P1.KZV", "C:\\Parts\\", ".KZV", "C:\\Parts\\P1.ini"},
        {"/a.b/c", "c", "/a.b/", "", "/a.b/c.ini"},
        {"name.", "name.", "", ".", "name.ini"},
        {".hidden", ".hidden", "", ".hidden", ".ini"},
        {"/folder/", "", "/folder/", "", "/folder/.ini"},
        {"", "", "", "", ".ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromUtf8(row.path);
        EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(row.name));
        EXPECT_EQ(ExtractFilePath(path), QString::fromUtf8(row.folder));
        EXPECT_EQ(ExtractFileExt(path), QString::fromUtf8(row.extension));
        EXPECT_EQ(ChangeFileExt(path, QStringLiteral(".ini")), QString::fromUtf8(row.as_ini));
    }
    // An empty new extension removes the old one together with its dot.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("a/b.c"), QString()), QStringLiteral("a/b"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
    // A trailing backslash already counts as a delimiter, so nothing is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("C:\\a\\")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a"));
}

// Names are bytes: whatever a name holds comes back byte for byte from its text, and
// UTF-8 is read as the characters it means.
TEST(FileNames, NamesOfAnyBytesComeBackByteForByte)
{
    const struct {
        const char* what;
        std::string bytes;
        QString text; // empty: only the way back is checked
    } rows[] = {
        {"ASCII", "/a/b.dxf", QStringLiteral("/a/b.dxf")},
        {"UTF-8", "caf\xC3\xA9.dxf", QString::fromUtf8("caf\xC3\xA9.dxf")},
        {"four bytes", "\xF0\x9F\x98\x80.dxf", QString::fromUtf8("\xF0\x9F\x98\x80.dxf")},
        {"Latin-1 e acute", "caf\xE9.dxf", {}},
        {"a lone continuation byte",
         "a\x80"
         "b",
         {}},
        {"a cut sequence at the end", "a\xE2\x82", {}},
        {"an overlong slash", "\xC0\xAF", {}},
        {"a surrogate in UTF-8", "\xED\xA0\x80", {}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {}},
        {"every high byte",
         [] {
             std::string all;
             for (int b = 0x80; b <= 0xFF; ++b)
                 all += static_cast<char>(b);
             return all;
         }(),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString text = PathFromUtf8(row.bytes);
        // Only rows of valid UTF-8 give a text to expect; for the others only the way back to the
        // same bytes is checked.
        if (!row.text.isEmpty()) {
            EXPECT_EQ(text, row.text);
        }
        EXPECT_EQ(PathToUtf8(text), row.bytes);
    }
    // A lone surrogate that stands for no byte becomes U+FFFD.
    EXPECT_EQ(PathToUtf8(QString(QChar(0xD800))), "\xEF\xBF\xBD");
}

TEST(Files, ExistenceFollowsThePlatformsPathRules)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The file is written in mixed case, and the checks below reach it by other spellings.
    folder.write("Parts/PART.GR", "UNITS : MM\n");
    const QString base = q(folder.path());

    EXPECT_TRUE(FileExists(base + QStringLiteral("/Parts/PART.GR")));
    EXPECT_TRUE(FileExists(base + QStringLiteral("/parts/part.gr")));   // without regard to case
    EXPECT_TRUE(FileExists(base + QStringLiteral("\\Parts\\Part.Gr"))); // '\' separates too
    EXPECT_FALSE(FileExists(base + QStringLiteral("/Parts")));          // a folder is no file
    EXPECT_FALSE(FileExists(base + QStringLiteral("/Parts/PART.KZV")));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(DirectoryExists(base + QStringLiteral("/PARTS")));
    EXPECT_TRUE(DirectoryExists(base + QStringLiteral("/Parts/")));
    EXPECT_FALSE(DirectoryExists(base + QStringLiteral("/Parts/PART.GR")));

    // The deletion finds the file by another case. The helper then checks the real spelling
    // outside the framework's rules, and a second delete fails because nothing is left.
    EXPECT_TRUE(DeleteFile(base + QStringLiteral("/parts/part.gr")));
    EXPECT_FALSE(test_support::exists(folder.path("Parts/PART.GR")));
    EXPECT_FALSE(DeleteFile(base + QStringLiteral("/parts/part.gr")));
}

TEST(Files, ForceDirectoriesMakesEveryMissingLevel)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString base = q(folder.path());
    // The settings folder of a fresh system: two levels, one with blanks.
    const QString settings = base + QStringLiteral("/data/Tarvek/Tarvek CAD Viewer/");
    EXPECT_TRUE(ForceDirectories(settings));
    EXPECT_TRUE(DirectoryExists(settings));
    EXPECT_TRUE(ForceDirectories(settings)); // there already
    // An existing level found without regard to case keeps its spelling.
    EXPECT_TRUE(ForceDirectories(base + QStringLiteral("/DATA/tarvek/New")));
    EXPECT_TRUE(test_support::exists(folder.path("data/Tarvek/New")));
    // The root exists, so this succeeds, while an empty path is refused.
    EXPECT_TRUE(ForceDirectories(QStringLiteral("/")));
    EXPECT_FALSE(ForceDirectories(QString()));

    // A file in the way, and a folder that may not be written.
    folder.write("file", "x");
    // "file" is a file, so no folder can be made below it.
    EXPECT_FALSE(ForceDirectories(base + QStringLiteral("/file/sub")));
    test_support::make_folders(folder.path("locked"));
    // Mode 0500 lets the owner read and enter the folder but not create anything in it.
    ASSERT_EQ(chmod(folder.path("locked").c_str(), 0500), 0);
    // Skipped for root, whose writes permission bits do not stop.
    if (geteuid() != 0) {
        EXPECT_FALSE(ForceDirectories(base + QStringLiteral("/locked/sub/deeper")));
    }
}

TEST(Files, CurrentDirectoryRoundTrips)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    test_support::make_folders(folder.path("Run Here"));
    const QString before = GetCurrentDir();
    ASSERT_FALSE(before.isEmpty());
    // The folder is named in lower case; GetCurrentDir returns it in its real spelling.
    ASSERT_TRUE(SetCurrentDir(q(folder.path()) + QStringLiteral("/run here")));
    EXPECT_EQ(GetCurrentDir(), q(folder.path("Run Here")));
    EXPECT_FALSE(SetCurrentDir(q(folder.path()) + QStringLiteral("/missing")));
    // Restores the process's folder so later tests' relative paths are unaffected.
    EXPECT_TRUE(SetCurrentDir(before));
}

TEST(Files, FileDatesUnpackToDaysSince1899)
{
    // 2024-02-29 13:45:30: date (44 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 15).
    const int32_t packed = ((44 << 9 | 2 << 5 | 29) << 16) | (13 << 11 | 45 << 5 | 15);
    // The day fraction: 13 h 45 min 30 s is 49530 s, divided by 86400.
    EXPECT_DOUBLE_EQ(FileDateToDateTime(packed), 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0);
    // Year 0, month 1, day 1 at midnight gives a whole day count with no fraction.
    EXPECT_DOUBLE_EQ(FileDateToDateTime((0 << 9 | 1 << 5 | 1) << 16), 29221.0); // 1980-01-01
    EXPECT_EQ(FileDateToDateTime(0), 0);                                        // month 0: no date
}

}
