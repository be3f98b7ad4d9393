// Fuzz target of the symbol reader: any bytes as a symbol file, loaded through its file
// name. Only the reader's codes come back, and a refused file leaves the record set up
// and empty.
//
// Input: the symbol file's bytes. The file lives in a private temporary folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "fuzz_files.h"

#include "osmark/errors.h"
#include "trennic/trennic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string& path = FuzzFilePath("symbol", "input.sym");
    if (!WriteFuzzFile(path, data, size))
        return 0;

    QXGeometryRec geometry;
    QX_NewGeometry(&geometry);
    const int32_t result = QX_LoadSymbol(path.c_str(), &geometry);
    FuzzCheck(result == 0 || result == IoErrBadIO || result == IoErrObjectInvalid ||
              result == IoErrWrongType || result == IoErrNoMemory);
    if (result != 0)
        FuzzCheck(geometry.kz_Drawing.dxf_Pool == nullptr &&
                  geometry.kz_Drawing.dxf_ItemBuffer.ib_N == 0);
    QX_FreeGeometry(&geometry);
    return 0;
}
