// Loading a symbol file into a geometry record's drawing.
//
// As with nests, the file is read whole and checked before the drawing changes, and a
// failure takes back what the load added.

#include <algorithm>
#include <new>
#include <vector>

#include "geometry/drawing_transaction.h"
#include "geometry/element_sections.h"
#include "geometry/file_image.h"
#include "geometry/part_file.h"
#include "halvern/extents.h"
#include "library/make_error.h"
#include "osmark/errors.h"
#include "platform/internal/byte_cursor.h"
#include "trennic/nesting.h"

namespace trennic {

namespace {

constexpr size_t kFormatIdOffset = 0;
constexpr size_t kKindOffset = 4;

// The header, the marker and the records (the current layout: symbols have no version).
[[nodiscard]] int32_t read_symbol_file(std::span<const uint8_t> image,
                                       std::vector<ElementBytes>& records)
{
    platform::ByteCursor reader(image);
    const auto header = reader.take(kGeometryHeaderLength);
    if (!reader.ok())
        return make_error(IoErrBadIO);
    if (platform::load_le_u32(header.data() + kFormatIdOffset) != QX_SYMBOL_FORMAT_ID)
        return make_error(IoErrObjectInvalid);
    if (platform::load_le_u32(header.data() + kKindOffset) != QX_SYMBOL_KIND)
        return make_error(IoErrWrongType);
    const uint32_t marker = reader.u32();
    if (!reader.ok())
        return make_error(IoErrBadIO);
    if (marker != QX_SECTION_MARKER)
        return make_error(IoErrObjectInvalid);
    return read_element_records(reader, ElementLayout::Current, records);
}

[[nodiscard]] int32_t load_symbol(std::span<const uint8_t> image, QXGeometryRec& geometry)
{
    std::vector<ElementBytes> records;
    if (const int32_t result = read_symbol_file(image, records); result != 0)
        return result;

    DXFDrawingRec& drawing = geometry.kz_Drawing;
    DrawingTransaction transaction(drawing);
    if (const int32_t result = transaction.make_pool(); result != 0)
        return result;
    // Every record as it stands: a symbol's records have no state that hides them.
    QXElementRec record;
    for (const ElementBytes bytes : records) {
        std::copy(bytes.begin(), bytes.end(), record.qe_Bytes);
        if (ElementToItem(&drawing, &drawing.dxf_ItemBuffer, &record) == 0)
            return make_error(IoErrNoMemory);
    }
    CalcDXFDrawingSize(&drawing);
    transaction.commit();
    return 0;
}

}

}

extern "C" {

TRENNIC_API int32_t QX_LoadSymbol(const char* name, QXGeometryRec* geometry) noexcept
{
    if (name == nullptr || geometry == nullptr)
        return trennic::make_error(IoErrRequiredArgMissing);
    try {
        std::vector<uint8_t> image;
        if (const int32_t result = trennic::read_file_image(name, image); result != 0)
            return result;
        return trennic::load_symbol(image, *geometry);
    } catch (const std::bad_alloc&) {
        return trennic::make_error(IoErrNoMemory);
    } catch (...) {
        return trennic::make_error(IoErrNoMemory);
    }
}
}
