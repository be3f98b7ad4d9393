/*
 * Tests loading a helper module by bare name and by full path under the program folder, finding
 * entries in it, and closing it. It covers both the A-suffixed calls with a trailing null argument
 * and the inline forms that take tag values. It also covers a null module meaning a lookup in the
 * program itself, the codes failures leave in IoErr, and an allocation sweep over opening. The
 * exported symbol has C linkage and default visibility so a lookup by name can find it in the
 * executable.
 */
#include "osmark/errors.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/modules.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace modules_tests {

// Looked up by name in the program itself.
extern "C" __attribute__((visibility("default"))) int osmark_modules_test_symbol(void)
{
    return 7;
}

namespace {

using AnswerEntry = int (*)();

int call(void* entry)
{
    // Casts a found entry to int(*)() and calls it: the module's entry returns 42 and the
    // program's symbol returns 7.
    return reinterpret_cast<AnswerEntry>(entry)();
}

std::string program_folder()
{
    char folder[4096];
    // GetProgramDir returns 1 on success; the folder is used to build an absolute path to the
    // module.
    EXPECT_EQ(GetProgramDir(folder, sizeof folder), 1);
    return folder;
}

TEST(Modules, OpensByDllNameAndFindsEntryPoints)
{
    const std::string rows[] = {
        "osmark_test_module.dll",
        program_folder() + "/osmark_test_module.dll",
    };
    for (const std::string& path : rows) {
        SCOPED_TRACE(path);
        Module* module = OpenModuleA(path.c_str(), nullptr);
        ASSERT_NE(module, nullptr);
        void* entry = ModuleLookupA(module, "osmark_test_module_answer", nullptr);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(call(entry), 42);
        EXPECT_EQ(CloseModuleA(module), 0);
    }
}

TEST(Modules, InlineTwinsPassTheirTags)
{
    // The inline forms take tag values after the fixed arguments. A lookup with a tag and a lookup
    // without one must give the same address.
    Module* module = OpenModule("osmark_test_module.dll", TagUser | 1, "ignored", TagUser | 2, 5);
    ASSERT_NE(module, nullptr);
    void* entry = ModuleLookup(module, "osmark_test_module_answer", TagUser | 3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(call(entry), 42);
    EXPECT_EQ(ModuleLookup(module, "osmark_test_module_answer"), entry);
    EXPECT_EQ(CloseModule(module), 0);
}

TEST(Modules, ClosingTwiceIsRefusedWithoutTouchingTheRecord)
{
    Module* module = OpenModuleA("osmark_test_module.dll", nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(CloseModuleA(module), 0);
    IoErr();
    // A second close returns IoErrObjectInvalid as its result but leaves IoErr at IoErrNone,
    // whereas a lookup on the closed record does set the code.
    EXPECT_EQ(CloseModuleA(module), IoErrObjectInvalid);
    EXPECT_EQ(IoErr(), IoErrNone) << "the result only; no code is left";
    EXPECT_EQ(ModuleLookupA(module, "osmark_test_module_answer", nullptr), nullptr);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);
    EXPECT_EQ(CloseModuleA(nullptr), IoErrRequiredArgMissing);
    EXPECT_EQ(IoErr(), IoErrNone);
}

TEST(Modules, NullModuleLooksInTheProgramNotInOsmark)
{
    // A null module searches the executable, where the symbol defined above returns 7. OpenModuleA
    // belongs to Osmark rather than the program, so looking it up fails with IoErrUnknown.
    void* own = ModuleLookupA(nullptr, "osmark_modules_test_symbol", nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(call(own), 7);
    IoErr();
    EXPECT_EQ(ModuleLookupA(nullptr, "OpenModuleA", nullptr), nullptr)
        << "Osmark's, not the program's";
    EXPECT_EQ(IoErr(), IoErrUnknown);
}

TEST(Modules, FailuresLeaveTheirCodes)
{
    struct Row {
        const char* what;
        const char* path;
        IoErrCode code;
    };
    const Row rows[] = {
        {"no such module", "no_such_module.dll", IoErrUnknown},
        {"NULL path", nullptr, IoErrRequiredArgMissing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IoErr();
        EXPECT_EQ(OpenModuleA(row.path, nullptr), nullptr);
        EXPECT_EQ(IoErr(), row.code);
    }

    Module* module = OpenModuleA("osmark_test_module.dll", nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ModuleLookupA(module, "no_such_entry", nullptr), nullptr);
    EXPECT_EQ(IoErr(), IoErrUnknown);
    EXPECT_EQ(ModuleLookupA(module, nullptr, nullptr), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(CloseModuleA(module), 0);
}

TEST(Modules, FailingAllocationLoadsNothingAndLeaksNothing)
{
    // The sweep makes the allocations armed inside the body fail in turn. Each failed open must
    // report IoErrNoMemory and yields nullopt; each successful open must close with 0. At least
    // three allocations must be counted.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<bool> {
            IoErr();
            Module* module = arm([] { return OpenModuleA("osmark_test_module.dll", nullptr); });
            if (module == nullptr) {
                EXPECT_EQ(IoErr(), IoErrNoMemory);
                return std::nullopt;
            }
            return CloseModuleA(module) == 0;
        });
    EXPECT_GE(counts.allocations, 3u);
    EXPECT_EQ(counts.whole, 0u);
}

}

}
