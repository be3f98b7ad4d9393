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

#include "fuzz_files.h"

#include "osmark/errors.h"
#include "trennic/trennic.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const std::string& file_path()
{
    static const std::string path = FuzzFolder("symbol") + "/input.sym";
    return path;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    if (!WriteFuzzFile(file_path(), data, size))
        return 0;

    QXGeometryRec geometry;
    QX_NewGeometry(&geometry);
    const int32_t result = QX_LoadSymbol(file_path().c_str(), &geometry);
    check(result == 0 || result == IoErrBadIO || result == IoErrObjectInvalid ||
          result == IoErrWrongType || result == IoErrNoMemory);
    if (result != 0)
        check(geometry.kz_Drawing.dxf_Pool == nullptr &&
              geometry.kz_Drawing.dxf_ItemBuffer.ib_N == 0);
    QX_FreeGeometry(&geometry);
    return 0;
}
