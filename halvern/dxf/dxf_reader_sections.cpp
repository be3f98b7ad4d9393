// Reading one DXF file into a drawing: the sections, the LTYPE and LAYER tables, the
// block definitions with their external references, the entities and the resolution
// of block references at the end.
//
// Everything the reader does not know is skipped group by group. A group that cannot
// be read (end of file, damage) ends the group sequence for good: later reads are not
// tried, so a damaged binary file is never read on from the middle of a group.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "halvern/tables.h"
#include "dxf/dxf_entity_parser.h"
#include "dxf/dxf_reader_internal.h"
#include "model/make_error.h"
#include "osmark/errors.h"
#include "osmark/gui_services.h"
#include "osmark/memory.h"

namespace halvern {

namespace {

// A line type's dash count is a 16-bit group: a larger or negative count is damage
// and gets no dashes, so that a file cannot make the reader allocate without bound.
constexpr int32_t kMostDashes = INT16_MAX;

// No entity takes fewer bytes of a file than this (a binary LINE on layer 0 takes about
// 70), so a file's length divided by it bounds the items it holds.
constexpr uint64_t kSmallestEntityBytes = 64;
// The first pointer array is never made larger than this many items for the estimate.
constexpr uint64_t kMostExpectedItems = uint64_t{1} << 24;

// The items the first pointer array of a file of file_bytes bytes takes: as many as
// the file can hold, and as many more as fill the whole huge pages of its block.
int32_t expected_items(uint64_t file_bytes)
{
    const uint64_t items = std::min(file_bytes / kSmallestEntityBytes, kMostExpectedItems);
    return static_cast<int32_t>(whole_huge_pages(items * sizeof(ItemRec*)) / sizeof(ItemRec*));
}

// Group 70 of a BLOCK: bit 0 is kept as the identifier's flag; bits 2 and 3 mark an
// external reference (an overlaid one, or one attached).
constexpr uint32_t kBlockFlagKept = 1;
constexpr uint32_t kBlockExternalBits = 4 | 8;

// A line-type entry while its groups are read. Whatever it still holds when it is
// emptied without being stored is freed.
struct PendingLineType {
    int32_t index = 0;
    char* description = nullptr;
    int32_t count = 0;    // dashes announced (group 73)
    bool counted = false; // a count above 0 came: later ones change nothing
    double* dashes = nullptr;
    int32_t capacity = 0;
    int32_t stored = 0;

    PendingLineType() = default;
    PendingLineType(const PendingLineType&) = delete;
    PendingLineType& operator=(const PendingLineType&) = delete;
    ~PendingLineType() { clear(); }

    void clear()
    {
        FreeStr(description);
        FreeVec(dashes);
        index = 0;
        description = nullptr;
        count = 0;
        counted = false;
        dashes = nullptr;
        capacity = 0;
        stored = 0;
    }

    // The array grows with the dashes that come, up to the count: a count alone, which
    // costs a file two bytes, never makes the reader allocate for it. false when the
    // dash found no room.
    bool add_dash(double length)
    {
        if (!counted || stored >= count)
            return true;
        if (stored == capacity) {
            const int32_t grown = std::min(count, std::max(2 * capacity, 8));
            auto* larger = static_cast<double*>(
                ReAllocVec(dashes, static_cast<uint32_t>(grown) * sizeof(double)));
            if (larger == nullptr)
                return false;
            dashes = larger;
            capacity = grown;
        }
        dashes[stored++] = length;
        return true;
    }

    // Hands the description and the dashes read to the table entry of the index, when
    // it is one the file may define (not the automatic entry 0), then empties itself.
    void store(LineTypeTableRec& table)
    {
        if (index >= 1 && index < table.lt_N && table.lt_LineTypes != nullptr &&
            table.lt_LineTypes[index] != nullptr) {
            LineTypeDataRec& entry = *table.lt_LineTypes[index];
            // A line type defined twice (or again by a later read) keeps the last
            // definition; the earlier one is not leaked.
            FreeStr(entry.ld_Description);
            FreeVec(entry.ld_Segments);
            entry.ld_Description = description;
            description = nullptr;
            // The count says how many dashes the array holds: a file that announces
            // more dashes than it gives never leaves unset ones behind.
            entry.ld_NSegments = stored;
            entry.ld_Segments = nullptr;
            if (stored > 0) {
                entry.ld_Segments = dashes;
                dashes = nullptr;
            }
        }
        clear();
    }
};

// Group 70 of a LAYER: bit 0 freezes the layer.
constexpr int32_t kLayerFrozen = 1;
// A LAYER record without a colour (group 62) is white, black on a white background, as
// the programs that write such records draw it; colour 0 would take the pen's colour.
constexpr int32_t kUncolouredLayerColour = 7;

struct PendingLayer {
    int32_t index = 0;
    int32_t colour = kUncolouredLayerColour;
    int32_t line_type = 0;
    int32_t flags = 0;

