// A part file read into memory and checked, before anything of it reaches a geometry
// record: the headers, the layer definitions, the element records of the block and
// part sections (views into the file image) and the text at the end.
#ifndef TRENNIC_GEOMETRY_PART_FILE_H
#define TRENNIC_GEOMETRY_PART_FILE_H

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/element_sections.h"
#include "geometry/file_version.h"
#include "machines/layer_definitions.h"
#include "platform/internal/byte_cursor.h"

namespace trennic {

// The first header, which part and nest files share: format id, file kind and version.
constexpr size_t kGeometryHeaderLength = 128;
constexpr size_t kMaterialHeaderLength = 256;
constexpr size_t kMaterialNameFieldLength = 41;

// The material header (from version 3).
struct QXMaterialHeaderRec {
    char name[kMaterialNameFieldLength + 1]; // the field's text, NUL-terminated
    double thickness;
    uint32_t options; // bits 0-3 rotations, 4 use RAS, 5-7 clusters, 8 find best angle
    double clearance;
    uint16_t rotation_angle_tolerance;
};

struct PartFile {
    FileVersion version;
    bool has_material = false;
    QXMaterialHeaderRec material{};
    std::vector<QXLayerDefRec> layer_definitions;
    std::vector<ElementBytes> block_elements;
    std::vector<ElementBytes> part_elements;
    std::span<const uint8_t> text;

    ElementLayout element_layout() const
    {
        return version.at_least(kVersionCurrentLayout) ? ElementLayout::Current
                                                       : ElementLayout::Old;
    }
};

// Records of the sections that the readers step over (a part file's section C, a nest
// file's record section): 44 bytes before version 4.01, 81 bytes from it.
constexpr uint64_t kShortRecordLength = 44;
constexpr uint64_t kLongRecordLength = 81;

// Reads the first header at the reader's position into version (the maintenance level
// 0 below major version 14). 0; -24 when it is short, -25 for a format id that
// CheckFormatID refuses, -32 when its file-kind word is not file_kind.
[[nodiscard]] int32_t read_geometry_header(platform::ByteCursor& reader, uint32_t file_kind,
                                           FileVersion& version);

// Steps over a section of records of one length: its marker (-24 short, -25 other than
// 0x55AA55AA), its count (-24 short) and that many records, every one of which must be
// there (-24).
[[nodiscard]] int32_t skip_record_section(platform::ByteCursor& reader, uint64_t record_length);

// Reads and checks the whole image; the views in file point into it. 0, -24, -25 or
// -32 as QX_LoadGeometryInfoFP gives them (trennic/geometry.h).
[[nodiscard]] int32_t read_part_file(std::span<const uint8_t> image, PartFile& file);

}

#endif
