// A nest file read into memory and checked, before anything of it reaches a drawing:
// its version, the element records of its block and placed-part sections (views into
// the file image) and the text at its end.
#ifndef TRENNIC_NESTING_NEST_FILE_H
#define TRENNIC_NESTING_NEST_FILE_H

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/element_sections.h"
#include "geometry/file_version.h"

namespace trennic {

struct NestFile {
    FileVersion version;
    std::vector<ElementBytes> block_elements; // empty before version 3.3
    std::vector<ElementBytes> placed_elements;
    std::span<const uint8_t> text;

    ElementLayout element_layout() const
    {
        return version.at_least(kVersionCurrentLayout) ? ElementLayout::Current
                                                       : ElementLayout::Old;
    }
};

// Reads and checks the whole image; the views in file point into it. 0, -24, -25 or
// -32 as QX_LoadNesting gives them (trennic/nesting.h).
[[nodiscard]] int32_t read_nest_file(std::span<const uint8_t> image, NestFile& file);

}

#endif
