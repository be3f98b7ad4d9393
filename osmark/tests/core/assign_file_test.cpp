/*
 * Tests the assign list and the file that stores it. The AssignFile tests call the library in this
 * process: the system assigns made at start-up, AssignStore writing "ENV:system/assigns", and
 * AssignLoad reading such a file back. The AssignStartUp tests run a probe with its own XDG
 * folders and check which ENV folder the start-up picks, makes and writes back. Both fixtures work
 * through shared state: the process-wide assign list and the registry files under XDG_CONFIG_HOME.
 * So AssignFile clears assigns and the system folder around every test, and AssignStartUp points
 * XDG_CONFIG_HOME at the child's folder only for the length of each registry call.
 */
#include "osmark/assigns.h"
#include "osmark/directories.h"
#include "osmark/errors.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/versions.h"
#include "platform/registry.h"

#include "settings_test_support.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace assign_file_tests {

namespace {

using settings_test::env_folder;
using settings_test::run_probe;
using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// Gives the expanded text, or "<failed>" when AllocExpandedPath answers null, so a failed
// expansion shows up as a plain mismatch in EXPECT_EQ. The text is copied into the std::string
// before FreeExpandedPath gives the buffer back.
std::string expand(const char* path)
{
    char* expanded = AllocExpandedPath(path);
    const std::string result = expanded != nullptr ? expanded : "<failed>";
    FreeExpandedPath(expanded);
    return result;
}

// Flattens the user assigns into "name=path" strings in list order, which makes whole lists easy
// to compare. The expected lists in the tests are in name order, for example Archive before Work
// even when Work was added first.
std::vector<std::string> user_assigns()
{
    std::vector<std::string> names;
    // A null list gives an empty vector. The walk starts at lh_Head and stops at the node whose
    // ln_Succ is null, without reading that node. Each node it does read is taken as an AssignNode
    // to reach an_Path.
    if (const List* list = GetAssignList()) {
        for (const Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
            const auto* node = reinterpret_cast<const AssignNode*>(n);
            names.push_back(std::string(n->ln_Name) + "=" + node->an_Path);
        }
    }
    return names;
}

// Every test starts and ends without user assigns and without an assigns file.
class AssignFile : public ::testing::Test {
protected:
    // Clearing on both sides means a test that fails half-way leaves no assigns and no file behind
    // for the next one.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Removes each user assign by setting a null path for the name before the first '='. It then
    // deletes the ENV system folder, with the error_code overload so a folder that is already gone
    // throws nothing.
    static void clear()
    {
        // user_assigns returns a copy, so taking assigns away does not disturb a walk over the
        // live list.
        for (const std::string& entry : user_assigns())
            (void)AssignPath(entry.substr(0, entry.find('=')).c_str(),
                             nullptr); // taking away: it may not be there
        std::error_code error;
        std::filesystem::remove_all(env_folder() + "/system", error);
    }

