// Reading and checking a nest file image.

#include "nesting/nest_file.h"

#include "geometry/part_file.h"
#include "platform/internal/byte_cursor.h"
#include "trennic/nesting.h"

namespace trennic {

int32_t read_nest_file(std::span<const uint8_t> image, NestFile& file)
{
    platform::ByteCursor reader(image);
    int32_t result = read_geometry_header(reader, QX_FILE_KIND_NEST, file.version);
    // The record section's count is checked against the bytes there: it sizes nothing.
    if (result == 0)
        result = skip_record_section(reader, file.version.at_least(kVersionLongRecordsC)
                                                 ? kLongRecordLength
                                                 : kShortRecordLength);
    if (result == 0 && file.version.at_least(kVersionNestBlocks))
        result = read_element_section(reader, file.element_layout(), file.block_elements);
    if (result == 0)
        result = read_element_section(reader, file.element_layout(), file.placed_elements);
    if (result == 0)
        file.text = reader.rest();
    return result;
}

}
