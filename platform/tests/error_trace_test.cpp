// Platform's error funnel: Win32 codes reach GetLastError (or the call's result) as
// before, and while tracing is on the site of the check that fired is kept and printed,
// naming platform's own file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "kernel/make_win32_error.h"
#include "test_support/error_trace_fixture.h"
#include "test_support/temp_folder.h"

namespace error_trace_tests {

namespace {

using platform::ErrorTrace;
using platform::ErrorTracing;

using test_support::ends_with;

// A sentinel that no call below sets on its own.
constexpr DWORD kUntouched = 0x5A5A;

// Each test gets a registry of its own.
class PlatformErrorTrace : public test_support::ErrorTraceTest<ErrorTrace> {
protected:
    // XDG_CONFIG_HOME points at the temp folder before the base SetUp runs, so the registry store
    // the tests use lies under m_folder; the store written by the damage test is read from there.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_had_config = old != nullptr;
        m_old_config = old != nullptr ? old : "";
        setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
        ErrorTraceTest::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the base fixture first, then the variable.
        ErrorTraceTest::TearDown();
        if (m_had_config)
            setenv("XDG_CONFIG_HOME", m_old_config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    const test_support::TempFolder m_folder;
    bool m_had_config = false;
    std::string m_old_config;
};

TEST_F(PlatformErrorTrace, MakeWin32ErrorSetsTheLastErrorAndKeepsTheCallersSite)
{
    for (const DWORD code :
         {DWORD{ERROR_INVALID_PARAMETER}, DWORD{ERROR_NOT_ENOUGH_MEMORY}, DWORD{0xFFFFFFFFu}}) {
        SCOPED_TRACE(code);
        // Setting a sentinel first tells a call that sets the last error apart from one that
        // leaves it alone.
        SetLastError(kUntouched);
        testing::internal::CaptureStderr();
        // The expected line is the line of the make_win32_error call below. The trace must keep
        // the caller's line, not one inside platform.
        const uint32_t line = __LINE__ + 1;
        EXPECT_EQ(platform::make_win32_error(code), code);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GetLastError(), code);
        const platform::ErrorSite site = ErrorTrace::last_site();
        EXPECT_TRUE(ends_with(site.file, "error_trace_test.cpp")) << site.file;
        EXPECT_EQ(site.line, line);
        // The code 0xFFFFFFFF must be kept as 4294967295, not as -1, both in site.code and in the
        // printed text.
        EXPECT_EQ(site.code, static_cast<int64_t>(code)) << "printed as the unsigned number it is";
        // The printed form is "file:line: function: error code" followed by a newline.
        EXPECT_EQ(printed, std::string(site.file) + ':' + std::to_string(line) + ": " +
                               site.function + ": error " + std::to_string(code) + '\n');
    }
}

TEST_F(PlatformErrorTrace, FailingCallsNameTheirCheck)
{
    HKEY key = nullptr;
    SetLastError(kUntouched);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), kUntouched)
        << "the registry returns its error and leaves the last error";
    EXPECT_TRUE(ends_with(ErrorTrace::last_site().file, "platform/registry/registry.cpp"))
        << ErrorTrace::last_site().file;
    EXPECT_EQ(ErrorTrace::last_site().code, ERROR_FILE_NOT_FOUND);

    // Clearing the site ensures that the site checked next comes from CloseHandle and not from the
    // registry failure above.
    ErrorTrace::clear_last_site();
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(uintptr_t{0x7FFF0})));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(ends_with(ErrorTrace::last_site().file, "platform/sync/sync_handles.cpp"))
        << ErrorTrace::last_site().file;
    EXPECT_EQ(ErrorTrace::last_site().code, ERROR_INVALID_HANDLE);
}

TEST_F(PlatformErrorTrace, DamageInARegistryStoreIsTracedAndPassedOver)
{
    // The store has a header line, one key, and then a line that is neither. Opening the key still
    // succeeds, so the damage is traced but does not stop reading.
    m_folder.write("tarvek/registry/current_user",
                   "tarvek-registry 1\nkey software\\a\nthis line is damaged\n");
    HKEY key = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\a", 0, KEY_READ, &key), ERROR_SUCCESS)
        << "the key before the damage is read";
    const std::string printed = testing::internal::GetCapturedStderr();
    RegCloseKey(key);
    const platform::ErrorSite site = ErrorTrace::last_site();
    EXPECT_TRUE(ends_with(site.file, "platform/registry/registry_store.cpp")) << site.file;
    EXPECT_EQ(site.code, 1015) << "ERROR_REGISTRY_CORRUPT";
    // Matching the file and line is enough to show the damage was printed.
    EXPECT_NE(printed.find("registry_store.cpp:" + std::to_string(site.line) + ": "),
              std::string::npos)
        << printed;
}

TEST_F(PlatformErrorTrace, TracingOffKeepsAndPrintsNothing)
{
    // With tracing off, the code still reaches GetLastError, but no site is kept (its file is
    // null) and nothing is printed.
    ErrorTrace::set_tracing(ErrorTracing::Off);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(uintptr_t{0x7FFF0})));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ErrorTrace::last_site().file, nullptr);
}

}

}
