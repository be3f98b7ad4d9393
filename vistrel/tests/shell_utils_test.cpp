// The viewer's routines that face the platform.

#include "units/shell_utils.h"

#include "framework/sysutils.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace shell_utils_tests {

using namespace vistrel;
using test_support::TempFolder;

// Checks the viewer's platform helpers on Linux: where the data and program folders lie, how a
// shell open reports failures, the shell error texts, the version text, how an outside program is
// run, and how a path is made full. Local helpers read the test program's own folder from /proc
// and set an environment variable for one scope, restoring it afterwards. Several tests write
// small shell scripts into a temporary folder, make them executable and read back a file the
// script writes. That file shows the folder and arguments the program received, and the tests also
// check that the caller's current folder is unchanged. QStrings are printed as quoted text in
// failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Qt's fromStdString reads the bytes as UTF-8, so the expected paths compare directly with the
// QStrings the helpers return.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Folder of the running test program, with its trailing slash, read from the /proc/self/exe link;
// the folder helpers under test are expected to give this same text.
std::string program_folder()
{
    char path[4096];
    // readlink writes no terminating zero and returns -1 on failure, so only the returned length
    // is used and one byte of the buffer is kept back.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string whole(path, length > 0 ? static_cast<size_t>(length) : 0);
    // If the link cannot be read the length is -1 and the text is empty; rfind then gives npos,
    // npos + 1 wraps to 0, and the result is an empty string rather than an exception.
    return whole.substr(0, whole.rfind('/') + 1);
}

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // The current value is saved before it is changed so the destructor can write it back; a null
    // value removes the variable for the scope.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty saved text counts as no earlier value, so the variable is removed again; otherwise
    // the saved value is written back.
    ~ScopedVariable()
    {
        if (m_old.empty())
            unsetenv(m_name);
        else
            setenv(m_name, m_old.c_str(), 1);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::string m_old;
};

}

TEST(ShellUtils, DataFolderLiesInTheCommonApplicationData)
{
    // The data folder is XDG_DATA_HOME, then a fixed sub-folder, then the given name, always
    // ending in a slash; with an empty name the path stops after the fixed sub-folder.
    EXPECT_EQ(GetAppDataFolder(QStringLiteral("Tarvek CAD Viewer")),
              q(std::string(std::getenv("XDG_DATA_HOME")) + "/Tarvek/Tarvek CAD Viewer/"));
    EXPECT_EQ(GetAppDataFolder(QString()),
              q(std::string(std::getenv("XDG_DATA_HOME")) + "/Tarvek/"));
    {
        // Without the folder the program's own folder serves.
        const ScopedVariable data("XDG_DATA_HOME", nullptr);
        // HOME is removed as well, so neither the data variable nor the home folder is available
        // and the program's own folder is the only result left.
        const ScopedVariable home("HOME", nullptr);
        EXPECT_EQ(GetAppDataFolder(QStringLiteral("Sub")), q(program_folder() + "Sub/"));
    }
    // Working out the path must not create the folder; this check relies on the test environment's
    // data folder not holding it already.
    EXPECT_FALSE(
        fw::DirectoryExists(GetAppDataFolder(QStringLiteral("Tarvek CAD Viewer")))); // nothing made
}

TEST(ShellUtils, ProgramAndExeFolderAreTheProgramFilesFolder)
{
    // Both helpers give the executable's own folder with a trailing slash, the same text
    // program_folder reads from /proc.
    EXPECT_EQ(GetProgramFolder(), q(program_folder()));
    EXPECT_EQ(GetExeFolder(), GetProgramFolder());
}

TEST(ShellUtils, ShellOpenRaisesTheShellsMessagesUnlessQuiet)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The folder exists but the file does not, which selects the file-not-found text; the next
    // call names a folder that does not exist, which selects the path-not-found text.
    const QString missing = q(folder.path("none.pdf"));
    try {
        // With the third argument false a failure is raised as fw::Exception whose message is the
        // shell error text.
        ShellOpen(nullptr, missing, false, QString());
        FAIL() << "no error";
    } catch (const fw::Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The specified file was not found."));
    }
    try {
        ShellOpen(nullptr, q(folder.path("none/x.pdf")), false, QString());
        FAIL() << "no error";
    } catch (const fw::Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The specified path was not found."));
    }
    // With the third argument true the same failure raises nothing and the call still returns
    // true.
    EXPECT_TRUE(ShellOpen(nullptr, missing, true, QString()));

    // Opening a web address is checked through standard error, which must contain the address
    // afterwards.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShellOpen(nullptr, QStringLiteral("https://www.example.com/"), false, QString()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("https://www.example.com/"),
              std::string::npos);
}

