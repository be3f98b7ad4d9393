// Fuzz target of the BMP reader: any bytes read as a BMP picture; what loads is saved to
// the null device and freed.

#include "osmark/bitmaps.h"
#include "osmark/files.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FileHandle* stream = OpenMemory(bytes.data(), bytes.size());
    if (stream == nullptr)
        __builtin_trap();
    BitMap* bitmap = __LoadBitMapFromFile(stream);
    Close(stream);
    if (bitmap != nullptr) {
        FileHandle* nil = Open("NIL:", FileModeWrite);
        __SaveBitMapToFile(nil, bitmap);
        Close(nil);
        FreeBitMap(bitmap);
    }
    return 0;
}
