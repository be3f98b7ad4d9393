// Reading and checking a part file image.

#include "geometry/part_file.h"

#include <algorithm>
#include <cstring>

#include "library/make_error.h"
#include "osmark/errors.h"
#include "platform/internal/byte_cursor.h"
#include "trennic/geometry.h"

namespace trennic {

namespace {

// Offsets in the 128-byte geometry header. Values are read with load_le_* from byte offsets, so
// they need no alignment in the buffer.
constexpr size_t kFormatIdOffset = 0;
constexpr size_t kFileKindOffset = 52;
constexpr size_t kMajorOffset = 56;
constexpr size_t kMinorOffset = 60;
constexpr size_t kMaintenanceOffset = 72;

// Offsets in the material header. Thickness at 45 and options at 73 are unaligned, so they too are
// read through load_le_*.
constexpr size_t kMaterialNameOffset = 4;
constexpr size_t kThicknessOffset = 45;
constexpr size_t kOptionsOffset = 73;
constexpr size_t kClearanceOffset = 77;
constexpr size_t kToleranceOffset = 85;

// Section B is only stepped over, so its fixed record length is all the reader needs to know of
// it.
constexpr uint64_t kSectionBRecordLength = 60;

// Returns IoErrBadIO when fewer than kMaterialHeaderLength bytes remain, and IoErrObjectInvalid
// when CheckFormatID gives 1 or 2. has_material is set only after every field is stored.
[[nodiscard]] int32_t read_material(platform::ByteCursor& reader, PartFile& file)
{
    const auto header = reader.take(kMaterialHeaderLength);
    if (!reader.ok())
        return make_error(IoErrBadIO);
    if (CheckFormatID(platform::load_le_u32(header.data() + kFormatIdOffset)) != 0)
        return make_error(IoErrObjectInvalid);
    QXMaterialHeaderRec& material = file.material;
    // The name ends at its field even without a NUL.
    const std::string_view name =
        field_text(header.subspan(kMaterialNameOffset, kMaterialNameFieldLength));
    std::memcpy(material.name, name.data(), name.size());
    material.thickness = platform::load_le_f64(header.data() + kThicknessOffset);
    material.options = platform::load_le_u32(header.data() + kOptionsOffset);
    material.clearance = platform::load_le_f64(header.data() + kClearanceOffset);
    material.rotation_angle_tolerance = platform::load_le_u16(header.data() + kToleranceOffset);
    file.has_material = true;
    return 0;
}

// A section's marker and count: 0, -24 or -25.
[[nodiscard]] int32_t read_section_head(platform::ByteCursor& reader, bool may_be_section_a,
                                        uint32_t& count)
{
    const uint32_t marker = reader.u32();
    if (!reader.ok())
        return make_error(IoErrBadIO);
    // Only the layer-definition section passes true here, so only it may also begin with
    // QX_SECTION_A_MARKER. Any other marker gives IoErrObjectInvalid before the count is read.
    if (marker != QX_SECTION_MARKER && !(may_be_section_a && marker == QX_SECTION_A_MARKER))
        return make_error(IoErrObjectInvalid);
    count = reader.u32();
    return reader.ok() ? 0 : make_error(IoErrBadIO);
}

[[nodiscard]] int32_t read_layer_definitions(platform::ByteCursor& reader, PartFile& file)
{
    uint32_t count = 0;
    if (const int32_t result = read_section_head(reader, true, count); result != 0)
        return result;
    // The version picks the record length. A file older than kVersionCurrentLayout is read with
    // the Old layout's length for every record.
    const LayerDefinitionLayout layout = file.version.at_least(kVersionCurrentLayout)
                                             ? LayerDefinitionLayout::Current
                                             : LayerDefinitionLayout::Old;
    const size_t length = layer_definition_length(layout);
    // The count is the file's word: room grows only with records that are there.
    file.layer_definitions.reserve(std::min<size_t>(count, reader.remaining() / length));
    // Each record is taken whole before it is decoded. A short image stops with IoErrBadIO, and
    // the records read so far stay in file.layer_definitions.
    for (uint32_t i = 0; i < count; ++i) {
        const auto record = reader.take(length);
        if (!reader.ok())
            return make_error(IoErrBadIO);
        file.layer_definitions.push_back(read_layer_definition(record, layout));
    }
    return 0;
}

}

// The checks run in order: length, then format id, then file kind. So a short header gives
// IoErrBadIO whatever its bytes. version is written only after all three pass. For example, a
// major version below kFirstMaintainedMajor gets maintenance 0, whatever the bytes at offset 72
// hold.
int32_t read_geometry_header(platform::ByteCursor& reader, uint32_t file_kind, FileVersion& version)
{
    const auto header = reader.take(kGeometryHeaderLength);
    if (!reader.ok())
        return make_error(IoErrBadIO);
    if (CheckFormatID(platform::load_le_u32(header.data() + kFormatIdOffset)) != 0)
        return make_error(IoErrObjectInvalid);
    if (platform::load_le_u32(header.data() + kFileKindOffset) != file_kind)
        return make_error(IoErrWrongType);
    version.major = platform::load_le_i32(header.data() + kMajorOffset);
    version.minor = platform::load_le_i32(header.data() + kMinorOffset);
    version.maintenance = version.major >= kFirstMaintainedMajor
                              ? platform::load_le_i32(header.data() + kMaintenanceOffset)
                              : 0;
    return 0;
}

// Steps over a section whose records all have record_length bytes. Only QX_SECTION_MARKER is
// accepted as its marker.
int32_t skip_record_section(platform::ByteCursor& reader, uint64_t record_length)
{
    uint32_t count = 0;
    if (const int32_t result = read_section_head(reader, false, count); result != 0)
        return result;
    // Every record must be there; the count never sizes anything.
    reader.skip_records(count, record_length);
    return reader.ok() ? 0 : make_error(IoErrBadIO);
}

// Every step reads from the same cursor, so the order of the calls must follow the file's order.
// Each step runs only while result is 0, so the first failing code is returned and later sections
// are not read. The material header and section B depend on the version. Section C's record length
// is kLongRecordLength from kVersionLongRecordsC on, else kShortRecordLength.
int32_t read_part_file(std::span<const uint8_t> image, PartFile& file)
{
    platform::ByteCursor reader(image);
    int32_t result = read_geometry_header(reader, QX_FILE_KIND_PART, file.version);
    if (result == 0 && file.version.at_least(kVersionMaterialHeader))
        result = read_material(reader, file);
    if (result == 0)
        result = read_layer_definitions(reader, file);
    if (result == 0 && file.version.at_least(kVersionSectionB))
        result = skip_record_section(reader, kSectionBRecordLength);
    if (result == 0)
        result = skip_record_section(reader, file.version.at_least(kVersionLongRecordsC)
                                                 ? kLongRecordLength
                                                 : kShortRecordLength);
    if (result == 0)
        result = read_element_section(reader, file.element_layout(), file.block_elements);
    if (result == 0)
        result = read_element_section(reader, file.element_layout(), file.part_elements);
    if (result == 0)
        file.text = reader.rest();
    return result;
}

}
