// Running commands: the search for the program, the shell, redirection, the modes, and
// the registry's version numbers.

#include "osmark/commands.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/variables.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>

namespace commands_tests {

namespace {

// A negative GetVar result gives nullopt. This tells a missing PATH apart from an empty one, so
// TearDown can restore exactly what was there.
std::optional<std::string> local_variable(const char* name)
{
    char buffer[4096];
    if (GetVar(name, buffer, sizeof buffer, VarFlagLocalOnly) < 0)
        return std::nullopt;
    return std::string(buffer);
}

// A folder of scripts that is the whole PATH while the test runs (with the system's
// folders behind it, for the shell's own programs).
class CommandTest : public ::testing::Test {
protected:
    // The temp folder comes first on PATH. /usr/bin and /bin follow so the shell and its own
    // programs are still found.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        m_saved_path = local_variable("PATH");
        set_path(m_folder.path() + ":/usr/bin:/bin");
    }
    void TearDown() override
    {
        // A PATH that existed is put back; one that did not exist is deleted again.
        if (m_saved_path.has_value()) {
            EXPECT_NE(SetVar("PATH", m_saved_path->c_str(), -1, VarFlagLocalOnly), 0);
        } else {
            DeleteVar("PATH", VarFlagLocalOnly);
        }
    }
    void set_path(const std::string& value)
    {
        EXPECT_NE(SetVar("PATH", value.c_str(), -1, VarFlagLocalOnly), 0);
    }
    std::string script(const char* name, const std::string& body, mode_t mode = 0755)
    {
        // Each script gets a /bin/sh first line. chmod sets the mode after writing, 0755 by
        // default, while 0644 makes a script that cannot be run directly.
        const std::string path = m_folder.write(name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), mode);
        return path;
    }
    // Runs the command with its standard output in a file; answers the result and
    // what it wrote.
    int32_t run_capturing(const std::string& command, std::string& output,
                          const TagItem* more = nullptr)
    {
        // The command's output goes to output.txt through RUN_Output.
        const std::string file = m_folder.path("output.txt");
        FileHandle* handle = Open(file.c_str(), FileModeWrite);
        EXPECT_NE(handle, nullptr);
        // The second tag is TagMore when the caller passes extra tags, chaining to them, and
        // TagEnd otherwise. One array serves both cases.
        const TagItem tags[] = {
            {RUN_Output, reinterpret_cast<uintptr_t>(handle)},
            {more != nullptr ? static_cast<Tag>(TagMore) : static_cast<Tag>(TagEnd),
             reinterpret_cast<uintptr_t>(more)}};
        const int32_t result = SystemTagList(command.c_str(), tags);
        // The handle is closed before the file is read back.
        Close(handle);
        output = test_support::read_file(file);
        return result;
    }

    test_support::TempFolder m_folder;
    std::optional<std::string> m_saved_path;
};

TEST_F(CommandTest, ProgramsAlongThePathAndScriptsOfTheShell)
{
    // "tool" is found along PATH, and its exit code is the result.
    script("tool", "exit 3");
    EXPECT_EQ(SystemTags("tool", TagEnd), 3);
    // The result of a script that cannot be executed still comes from the script.
    script("plain", "exit 4", 0644);
    EXPECT_EQ(SystemTags("plain", TagEnd), 4) << "not executable: run by the shell";
    const std::string direct = script("direct", "exit $#");
    // The result is the script's argument count: a, "b c" and d make 3, so the quotes keep "b c"
    // together.
    EXPECT_EQ(SystemTags((direct + " a \"b c\" d").c_str(), TagEnd), 3);
}

TEST_F(CommandTest, AProgramFoundNowhereRunsInTheShell)
{
    // No program named "exit" is found, so the whole line is run by the shell, and its quoting
    // keeps both blanks in the echo.
    EXPECT_EQ(SystemTags("exit 3", TagEnd), 3);
    std::string output;
    EXPECT_EQ(run_capturing("echo \"two  blanks\"", output), 0);
    EXPECT_EQ(output, "two  blanks\n");
}

TEST_F(CommandTest, AQuotedProgramPathWithABlank)
{
    // The script exits 5 only when its single argument is -v, so the quoted path with a blank must
    // stay one word.
    const std::string path = script("my prog", "[ \"$1\" = -v ] && [ $# = 1 ] && exit 5; exit 1");
    EXPECT_EQ(SystemTags(("\"" + path + "\" -v").c_str(), TagEnd), 5);
    // Found along PATH too, and started with its name quoted.
    EXPECT_EQ(SystemTags("\"my prog\" -v", TagEnd), 5);
}

TEST_F(CommandTest, OutputGoesToTheFileAndTheCallersStaysAsItWas)
{
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string output;
    // The caller's standard output handle is read before and after the run and must be the same.
    EXPECT_EQ(run_capturing("/bin/sh -c \"printf captured\"", output), 0);
    EXPECT_EQ(output, "captured");
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), before);

    const std::string input_path = m_folder.write("input.txt", "from the file\n");
    FileHandle* input = Open(input_path.c_str(), FileModeRead);
    ASSERT_NE(input, nullptr);
    const TagItem with_input[] = {{RUN_Input, reinterpret_cast<uintptr_t>(input)}, {TagEnd, 0}};
    // /bin/cat copies RUN_Input to RUN_Output, which proves both redirections at once.
    EXPECT_EQ(run_capturing("/bin/cat", output, with_input), 0);
    Close(input);
    EXPECT_EQ(output, "from the file\n");
}

