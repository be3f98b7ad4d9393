/*
 * Tests reading and rewriting settings files through ReadEnvString and WriteEnvString: how
 * sections, keys, escapes and NUL-separated lists are read, how a rewrite places, replaces and
 * removes entries and turns every line ending into CRLF, which names and keys are refused, where a
 * bare name is looked up, and how a failed write leaves the file as it was. The Settings fixture
 * writes each test file into its own temporary folder and turns ReadEnvString's buffer and length
 * into a std::string. Tests that pass a bare name such as "prefs" write into the ENV folder
 * instead, which TearDown clears.
 */
#include "osmark/errors.h"
#include "osmark/library.h"
#include "osmark/settings.h"

#include "settings_test_support.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace settings_tests {

namespace {

using settings_test::env_folder;
using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// Settings files in a folder of the test, named by their full paths, and "prefs" files
// under ENV: removed afterwards.
class Settings : public ::testing::Test {
protected:
    // "prefs" has no folder, so its file lands in the shared ENV folder rather than the temporary
    // one; the error_code overload keeps a missing file from throwing.
    void TearDown() override
    {
        std::error_code error;
        for (const char* name : {"prefs.env", "prefs.bak"})
            std::filesystem::remove(env_folder() + "/" + name, error);
    }

    // Every call with the default name overwrites the same s.env, so each row of RewriteCases
    // starts from its own content.
    std::string file(const std::string& content, const char* name = "s.env") const
    {
        const std::string path = m_folder.path(name);
        write_file(path, content);
        return path;
    }

    // ReadEnvString returns the full length of the answer, which may exceed the buffer; it is
    // clamped to 255 here, so a 3000-byte value comes back as 255 characters, and a negative
    // length gives an empty string.
    static std::string read(const std::string& path, const char* section, const char* key,
                            const char* fallback = "<default>")
    {
        char buffer[256];
        const int32_t length =
            ReadEnvString(path.c_str(), section, key, fallback, buffer, sizeof buffer);
        // Lists hold NULs: the length tells where the answer ends, within the buffer.
        return std::string(
            buffer, std::min<size_t>(static_cast<size_t>(std::max(length, 0)), sizeof buffer - 1));
    }

