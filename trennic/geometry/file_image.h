// A file of the maker's read whole into memory, to be checked before anything of it is
// used.
#ifndef TRENNIC_GEOMETRY_FILE_IMAGE_H
#define TRENNIC_GEOMETRY_FILE_IMAGE_H

#include <cstdint>
#include <vector>

#include "osmark/files.h"

namespace trennic {

// The handle's bytes from its position to the end of the file. Room grows only with
// bytes that arrived (may throw std::bad_alloc).
std::vector<uint8_t> read_to_end(FileHandle* handle);

// The file called name opened for reading (Osmark's Open in read mode), or NULL with
// error set: -1 when memory failed, else -12 (the file cannot be opened).
FileHandle* open_for_reading(const char* name, int32_t& error);

// The whole file called name, closed again. 0, or open_for_reading's error (may throw
// std::bad_alloc).
[[nodiscard]] int32_t read_file_image(const char* name, std::vector<uint8_t>& image);

}

#endif