TEST_F(CommandTest, EnvironmentAndFolder)
{
    // A variable set locally in this process is passed on to the child.
    EXPECT_NE(SetVar("TARVEK_RUN_TEST", "x y", -1, VarFlagLocalOnly), 0);
    std::string output;
    const TagItem in_folder[] = {
        {RUN_CurrentDir, reinterpret_cast<uintptr_t>(m_folder.path().c_str())}, {TagEnd, 0}};
    // The C++ escapes leave the shell with double quotes around both expansions. The output is the
    // variable, a '|', and the folder given as RUN_CurrentDir.
    EXPECT_EQ(run_capturing("/bin/sh -c \"printf '%s|%s' \\\"$TARVEK_RUN_TEST\\\" \\\"$(pwd)\\\"\"",
                            output, in_folder),
              0);
    EXPECT_EQ(output, "x y|" + m_folder.path());

    // The array holds "ONLY=given", an explicit NUL and the literal's own NUL, so the block ends
    // with two NULs.
    char block[] = "ONLY=given\0";
    const TagItem given[] = {{RUN_Environment, reinterpret_cast<uintptr_t>(block)}, {TagEnd, 0}};
    // A given environment replaces the inherited one: TARVEK_RUN_TEST is empty in the child and
    // only ONLY is set.
    EXPECT_EQ(run_capturing("/bin/sh -c \"printf '%s|%s' \\\"$TARVEK_RUN_TEST\\\" \\\"$ONLY\\\"\"",
                            output, given),
              0);
    EXPECT_EQ(output, "|given");
    DeleteVar("TARVEK_RUN_TEST", VarFlagLocalOnly);
}

TEST_F(CommandTest, AsynchronousAndDetached)
{
    // An asynchronous run answers a positive process id rather than an exit code.
    const int32_t pid = SystemTags("/bin/sh -c \"exit 0\"", RUN_Async, 1, TagEnd);
    EXPECT_GT(pid, 0);
    // A detached run answers 0, not the command's exit code 7.
    EXPECT_EQ(SystemTags("/bin/sh -c \"exit 7\"", RUN_Detached, 1, TagEnd), 0);
    EXPECT_EQ(SystemTags("/bin/sh -c \"exit 7\"", RUN_Detached, 1, RUN_Detached, 0, TagEnd), 0)
        << "a zero leaves the mode";
    // Detached with RUN_Async 0 still answers 0.
    EXPECT_EQ(SystemTags("/bin/sh -c \"exit 7\"", RUN_Detached, 1, RUN_Async, 0, TagEnd), 0);
}

TEST_F(CommandTest, FailuresAndTheirCodes)
{
    // With PATH deleted, neither the program nor a shell can be found: -1 with
    // IoErrObjectNotFound.
    DeleteVar("PATH", VarFlagLocalOnly);
    IoErr();
    EXPECT_EQ(SystemTags("tarvek-no-such-program", TagEnd), -1);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound) << "no PATH: no shell either";
    set_path(m_folder.path());
    // An empty command gives -1 with IoErrRequiredArgMissing, and a null command also gives -1.
    EXPECT_EQ(SystemTags("", TagEnd), -1);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(SystemTagList(nullptr, nullptr), -1);
    const TagItem missing_folder[] = {
        {RUN_CurrentDir, reinterpret_cast<uintptr_t>("/no/such/folder")}, {TagEnd, 0}};
    // A working folder that does not exist makes the run fail with -1 and some nonzero error.
    EXPECT_EQ(SystemTagList("/bin/sh -c \"exit 0\"", missing_folder), -1);
    EXPECT_NE(IoErr(), 0);
}

TEST_F(CommandTest, ACustomShellTakesNoArgument)
{
    // The shell script exits 6 only if its first two arguments are "runme" and "x". So the
    // command's words reach a custom shell as its own arguments, with no option before them.
    const std::string shell =
        script("myshell", "[ \"$1\" = \"runme\" ] && [ \"$2\" = \"x\" ] && exit 6; exit 1");
    const TagItem tags[] = {{RUN_Shell, reinterpret_cast<uintptr_t>(shell.c_str())}, {TagEnd, 0}};
    EXPECT_EQ(SystemTagList("runme x", tags), 6) << "the shell, the program and the rest";
}

TEST(GetVersionFromRegistry, FindsVersionPastValuesTooBigForItsBuffers)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\TarvekTest\\Versions", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Sizes include the NUL for the REG_SZ values. "Big" is a 600-character value, and "Other" is
    // binary data with no NUL. The lookup still has to reach "version" and read 2.5. A key that
    // does not exist gives 0.0.
    const std::string big(600, '9');
    EXPECT_EQ(RegSetValueExA(key, "Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                             static_cast<DWORD>(big.size() + 1)),
              ERROR_SUCCESS);
    const char unterminated[] = {'7', '7'};
    EXPECT_EQ(RegSetValueExA(key, "Other", 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "version", 0, REG_SZ, reinterpret_cast<const BYTE*>("2.5"), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_DOUBLE_EQ(GetVersionFromRegistry("Software\\TarvekTest\\Versions"), 2.5);
    EXPECT_DOUBLE_EQ(GetVersionFromRegistry("Software\\TarvekTest\\Missing"), 0.0);

    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\TarvekTest\\Raw", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Three bytes of binary data with no NUL, stored under the name "VERSION" in capitals. The
    // name is still found and the data read as 3.5.
    const char raw[] = {'3', '.', '5'};
    EXPECT_EQ(RegSetValueExA(key, "VERSION", 0, REG_BINARY, reinterpret_cast<const BYTE*>(raw),
                             sizeof raw),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_DOUBLE_EQ(GetVersionFromRegistry("Software\\TarvekTest\\Raw"), 3.5)
        << "data without NUL ends";
}

}

}