    TempFolder m_folder;
};

// The file of the rewrite example.
const char kDisplayAndDirs[] =
    "[Display]\r\nWidth=10\r\nHeight=20\r\n\r\n[Dirs]\r\nLast=C:\\\\x\r\n";

// A name without a point gets ".env" added and, having no folder, goes to the ENV folder; a new
// file ends with an empty line, and the read back shows that section and key are matched without
// regard to case.
TEST_F(Settings, ANewFileHoldsTheSectionTheEntryAndAnEmptyLine)
{
    EXPECT_EQ(WriteEnvString("prefs", "Display", "Left", "10"), 1);
    EXPECT_EQ(read_file(env_folder() + "/prefs.env"), "[Display]\r\nLeft=10\r\n\r\n");
    EXPECT_EQ(read("prefs", "display", "LEFT"), "10");
}

// "display"/"HEIGHT" matches "[Display]"/"Height": the header keeps its spelling but the entry is
// written with the caller's key. The blank line after the section comes out doubled, which is why
// two empty lines precede [Dirs].
TEST_F(Settings, RewriteReplacesTheEntryAndTidiesTheFile)
{
    const std::string path = file(kDisplayAndDirs);
    EXPECT_EQ(WriteEnvString(path.c_str(), "display", "HEIGHT", "30"), 1);
    EXPECT_EQ(read_file(path),
              "[Display]\r\nWidth=10\r\nHEIGHT=30\r\n\r\n\r\n[Dirs]\r\nLast=C:\\\\x\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder.path("s.bak")))
        << "the backup goes when the file is whole";
}

// A null value removes the key and a null key removes the whole section. A section followed by
// another section ends with two empty lines after a rewrite, while the last section in the file
// gets none; for example "[A]\na=1\n[B]..." plus n=v gives "a=1\r\nn=v\r\n\r\n\r\n[B]".
TEST_F(Settings, RewriteCases)
{
    struct Row {
        const char* why;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Row rows[] = {
        {"new key at the end of its section", "[A]\na=1\n[B]\nb=2\n", "A", "n", "v",
         "[A]\r\na=1\r\nn=v\r\n\r\n\r\n[B]\r\nb=2\r\n"},
        {"new key at the end of the file", "[A]\na=1\n", "a", "n", "v", "[A]\r\na=1\r\nn=v\r\n"},
        {"new section", "[A]\na=1\n", "New", "n", "v", "[A]\r\na=1\r\n\r\n[New]\r\nn=v\r\n\r\n"},
        {"new section in a file without one", "stray\n", "New", "n", "v", "[New]\r\nn=v\r\n\r\n"},
        {"remove a key", "[A]\na=1\nb=2\n[B]\nb=3\n", "A", "b", nullptr,
         "[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=3\r\n"},
        {"remove a missing key", "[A]\na=1\n", "A", "zz", nullptr, "[A]\r\na=1\r\n"},
        {"remove a section", "[A]\na=1\n[B]\nb=2\n[C]\nc=3\n", "b", nullptr, nullptr,
         "[A]\r\na=1\r\n\r\n\r\n[C]\r\nc=3\r\n"},
        {"lines before the first header and junk in the section go",
         "top\n[A] comment\nnoequals\na=1\n", "A", "a", "2", "[A]\r\na=2\r\n"},
        {"other sections are copied as they stand", "[A]\na=1\n[B]  x\njunk\nb = 2\n\n\n", "A", "a",
         "3", "[A]\r\na=3\r\n\r\n\r\n[B]\r\njunk\r\nb = 2\r\n"},
        {"values are escaped", "[A]\n", "A", "p", "C:\\D\n\t\r", "[A]\r\np=C:\\\\D\\n\\t\\r\r\n"},
        {"empty value", "[A]\n", "A", "e", "", "[A]\r\ne=\r\n"},
        {"other keys keep their escapes", "[A]\nx=a\\nb\nk=1\n", "A", "k", "2",
         "[A]\r\nx=a\\nb\r\nk=2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string path = file(row.before);
        // Each row rewrites a fresh file, and every result uses CRLF whatever the input used.
        EXPECT_EQ(WriteEnvString(path.c_str(), row.section, row.key, row.value), 1);
        EXPECT_EQ(read_file(path), row.after);
    }
}

TEST_F(Settings, ValuesKeysAndSections)
{
    const std::string path =
        file("before=ignored\n[Display]\nWidth=10\n\nHeight=20\r\n[Dirs]\rPath=C:\\Data\n"
             "Kept=C:\\\\Data\nEsc=a\\nb\\tc\\\\d\\qe\\\nWide = 10\n[display]\nDepth=32\n"
             "Width=99\n");
    EXPECT_EQ(read(path, "DISPLAY", "width"), "10");
    EXPECT_EQ(read(path, "display", "Depth"), "32")
        << "a later section of the same name is searched too";
    EXPECT_EQ(read(path, "Dirs", "Path"), "C:Data") << "a single backslash is an escape";
    EXPECT_EQ(read(path, "Dirs", "Kept"), "C:\\Data");
    EXPECT_EQ(read(path, "Dirs", "Esc"), "a\nb\tc\\dqe");
    EXPECT_EQ(read(path, "Dirs", "Wide"), "<default>") << "the key holds the blank";
    EXPECT_EQ(read(path, "Dirs", "Wide "), " 10");
    EXPECT_EQ(read(path, "Dirs", "before"), "<default>");
    EXPECT_EQ(read(path, "None", "x"), "<default>");
    // A null fallback gives an empty answer rather than failing.
    EXPECT_EQ(read(path, "None", "x", nullptr), "");

    // A null key lists the key names of the first matching section as NUL-terminated strings,
    // 5+1+6+1 = 13 bytes; the later [display] section is not included here, although a single-key
    // read does search it.
    EXPECT_EQ(read(path, "display", nullptr), std::string("Width\0Height\0", 13))
        << "the first section only";
    // A null section lists every header, including two that differ only in case.
    EXPECT_EQ(read(path, nullptr, "anything"), std::string("Display\0Dirs\0display\0", 21));
    EXPECT_EQ(read(path, "None", nullptr), "") << "an empty list replaces the default";
}

// The returned length is always the full 13 bytes, whatever the buffer size. With 16 bytes, the
// list plus a final NUL fills 14 bytes and leaves the rest untouched. With 9 bytes, the list is
// cut to "Width\0He" and still gets a final NUL. A null buffer of size 0 only measures the list.
TEST_F(Settings, KeyListIsCutAndStillTerminated)
{
    const std::string path = file("[Display]\r\nWidth=10\r\nHeight=20\r\n");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadEnvString(path.c_str(), "Display", nullptr, "", buffer, sizeof buffer), 13);
    EXPECT_EQ(std::string(buffer, 15), std::string("Width\0Height\0\0xx", 15));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadEnvString(path.c_str(), "Display", nullptr, "", buffer, 9), 13);
    EXPECT_EQ(std::string(buffer, 10), std::string("Width\0He\0x", 10));
    EXPECT_EQ(ReadEnvString(path.c_str(), "Display", nullptr, "", nullptr, 0), 13);

    // The default is cut the same way, and its full length returned.
    std::memset(buffer, 'x', sizeof buffer);
    // The 14-character default in a 5-byte buffer becomes "a lo" plus NUL, and 14 is returned.
    EXPECT_EQ(ReadEnvString(nullptr, "Display", "Width", "a long default", buffer, 5), 14);
    EXPECT_EQ(std::string(buffer, 6), std::string("a lo\0x", 6));
    std::memset(buffer, 'x', sizeof buffer);
    // The value "10" in a 2-byte buffer becomes "1" plus NUL, yet the return is 2, the value's
    // full length.
    EXPECT_EQ(ReadEnvString(path.c_str(), "Display", "Width", "", buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 3), std::string("1\0x", 3));
}

// A key that starts with '[' or holds '=' or a line break, and a section that holds ']' or a line
// break, would break the file's syntax. Each is refused with 0 and the file is left byte for byte
// as it was; a null file name is refused as well.
TEST_F(Settings, DeletingAndRefusing)
{
    const std::string path = file(kDisplayAndDirs);
    struct Row {
        const char* section;
        const char* key;
    };
    const Row refused[] = {{"Display", "[x"},   {"Display", "a=b"}, {"Display", "a\nb"},
                           {"Display", "a\rb"}, {"Dis]play", "k"},  {"Dis\nplay", "k"}};
    for (const Row& row : refused) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(WriteEnvString(path.c_str(), row.section, row.key, "v"), 0);
        EXPECT_EQ(read_file(path), kDisplayAndDirs);
    }
    EXPECT_EQ(WriteEnvString(nullptr, "Display", "k", "v"), 0);

    // A null section deletes the whole file. Later deletes and removals on the missing file still
    // return 1, but none of them creates it again.
    EXPECT_EQ(WriteEnvString(path.c_str(), nullptr, "any", "v"), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(WriteEnvString(path.c_str(), nullptr, nullptr, nullptr), 1) << "nothing to delete";
    EXPECT_EQ(WriteEnvString(path.c_str(), "Display", nullptr, nullptr), 1) << "nothing to remove";
    EXPECT_EQ(WriteEnvString(path.c_str(), "Display", "k", nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "removing creates nothing";
}

// The process id keeps the file name apart from that of any other test run sharing the program
// folder.
TEST_F(Settings, AFileBesideTheProgramIsFoundFirst)
{
    char program[512];
    ASSERT_TRUE(GetProgramDir(program, sizeof program));
    const std::string name = "settings_test_" + std::to_string(getpid());
    // The program's folder is shared with other tests: the file goes whatever happens.
    struct RemovedAfterwards {
        std::string path;
        ~RemovedAfterwards()
        {
            std::error_code error;
            std::filesystem::remove(path, error);
        }
    };
    const RemovedAfterwards beside{std::string(program) + "/" + name + ".env"};
    const RemovedAfterwards in_env{env_folder() + "/" + name + ".env"};
    write_file(beside.path, "[A]\na=beside\n");
    write_file(in_env.path, "[A]\na=env\n");
    // Both files exist, yet reading and writing both use the one beside the program, and the ENV
    // copy stays untouched.
    EXPECT_EQ(read(name, "A", "a"), "beside");
    EXPECT_EQ(WriteEnvString(name.c_str(), "A", "a", "new"), 1);
    EXPECT_EQ(read_file(beside.path), "[A]\r\na=new\r\n");
    EXPECT_EQ(read_file(in_env.path), "[A]\na=env\n");
}

// The line "tricky=" is 7 bytes plus 2040 'h' bytes, which is exactly 2047, so a reader working in
// 2047-byte pieces would start the next piece with "[not a header]=x". The rewrite of [A] must
// copy both long lines whole and must not start a new section there.
TEST_F(Settings, LongLinesSurviveARewriteWhole)
{
    const std::string long_value(3000, 'v');
    // Read in pieces of 2047 bytes, this line would go on with a piece that looks like a
    // header.
    const std::string header_like = std::string(2040, 'h') + "[not a header]=x";
    const std::string path =
        file("[Other]\nlong=" + long_value + "\ntricky=" + header_like + "\n[A]\na=1\n");
    EXPECT_EQ(read(path, "Other", "long").size(), 255u) << "cut to the buffer";
    char big[4096];
    // With a buffer big enough, the full 3000 bytes come back and the return matches.
    EXPECT_EQ(ReadEnvString(path.c_str(), "Other", "long", "", big, sizeof big), 3000);
    EXPECT_EQ(std::string(big), long_value);
    EXPECT_EQ(WriteEnvString(path.c_str(), "A", "a", "2"), 1);
    EXPECT_EQ(read_file(path), "[Other]\r\nlong=" + long_value + "\r\ntricky=" + header_like +
                                   "\r\n\r\n[A]\r\na=2\r\n");
}

TEST_F(Settings, AFailedWriteRestoresTheFile)
{
    // The rewrite is longer than the file may grow; the backup (a copy of the file as it
    // was) and the restore still fit.
    const std::string original = "[A]\r\na=1\r\n";
    const std::string path = file(original);
    const std::string value(200, 'v');
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
    // test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    // The 10-byte original and its backup fit under 64 bytes, but the rewrite with a 200-byte
    // value does not, so the rewrite fails partway.
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int32_t result = WriteEnvString(path.c_str(), "A", "b", value.c_str());
    // The limit is lifted before any check, so that gtest's own output is not cut off.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    // Failure returns 0; the original content is restored from the backup, and the backup s.bak is
    // then removed.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(path), original);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path("s.bak")));

    // A new file that cannot be written whole is not left behind.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string fresh = m_folder.path("fresh.env");
    // With no earlier file to restore, the partly written new file is removed.
    const int32_t created = WriteEnvString(fresh.c_str(), "A", "b", value.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The backup of old.bak would be old.bak itself, so the write is refused with 0 and the file keeps
// its LF content and its value.
TEST_F(Settings, ABakFileIsNotItsOwnBackup)
{
    const std::string path = file("[A]\na=1\n", "old.bak");
    EXPECT_EQ(WriteEnvString(path.c_str(), "A", "a", "2"), 0);
    EXPECT_EQ(read_file(path), "[A]\na=1\n");
    EXPECT_EQ(read(path, "A", "a"), "1");
}

// "ENV:" stands for env_folder(), and its subfolders must already exist. ".env" is added only when
// no point appears anywhere in the path, so "dir.d/plain" keeps its bare name.
TEST_F(Settings, NamesWithoutAPointGetTheDefaultExtension)
{
    std::filesystem::create_directories(env_folder() + "/sub");
    std::filesystem::create_directories(env_folder() + "/dir.d");
    EXPECT_EQ(WriteEnvString("ENV:sub/plain", "A", "a", "1"), 1);
    EXPECT_TRUE(std::filesystem::exists(env_folder() + "/sub/plain.env"));
    EXPECT_EQ(WriteEnvString("ENV:dir.d/plain", "A", "a", "1"), 1);
    EXPECT_TRUE(std::filesystem::exists(env_folder() + "/dir.d/plain"))
        << "a point anywhere in the path counts";
    std::filesystem::remove_all(env_folder() + "/sub");
    std::filesystem::remove_all(env_folder() + "/dir.d");
}

// A path from the root is neither searched beside the program nor in ENV; the file is created
// exactly there.
TEST_F(Settings, APathFromTheRootIsUsedAsItStands)
{
    const std::string path = m_folder.path("rooted.env");
    EXPECT_EQ(WriteEnvString(path.c_str(), "A", "a", "1"), 1);
    EXPECT_EQ(read_file(path), "[A]\r\na=1\r\n\r\n");
    EXPECT_EQ(read(path, "A", "a"), "1");
}

}

}
