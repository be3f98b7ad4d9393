// The library's pseudo-random generator: the subtractive method in floating point,
// with modulus 4000000, seed constant 1618033 and a table of 55 values. One state for
// the process, seeded with -1 on first use.

#include "osmark/numbers.h"

#include <cmath>

namespace {

constexpr double kModulus = 4000000.0;
constexpr double kSeedConstant = 1618033.0;
// Maps a table value in [0, 4000000) to a result in [0, 1).
constexpr double kScale = 1.0 / kModulus; // 2.5e-7
constexpr int kTableSize = 55;
// The partner index runs 31 entries ahead of next, so each draw subtracts the entry 31 places on,
// counted modulo 55.
constexpr int kPartnerStart = 31;
constexpr int kWarmUpPasses = 4;

struct RandomState {
    double table[kTableSize + 1]; // entries 1 to 55 are used
    int next;
    int partner;
    int32_t last_seed;
    bool seeded;
};

RandomState g_random = {};

// Inputs are differences of two values in [0, 4000000), so one addition of the modulus brings any
// negative result back into that range.
double wrap(double value)
{
    return value < 0.0 ? value + kModulus : value;
}

void seed_generator(int32_t seed)
{
    RandomState& state = g_random;
    state.last_seed = seed;
    // std::fmod keeps the sign of its first operand, so a negative sum is lifted. For example,
    // seed -2000000 gives -381967 and then 3618033.
    double mj = std::fmod(kSeedConstant + static_cast<double>(seed), kModulus);
    if (mj < 0.0)
        mj += kModulus;
    state.table[kTableSize] = mj;
    double mk = 1.0;
    for (int i = 1; i < kTableSize; ++i) {
        // 21 and 55 share no factor, so i = 1..54 reaches every index 1..54 exactly once (21, 42,
        // 8, ...) and never reaches index 0.
        const int index = (21 * i) % kTableSize;
        state.table[index] = mk;
        mk = wrap(mj - mk);
        mj = state.table[index];
    }
    for (int pass = 0; pass < kWarmUpPasses; ++pass) {
        // Each entry subtracts the one 31 places on, wrapping past 55. For example, i = 1 uses
        // entry 32 and i = 25 uses entry 1.
        for (int i = 1; i <= kTableSize; ++i)
            state.table[i] = wrap(state.table[i] - state.table[1 + (i + 30) % kTableSize]);
    }
    // Both indices are incremented before use, so the first draw pairs entries 1 and 32.
    state.next = 0;
    state.partner = kPartnerStart;
    state.seeded = true;
}

double draw()
{
    RandomState& state = g_random;
    // Index 0 is skipped: the count runs 1..55 and then returns to 1.
    if (++state.next == kTableSize + 1)
        state.next = 1;
    if (++state.partner == kTableSize + 1)
        state.partner = 1;
    const double value = wrap(state.table[state.next] - state.table[state.partner]);
    // The new value replaces table[next], so the table keeps changing and later draws build on it.
    state.table[state.next] = value;
    return value * kScale;
}

}

extern "C" {

OSMARK_API double Random(int32_t* seed) noexcept
{
    // Without an explicit seed, the first call seeds with -1 and discards one draw.
    if (!g_random.seeded) {
        seed_generator(-1);
        draw();
    }
    // Only a zero or negative seed reseeds. It is then set to 1, so passing the same variable
    // again continues the sequence instead of restarting it.
    if (seed != nullptr && *seed <= 0) {
        seed_generator(*seed);
        *seed = 1;
    }
    return draw();
}
}
