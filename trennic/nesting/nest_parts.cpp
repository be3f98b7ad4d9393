// Placed parts of a nest as blocks of its drawing.

#include "nesting/nest_parts.h"

#include <cstring>
#include <numbers>
#include <string_view>

#include "elements/element_layout.h"
#include "elements/element_view.h"
#include "geometry/element_sections.h"
#include "geometry/file_image.h"
#include "halvern/edits.h"
#include "halvern/extents.h"
#include "halvern/tables.h"
#include "halvern/transform.h"
#include "halvern/walkers.h"
#include "library/make_error.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/memory.h"
#include "osmark/owners.h"
#include "trennic/geometry.h"

namespace trennic {

namespace {

constexpr const char* kPartLayer = "0";
// The byte in a placed part's name that marks a mirrored part.
constexpr char kMirrorMark = '\x01';
// A placed part in this state has its block made some other way.
constexpr uint32_t kStateNoPartLookUp = 8;

bool places_block(int32_t kind)
{
    return kind == QXElementArray || kind == QXElementCircularArray || kind == QXElementPlacement;
}

// A part's block keeps its points, lines, arcs and texts; the walker has expanded its
// inserts and split its polylines into lines and arcs already.
bool is_copied_type(int32_t type)
{
    return type == DXFItemPoint || type == DXFItemLine || type == DXFItemArc || type == DXFItemText;
}

// A geometry record set up for one part and released with it.
struct PartGeometry {
    QXGeometryRec record;

    PartGeometry() { QX_NewGeometry(&record); }
    ~PartGeometry() { QX_FreeGeometry(&record); }
    PartGeometry(const PartGeometry&) = delete;
    PartGeometry& operator=(const PartGeometry&) = delete;
};

// The nest's layer of the part item's layer name; 0 when the table cannot grow.
int32_t nest_layer(DXFDrawingRec& nest, const DXFDrawingRec& part, int32_t part_layer)
{
    const LayerTableRec& layers = part.dxf_LayerTable;
    // The part's unnamed layer 0 would give the same index, which stands for failure
    // too: its items go to "0" as items of an unknown layer do.
    const char* name = kPartLayer;
    if (part_layer > 0 && part_layer < layers.lt_N &&
        layers.lt_Layers[part_layer]->ld_Name[0] != '\0')
        name = layers.lt_Layers[part_layer]->ld_Name;
    return GetLayer(&nest.dxf_LayerTable, name);
}

// Gives the block items behind index back to the pool.
void drop_items_after(DXFDrawingRec& drawing, int32_t index)
{
    ItemBufferRec& items = drawing.dxf_BlockItemBuffer;
    while (items.ib_N > index + 1)
        FreeVecPooled(drawing.dxf_Pool, items.ib_Items[--items.ib_N]);
}

}

int32_t CopyPartItem(ItemRec* /*insert*/, ItemRec* item, void* user)
{
    auto& copy = *static_cast<PartCopy*>(user);
    if (++copy.visited > kMostPartItems) {
        copy.too_many = true;
        return DXFStepStop;
    }
    if (!is_copied_type(item->it_Header.ih_ItemType))
        return DXFStepContinue;
    DXFDrawingRec& nest = *copy.nest;
    const int32_t layer = nest_layer(nest, *copy.part, item->it_Header.ih_Layer);
    ItemRec* placed = layer != 0 ? CopyItem(item, nest.dxf_Pool) : nullptr;
    if (placed == nullptr) {
        copy.result = make_error(IoErrNoMemory);
        return DXFStepStop;
    }
    placed->it_Header.ih_Layer = layer;
    // Ids are the part drawing's: the nest's drawing gives its own.
    placed->it_Header.ih_ID = 0;
    DXFTranslate(placed, -copy.left, -copy.bottom, 0.0);
    if (AddItem(&nest, &nest.dxf_BlockItemBuffer, placed) == 0) {
        FreeVecPooled(nest.dxf_Pool, placed);
        copy.result = make_error(IoErrNoMemory);
        return DXFStepStop;
    }
    return DXFStepContinue;
}

void MirrorPartBlock(DXFDrawingRec& drawing, const char* name, int32_t block_index)
{
    const Rectangle2DRec kept = drawing.dxf_DrwgSize;
    CalcDXFBlockSize(&drawing, name);
    const Rectangle2DRec& extents = drawing.dxf_DrwgSize;
    const Point3DRec centre{(extents.min.x + extents.max.x) / 2.0,
                            (extents.min.y + extents.max.y) / 2.0, 0.0};
    drawing.dxf_DrwgSize = kept;
    const ItemBufferRec& items = drawing.dxf_BlockItemBuffer;
    for (int32_t i = block_index; i < items.ib_N; ++i) {
        ItemRec* item = items.ib_Items[i];
        DXFMirror(item, &centre, std::numbers::pi / 2.0);
        if (item->it_Header.ih_ItemType == DXFItemEndBlock)
            break;
    }
}

int32_t LoadNestPart(DXFDrawingRec& drawing, const QXElementRec& record,
                     QXPartPathCallback callback)
{
    const ElementView element(&record);
    if (!places_block(element.kind()))
        return 0;
    const uint32_t state = element::state_of(element.flags());
    if (state == element::kStateDeleted || state == element::kStateAllSet ||
        state == kStateNoPartLookUp)
        return 0;
    const std::string_view text =
        element.text(element::kPlaceNameOffset, element::kNameFieldLength);
    char name[element::kNameFieldLength + 1];
    text.copy(name, text.size());
    name[text.size()] = '\0';
    if (callback == nullptr ||
        IsBlockKnown(&drawing.dxf_BlockIdentifierBuffer, name, nullptr, nullptr) != 0)
        return 0;

    char path[QX_PART_PATH_SIZE];
    path[0] = '\0';
    callback(name, path, QX_PART_PATH_SIZE);
    // The answer is read no further than the buffer, whatever the callback wrote.
    path[QX_PART_PATH_SIZE - 1] = '\0';
    if (path[0] == '\0')
        return 0;

    // A part file that cannot be opened or read gives an empty block; memory that
    // failed on the way gives no nest.
    PartGeometry part;
    int32_t error = 0;
    const osmark::StreamOwner file(open_for_reading(path, error));
    if (file == nullptr && error == IoErrNoMemory)
        return error;
    if (file != nullptr && QX_LoadGeometryFP(file.get(), &part.record) == IoErrNoMemory)
        return IoErrNoMemory;
    if (add_block_bracket(drawing, DXFItemBlock) == nullptr)
        return make_error(IoErrNoMemory);
    const int32_t block_index = drawing.dxf_BlockItemBuffer.ib_N - 1;
    if (AddBlockIdentifier(&drawing.dxf_BlockIdentifierBuffer, name, block_index, 0) == 0)
        return make_error(IoErrNoMemory);
    DXFDrawingRec& part_drawing = part.record.kz_Drawing;
    PartCopy copy{&drawing, &part_drawing, part_drawing.dxf_DrwgSize.min.x,
                  part_drawing.dxf_DrwgSize.min.y};
    StepDXFDrawing(&part_drawing, DXFWalkAll, CopyPartItem, &copy);
    if (copy.result != 0)
        return copy.result;
    if (copy.too_many)
        drop_items_after(drawing, block_index);
    if (add_block_bracket(drawing, DXFItemEndBlock) == nullptr)
        return make_error(IoErrNoMemory);
    if (std::memchr(name, kMirrorMark, text.size()) != nullptr)
        MirrorPartBlock(drawing, name, block_index);
    return 0;
}

}
