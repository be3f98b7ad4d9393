// Fuzz target of the BMP reader: any bytes read as a BMP picture; what loads is saved to
// the null device and freed.

#include "osmark/bitmaps.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    FuzzMemoryStream input(data, size);
    FileHandle* stream = input.get();
    BitMap* bitmap = __LoadBitMapFromFile(stream);
    input.close();
    if (bitmap != nullptr) {
        FileHandle* nil = Open("NIL:", FileModeWrite);
        // The target looks for crashes, hangs and leaks: what the calls answer does not matter.
        (void)__SaveBitMapToFile(nil, bitmap);
        Close(nil);
        FreeBitMap(bitmap);
    }
    return 0;
}
