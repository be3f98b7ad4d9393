// Osmark's error funnel: codes come back unchanged and reach IoErr as before, and while
// tracing is on the site of the check that fired is kept and printed, naming the
// reader's own file.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/runtime/make_error.h"
#include "osmark/assigns.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/patterns.h"
#include "osmark/settings.h"
#include "test_support/error_trace_fixture.h"
#include "test_support/temp_folder.h"

namespace error_trace_tests {

namespace {

using osmark::ErrorTrace;
using platform::ErrorTracing;

using test_support::ends_with;

// Each test starts with no code either.
class OsmarkErrorTrace : public test_support::ErrorTraceTest<ErrorTrace> {
protected:
    // The base fixture's setup runs first; the IoErr call after it reads away any code left
    // behind, and later checks for IoErrNone rely on that read clearing it.
    void SetUp() override
    {
        ErrorTraceTest::SetUp();
        IoErr();
    }
};

// For each code, including INT32_MIN and a plain 7, make_error must hand the code back and record
// a site without touching IoErr. set_io_error must store the code, record its site and print that
// site once.
TEST_F(OsmarkErrorTrace, FunnelsKeepCodesAndTheCallersSite)
{
    const IoErrCode codes[] = {IoErrNoMemory, IoErrObjectInvalid, IoErrUnknown, INT32_MIN, 7};
    for (const IoErrCode code : codes) {
        SCOPED_TRACE(code);
        // Clearing first means the line check below can only pass if this very call recorded a
        // site.
        ErrorTrace::clear_last_site();
        // __LINE__ + 1 is the line of the make_error call, so the recorded site must be this
        // test's line and not a line inside the library.
        const uint32_t made_at = __LINE__ + 1;
        EXPECT_EQ(osmark::make_error(code), code);
        EXPECT_EQ(ErrorTrace::last_site().line, made_at);
        EXPECT_EQ(IoErr(), IoErrNone) << "make_error leaves IoErr alone";

        // Capture wraps only the set_io_error call, so the compared text comes from that one call.
        testing::internal::CaptureStderr();
        const uint32_t set_at = __LINE__ + 1;
        osmark::set_io_error(code);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(IoErr(), code);
        const platform::ErrorSite site = ErrorTrace::last_site();
        EXPECT_TRUE(ends_with(site.file, "error_trace_test.cpp")) << site.file;
        EXPECT_EQ(site.line, set_at);
        EXPECT_EQ(site.code, code);
        // The printed line is file:line: function: error code followed by a newline, built from
        // the recorded site, so the stored site and the printed one must agree.
        EXPECT_EQ(printed, std::string(site.file) + ':' + std::to_string(set_at) + ": " +
                               site.function + ": error " + std::to_string(code) + '\n');
    }
    // A system error number is traced as the library code it becomes.
    osmark::set_io_error_from_win32(2); // ERROR_FILE_NOT_FOUND
    // The system number is translated before it is traced, so both IoErr and the recorded site
    // hold the library code.
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(ErrorTrace::last_site().code, IoErrObjectNotFound);
}

// Each row makes one reader fail on bad input. The check is that the recorded site lies in that
// reader's own source file with the expected code, and that stderr holds that file and line.
TEST_F(OsmarkErrorTrace, DamagedInputNamesTheCheckInItsReader)
{
    const test_support::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string assigns = folder.write("assigns", "not an assign file\r\nA:b\r\n");
    const std::string settings =
        folder.write("app.env", "[main]\nno equals sign here\nkey=value\n");
    struct Row {
        const char* name;
        const char* reader_file;
        IoErrCode code;
        // run returns 1 when the reader behaved as the row expects, so one check covers readers
        // with different return conventions.
        int32_t (*run)(const std::string& assigns, const std::string& settings);
    };
    const Row rows[] = {
        {"assign file without its header", "core/files/assign_file.cpp", IoErrObjectInvalid,
         [](const std::string& path, const std::string&) {
             // The assign file lacks its header line, and AssignLoad reports that with 0.
             return AssignLoad(path.c_str()) == 0 ? 1 : 0;
         }},
        // The damaged line is passed over: the value after it is still found.
        {"settings file with a damaged line", "core/runtime/settings_file.cpp", IoErrObjectInvalid,
         [](const std::string&, const std::string& path) {
             char value[16] = {};
             // "value" is 5 characters, so a result of 5 shows that reading went on past the
             // damaged line.
             return ReadEnvString(path.c_str(), "main", "key", "", value, sizeof value) == 5 ? 1
                                                                                             : 0;
         }},
        {"pattern with an unclosed group", "core/text/patterns.cpp", IoErrPatternEnd,
         [](const std::string&, const std::string&) {
             ParsedPattern pattern{};
             const int32_t result = ParsePattern("(a|b", &pattern);
             // The tokens are freed before the result is looked at, so the buffer is released on
             // both outcomes.
             FreeVec(pattern.pp_Tokens);
             return result == -1 ? 1 : 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row, so a site left by the previous row cannot satisfy this row's checks.
        ErrorTrace::clear_last_site();
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.run(assigns, settings), 1);
        const std::string printed = testing::internal::GetCapturedStderr();
        const platform::ErrorSite site = ErrorTrace::last_site();
        ASSERT_NE(site.file, nullptr);
        EXPECT_TRUE(ends_with(site.file, row.reader_file)) << site.file;
        EXPECT_EQ(site.code, row.code);
        // Only the file:line: prefix is searched for; the rest of the printed line is not
        // compared.
        EXPECT_NE(printed.find(std::string(site.file) + ':' + std::to_string(site.line) + ": "),
                  std::string::npos)
            << printed;
        // Reading IoErr clears the code before the next row.
        IoErr();
    }
}

// With tracing off, a failing call still sets IoErr, but no site is kept and nothing reaches
// stderr.
TEST_F(OsmarkErrorTrace, TracingOffKeepsAndPrintsNothingButIoErrStillWorks)
{
    ErrorTrace::set_tracing(ErrorTracing::Off);
    testing::internal::CaptureStderr();
    // A null path fails with IoErrRequiredArgMissing, which gives a failure without any file.
    EXPECT_EQ(AssignLoad(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(ErrorTrace::last_site().file, nullptr);
}

}

}
