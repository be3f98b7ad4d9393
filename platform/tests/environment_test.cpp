/*
 * Tests the platform's Win32 environment calls and its shell-folder lookup against the real
 * process environment. ScopedEnvironment sets or unsets variables for one test, and its destructor
 * puts the old values back. expand wraps the two-call sizing pattern of ExpandEnvironmentStringsA.
 * The ShellFolders fixture points HOME at a temporary folder and clears both XDG variables in
 * SetUp, so each folder test starts from HOME alone and sets XDG values of its own on top of that.
 */
#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/shell_folders.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Declared here so the block test can count the variables through libc, apart from
// GetEnvironmentStrings.
extern char** environ;

namespace environment_tests {

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        // Restoring from last to first matters when one name is set twice in a test: its first
        // saved entry is applied last, so it ends with the value it had before the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had_value)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into a std::string before setenv runs, because the pointer from
        // getenv may not stay valid once the variable changes.
        m_saved.push_back({name, old != nullptr ? old : "", old != nullptr});
        // A null value unsets the variable, which makes it absent rather than empty.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        bool had_value;
    };
    std::vector<Saved> m_saved;
};

std::string expand(const char* source)
{
    // With a null buffer the call returns the size it needs, counting the terminating NUL. For
    // example, "%TARVEK_HOME_X%" needs 6 bytes for "/data".
    const DWORD needed = ExpandEnvironmentStringsA(source, nullptr, 0);
    std::string result(needed, '\0');
    EXPECT_EQ(ExpandEnvironmentStringsA(source, result.data(), needed), needed);
    // Drops the NUL that the count includes. A count of zero gives an empty string instead of
    // wrapping below zero.
    result.resize(needed > 0 ? needed - 1 : 0);
    return result;
}

TEST(Environment, ExpandsReferencesAndLeavesUnknownOnes)
{
    ScopedEnvironment environment;
    environment.set("TARVEK_HOME_X", "/data");
    environment.set("TARVEK_EMPTY_X", "");
    struct Row {
        const char* source;
        const char* expected;
    };
    // Names match without regard to case, an unknown name stays as written with both of its
    // percent signs, and an empty value removes the reference. The fifth row shows that the
    // closing percent of an unknown name is not reused to open a new reference: reused, it would
    // have turned "%TARVEK_HOME_X%" into "/data".
    const Row rows[] = {
        {"%TARVEK_HOME_X%\\Osmark", "/data\\Osmark"},
        {"%tarvek_home_x%", "/data"},
        {"a%TARVEK_HOME_X%b%TARVEK_HOME_X%c", "a/datab/datac"},
        {"%TARVEK_NO_SUCH_X%/x", "%TARVEK_NO_SUCH_X%/x"},
        {"%TARVEK_NO_SUCH_X%TARVEK_HOME_X%", "%TARVEK_NO_SUCH_X%TARVEK_HOME_X%"},
        {"[%TARVEK_EMPTY_X%]", "[]"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(expand(row.source), row.expected);
    }
}

TEST(Environment, ExpansionReportsTheSizeItNeeds)
{
    ScopedEnvironment environment;
    environment.set("TARVEK_HOME_X", "/data");
    char buffer[32];
    std::strcpy(buffer, "x");
    // "/data/a" is 7 characters plus the NUL, so 8. A buffer of 7 gets the needed size back and an
    // empty string; a buffer of 8 gets the text.
    EXPECT_EQ(ExpandEnvironmentStringsA("%TARVEK_HOME_X%/a", buffer, 7), 8u);
    EXPECT_STREQ(buffer, "") << "a result that does not fit leaves an empty string";
    EXPECT_EQ(ExpandEnvironmentStringsA("%TARVEK_HOME_X%/a", buffer, 8), 8u);
    EXPECT_STREQ(buffer, "/data/a");
    // Source and destination may be one buffer.
    std::strcpy(buffer, "%TARVEK_HOME_X%%TARVEK_HOME_X%");
    // "/data/data" is 10 characters, so 11 counting the NUL.
    EXPECT_EQ(ExpandEnvironmentStringsA(buffer, buffer, sizeof buffer), 11u);
    EXPECT_STREQ(buffer, "/data/data");
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Environment, BlockHoldsEveryVariableAndEndsInTwoNuls)
{
    ScopedEnvironment environment;
    environment.set("TARVEK_BLOCK_X", "a=b");
    LPCH block = GetEnvironmentStrings();
    ASSERT_NE(block, nullptr);
    bool found = false;
    size_t entries = 0;
    const char* entry = block;
    // Entries are separated by NULs and the block ends with an empty entry, so the loop stops at
    // the second NUL in a row. Each step skips one entry and its terminator.
    for (; *entry != '\0'; entry += std::strlen(entry) + 1) {
        ++entries;
        found = found || std::strcmp(entry, "TARVEK_BLOCK_X=a=b") == 0;
    }
    EXPECT_TRUE(found);
    size_t expected = 0;
    for (char** e = environ; *e != nullptr; ++e)
        ++expected;
    // Matching the count from environ shows that the block holds every variable and nothing more.
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(FreeEnvironmentStringsA(block));
}

class ShellFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        m_environment.set("HOME", (m_folder.path() + "/home").c_str());
        m_environment.set("XDG_DATA_HOME", nullptr);
        m_environment.set("XDG_CONFIG_HOME", nullptr);
    }

    static std::string folder(int csidl, BOOL create = FALSE)
    {
        char path[kMaxPath];
        std::memset(path, 'x', sizeof path);
        if (!SHGetSpecialFolderPathA(nullptr, path, csidl, create))
            return "<none:" + std::string(path) + ">";
        return path;
    }

    static constexpr size_t kMaxPath = 260;
    const test_support::TempFolder m_folder;
    ScopedEnvironment m_environment;
};

