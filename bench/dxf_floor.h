// The floor of reading a DXF file: the least work any reader of it must do, to compare
// the drawing reader's speed against on the same file and machine.
//
// ASCII: read the whole file into memory, split it into lines, and convert every group
// code and every value whose group code makes it a number with std::from_chars.
// Binary: read the whole file, then step through its groups, assembling every code and
// every numeric value from its little-endian bytes and passing over strings and chunks.
// Nothing is stored; the result only proves that the work was done.
#ifndef TARVEK_BENCH_DXF_FLOOR_H
#define TARVEK_BENCH_DXF_FLOOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "dxf_generator.h"

namespace dxf_bench {

struct FloorResult {
    bool ok = false;       // false when the file could not be read or its groups broke off
    uint64_t groups = 0;   // groups seen
    uint64_t numbers = 0;  // values converted as numbers (codes not counted)
    double checksum = 0.0; // sum of the numbers, so that no conversion is left out
};

// The floor pass over the file at path, in the given form (which must be the file's).
// The file is read into buffer, which a caller keeps from one pass to the next: memory
// that the system must first find and clear costs more than the whole pass on some
// machines, and a reader at the speed of memory pays it once.
FloorResult dxf_floor(const std::string& path, DxfForm form, std::vector<char>& buffer);

}

#endif
