// How long a test waits for something that has to happen (another program's answer, a
// window on the display, a timer, a thread) before it takes it for a hang: minutes, far
// beyond what the slowest or busiest machine needs, so that only a real hang reaches it.
// Every such wait of the tests takes this one bound; ctest's own TIMEOUT of those tests
// lies well above it. Waits that expect nothing to happen stay short instead: their
// result cannot turn into a failure on a busy machine.
#ifndef TARVEK_TEST_SUPPORT_HANG_BOUND_H
#define TARVEK_TEST_SUPPORT_HANG_BOUND_H

namespace test_support {

inline constexpr int kHangMilliseconds = 5 * 60 * 1000;

}

#endif