TEST(ShellUtils, ThirteenShellMessages)
{
    // Each code maps to one fixed text; the loop checks all thirteen pairs.
    const std::pair<intptr_t, const char*> rows[] = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied access to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is incomplete or invalid."},
        {28, "The DDE transaction could not be completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not be completed because other DDE transactions were being "
             "processed."},
        {31, "There is no application associated with the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
    };
    for (const auto& [code, message] : rows)
        EXPECT_EQ(ShellErrorMessage(code), QString::fromUtf8(message)) << code;
    // Codes that fall between or after the listed ones, and a negative code, give an empty text.
    for (const intptr_t other : {1, 4, 33, 42, -1})
        EXPECT_EQ(ShellErrorMessage(other), QString()) << other;
}

TEST(ShellUtils, VersionTextLeavesOutThePointBeforeTheRelease)
{
    QString version = QStringLiteral("unchanged");
    // The four numbers are joined with points except between the second and third, so 3, 0, 2, 0
    // gives 3.02.0.
    GetExeVersionString(version); // this test program is 3.0.2.0
    EXPECT_EQ(version, QStringLiteral("3.02.0"));

    // The probe programs sit beside the test with their own version data and print whatever the
    // call leaves in its argument.
    const test_support::ChildResult numbered =
        test_support::run_child(test_support::program_beside_test("vistrel_version_probe"), {});
    EXPECT_EQ(numbered.out, "1.210.4\n"); // 1.2.10.4
    const test_support::ChildResult plain = test_support::run_child(
        test_support::program_beside_test("vistrel_version_probe_plain"), {});
    EXPECT_EQ(plain.out, "unchanged\n"); // no version: left as it was
}

TEST(ShellUtils, RunProgramAndWaitRunsInTheProgramsFolderAndLeavesTheCallersAlone)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The script also notes the current folder of the viewer (its parent) while it runs.
    const std::string script =
        folder.write("Conv Tools/convert.sh", "#!/bin/sh\n"
                                              "printf '%s|%s|%s|%s' \"$(pwd)\" \"$1\" \"$2\" "
                                              "\"$(readlink /proc/$PPID/cwd)\" > ran.txt\n");
    // The script is started directly through its #! line, so it needs the execute bits; without
    // them the run fails before anything is recorded.
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    // The caller's folder before any run; both the script's report and the later check compare
    // against it.
    const QString before = fw::GetCurrentDir();

    // The argument text is split like a command line, so the quoted path containing a blank
    // arrives whole as $1 and the second quoted part as $2.
    EXPECT_TRUE(
        RunProgramAndWait(q(script), QStringLiteral("\"/in/a b.dwg\" \"/out/Tmp.Dxf\""), true));
    // Waited for: the script's last word is there; it ran in its own folder, and the
    // viewer's current folder stayed what it was meanwhile.
    EXPECT_EQ(test_support::read_file(folder.path("Conv Tools/ran.txt")),
              folder.path("Conv Tools") + "|/in/a b.dwg|/out/Tmp.Dxf|" + before.toStdString());
    EXPECT_EQ(fw::GetCurrentDir(), before);

    // A relative program path names a program under the current folder.
    ASSERT_TRUE(fw::SetCurrentDir(q(folder.path())));
    // The relative path is resolved against the current folder at the time of the call, here the
    // temporary folder, yet the script still runs inside its own Conv Tools sub-folder.
    const bool ran = RunProgramAndWait(QStringLiteral("Conv Tools/convert.sh"),
                                       QStringLiteral("relative x"), true);
    // The caller's folder is restored before the checks, so later tests start in the folder they
    // expect even if an expectation fails.
    fw::SetCurrentDir(before);
    EXPECT_TRUE(ran);
    // The last field is the temporary folder: the parent kept the folder SetCurrentDir gave it
    // while the program ran in another.
    EXPECT_EQ(test_support::read_file(folder.path("Conv Tools/ran.txt")),
              folder.path("Conv Tools") + "|relative|x|" + folder.path());
}

