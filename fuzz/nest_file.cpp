// Fuzz target of the nest reader: any bytes as a nest file, loaded through its file name
// with a part-path callback that answers one small part file the target writes (names
// that begin with "N" get no answer). The checks are the reader's promises: only its
// codes come back, and a refused file leaves the record set up and empty.
//
// Input: the nest file's bytes. Both files live in a private temporary folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"

#include "osmark/errors.h"
#include "trennic/trennic.h"

namespace {

bool is_reader_code(int32_t result)
{
    return result == 0 || result == IoErrBadIO || result == IoErrObjectInvalid ||
           result == IoErrWrongType || result == IoErrNoMemory;
}

void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_f64(std::vector<uint8_t>& bytes, size_t offset, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(bytes, offset, static_cast<uint32_t>(bits));
    put_u32(bytes, offset + 4, static_cast<uint32_t>(bits >> 32));
}

void append_u32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    put_u32(bytes, bytes.size() - 4, value);
}

// A version 15.20 part file with one line, (0, 0)-(10, 5) on layer 0.
std::vector<uint8_t> part_file()
{
    std::vector<uint8_t> bytes(128 + 256, 0);
    put_u32(bytes, 0, 0x55AA55AA);
    put_u32(bytes, 52, 0x01010101);
    put_u32(bytes, 56, 15);
    put_u32(bytes, 60, 20);
    put_u32(bytes, 128, 0x55AA55AA);
    for (int section = 0; section < 3; ++section) { // A, B and C without records
        append_u32(bytes, 0x55AA55AA);
        append_u32(bytes, 0);
    }
    for (uint32_t count : {0u, 1u}) { // D and E
        append_u32(bytes, 0x55AA55AA);
        append_u32(bytes, 0);
        append_u32(bytes, count);
        if (count == 1) {
            const size_t line = bytes.size();
            bytes.resize(line + 124, 0);
            put_u32(bytes, line, 124);
            put_u32(bytes, line + 4, static_cast<uint32_t>(-10));
            put_u32(bytes, line + 44, 1);
            put_f64(bytes, line + 64, 10.0);
            put_f64(bytes, line + 72, 5.0);
        }
        append_u32(bytes, 0);
    }
    return bytes;
}

struct Files {
    std::string nest;
    std::string part;
};

const Files& files()
{
    static const Files* made = [] {
        const std::string& folder = FuzzFolder("nest");
        auto* paths = new Files{folder + "/input.nst", folder + "/part.KZV"};
        const std::vector<uint8_t> part = part_file();
        if (!WriteFuzzFile(paths->part, part.data(), part.size()))
            std::abort();
        return paths;
    }();
    return *made;
}

void answer_part(const char* name, char* path, int32_t size)
{
    if (name[0] == 'N')
        return;
    std::strncpy(path, files().part.c_str(), static_cast<size_t>(size) - 1);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    if (!WriteFuzzFile(files().nest, data, size))
        return 0;
    QXGeometryRec geometry;
    QX_NewGeometry(&geometry);
    const int32_t result = QX_LoadNesting(files().nest.c_str(), &geometry, answer_part);
    FuzzCheck(is_reader_code(result));
    if (result != 0) {
        FuzzCheck(geometry.kz_Version == 0 && geometry.kz_Drawing.dxf_Pool == nullptr);
        FuzzCheck(geometry.kz_Drawing.dxf_ItemBuffer.ib_N == 0 &&
                  geometry.kz_Drawing.dxf_BlockItemBuffer.ib_N == 0 &&
                  geometry.kz_Drawing.dxf_LayerTable.lt_N == 0);
    }
    QX_FreeGeometry(&geometry);
    return 0;
}
