// Fuzz target of the cursor file reader (".cur"): any bytes as a cursor file.

#include "user/cursor_file.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        platform::user::read_cursor_file(std::span<const uint8_t>(data, size));
    } catch (const std::bad_alloc&) {
        // A picture too large for memory is refused as a failure, never a crash.
    }
    return 0;
}
