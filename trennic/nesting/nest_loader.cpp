// Loading a nest file into a geometry record's drawing.
//
// The file is read whole and checked first (nesting/nest_file.h); then its blocks,
// parts, placements and sheet are added to the drawing under a transaction, which a
// failure takes back: a failed load leaves the record as it was.

#include <new>
#include <vector>

#include "geometry/drawing_transaction.h"
#include "geometry/file_image.h"
#include "halvern/extents.h"
#include "halvern/tables.h"
#include "halvern/walkers.h"
#include "library/make_error.h"
#include "nesting/nest_file.h"
#include "nesting/nest_parts.h"
#include "nesting/sheet_lines.h"
#include "osmark/errors.h"
#include "osmark/strings.h"
#include "trennic/nesting.h"

namespace trennic {

namespace {

constexpr const char* kVisiblePartLayer = "0";
constexpr const char* kVisibleSheetLayer = "SHEET";

// The extents expand every INSERT of the nest, and so does every drawing of it. Arrays
// whose placements multiply into more items than this are no sheet's: the file is
// refused rather than measured for ever.
constexpr int64_t kMostPlacedItems = 1'000'000;

struct ItemBudget {
    int64_t left;
};

int32_t spend_item(ItemRec* /*insert*/, ItemRec* /*item*/, void* user)
{
    auto& budget = *static_cast<ItemBudget*>(user);
    return --budget.left < 0 ? DXFStepStop : DXFStepContinue;
}

// Whether the INSERTs from first on, among the top-level items, expand into no more
// than kMostPlacedItems items. Every placement passes at least its BLOCK item, so the
// walk ends early for arrays of any size.
bool is_measurable(DXFDrawingRec& drawing, int32_t first)
{
    ItemBudget budget{kMostPlacedItems};
    for (int32_t i = first; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
        ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
        if (item->it_Header.ih_ItemType != DXFItemInsert)
            continue;
        StepDXFBlock(&drawing, item, DXFWalkAll, spend_item, &budget);
        if (budget.left < 0)
            return false;
    }
    return true;
}

// Each placed part: its part's block when it needs one, then its INSERT. 0 or -1.
[[nodiscard]] int32_t apply_placed_parts(DXFDrawingRec& drawing,
                                         std::span<const ElementBytes> records,
                                         ElementLayout layout, QXPartPathCallback callback)
{
    QXElementRec record;
    for (const ElementBytes bytes : records) {
        if (!current_record(bytes, layout, record))
            continue;
        if (const int32_t result = LoadNestPart(drawing, record, callback); result != 0)
            return result;
        if (ElementToItem(&drawing, &drawing.dxf_ItemBuffer, &record) == 0)
            return make_error(IoErrNoMemory);
    }
    return 0;
}

// Only the parts' own layer "0" and the sheet stay visible.
void show_nest_layers(DXFDrawingRec& drawing)
{
    LayerTableRec& layers = drawing.dxf_LayerTable;
    for (int32_t i = 1; i < layers.lt_N; ++i) {
        LayerDataRec* layer = layers.lt_Layers[i];
        if (StriCmp(layer->ld_Name, kVisiblePartLayer) == 0 ||
            StriCmp(layer->ld_Name, kVisibleSheetLayer) == 0)
            layer->ld_Flags &= ~uint32_t{DXFLayerOff};
        else
            layer->ld_Flags |= DXFLayerOff;
    }
}

[[nodiscard]] int32_t load_nest(std::span<const uint8_t> image, QXGeometryRec& geometry,
                                QXPartPathCallback callback)
{
    NestFile file;
    if (const int32_t result = read_nest_file(image, file); result != 0)
        return result;

    DXFDrawingRec& drawing = geometry.kz_Drawing;
    DrawingTransaction transaction(drawing);
    if (const int32_t result = transaction.make_pool(); result != 0)
        return result;
    const int32_t first_item = drawing.dxf_ItemBuffer.ib_N;
    const ElementLayout layout = file.element_layout();
    int32_t result = apply_block_section(drawing, file.block_elements, layout, true, nullptr);
    if (result == 0)
        result = apply_placed_parts(drawing, file.placed_elements, layout, callback);
    if (result == 0)
        result = apply_sheet_lines(drawing, file.text);
    if (result != 0)
        return result;
    if (!is_measurable(drawing, first_item))
        return make_error(IoErrBadIO);

    show_nest_layers(drawing);
    CalcDXFDrawingSize(&drawing);
    transaction.commit();
    geometry.kz_Version = file.version.major;
    geometry.kz_Revision = file.version.minor;
    geometry.kz_MaintRev = file.version.maintenance;
    return 0;
}

}

}

extern "C" {

TRENNIC_API int32_t QX_LoadNesting(const char* name, QXGeometryRec* geometry,
                                   QXPartPathCallback callback) noexcept
{
    if (name == nullptr || geometry == nullptr)
        return trennic::make_error(IoErrRequiredArgMissing);
    try {
        std::vector<uint8_t> image;
        if (const int32_t result = trennic::read_file_image(name, image); result != 0)
            return result;
        return trennic::load_nest(image, *geometry, callback);
    } catch (const std::bad_alloc&) {
        return trennic::make_error(IoErrNoMemory);
    } catch (...) {
        return trennic::make_error(IoErrNoMemory);
    }
}
}
