// Fuzz target of the geometry data file: any bytes read as a geometry data file into
// a drawing, which is then written to the null device and freed.

#include "osmark/geometry_file.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    FuzzMemoryStream input(data, size);
    FileHandle* stream = input.get();

    ProfileDrawing* drawing = ProfileDrawingCreate();
    // The target looks for crashes, hangs and leaks: what the calls answer does not matter.
    (void)ProfileDrawingRead(stream, drawing);
    input.close();
    FileHandle* nil = Open("NIL:", FileModeWrite);
    (void)ProfileDrawingWrite(nil, drawing);
    Close(nil);
    ProfileDrawingDelete(drawing);
    return 0;
}