    static std::string assigns_file() { return env_folder() + "/system/assigns"; }
};

// ENV: becomes the env folder with a trailing slash, and LOCALE: becomes its locale subfolder.
// PROGDIR: follows GetProgramDir, and TEMP must exist with a non-empty path.
TEST_F(AssignFile, StartUpMadeTheSystemAssigns)
{
    EXPECT_EQ(expand("ENV:"), env_folder() + "/");
    // The text after the colon is appended unchanged, so the backslash in "system\\assigns" stays
    // a backslash.
    EXPECT_EQ(expand("ENV:system\\assigns"), env_folder() + "/system\\assigns");
    EXPECT_EQ(expand("LOCALE:x"), env_folder() + "/locale/x");
    char program[512];
    // ASSERT, so PROGDIR: is never compared against an unfilled buffer.
    ASSERT_TRUE(GetProgramDir(program, sizeof program));
    EXPECT_EQ(expand("PROGDIR:a"), std::string(program) + "/a");
    const char* temp = nullptr;
    ASSERT_TRUE(AssignFind("TEMP", &temp, nullptr));
    EXPECT_STRNE(temp, "");
}

// The file is a header ending in "\n", then one "name:path\r\n" line per assign. "Work:" is given
// with its colon and still comes out as a single "Work:", and "Archive" without one gains it. A
// second store rewrites the whole file in name order.
TEST_F(AssignFile, StoreWritesTheHeaderAndOneLinePerAssign)
{
    // The store needs this folder to exist already; the test at 104 shows it fails without it.
    ASSERT_TRUE(CreateDir("ENV:system"));
    ASSERT_EQ(AssignPath("Work:", "D:\\Jobs"), 1);
    EXPECT_EQ(AssignStore(), 1);
    EXPECT_EQ(read_file(assigns_file()), "# Assign File Version  1.00\nWork:D:\\Jobs\r\n");

    ASSERT_EQ(AssignPath("Archive", "/srv/archive"), 1);
    EXPECT_EQ(AssignStore(), 1);
    EXPECT_EQ(read_file(assigns_file()),
              "# Assign File Version  1.00\nArchive:/srv/archive\r\nWork:D:\\Jobs\r\n");
}

// With no user assigns the header is still written but the result is 0. Adding Work and then
// removing it with a null path gives an empty list again, and again 0.
TEST_F(AssignFile, StoreWithoutUserAssignsWritesTheHeaderAndReturnsZero)
{
    ASSERT_TRUE(CreateDir("ENV:system"));
    EXPECT_EQ(AssignStore(), 0);
    EXPECT_EQ(read_file(assigns_file()), "# Assign File Version  1.00\n");
    ASSERT_EQ(AssignPath("Work", "x"), 1);
    ASSERT_EQ(AssignPath("Work", nullptr), 1);
    EXPECT_EQ(AssignStore(), 0) << "an empty list";
}

// SetUp removed ENV:system, so the store fails and returns 0 even though one assign exists.
TEST_F(AssignFile, StoreFailsWithoutItsFolder)
{
    ASSERT_EQ(AssignPath("Work", "x"), 1);
    EXPECT_EQ(AssignStore(), 0);
}

// The same Work line follows each header. The version may follow one or two blanks, and "1",
// "1.00" and a CRLF ending are all accepted. Version 2, a lower-case header, a file that starts
// with an assign, and an empty file are refused with IoErrObjectInvalid and load nothing.
TEST_F(AssignFile, LoadAcceptsOnlyVersionOne)
{
    struct Row {
        const char* header;
        int32_t result;
    };
    const Row rows[] = {
        {"# Assign File Version 1.00\n", 1},
        {"# Assign File Version  1.00\n", 1},
        {"# Assign File Version 1\r\n", 1},
        {"# Assign File Version 2.00\n", 0},
        {"# assign file version 1.00\n", 0},
        {"Work:D:\\Jobs\n", 0},
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        // Clearing between rows drops the Work assign of the row before, so the count at 134
        // belongs to this row alone.
        clear();
        write_file(assigns_file(), std::string(row.header) + "Work:D:\\Jobs\r\n");
        // Reset first, so the IoErrObjectInvalid checked at 132 can only come from this load.
        SetIoErr(IoErrNone);
        EXPECT_EQ(AssignLoad(assigns_file().c_str()), row.result);
        if (row.result == 0) {
            EXPECT_EQ(IoErr(), IoErrObjectInvalid);
        }
        EXPECT_EQ(user_assigns().size(), row.result == 1 ? 1u : 0u);
    }
    // A null path gives IoErrRequiredArgMissing. A file that does not exist gives 0, and its error
    // code is not checked here.
    EXPECT_EQ(AssignLoad(nullptr), 0);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(AssignLoad((env_folder() + "/no/such/file").c_str()), 0);
}

// Lines that start with ';', blank lines, "x" and a line with no colon are skipped. "Work:first"
// is replaced by "work:second", which leaves one entry spelled as the later line. " Spaced " loses
// its blanks around the name, but its path keeps every blank. "  :refused" has a blank name:
// loading stops there with IoErrObjectInvalid, "After" is never read, and the assigns before it
// stay.
TEST_F(AssignFile, LoadSkipsCommentsAndShortLinesAndStopsAtARefusedName)
{
    write_file(assigns_file(), "# Assign File Version  1.00\n"
                               "; a comment: with a colon\n"
                               "\n"
                               "x\n"
                               "no colon here\n"
                               "Work:first\r\n"
                               "Empty:\n"
                               " Spaced :  kept as it stands \n"
                               "work:second\n"
                               "Link:ENV:linked\n"
                               "  :refused\n"
                               "After:never\n");
    EXPECT_EQ(AssignLoad(assigns_file().c_str()), 0);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);
    EXPECT_EQ(user_assigns(),
              (std::vector<std::string>{"Empty=", "Link=ENV:linked", "Spaced=  kept as it stands ",
                                        "work=second"}));
    // A path may begin with another assign: "Link:a" goes through ENV: to env_folder/linked/a.
    EXPECT_EQ(expand("Link:a"), env_folder() + "/linked/a");
}

