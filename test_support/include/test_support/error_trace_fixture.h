// The fixture of every library's error-trace tests. Trace is the library's
// platform::ErrorTraceOf<Tag> (halvern::ErrorTrace, osmark::ErrorTrace, ...): each test
// starts with tracing on and no site recorded, and the environment decides again after.
#ifndef TEST_SUPPORT_ERROR_TRACE_FIXTURE_H
#define TEST_SUPPORT_ERROR_TRACE_FIXTURE_H

#include <gtest/gtest.h>

#include <string_view>

#include "platform/internal/error_trace.h"

namespace test_support {

template <typename Trace>
class ErrorTraceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Trace::set_tracing(platform::ErrorTracing::On);
        Trace::clear_last_site();
    }
    void TearDown() override
    {
        Trace::clear_last_site();
        Trace::set_tracing(platform::ErrorTracing::FromEnvironment);
    }
};

// Whether a recorded site's file (NULL when none was recorded) ends in end.
inline bool ends_with(const char* text, std::string_view end)
{
    return text != nullptr && std::string_view(text).ends_with(end);
}

}

#endif
