// Trennic as a loaded library: its version strings and its exit list.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "library/library_state.h"
#include "platform/kernel.h"
#include "test_support/child_process.h"

namespace library_tests {

namespace {

// dlsym on this handle searches libtrennic.so before its dependencies, so the library's own
// definitions are the ones checked. RTLD_LOCAL keeps its symbols out of the global scope.
TEST(TrennicLibrary, ExportsItsOwnVersionStrings)
{
    // Osmark and Halvern export strings of the same names: look in Trennic itself.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // The path keeps everything up to and including the last slash: "/build/tests/trennic_tests"
    // gives "/build/tests/libtrennic.so".
    const std::string path = program.substr(0, program.rfind('/') + 1) + "libtrennic.so";
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Every name in this list must be exported by the shared library.
    for (const char* function : {"QX_NewGeometry",
                                 "QX_FreeGeometry",
                                 "QX_LoadGeometry",
                                 "QX_LoadGeometryInfo",
                                 "QX_LoadGeometryFP",
                                 "QX_LoadGeometryInfoFP",
                                 "QX_LoadGeometryMem",
                                 "QX_LoadGeometryInfoMem",
                                 "CheckFormatID",
                                 "UpgradeElement",
                                 "ElementToItem",
                                 "MarkLayerTooling",
                                 "AddMachine",
                                 "ClearMachine",
                                 "InitCommonCutNestData",
                                 "ParseCommonCutNestData",
                                 "QX_LoadNesting",
                                 "QX_LoadSymbol",
                                 "QX_TagNameFromID",
                                 "QX_IDFromTagName",
                                 "QX_MapNameFromID",
                                 "QX_ReadTagFile"}) {
        EXPECT_NE(dlsym(library, function), nullptr) << function;
    }
    const auto* title = static_cast<const char*>(dlsym(library, "Application_Title"));
    const auto* version = static_cast<const char*>(dlsym(library, "Application_Version"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(title, "Trennic 1.3.92");
    // The version string is a NUL byte followed by text that starts "$VER: Trennic 1.3.92 (" and
    // ends with ")". In between it holds a day.month.year date, and sscanf must read all three
    // fields of it.
    EXPECT_EQ(version[0], '\0') << "one NUL byte leads the version string";
    const std::string text = version + 1;
    EXPECT_EQ(text.rfind("$VER: Trennic 1.3.92 (", 0), 0u) << text;
    int day = 0, month = 0, year = 0;
    EXPECT_EQ(std::sscanf(text.c_str() + text.find('(') + 1, "%d.%d.%d)", &day, &month, &year), 3)
        << text;
    EXPECT_EQ(text.back(), ')');
    for (const char* name :
         {"Application_Copyright", "Application_Author", "Application_Description"}) {
        const auto* value = static_cast<const char*>(dlsym(library, name));
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(value[0], '\0') << name;
    }
    // Internals stay inside.
    EXPECT_EQ(dlsym(library, "_ZN7trennic17library_exit_listEv"), nullptr);
    dlclose(library);
}

TEST(TrennicLibrary, KeepsItsModuleHandle)
{
    // The tests run on the static twin, which is part of the test program.
    ASSERT_NE(trennic::module_handle(), nullptr);
    char path[4096];
    // The static copy is linked into the test program, so the module's file name must be the
    // executable's own path as /proc/self/exe gives it.
    ASSERT_GT(GetModuleFileNameA(trennic::module_handle(), path, sizeof path), 0u);
    EXPECT_EQ(std::string(path), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(TrennicLibrary, UnloadRunsTheExitListLastRegisteredFirst)
{
    // The probe registers "first" and then "second", and prints "main". The expected output shows
    // that both ran after main returned, the later one first.
    const test_support::ChildResult result =
        test_support::run_child(test_support::program_beside_test("trennic_exit_probe"), {});
    ASSERT_TRUE(WIFEXITED(result.status)) << result.err;
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.err;
    EXPECT_EQ(result.out, "main\nsecond\nfirst\n");
}

TEST(TrennicLibrary, TheExitListFreesTheTagTableItBuiltAtLoad)
{
    // With "tags", the probe prints "table" when the name table built at load answers, and "freed"
    // once the exit list has removed it. It prints "every block back" when a rebuilt table's
    // blocks all return on a second run of the list.
    const test_support::ChildResult result =
        test_support::run_child(test_support::program_beside_test("trennic_exit_probe"), {"tags"});
    ASSERT_TRUE(WIFEXITED(result.status)) << result.err;
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.err;
    EXPECT_EQ(result.out, "table\nfreed\nevery block back\n");
}

}

}