    void store(LayerTableRec& table)
    {
        if (index >= 1 && index < table.lt_N && table.lt_Layers != nullptr &&
            table.lt_Layers[index] != nullptr) {
            LayerDataRec& layer = *table.lt_Layers[index];
            // A negative colour number switches the layer off.
            if (colour < 0)
                layer.ld_Flags |= DXFLayerOff;
            // Freezing is kept apart from switching off: a frozen layer stays hidden
            // when layers are switched on, and it is written frozen.
            if ((flags & kLayerFrozen) != 0)
                layer.ld_Flags |= DXFLayerFrozen;
            // In unsigned arithmetic, so that the most negative number cannot overflow.
            const auto magnitude = static_cast<uint32_t>(colour);
            layer.ld_Colour = colour < 0 ? 0u - magnitude : magnitude;
            layer.ld_LineType = line_type;
        }
        *this = PendingLayer{};
    }
};

void show_warning(int32_t code, const char* path)
{
    const char* text = code == IoErrObjectNotFound ? "Unable to locate external file %s"
                                                   : "Unable to load external file %s";
    EasyRequest(nullptr, "Warning", text, "Ok", path);
}

void copy_value(char* target, const char* value)
{
    // Into a group-sized buffer: a name that its decoding made longer is cut there, as
    // the entity parser cuts it.
    const size_t length = std::min<size_t>(std::strlen(value), DXF_GROUP_VALUE_SIZE - 1);
    std::memcpy(target, value, length);
    target[length] = '\0';
}

}

DXFFileReader::DXFFileReader(FileHandle& stream, DXFDrawingRec& drawing, bool show_warnings,
                             DXFReadContext& context, DrawingRegion* region,
                             uint64_t file_bytes) noexcept
    : m_stream(stream), m_drawing(drawing), m_context(context), m_show_warnings(show_warnings),
      m_item_step(drawing.dxf_ItemBuffer.ib_Size),
      m_block_step(drawing.dxf_BlockItemBuffer.ib_Size),
      m_expected_items(expected_items(file_bytes)), m_region(region),
      m_items_before(drawing.dxf_ItemBuffer.ib_N),
      m_block_items_before(drawing.dxf_BlockItemBuffer.ib_N),
      m_groups(stream, DXFDetectBinary(&stream), m_value, DXF_GROUP_VALUE_SIZE,
               context.line_counter())
{
    m_lookups.layer_names = &m_layer_names;
    m_lookups.line_type_names = &m_line_type_names;
    m_lookups.block_names = &m_block_names;
    m_lookups.layer_memo = &m_layer_memo;
    m_lookups.text_decoder = &m_text;
    m_lookups.inserts = &m_inserts;
}

DXFFileReader::~DXFFileReader()
{
    DXFVertexListFree(&m_vertices);
    m_drawing.dxf_ItemBuffer.ib_Size = m_item_step;
    m_drawing.dxf_BlockItemBuffer.ib_Size = m_block_step;
}

bool DXFFileReader::read_entity(const Point3DRec& offset, ItemBufferRec& target) noexcept
{
    if (m_groups.has_ended())
        return false;
    if (&target == &m_drawing.dxf_ItemBuffer)
        grow_by_doubling(target, m_item_step, m_expected_items);
    else
        grow_by_doubling(target, m_block_step, 0);
    // The parser leaves the 0 group that ended the entity current, or ends the groups.
    return DXFReadEntity(&m_drawing, m_groups, offset, &m_vertices, &m_result, &target, m_lookups,
                         m_region) != 0;
}

bool DXFFileReader::skip_to_next_entity() noexcept
{
    do {
        if (!next())
            return false;
    } while (code() != 0);
    return true;
}

int32_t DXFFileReader::read() noexcept
{
    Flow flow = Flow::Go;
    // A file is DXF once one of its sections began (or it ends at EOF before any).
    bool has_section = false;
    bool has_end = false;
    // Between SECTION and its ENDSEC; and whether the last group read ended a section.
    bool in_section = false;
    bool section_ended = false;
    while (flow == Flow::Go && (m_stream.fh_Flags & FileFlagEndOfFile) == 0) {
        if (!next())
            break;
        section_ended = false;
        if (is_zero("EOF")) {
            has_end = true;
            break;
        }
        if (is_zero("ENDSEC")) {
            section_ended = in_section;
            in_section = false;
            continue;
        }
        if (!is_zero("SECTION"))
            continue;
        has_section = true;
        in_section = true;
        // The section's name; any other group after SECTION is dropped.
        if (!next())
            break;
        if (is(2, "TABLES"))
            flow = read_tables();
        else if (is(2, "BLOCKS"))
            flow = read_blocks();
        else if (is(2, "ENTITIES"))
            flow = read_entities();
        else if (is(2, "HEADER"))
            read_header();
        else
            continue; // skipped group by group up to its ENDSEC
        // The sections read return at their ENDSEC, or when the groups ran out in them.
        in_section = m_groups.has_ended();
        section_ended = !in_section;
    }
    // A stream that could not have its buffer stopped for memory, not for what the file
    // holds: the file is neither damaged nor a wrong one.
    if ((m_stream.fh_Flags & FileFlagError) != 0 && IoErr() == IoErrNoMemory)
        return make_error(IoErrNoMemory);
    if (flow == Flow::Stop) {
        // Only a file cut off right after a TABLE stops without a failure of its own.
        if (m_result == 0)
            SetIoErr(make_error(IoErrObjectInvalid));
        return m_result;
    }
    // Nothing of a file that is no DXF at all (an image, an empty file, binary junk) was
    // read: that is a wrong file, not an empty drawing, and the drawing is as it was.
    if (!has_section && !has_end)
        return make_error(IoErrObjectInvalid);
    resolve_inserts();
    show_layout_without_model();
    // A file that breaks off (or is damaged) keeps what was read; IoErr tells the caller,
    // and the line counter says where the reading stopped. Many writers leave out the
    // EOF group: a file that ends right after a section's ENDSEC, between two groups, is
    // whole.
    const bool ends_after_section =
        section_ended && !m_groups.has_ended_in_group() && (m_stream.fh_Flags & FileFlagError) == 0;
    if (!has_end && m_result == 0 && !ends_after_section)
        SetIoErr(make_error(IoErrObjectInvalid));
    return m_result;
}

// ---------------------------------------------------------------------------------------
// HEADER

void DXFFileReader::read_header() noexcept
{
    // Each variable is a 9 group with its name, then its value groups.
    enum class Variable {
        Other,
        Version,
        CodePage
    } variable = Variable::Other;
    while (next() && !is_zero("ENDSEC")) {
        if (code() == 9) {
            variable = is(9, "$ACADVER")       ? Variable::Version
                       : is(9, "$DWGCODEPAGE") ? Variable::CodePage
                                               : Variable::Other;
        } else if (variable == Variable::Version && code() == 1) {
            m_text.set_version(m_groups.text());
        } else if (variable == Variable::CodePage && code() == 3) {
            m_text.set_code_page(m_groups.text());
        }
    }
    // A header behind the entities changes how the names read after it decode.
    m_layer_memo.clear();
}

// ---------------------------------------------------------------------------------------
// TABLES

DXFFileReader::Flow DXFFileReader::read_tables() noexcept
{
    for (;;) {
        if (!next())
            return Flow::Go;
        if (is_zero("ENDSEC"))
            return Flow::Go;
        if (!is_zero("TABLE"))
            continue;
        if (!next())
            return Flow::Stop;
        TableEnd end = TableEnd::Table;
        if (is(2, "LTYPE"))
            end = read_line_type_table();
        else if (is(2, "LAYER"))
            end = read_layer_table();
        if (end == TableEnd::Section)
            return Flow::Go;
    }
}

void DXFFileReader::lost_for_memory() noexcept
{
    m_result = make_error(IoErrNoMemory);
}

int32_t DXFFileReader::table_index(int32_t index, const char* name, bool is_line_type) noexcept
{
    // The empty name is entry 0, and so is BYBLOCK among the line types.
    if (index == 0 && name[0] != '\0' && !(is_line_type && std::strcmp(name, "BYBLOCK") == 0))
        lost_for_memory();
    return index;
}

int32_t DXFFileReader::layer_named(const char* name) noexcept
{
    LayerTableRec& table = m_drawing.dxf_LayerTable;
    return m_layer_names.find_or_look_up(table.lt_Layers, table.lt_N, name,
                                         [&] { return GetLayer(&table, name); });
}

int32_t DXFFileReader::line_type_named(const char* name) noexcept
{
    LineTypeTableRec& table = m_drawing.dxf_LineTypeTable;
    // BYBLOCK is never a table entry's name to GetLineType, whatever the table holds.
    if (std::strcmp(name, "BYBLOCK") == 0)
        return GetLineType(&table, name);
    return m_line_type_names.find_or_look_up(table.lt_LineTypes, table.lt_N, name,
                                             [&] { return GetLineType(&table, name); });
}

DXFFileReader::TableEnd DXFFileReader::read_line_type_table() noexcept
{
    LineTypeTableRec& table = m_drawing.dxf_LineTypeTable;
    PendingLineType pending;
    while (next()) {
        switch (code()) {
        case 0:
            pending.store(table);
            if (is_zero("ENDTAB"))
                return TableEnd::Table;
            if (is_zero("ENDSEC"))
                return TableEnd::Section;
            break;
        case 2: {
            const char* name = name_text();
            pending.index = table_index(line_type_named(name), name, true);
            break;
        }
        case 3:
            if (pending.description == nullptr) {
                pending.description = AllocStr(0, name_text());
                if (pending.description == nullptr)
                    lost_for_memory();
            }
            break;
        case 73:
            // The first count with room for its dashes holds; a count of 0 makes room
            // for none and so leaves the next one free to hold.
            if (!pending.counted) {
                const int32_t count = m_groups.integer();
                pending.count = count >= 0 && count <= kMostDashes ? count : 0;
                pending.counted = pending.count != 0;
            }
            break;
        case 49:
            if (!pending.add_dash(m_groups.real()))
                lost_for_memory();
            break;
        default:
            break;
        }
    }
    return TableEnd::Groups;
}

DXFFileReader::TableEnd DXFFileReader::read_layer_table() noexcept
{
    PendingLayer pending;
    while (next()) {
        switch (code()) {
        case 0:
            pending.store(m_drawing.dxf_LayerTable);
            if (is_zero("ENDTAB"))
                return TableEnd::Table;
            if (is_zero("ENDSEC"))
                return TableEnd::Section;
            break;
        case 2: {
            const char* name = name_text();
            pending.index = table_index(layer_named(name), name, false);
            break;
        }
        case 6: {
            const char* name = name_text();
            pending.line_type = table_index(line_type_named(name), name, true);
            break;
        }
        case 62:
            pending.colour = m_groups.integer();
            break;
        case 70:
            pending.flags = m_groups.integer();
            break;
        default:
            break;
        }
    }
    return TableEnd::Groups;
}

// ---------------------------------------------------------------------------------------
// BLOCKS

DXFFileReader::Flow DXFFileReader::read_blocks() noexcept
{
    if (!next())
        return Flow::Go;
    for (;;) {
        while (!is_zero("BLOCK")) {
            if (is_zero("ENDSEC"))
                return Flow::Go;
            if (!next())
                return Flow::Go;
        }
        switch (read_block()) {
        case BlockEnd::Block:
            if (!next())
                return Flow::Go;
            break;
        case BlockEnd::Section:
        case BlockEnd::Groups:
            return Flow::Go;
        case BlockEnd::Stop:
            return Flow::Stop;
        }
    }
}

bool DXFFileReader::add_end_block() noexcept
{
    ItemRec* end = CreateItem(DXFItemEndBlock, 0, 0, 0, 0, m_drawing.dxf_Pool);
    if (end != nullptr && AddItem(&m_drawing, &m_drawing.dxf_BlockItemBuffer, end) != 0)
        return true;
    if (end != nullptr)
        FreeVecPooled(m_drawing.dxf_Pool, end);
    m_result = make_error(IoErrNoMemory);
    return false;
}

DXFFileReader::BlockEnd DXFFileReader::read_block() noexcept
{
    const int32_t line = m_groups.line() - 1;
    char name[DXF_GROUP_VALUE_SIZE] = "";
    char path[DXF_GROUP_VALUE_SIZE] = "";
    Point3DRec base{0.0, 0.0, 0.0};
    uint32_t flags = 0;
    bool external = false;
    for (;;) {
        // A block cut off inside its head makes no BLOCK item.
        if (!next())
            return BlockEnd::Groups;
        if (code() == 0)
            break;
        switch (code()) {
        case 1:
            copy_value(path, name_text());
            break;
        case 2:
        case 3:
            copy_value(name, name_text());
            break;
        case 10:
            base.x = m_groups.real();
            break;
        case 20:
            base.y = m_groups.real();
            break;
        case 30:
            base.z = m_groups.real();
            break;
        case 70: {
            const auto value = static_cast<uint32_t>(m_groups.integer());
            flags = value & kBlockFlagKept;
            external = (value & kBlockExternalBits) != 0;
            break;
        }
        default:
            break;
        }
    }
    if (is_zero("ENDSEC"))
        return BlockEnd::Section;

    ItemRec* block = CreateItem(DXFItemBlock, 0, 0, 0, 0, m_drawing.dxf_Pool);
    ItemBufferRec& blocks = m_drawing.dxf_BlockItemBuffer;
    if (block == nullptr) {
        m_result = make_error(IoErrNoMemory);
        return BlockEnd::Stop;
    }
    block->it_Header.ih_Line = line;
    if (AddItem(&m_drawing, &blocks, block) == 0) {
        FreeVecPooled(m_drawing.dxf_Pool, block);
        m_result = make_error(IoErrNoMemory);
        return BlockEnd::Stop;
    }
    if (AddBlockIdentifier(&m_drawing.dxf_BlockIdentifierBuffer, name, blocks.ib_N - 1, flags) ==
        0) {
        m_result = make_error(IoErrNoMemory);
        return BlockEnd::Stop;
    }

    // Members, relative to the base point, up to ENDBLK (or a section end that comes
    // first).
    while (!is_zero("ENDBLK") && !is_zero("ENDSEC")) {
        if (read_entity(base, blocks))
            continue;
        if (m_result != 0)
            return BlockEnd::Stop;
        if (!skip_to_next_entity())
            return add_end_block() ? BlockEnd::Groups : BlockEnd::Stop;
    }

    const bool section_ends = is_zero("ENDSEC");
    if (path[0] != '\0' && external) {
        const int32_t members = blocks.ib_N;
        const int32_t loaded = ReadDXFExternalBlock(path, &m_drawing, m_context);
        note_inserts_from(members);
        if (loaded != 0 && m_show_warnings)
            show_warning(loaded, path);
    }
    if (!add_end_block())
        return BlockEnd::Stop;
    return section_ends ? BlockEnd::Section : BlockEnd::Block;
}

// ---------------------------------------------------------------------------------------
// ENTITIES

DXFFileReader::Flow DXFFileReader::read_entities() noexcept
{
    if (!next())
        return Flow::Go;
    for (;;) {
        if (code() != 0) {
            if (!next())
                return Flow::Go;
            continue;
        }
        if (is_zero("ENDSEC"))
            return Flow::Go;
        if (read_entity(Point3DRec{0.0, 0.0, 0.0}, m_drawing.dxf_ItemBuffer))
            continue;
        // After an item failure an entity the parser does not know ends the read.
        if (m_result != 0)
            return Flow::Stop;
        if (!skip_to_next_entity())
            return Flow::Go;
    }
}

// ---------------------------------------------------------------------------------------
// Model and layouts

// Items of a layout (paper space, group 67) are left out of the drawing's view, its
// extents and its picks. A drawing that has nothing in the model (a file of one sheet
// drawn in a layout) would then show nothing: its layout items are taken into the model.
void DXFFileReader::show_layout_without_model() noexcept
{
    ItemBufferRec& items = m_drawing.dxf_ItemBuffer;
    bool has_layout_item = false;
    for (int32_t i = 0; i < items.ib_N; ++i) {
        const ItemRec* item = items.ib_Items[i];
        if (item == nullptr || item->it_Header.ih_ItemType == DXFItemBlock ||
            item->it_Header.ih_ItemType == DXFItemEndBlock)
            continue;
        if (item->it_Header.ih_Space == 0)
            return;
        has_layout_item = true;
    }
    if (!has_layout_item)
        return;
    for (int32_t i = 0; i < items.ib_N; ++i) {
        if (items.ib_Items[i] != nullptr)
            items.ib_Items[i]->it_Header.ih_Space = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Block references

void DXFFileReader::note_inserts_from(int32_t first) noexcept
{
    const ItemBufferRec& blocks = m_drawing.dxf_BlockItemBuffer;
    for (int32_t i = std::max(first, 0); i < blocks.ib_N; ++i) {
        ItemRec* item = blocks.ib_Items[i];
        if (item != nullptr && item->it_Header.ih_ItemType == DXFItemInsert)
            m_inserts.note(item, nullptr, 0);
    }
}

void DXFFileReader::resolve_inserts() noexcept
{
    BlockIdentifierBufferRec& identifiers = m_drawing.dxf_BlockIdentifierBuffer;
    // The identifiers by name, made when an INSERT is first looked up by its name: a
    // drawing of many blocks and many INSERTs would otherwise compare every name with
    // every INSERT's. Names are unique in the buffer; without memory for the index each
    // INSERT searches as IsBlockKnown does.
    std::unordered_map<std::string_view, const BlockIdentifierRec*> by_name;
    enum class Index {
        Unmade,
        Made,
        Failed
    } index_state = Index::Unmade;
    const auto make_index = [&] {
        try {
            by_name.reserve(static_cast<size_t>(std::max(identifiers.bib_N, 0)));
            for (int32_t i = 0; i < identifiers.bib_N; ++i) {
                const BlockIdentifierRec* identifier = identifiers.bib_Blocks[i];
                if (identifier != nullptr && identifier->bi_Name != nullptr)
                    by_name.emplace(identifier->bi_Name, identifier);
            }
            return Index::Made;
        } catch (...) {
            return Index::Failed;
        }
    };
    const auto find = [&](const char* name, char*& found_name, int32_t& index) {
        if (index_state == Index::Unmade)
            index_state = make_index();
        if (index_state == Index::Failed)
            return IsBlockKnown(&identifiers, name, &found_name, &index) != 0;
        const auto found = by_name.find(name);
        if (found == by_name.end())
            return false;
        found_name = found->second->bi_Name;
        index = found->second->bi_BlockData;
        return true;
    };
    const auto resolve = [&](ItemRec* item) {
        if (item == nullptr || item->it_Header.ih_ItemType != DXFItemInsert)
            return;
        InsertRec& insert = item->it_Insert;
        char* name = nullptr;
        int32_t index = -1;
        if (insert.in_BlockName != nullptr && find(insert.in_BlockName, name, index)) {
            insert.in_BlockName = name;
            insert.in_BlockIndex = index;
        } else {
            insert.in_BlockIndex = -1;
        }
    };
    // The items this read added are looked at through its list of INSERTs, which spares
    // a large drawing a pass over all its items; those the buffers held before, and all
    // of them when the list lost one, one by one.
    const bool listed = m_inserts.complete;
    const ItemBufferRec* buffers[] = {&m_drawing.dxf_BlockItemBuffer, &m_drawing.dxf_ItemBuffer};
    const int32_t before[] = {m_block_items_before, m_items_before};
    for (int32_t b = 0; b < 2; ++b) {
        const int32_t end = listed ? std::min(before[b], buffers[b]->ib_N) : buffers[b]->ib_N;
        for (int32_t i = 0; i < end; ++i)
            resolve(buffers[b]->ib_Items[i]);
    }
    if (!listed)
        return;
    for (const DXFInsertItems::Entry& entry : m_inserts.entries) {
        // The name found would be this identifier's own (names are unique, and the
        // INSERT holds its name): only a block index changed since needs the item.
        if (entry.block == nullptr)
            resolve(entry.item);
        else if (entry.block->bi_BlockData != entry.block_index)
            entry.item->it_Insert.in_BlockIndex = entry.block->bi_BlockData;
    }
}

}
