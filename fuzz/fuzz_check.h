// The one way a fuzz target says that what it found breaks a promise of the code: the
// run stops at once, where the fuzzer and the replay both see it.
#ifndef TARVEK_FUZZ_FUZZ_CHECK_H
#define TARVEK_FUZZ_FUZZ_CHECK_H

inline void FuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}

#endif
