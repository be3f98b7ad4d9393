// Sections of element records: checking them, and building blocks and items from them.

#include "geometry/element_sections.h"

#include <cstring>

#include "elements/element_layout.h"
#include "elements/element_view.h"
#include "elements/layer_tooling.h"
#include "halvern/items.h"
#include "halvern/tables.h"
#include "library/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "trennic/geometry.h"

namespace trennic {

namespace {

// A record that is not deleted holds its head and the fields of its kind, in the
// layout it was written in.
bool is_complete_record(ElementBytes record, ElementLayout layout)
{
    // The flags and kind words lie inside the head, so nothing more can be read from a shorter
    // record.
    if (record.size() < element::kHeadLength)
        return false;
    const uint32_t flags =
        element::normalised_flags(platform::load_le_u32(record.data() + element::kFlagsOffset));
    // A deleted record passes with its head alone, because current_record drops it before any
    // field of its kind is read.
    if (element::state_of(flags) == element::kStateDeleted)
        return true;
    const int32_t kind = platform::load_le_i32(record.data() + element::kKindOffset);
    // Old records are checked against their kind's old minimum, since they are upgraded only
    // later, in current_record.
    const uint32_t needed = layout == ElementLayout::Current ? element::min_length(kind)
                                                             : element::min_old_length(kind);
    return record.size() >= needed;
}

void mark_tooling(const ToolingTarget* tooling, const ElementView& element)
{
    if (tooling != nullptr)
        mark_layer_tooling(tooling->machines, tooling->count, *tooling->base_layer, element);
}

int32_t begin_block(DXFDrawingRec& drawing, const ElementView& element)
{
    // The BLOCK item is appended first, so ib_N - 1 below is its index in dxf_BlockItemBuffer and
    // the identifier refers to it.
    ItemRec* block = add_block_bracket(drawing, DXFItemBlock);
    if (block == nullptr)
        return make_error(IoErrNoMemory);
    // This overrides the origin base point that add_block_bracket gave, using the record's
    // placement x and y with z 0.
    block->it_Block.bk_Base =
        Point3DRec{element.f64(element::kPlaceXOffset), element.f64(element::kPlaceYOffset), 0.0};
    const std::string_view text =
        element.text(element::kBeginNameOffset, element::kNameFieldLength);
    // text is at most kNameFieldLength bytes, so one more byte always leaves room for the NUL.
    char name[element::kNameFieldLength + 1];
    text.copy(name, text.size());
    name[text.size()] = '\0';
    const int32_t index = drawing.dxf_BlockItemBuffer.ib_N - 1;
    if (AddBlockIdentifier(&drawing.dxf_BlockIdentifierBuffer, name, index, 0) == 0)
        return make_error(IoErrNoMemory);
    return 0;
}

int32_t end_block(DXFDrawingRec& drawing)
{
    return add_block_bracket(drawing, DXFItemEndBlock) == nullptr ? make_error(IoErrNoMemory) : 0;
}

}

ItemRec* add_block_bracket(DXFDrawingRec& drawing, int32_t type)
{
    ItemRec* item = CreateItem(type, 0, 0, 0, 0, drawing.dxf_Pool);
    if (item == nullptr)
        return nullptr;
    // An item that the buffer cannot take is returned to the pool it was made from before NULL is
    // reported.
    if (AddItem(&drawing, &drawing.dxf_BlockItemBuffer, item) == 0) {
        FreeVecPooled(drawing.dxf_Pool, item);
        return nullptr;
    }
    return item;
}

int32_t read_element_section(platform::ByteCursor& reader, ElementLayout layout,
                             std::vector<ElementBytes>& records)
{
    const uint32_t marker = reader.u32();
    if (!reader.ok())
        return make_error(IoErrBadIO);
    if (marker != QX_SECTION_MARKER)
        return make_error(IoErrObjectInvalid);
    reader.u32(); // not interpreted
    reader.u32(); // a count the records do not follow
    if (!reader.ok())
        return make_error(IoErrBadIO);
    return read_element_records(reader, layout, records);
}

int32_t read_element_records(platform::ByteCursor& reader, ElementLayout layout,
                             std::vector<ElementBytes>& records)
{
    auto length_word = reader.take(4);
    if (!reader.ok())
        return make_error(IoErrBadIO);
    // A zero length word ends the section and is consumed. Any other value must lie in 5 to 1024
    // before the rest of the record is taken.
    for (uint32_t length = platform::load_le_u32(length_word.data()); length != 0;
         length = platform::load_le_u32(length_word.data())) {
        if (length < element::kMinLength || length > element::kMaxLength)
            return make_error(IoErrBadIO);
        // The length counts its own word, so a word of 100 takes 96 more bytes.
        reader.take(length - 4);
        if (!reader.ok())
            return make_error(IoErrBadIO);
        // The length word and the rest are adjacent in the image.
        const ElementBytes record(length_word.data(), length);
        if (!is_complete_record(record, layout))
            return make_error(IoErrBadIO);
        records.push_back(record);
        length_word = reader.take(4);
        if (!reader.ok())
            return make_error(IoErrBadIO);
    }
    return 0;
}

bool current_record(ElementBytes bytes, ElementLayout layout, QXElementRec& record)
{
    // An old record goes through UpgradeElement, which writes the current layout into record. A
    // kind without an upgrade row is copied unchanged.
    if (layout == ElementLayout::Old) {
        QXElementRec old_record;
        std::memcpy(old_record.qe_Bytes, bytes.data(), bytes.size());
        UpgradeElement(&old_record, &record);
    } else {
        std::memcpy(record.qe_Bytes, bytes.data(), bytes.size());
    }
    // The normalised flags are stored back, so that ElementToItem and the tooling marks read the
    // normalised state and not the file's word.
    uint8_t* flags_word = record.qe_Bytes + element::kFlagsOffset;
    const uint32_t flags = element::normalised_flags(platform::load_le_u32(flags_word));
    store_u32(flags_word, flags);
    return element::state_of(flags) != element::kStateDeleted;
}

int32_t apply_block_section(DXFDrawingRec& drawing, std::span<const ElementBytes> records,
                            ElementLayout layout, bool build_drawing, const ToolingTarget* tooling)
{
    bool in_block = false;
    QXElementRec record;
    // in_block carries from record to record. Records between a begin kind and an end kind go to
    // the block buffer; other records build nothing.
    for (const ElementBytes bytes : records) {
        if (!current_record(bytes, layout, record))
            continue;
        const ElementView element(&record);
        // Tooling is marked for every record that is not deleted, whether or not the drawing is
        // built and whether or not the record lies in a block.
        mark_tooling(tooling, element);
        if (!build_drawing)
            continue;
        int32_t result = 0;
        if (element.kind() == QXElementBlockBegin) {
            result = begin_block(drawing, element);
            in_block = true;
        } else if (element.kind() == QXElementBlockEnd) {
            result = end_block(drawing);
            in_block = false;
        } else if (in_block &&
                   ElementToItem(&drawing, &drawing.dxf_BlockItemBuffer, &record) == 0) {
            result = make_error(IoErrNoMemory);
        }
        if (result != 0)
            return result;
    }
    // Without build_drawing no BLOCK was added, so there is nothing to close.
    if (build_drawing && in_block)
        return end_block(drawing);
    return 0;
}

int32_t apply_element_section(DXFDrawingRec& drawing, std::span<const ElementBytes> records,
                              ElementLayout layout, bool build_drawing,
                              const ToolingTarget* tooling)
{
    QXElementRec record;
    for (const ElementBytes bytes : records) {
        if (!current_record(bytes, layout, record))
            continue;
        // Unlike the block section, there is no bracket state here: every record that is not
        // deleted becomes an item.
        mark_tooling(tooling, ElementView(&record));
        if (build_drawing && ElementToItem(&drawing, &drawing.dxf_ItemBuffer, &record) == 0)
            return make_error(IoErrNoMemory);
    }
    return 0;
}

}