TEST_F(ShellFolders, MapOntoTheXdgFolders)
{
    const std::string home = m_folder.path() + "/home";
    // CSIDL_COMMON_APPDATA and CSIDL_WINDOWS both map to the data home, and CSIDL_APPDATA maps to
    // the config home. Without XDG values these are HOME/.local/share and HOME/.config.
    EXPECT_EQ(folder(CSIDL_COMMON_APPDATA), home + "/.local/share");
    EXPECT_EQ(folder(CSIDL_WINDOWS), home + "/.local/share");
    EXPECT_EQ(folder(CSIDL_APPDATA), home + "/.config");
    EXPECT_FALSE(std::filesystem::exists(home)) << "no creation asked for";

    m_environment.set("XDG_DATA_HOME", (m_folder.path() + "/data/").c_str());
    m_environment.set("XDG_CONFIG_HOME", "relative/config");
    // The trailing slash of XDG_DATA_HOME is dropped from the result.
    EXPECT_EQ(folder(CSIDL_COMMON_APPDATA), m_folder.path() + "/data");
    EXPECT_EQ(folder(CSIDL_APPDATA), home + "/.config") << "a relative path is ignored";
    EXPECT_EQ(folder(0x0005), "<none:>") << "a folder this platform does not know";

    char windows[kMaxPath];
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    // GetWindowsDirectoryA reports the same folder as the data home.
    EXPECT_EQ(std::string(windows, length), m_folder.path() + "/data");
    windows[0] = 'x';
    // A buffer of exactly length bytes has no room for the NUL. The call returns length + 1 and
    // leaves the buffer as it was.
    EXPECT_EQ(GetWindowsDirectoryA(windows, length), length + 1) << "the size needed";
    EXPECT_EQ(windows[0], 'x');
}

TEST_F(ShellFolders, CreateMakesEveryLevel)
{
    m_environment.set("XDG_DATA_HOME", (m_folder.path() + "/a/b/c").c_str());
    // CSIDL_FLAG_CREATE combined into the csidl asks for creation, like the create argument does,
    // and makes all three missing levels.
    EXPECT_EQ(folder(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE), m_folder.path() + "/a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() + "/a/b/c"));

    // A level that is a file cannot be made into a folder.
    m_environment.set("XDG_CONFIG_HOME", (m_folder.path() + "/a/b/c/file/x").c_str());
    std::FILE* file = std::fopen((m_folder.path() + "/a/b/c/file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(folder(CSIDL_APPDATA, TRUE), "<none:>");

    // Without HOME and XDG variables there is no folder.
    m_environment.set("HOME", nullptr);
    m_environment.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(folder(CSIDL_COMMON_APPDATA), "<none:>");
    char windows[16];
    // With neither HOME nor XDG_DATA_HOME set, GetWindowsDirectoryA fails with 0.
    EXPECT_EQ(GetWindowsDirectoryA(windows, sizeof windows), 0u);
}

TEST_F(ShellFolders, RefusesAPathTooLongForMaxPath)
{
    // The folder path plus a 300-byte component is longer than kMaxPath (260), so no path is
    // returned.
    const std::string deep = m_folder.path() + "/" + std::string(300, 'd');
    m_environment.set("XDG_DATA_HOME", deep.c_str());
    EXPECT_EQ(folder(CSIDL_COMMON_APPDATA), "<none:>");
}

}

}
