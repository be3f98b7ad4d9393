// Halvern's error funnel: the code comes back unchanged, and while tracing is on the
// site of the check that fired is kept and printed, naming the reader's own file.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "halvern/packed.h"
#include "iges/iges_reader.h"
#include "model/make_error.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "test_support/error_trace_fixture.h"

namespace error_trace_tests {

namespace {

using halvern::ErrorTrace;
using halvern_test::Drawing;
using platform::ErrorTracing;

using test_support::ends_with;

class HalvernErrorTrace : public test_support::ErrorTraceTest<ErrorTrace> {};

// Hands the buffer to the in-memory packed reader. The size is narrowed to uint32_t, which the
// short test buffers fit easily.
int32_t read_packed(const std::vector<uint8_t>& bytes, DXFDrawingRec* drawing)
{
    return ReadAPackedDXFFileMem(bytes.data(), static_cast<uint32_t>(bytes.size()), drawing);
}

// Wraps the text in a memory handle so the IGES stream reader can run without a file on disk. The
// handle is closed whether or not the read failed, and the reader's result is returned unchanged.
int32_t read_iges(std::string_view text, DXFDrawingRec* drawing)
{
    FileHandle* handle = OpenMemory(text.data(), text.size());
    const int32_t result = halvern::ReadIGESStream(handle, drawing, 0, 1, nullptr, nullptr);
    Close(handle);
    return result;
}

TEST_F(HalvernErrorTrace, MakeErrorReturnsTheCodeAndKeepsTheCallersSite)
{
    // The codes include both ends of int32_t and a plain 1, so the funnel must pass any value
    // through untouched, not only the named error codes.
    const int32_t codes[] = {IoErrNoMemory, IoErrObjectInvalid, 1, INT32_MIN, INT32_MAX};
    // Each of the five codes is tried once with tracing on and once with it off. The mode is set
    // once per pass of the outer loop.
    for (const ErrorTracing tracing : {ErrorTracing::On, ErrorTracing::Off}) {
        ErrorTrace::set_tracing(tracing);
        for (const int32_t code : codes) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", tracing "
                                            << (tracing == ErrorTracing::On ? "on" : "off"));
            // Clearing before each call means a site left by the previous code cannot satisfy the
            // checks below.
            ErrorTrace::clear_last_site();
            testing::internal::CaptureStderr();
            // The expected line is the next one, where make_error is called. Moving that call onto
            // another line breaks the line check further down.
            const uint32_t line = __LINE__ + 1;
            EXPECT_EQ(halvern::make_error(code), code);
            const std::string printed = testing::internal::GetCapturedStderr();
            const platform::ErrorSite site = ErrorTrace::last_site();
            // With tracing off, nothing is recorded (the file stays null) and nothing reaches
            // stderr. The returned code was already checked above.
            if (tracing == ErrorTracing::Off) {
                EXPECT_EQ(site.file, nullptr);
                EXPECT_EQ(printed, "");
                continue;
            }
            // The default argument takes the call's place, not the funnel's own.
            EXPECT_TRUE(ends_with(site.file, "error_trace_test.cpp")) << site.file;
            EXPECT_EQ(site.line, line);
            EXPECT_EQ(site.code, code);
            // The printed form is "file:line: function: error code" and a newline, for example
            // ".../error_trace_test.cpp:<line>: <function>: error 1".
            EXPECT_EQ(printed, std::string(site.file) + ':' + std::to_string(line) + ": " +
                                   site.function + ": error " + std::to_string(code) + '\n');
        }
    }
}

TEST_F(HalvernErrorTrace, DamagedFilesNameTheCheckInTheirReader)
{
    // Each row pairs a damaged input with the reader source file whose check should fire. Its
    // lambda captures nothing, so it converts to the plain function pointer held in read.
    struct Row {
        const char* name;
        const char* reader_file;
        int32_t (*read)(DXFDrawingRec* drawing);
    };
    const Row rows[] = {
        {"packed, wrong magic", "packed/packed_reader.cpp",
         [](DXFDrawingRec* drawing) {
             return read_packed({0x01, 0x00, 0x72, 0x18, 0x00, 0x00}, drawing);
         }},
        {"packed, cut inside the string-table size", "packed/packed_reader.cpp",
         [](DXFDrawingRec* drawing) {
             return read_packed({0x01, 0x00, 0x72, 0x19, 0x05}, drawing);
         }},
        {"IGES, no global section", "iges/iges_reader.cpp",
         [](DXFDrawingRec* drawing) { return read_iges(std::string(80, 'x'), drawing); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh drawing per row keeps items partly read by one row away from the next.
        Drawing drawing;
        ErrorTrace::clear_last_site();
        testing::internal::CaptureStderr();
        const int32_t result = row.read(drawing.get());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, IoErrObjectInvalid);
        const platform::ErrorSite site = ErrorTrace::last_site();
        // ASSERT rather than EXPECT, because the lines after it dereference site.file.
        ASSERT_NE(site.file, nullptr);
        EXPECT_TRUE(ends_with(site.file, row.reader_file)) << site.file;
        // Only a positive line is required. The reader's exact line is not pinned, so edits to the
        // reader do not break this test.
        EXPECT_GT(site.line, 0u);
        EXPECT_EQ(site.code, result);
        // The output is searched for "file:line: " rather than compared whole, so the function
        // name and any other output do not matter.
        EXPECT_NE(printed.find(std::string(site.file) + ':' + std::to_string(site.line) + ": "),
                  std::string::npos)
            << printed;
    }
}

TEST_F(HalvernErrorTrace, TracingOffKeepsAndPrintsNothing)
{
    // Tracing is switched off here explicitly, so this test does not depend on the mode the
    // fixture starts in.
    ErrorTrace::set_tracing(ErrorTracing::Off);
    Drawing drawing;
    testing::internal::CaptureStderr();
    // A shorter buffer than the damaged rows above; it is still rejected with IoErrObjectInvalid.
    EXPECT_EQ(read_packed({0x01, 0x00, 0x72, 0x18}, drawing.get()), IoErrObjectInvalid);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ErrorTrace::last_site().file, nullptr);
}

TEST_F(HalvernErrorTrace, SuccessLeavesTheSiteAlone)
{
    Drawing drawing;
    // A null buffer of zero bytes reads as success (0), and a successful read records no site, so
    // the file stays null.
    EXPECT_EQ(ReadAPackedDXFFileMem(nullptr, 0, drawing.get()), 0);
    EXPECT_EQ(ErrorTrace::last_site().file, nullptr);
}

}

}
