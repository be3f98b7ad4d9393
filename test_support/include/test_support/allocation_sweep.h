// Allocation sweeps: an operation is run once with every allocation succeeding (the full
// run), then once for every allocation of that run with that one allocation failing,
// and once for every allocation with it and every later one failing. Each run either
// reports failure or gives exactly the output of the full run: a result that passes for
// good is never cut short. Osmark's blocks are counted around every run, so that a run
// that leaks one fails (the address sanitizer sees the rest at exit).
//
// The operation is called as operation(arm) and returns std::optional<Output>: nullopt
// when the operation reported failure, else what it made, in a form that compares with
// == (a file's text, a dump of a drawing, a vector of numbers). It sets up and checks as
// it likes, and calls arm(call) once around the code under test only; the failures are
// armed for that call alone. Output must be copyable and comparable; a std::string that
// differs is shown from its first difference.
//
//   const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
//       [&](test_support::FailureArming& arm) -> std::optional<std::string> {
//           Drawing drawing = make_drawing();
//           if (arm([&] { return Change(drawing.get()); }) != 0)
//               return std::nullopt;
//           return dump(drawing);
//       });
//
// Programs that use it link Osmark (or its twin).
#ifndef TEST_SUPPORT_ALLOCATION_SWEEP_H
#define TEST_SUPPORT_ALLOCATION_SWEEP_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "osmark/testing.h"
#include "test_support/allocation_failure.h"
#include "test_support/osmark_blocks.h"

namespace test_support {

// Which allocations of an armed call fail.
enum class FailureMode {
    None,      // none: the full run
    Once,      // the allocation at the run's point alone (or failures_in_a_row from it)
    FromThenOn // the allocation at the run's point and every one after it
};

// Whether operator new fails with Osmark's blocks (NewJoinsCountdown) or only those do.
enum class NewFails {
    No,
    Yes
};

struct SweepOptions {
    NewFails new_fails = NewFails::No;
    // The most runs of each mode. A run with more allocations has its points spread
    // evenly over them (the first allocation always among them): a sample, for the
    // operations whose full sweep would take minutes.
    uint32_t most_runs_once = UINT32_MAX;
    uint32_t most_runs_from_then_on = UINT32_MAX;
    // Whether every run must leave as many of Osmark's blocks live as before it.
    bool check_blocks = true;
    // How many allocations in a row fail in FailureMode::Once from the run's point on
    // (those after them succeed): 2 reaches the fallbacks that a single failure leaves
    // to a second allocation.
    uint32_t failures_in_a_row = 1;
};

// What a sweep saw.
struct SweepCounts {
    uint32_t allocations = 0; // of the full run
    uint32_t runs = 0;        // with failures
    uint32_t failed = 0;      // runs that reported failure
    uint32_t whole = 0;       // runs that reported success, with the full output
};

// Handed to the operation: arms the failures of the current run around one call.
class FailureArming {
public:
    FailureArming(FailureMode mode, uint32_t point, NewFails new_fails,
                  uint32_t failures_in_a_row = 1) noexcept
        : m_mode(mode), m_point(point), m_new_fails(new_fails),
          m_failures_in_a_row(failures_in_a_row)
    {
    }

    FailureMode mode() const noexcept { return m_mode; }
    // The number of allocations that succeed before the first that fails.
    uint32_t point() const noexcept { return m_point; }
    // The allocations the armed call made (the full run only).
    uint32_t allocations() const noexcept { return m_allocations; }
    bool was_armed() const noexcept { return m_armed; }

    // Calls call() with the run's failures armed; returns what it returns.
    template <typename Call>
    decltype(auto) operator()(Call&& call)
    {
        m_armed = true;
        const Disarm disarm(*this);
        std::optional<NewJoinsCountdown> joins;
        if (m_new_fails == NewFails::Yes)
            joins.emplace();
        switch (m_mode) {
        case FailureMode::None:
            // A failure further off than any call reaches: what is left of the
            // successes afterwards counts the allocations.
            osmark_testing_fail_allocations(kFarOff, 1);
            break;
        case FailureMode::Once:
            osmark_testing_fail_allocations(m_point, m_failures_in_a_row);
            break;
        case FailureMode::FromThenOn:
            osmark_testing_fail_allocations(m_point, UINT32_MAX);
            break;
        }
        return std::forward<Call>(call)();
    }

private:
    static constexpr uint32_t kFarOff = 0x7fffffffu;