TEST_F(AssignFile, StoredFileLoadsBack)
{
    ASSERT_TRUE(CreateDir("ENV:system"));
    ASSERT_EQ(AssignPath("Work", "D:\\Jobs"), 1);
    ASSERT_EQ(AssignPath("Drawings", "/home/u/drawings"), 1);
    ASSERT_EQ(AssignStore(), 1);
    // The list is copied before both assigns are removed, so the load at 172 has to rebuild it
    // exactly, paths included.
    const std::vector<std::string> stored = user_assigns();
    (void)AssignPath("Work", nullptr);     // taking away: it may not be there
    (void)AssignPath("Drawings", nullptr); // taking away: it may not be there
    EXPECT_EQ(AssignLoad(assigns_file().c_str()), 1);
    EXPECT_EQ(user_assigns(), stored);
}

// ---- The start-up of the assigns, seen from a child process ---------------------------

// A child with a registry and data folder of its own: XDG_CONFIG_HOME and XDG_DATA_HOME
// in a fresh folder.
class AssignStartUp : public ::testing::Test {
protected:
    // The child's registry files live under the config folder and its default Env folder under the
    // data folder. Both are inside m_folder, so the child never touches the user's real folders.
    std::map<std::string, std::string> environment() const
    {
        return {{"XDG_CONFIG_HOME", m_folder.path("config")},
                {"XDG_DATA_HOME", m_folder.path("data")}};
    }