// A double quote in the program's path cannot end its first word, and each argument
// given one by one reaches the program whole.
TEST(ShellUtils, RunProgramAndWaitKeepsTheArgumentsApartWhateverThePathsHold)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The folder names put a double quote around a word, at the start, in the middle and nowhere,
    // so quoting of the program path meets each position.
    for (const char* sub_folder : {"Conv \"Tools\"", "\"lead", "a\"b", "plain"}) {
        SCOPED_TRACE(sub_folder);
        // The script writes each argument followed by a bar into ran.txt beside itself, so an
        // empty argument shows up as an empty field.
        const std::string script =
            folder.write(std::string(sub_folder) + "/convert.sh",
                         "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        const std::string ran = folder.path(std::string(sub_folder) + "/ran.txt");

        // A single argument text is split at blanks outside quotes: "a b" c becomes the two
        // arguments a b and c.
        EXPECT_TRUE(RunProgramAndWait(q(script), QStringLiteral("\"a b\" c"), true));
        EXPECT_EQ(test_support::read_file(ran), "a b|c|");
        // The list form passes each item as exactly one argument, unchanged: an empty item,
        // embedded quotes and backslashes are neither split nor unquoted.
        EXPECT_TRUE(RunProgramAndWait(q(script),
                                      QStringList{QStringLiteral("x\" \"y"), QString(),
                                                  QStringLiteral("\\\"\\"),
                                                  QStringLiteral("say \"\"hi\"\"\\")},
                                      true));
        EXPECT_EQ(test_support::read_file(ran), "x\" \"y||\\\"\\|say \"\"hi\"\"\\|");
    }
}

TEST(ShellUtils, FullPathNameIsMadeInTheText)
{
    // The trailing delimiter gives exactly one slash between the current folder and the relative
    // part.
    const QString current = fw::IncludeTrailingPathDelimiter(fw::GetCurrentDir());
    const struct {
        QString path;
        QString full;
    } rows[] = {
        {QStringLiteral("drawings"), current + QStringLiteral("drawings")},
        {QStringLiteral("a/../b/c.dxf"), current + QStringLiteral("b/c.dxf")},
        {QStringLiteral("./sub/"), current + QStringLiteral("sub/")},
        {QStringLiteral("/abs/olute"), QStringLiteral("/abs/olute")},
        {QStringLiteral("C:\\win\\path"), QStringLiteral("/win/path")},
    };
    // The rows cover a plain relative name, a .. step and a . step being resolved, a trailing
    // slash being kept, an absolute path left alone, and a drive letter dropped with backslashes
    // turned into slashes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(FullPathName(row.path), row.full);
    }
}

TEST(ShellUtils, RunProgramAndWaitReportsAFolderItCannotEnterAndRunsNothing)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString before = fw::GetCurrentDir();
    testing::internal::CaptureStderr();
    // The program's folder does not exist, so changing into it fails and the call returns false
    // without starting anything.
    EXPECT_FALSE(RunProgramAndWait(q(folder.path("missing/convert.sh")), QString(), true));
    const std::string shown = testing::internal::GetCapturedStderr();
    // The message ends its first line with a carriage return and line feed and then shows the
    // folder in upper case.
    EXPECT_NE(shown.find("Could not change directory to\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(fw::AnsiUpperCase(q(folder.path("missing"))).toStdString()),
              std::string::npos)
        << shown;
    // A failed change of folder leaves the caller's current folder as it was.
    EXPECT_EQ(fw::GetCurrentDir(), before);

    // The superuser can enter a folder without search permission, so the locked-folder case runs
    // only for other users.
    if (geteuid() != 0) {
        const std::string script = folder.write("locked/convert.sh", "#!/bin/sh\ntouch ran.txt\n");
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        // Mode 0600 takes away search permission, so changing into the folder fails even though
        // the executable script is in it.
        ASSERT_EQ(chmod(folder.path("locked").c_str(), 0600), 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RunProgramAndWait(q(script), QString(), true));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not change directory to"),
                  std::string::npos);
        // Search permission is given back before the check, since looking for ran.txt inside needs
        // it and the temporary folder must be removable at the end.
        ASSERT_EQ(chmod(folder.path("locked").c_str(), 0700), 0);
        // No ran.txt shows the script never ran.
        EXPECT_FALSE(test_support::exists(folder.path("locked/ran.txt")));
    }
}

TEST(ShellUtils, RunProgramAndWaitIsFalseWhenTheProgramDoesNotStart)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string not_executable = folder.write("data.txt", "just text");
    const QString before = fw::GetCurrentDir();
    // A text file without execute permission cannot be started, so the call returns false.
    EXPECT_FALSE(RunProgramAndWait(q(not_executable), QStringLiteral("x"), false));
    EXPECT_FALSE(
        RunProgramAndWait(q(folder.path("DWG_DXF.EXE")), QString(), true)); // no converter here
    // A program in the root folder: the root is entered, so no folder is reported.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RunProgramAndWait(QStringLiteral("/tarvek-no-such-program"), QString(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Could not change directory"),
              std::string::npos);
    EXPECT_EQ(fw::GetCurrentDir(), before);
}

}
