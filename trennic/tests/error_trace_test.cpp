// Trennic's error funnel: the code comes back unchanged, and while tracing is on the
// site of the check that fired is kept and printed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "library/make_error.h"
#include "part_file_writer.h"
#include "test_support/error_trace_fixture.h"
#include "trennic_test_support.h"

namespace error_trace_tests {

namespace {

using platform::ErrorTracing;
using trennic::ErrorTrace;
using trennic_test::Geometry;

using test_support::ends_with;

class TrennicErrorTrace : public test_support::ErrorTraceTest<ErrorTrace> {};

// Each row breaks one check of the part reader. The load must return that check's code, and the
// recorded site must name the source file of that check with the same code. Stderr must also hold
// "file:line: " for that site.
TEST_F(TrennicErrorTrace, DamagedFilesNameTheCheckThatFired)
{
    struct Row {
        const char* what;
        kzv::Part part;
        int32_t code;
        const char* file;
    };
    kzv::Part wrong_id;
    wrong_id.format_id = 0x12345678;
    kzv::Part wrong_marker;
    wrong_marker.markers[3] = 0;
    kzv::Part bad_length;
    bad_length.elements = {kzv::tooling(1).length(2000)};
    const Row rows[] = {
        {"format id", wrong_id, -25, "geometry/part_file_reader.cpp"},
        {"marker of section D", wrong_marker, -25, "geometry/element_sections.cpp"},
        {"element length", bad_length, -24, "geometry/element_sections.cpp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared first so that a site left by an earlier row or test cannot pass for this load's
        // site.
        ErrorTrace::clear_last_site();
        Geometry geometry;
        testing::internal::CaptureStderr();
        EXPECT_EQ(geometry.load(kzv::write_part(row.part)), row.code);
        const std::string printed = testing::internal::GetCapturedStderr();
        const platform::ErrorSite site = ErrorTrace::last_site();
        // This is an ASSERT rather than an EXPECT because the checks below would hand a null
        // pointer to ends_with and std::string.
        ASSERT_NE(site.file, nullptr);
        EXPECT_TRUE(ends_with(site.file, row.file)) << site.file;
        EXPECT_EQ(site.code, row.code);
        EXPECT_NE(printed.find(std::string(site.file) + ':' + std::to_string(site.line) + ": "),
                  std::string::npos)
            << printed;
    }
}

TEST_F(TrennicErrorTrace, TracingOffKeepsAndPrintsNothing)
{
    // With tracing off, make_error still hands the code back unchanged, but it prints nothing and
    // records no site.
    ErrorTrace::set_tracing(ErrorTracing::Off);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trennic::make_error(-24), -24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ErrorTrace::last_site().file, nullptr);
}

}

}