    // Sets a registry value in the child's registry.
    void set_basepath(HKEY root, const std::string& path, DWORD type = REG_SZ) const
    {
        // XDG_CONFIG_HOME points at the child's config folder only for the registry calls and is
        // put back afterwards. That way the value lands in the registry the child will read, not
        // in this process's own.
        const std::string old = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", m_folder.path("config").c_str(), 1);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, "Software\\Osmark\\Env", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating NUL, path.size() + 1. The type defaults to REG_SZ, and
        // REG_EXPAND_SZ is passed at 239.
        EXPECT_EQ(RegSetValueExA(key, "basepath", 0, type,
                                 reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>(path.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    }

    std::string machine_basepath() const
    {
        // Reads the machine-level basepath from the child's registry, with the same switch of
        // XDG_CONFIG_HOME as set_basepath.
        const std::string old = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", m_folder.path("config").c_str(), 1);
        char buffer[512];
        RegFileSearch(HKEY_LOCAL_MACHINE, "software\\osmark\\env", "basepath", buffer,
                      sizeof buffer);
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        return buffer;
    }

    TempFolder m_folder;
};

// When both levels are set, the current user's basepath is used. Its folder is made through every
// missing level, the machine folder is never made, and LOCALE: follows the chosen ENV folder.
TEST_F(AssignStartUp, CurrentUserBasePathWins)
{
    set_basepath(HKEY_CURRENT_USER, m_folder.path("user/env"));
    set_basepath(HKEY_LOCAL_MACHINE, m_folder.path("machine/env"));
    EXPECT_EQ(run_probe({"assign", "ENV"}, environment()).out, m_folder.path("user/env"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path("user/env")))
        << "made with every level";
    EXPECT_FALSE(std::filesystem::exists(m_folder.path("machine")));
    EXPECT_EQ(run_probe({"expand", "LOCALE:"}, environment()).out,
              m_folder.path("user/env/locale/"));
}

// With only the machine value present, that value is the ENV folder.
TEST_F(AssignStartUp, LocalMachineBasePathComesNext)
{
    set_basepath(HKEY_LOCAL_MACHINE, m_folder.path("machine/env"));
    EXPECT_EQ(run_probe({"assign", "ENV"}, environment()).out, m_folder.path("machine/env"));
}

// The REG_EXPAND_SZ value names a variable that is set only in the child's environment, and the
// child expands it into the ENV path.
TEST_F(AssignStartUp, ExpandableBasePathIsExpanded)
{
    set_basepath(HKEY_CURRENT_USER, "%TARVEK_BASE%/env", REG_EXPAND_SZ);
    auto variables = environment();
    variables["TARVEK_BASE"] = m_folder.path("expanded");
    EXPECT_EQ(run_probe({"assign", "ENV"}, variables).out, m_folder.path("expanded/env"));
}

// With no basepath at either level, the default under XDG_DATA_HOME is made and then stored as the
// machine basepath, which machine_basepath reads back.
TEST_F(AssignStartUp, WithoutABasePathTheDefaultIsMadeAndWrittenBack)
{
    EXPECT_EQ(run_probe({"assign", "ENV"}, environment()).out, m_folder.path("data/Osmark/Env"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path("data/Osmark/Env")));
    EXPECT_EQ(machine_basepath(), m_folder.path("data/Osmark/Env"));
}

// The basepath lies under a regular file, so its folder cannot be made. ENV is then missing, and
// LOCALE with it since it hangs off ENV, while PROGDIR is still assigned.
TEST_F(AssignStartUp, AFolderThatCannotBeMadeLeavesNoEnv)
{
    write_file(m_folder.path("file"), "not a folder");
    set_basepath(HKEY_CURRENT_USER, m_folder.path("file/env"));
    EXPECT_EQ(run_probe({"assign", "ENV"}, environment()).out, "<none>");
    EXPECT_EQ(run_probe({"assign", "LOCALE"}, environment()).out, "<none>");
    EXPECT_NE(run_probe({"assign", "PROGDIR"}, environment()).out, "<none>");
}

// The file is written into the default Env folder before the child starts. The child's "work:"
// finds the stored "Work", so assign names match regardless of case.
TEST_F(AssignStartUp, TheAssignsFileIsLoadedAtStartUp)
{
    write_file(m_folder.path("data/Osmark/Env/system/assigns"),
               "# Assign File Version  1.00\nWork:/jobs\r\n");
    EXPECT_EQ(run_probe({"expand", "work:a.dxf"}, environment()).out, "/jobs/a.dxf");
}

// TMP is used when set. When TMP is empty, TEMP is used instead, so an empty TMP counts as unset.
TEST_F(AssignStartUp, TempFollowsTheVariables)
{
    auto variables = environment();
    variables["TMP"] = m_folder.path("tmp");
    EXPECT_EQ(run_probe({"assign", "TEMP"}, variables).out, m_folder.path("tmp"));
    variables["TMP"] = "";
    variables["TEMP"] = m_folder.path("temp");
    EXPECT_EQ(run_probe({"assign", "TEMP"}, variables).out, m_folder.path("temp"));
}

TEST_F(AssignStartUp, AFreshHomeGetsItsEnvFolderUnderTheDataFolder)
{
    // Everything the start-up makes lies in the folders it was given.
    std::filesystem::create_directories(m_folder.path("home"));
    std::filesystem::create_directories(m_folder.path("cwd"));
    // With both XDG variables empty, the child falls back to HOME/.config for its registry and
    // HOME/.local/share for its data. TMP and TEMP are emptied as well, and a separate working
    // folder is given as the third argument.
    const std::map<std::string, std::string> fresh{{"HOME", m_folder.path("home")},
                                                   {"XDG_DATA_HOME", ""},
                                                   {"XDG_CONFIG_HOME", ""},
                                                   {"TMP", ""},
                                                   {"TEMP", ""}};
    const auto child = run_probe({"assign", "ENV"}, fresh, m_folder.path("cwd"));
    // The child's error output is printed only when the path does not match.
    EXPECT_EQ(child.out, m_folder.path("home/.local/share/Osmark/Env")) << child.err;
    std::vector<std::string> made;
    // The whole temp tree is listed, so any file or folder the start-up made outside the expected
    // places shows up in the comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path()))
        made.push_back(entry.path().string().substr(m_folder.path().size()));
    // Sorted because recursive_directory_iterator gives no fixed order.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{
                        "/cwd",
                        "/home",
                        "/home/.config",
                        "/home/.config/tarvek",
                        "/home/.config/tarvek/registry",
                        "/home/.config/tarvek/registry/local_machine",
                        "/home/.config/tarvek/registry/local_machine.lock",
                        "/home/.local",
                        "/home/.local/share",
                        "/home/.local/share/Osmark",
                        "/home/.local/share/Osmark/Env",
                    }));
}

}

}