    // Turns the injection off however the call ends, after counting what it used.
    struct Disarm {
        explicit Disarm(FailureArming& arming) noexcept : m_arming(arming) {}
        ~Disarm()
        {
            if (m_arming.m_mode == FailureMode::None) {
                uint32_t left = 0;
                osmark_testing_allocation_countdown(&left, nullptr);
                m_arming.m_allocations = kFarOff - left;
            }
            osmark_testing_fail_allocations(0, 0);
        }
        Disarm(const Disarm&) = delete;
        Disarm& operator=(const Disarm&) = delete;
        FailureArming& m_arming;
    };

    FailureMode m_mode;
    uint32_t m_point;
    NewFails m_new_fails;
    uint32_t m_failures_in_a_row;
    uint32_t m_allocations = 0;
    bool m_armed = false;
};

namespace sweep_detail {

inline const char* mode_name(FailureMode mode)
{
    switch (mode) {
    case FailureMode::None:
        return "no allocation fails";
    case FailureMode::Once:
        return "this allocation alone fails (or as many in a row as set)";
    case FailureMode::FromThenOn:
        return "every allocation fails from this one on";
    }
    return "";
}

template <typename Output>
void expect_whole(const Output& output, const Output& whole)
{
    if constexpr (std::is_same_v<Output, std::string>) {
        if (output == whole)
            return;
        // Not printed whole: the first difference tells where the cut is.
        const auto [at, _] =
            std::mismatch(output.begin(), output.end(), whole.begin(), whole.end());
        const auto offset = static_cast<size_t>(at - output.begin());
        ADD_FAILURE() << "reported success with another output (" << output.size() << " bytes, "
                      << whole.size() << " in the full run), from byte " << offset << ": \""
                      << output.substr(offset, 80) << "\" where the full run has \""
                      << whole.substr(std::min(offset, whole.size()), 80) << "\"";
    } else {
        EXPECT_TRUE(output == whole)
            << "reported success with another output: " << ::testing::PrintToString(output)
            << "\nthe full run: " << ::testing::PrintToString(whole);
    }
}

// The points of one mode: every allocation, or the most asked for spread evenly.
inline uint32_t step_of(uint32_t allocations, uint32_t most_runs)
{
    if (most_runs == 0)
        return 0;
    return allocations / most_runs + (allocations % most_runs != 0 ? 1 : 0);
}

}

// Runs the sweep (see the top of this file) and returns what it saw. The full run must
// report success; every other run is checked as it goes, under a trace that names its
// point and mode.
template <typename Operation>
SweepCounts sweep_allocation_failures(Operation&& operation, const SweepOptions& options = {})
{
    SweepCounts counts;
    const auto run = [&](FailureMode mode, uint32_t point) {
        FailureArming arm(mode, point, options.new_fails, options.failures_in_a_row);
        const uint32_t live_before = live_blocks();
        auto output = operation(arm);
        if (options.check_blocks) {
            EXPECT_EQ(live_blocks(), live_before) << "Osmark blocks left live";
        }
        EXPECT_TRUE(arm.was_armed()) << "the operation never armed the failures";
        return std::pair{std::move(output), arm.allocations()};
    };

    auto [whole, allocations] = run(FailureMode::None, 0);
    if (!whole.has_value()) {
        ADD_FAILURE() << "the run without failures reported failure";
        return counts;
    }
    {
        // A sweep compares with the full run only while that run always gives the same.
        SCOPED_TRACE("the full run again");
        const auto again = run(FailureMode::None, 0);
        EXPECT_EQ(again.second, allocations) << "another number of allocations";
        if (again.first.has_value()) {
            sweep_detail::expect_whole(*again.first, *whole);
        } else {
            ADD_FAILURE() << "the run without failures reported failure";
        }
    }
    counts.allocations = allocations;

    for (const FailureMode mode : {FailureMode::Once, FailureMode::FromThenOn}) {
        const uint32_t most =
            mode == FailureMode::Once ? options.most_runs_once : options.most_runs_from_then_on;
        const uint32_t step = sweep_detail::step_of(allocations, most);
        for (uint32_t point = 0; step != 0 && point < allocations; point += step) {
            SCOPED_TRACE(std::string(sweep_detail::mode_name(mode)) + ": allocation " +
                         std::to_string(point) + " of " + std::to_string(allocations));
            auto output = run(mode, point).first;
            ++counts.runs;
            if (!output.has_value()) {
                ++counts.failed;
                continue;
            }
            ++counts.whole;
            sweep_detail::expect_whole(*output, *whole);
        }
    }
    return counts;
}

}

#endif
