// Reading packed drawing files.
//
// The reader loads the string table and the four sections, then checks every record,
// length, count, ordinal and table number against the bytes it holds, and only then
// changes the drawing: a damaged file is refused (-25) with the drawing as it was.

#include "halvern/packed.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "halvern/tables.h"
#include "dxf/dxf_entity_parser.h"
#include "model/make_error.h"
#include "model/item_types.h"
#include "packed/packed_format.h"
#include "platform/internal/byte_cursor.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/format.h"
#include "osmark/memory.h"
#include "osmark/strings.h"

using halvern::ItemKind;

namespace {

using halvern::packed::SectionKind;
using platform::ByteCursor;
namespace packed = halvern::packed;

// The pool that a reader creates for a drawing that has none.
constexpr uint32_t kPoolPuddle = 0x4000;
// Passed with kPoolPuddle to CreatePool in read_packed, and only when the drawing arrives without
// a pool of its own.
constexpr uint32_t kPoolThreshold = 0x4000;
// Sections are read in steps that grow with the bytes that actually arrive, so a
// size field cannot make the reader reserve more than twice what the file holds.
constexpr size_t kFirstReadStep = 0x10000;

// A block of file bytes from AllocVec.
class ByteBlock {
public:
    // An empty block has no data and size 0, so bytes() is an empty span until read fills it.
    ByteBlock() = default;
    ~ByteBlock() { FreeVec(m_data); }
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;
    // A move hands the bytes over and leaves the source with no data and size 0, so exactly one
    // ByteBlock frees them.
    ByteBlock(ByteBlock&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }

    // A view of the bytes read so far. PackedFile's spans point into it, which holds because a
    // block is not grown again once its read has returned.
    std::span<const uint8_t> bytes() const { return {m_data, m_size}; }

    // The outcome of read; status_code turns Truncated into IoErrObjectInvalid and NoMemory into
    // IoErrNoMemory.
    enum class Status {
        Ok,
        Truncated,
        NoMemory
    };

    // Reads exactly size bytes from the stream.
    Status read(FileHandle* stream, size_t size)
    {
        // Capacity restarts at 0 on each call; every block here is read once, from empty, so
        // m_size and capacity start equal and the first pass allocates.
        size_t capacity = 0;
        // A size of 0 reads and allocates nothing and returns Ok, leaving an empty block.
        while (m_size < size) {
            if (m_size == capacity) {
                // Steps double from 64 KB up to size. For size 200000 the block is 65536, then
                // 131072, then 200000 bytes. A size field far beyond the file costs one 64 KB
                // block before the next Read returns 0.
                capacity = std::min(size, std::max(kFirstReadStep, capacity * 2));
                if (!grow(capacity))
                    return Status::NoMemory;
            }
            // Read takes an int32_t count, so one call asks for at most INT32_MAX bytes and the
            // loop takes the rest.
            const size_t wanted = std::min<size_t>(capacity - m_size, INT32_MAX);
            const int32_t done = Read(stream, m_data + m_size, static_cast<int32_t>(wanted));
            // End of stream and a failed read both end as Truncated. A short positive read only
            // moves m_size on and the loop asks again.
            if (done <= 0)
                return Status::Truncated;
            m_size += static_cast<size_t>(done);
        }
        return Status::Ok;
    }

private:
    // Copies the bytes read so far into a new block of capacity bytes and frees the old one. Sizes
    // above UINT32_MAX are refused because AllocVec takes a uint32_t.
    bool grow(size_t capacity)
    {
        if (capacity > UINT32_MAX)
            return false;
        auto* grown = static_cast<uint8_t*>(AllocVec(static_cast<uint32_t>(capacity)));
        if (grown == nullptr)
            return false;
        if (m_size > 0)
            std::memcpy(grown, m_data, m_size);
        FreeVec(m_data);
        m_data = grown;
        return true;
    }

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Ok gives 0. Each failure goes through make_error here, so the recorded site is this conversion.
int32_t status_code(ByteBlock::Status status)
{
    switch (status) {
    case ByteBlock::Status::Ok:
        return 0;
    case ByteBlock::Status::Truncated:
        return halvern::make_error(IoErrObjectInvalid);
    case ByteBlock::Status::NoMemory:
        return halvern::make_error(IoErrNoMemory);
    }
    // Reached only for a value outside the three enumerators.
    return halvern::make_error(IoErrObjectInvalid);
}

// name is a string ordinal. dashes is a span into the line-type section, taken as 8 bytes per
// dash, so its length is always a multiple of kDashSize.
struct LineTypeRecord {
    uint16_t name;
    std::span<const uint8_t> dashes; // 8 bytes each
};

// line_type is a file table number: 0 for the unnamed entry, n for the n-th line-type record. load
// checks it to be at most the number of line-type records.
struct LayerRecord {
    uint16_t name;
    uint8_t colour;
    uint8_t line_type;
};

// The loaded file, checked; every span points into the blocks it owns.
struct PackedFile {
    ByteBlock string_block;
    // The four sections in kSectionOrder: index 0 line types, 1 layers, 2 block items, 3 items.
    ByteBlock sections[4];
    // Ordinal n is the n-th NUL-terminated string of string_block.
    std::vector<const char*> strings;
    std::vector<LineTypeRecord> line_types;
    std::vector<LayerRecord> layers;
    std::vector<std::span<const uint8_t>> block_items;
    std::vector<std::span<const uint8_t>> items;
};

// ---- Loading and checking ---------------------------------------------------------------

// Splits the string table into its NUL-terminated strings.
bool split_strings(PackedFile& file)
{
    // The table must end in a NUL so that every string, the last one too, ends inside the block.
    // An empty table is accepted but yields no strings, so no ordinal in the file is then valid.
    const auto bytes = file.string_block.bytes();
    if (!bytes.empty() && bytes.back() != 0)
        return false;
    size_t start = 0;
    // For the bytes A, NUL, NUL, B, NUL the strings are "A", "" and "B", at ordinals 0, 1 and 2.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            file.strings.push_back(reinterpret_cast<const char*>(bytes.data() + start));
            start = i + 1;
        }
    }
    return true;
}

bool is_ordinal(const PackedFile& file, uint16_t ordinal)
{
    // Being u16, the ordinal can name at most the first 65536 strings.
    return ordinal < file.strings.size();
}

// Names of a table's records name strings and are never empty: the reader finds or
// adds each by name, and an empty name would find the unnamed entry 0. A name given
// twice (by one ordinal or by two equal strings) is merged into one entry, and the
// numbers that name the second are mapped to it (Unpacker).
bool are_table_names(const PackedFile& file, std::span<const uint16_t> names, bool line_types)
{
    for (const uint16_t name : names) {
        if (!is_ordinal(file, name))
            return false;
        const char* text = file.strings[name];
        // GetLineType never stores BYBLOCK.
        if (text[0] == '\0' || (line_types && std::strcmp(text, "BYBLOCK") == 0))
            return false;
    }
    return true;
}

// Reads records until the section's bytes are used up. Each record is 3 bytes plus 8 per dash, so
// a line type with 2 dashes takes 19 bytes. The number of records must equal the section's count
// exactly.
[[nodiscard]] bool parse_line_types(PackedFile& file, std::span<const uint8_t> bytes,
                                    uint32_t count)
{
    ByteCursor reader(bytes);
    std::vector<uint16_t> names;
    while (reader.remaining() > 0) {
        // Refusing a record past count stops the vector from growing beyond what the section head
        // declared.
        if (file.line_types.size() >= count)
            return false;
        const uint16_t name = reader.u16();
        const uint8_t dashes = reader.u8();
        const auto dash_bytes = reader.take(packed::kDashSize * dashes);
        // One ok() check after the three reads of a record. A record cut off by the section's end
        // is refused here.
        if (!reader.ok())
            return false;
        file.line_types.push_back({name, dash_bytes});
        names.push_back(name);
    }
    // The names are checked only once every record is in, against the strings loaded before any
    // section.
    return file.line_types.size() == count && are_table_names(file, names, true);
}

// Layer records have a fixed size, so the section length must be exactly count times 4: count 3
// needs 12 bytes. The product is taken in 64 bits so that a large count cannot wrap.
[[nodiscard]] bool parse_layers(PackedFile& file, std::span<const uint8_t> bytes, uint32_t count)
{
    if (bytes.size() != uint64_t{count} * packed::kLayerRecordSize)
        return false;
    ByteCursor reader(bytes);
    std::vector<uint16_t> names;
    for (uint32_t i = 0; i < count; ++i) {
        LayerRecord layer{};
        layer.name = reader.u16();
        layer.colour = reader.u8();
        layer.line_type = reader.u8();
        // The line-type section comes first in kSectionOrder, so line_types is complete here. 0
        // and 1 up to its size are the valid numbers.
        if (layer.line_type > file.line_types.size())
            return false;
        file.layers.push_back(layer);
        names.push_back(layer.name);
    }
    return reader.ok() && are_table_names(file, names, false);
}

// The ordinal fields of an item record of the type, as offsets from its start.
constexpr size_t kBlockNameOffset = 6;
// The INSERT's block name follows the 6-byte item head, as the BLOCK's does.
constexpr size_t kInsertNameOffset = 6;
// The last two bytes of the 64-byte TEXT record, after flags, two points, height and rotation.
constexpr size_t kTextOrdinalOffset = 62;
// Head (6) plus flags (4): the vertex count is the last field of a polyline's 12-byte fixed part.
constexpr size_t kVertexCountOffset = 10;

// Reads a little-endian u16 at offset. Every caller reads inside a record or section whose length
// it has already checked to hold the two bytes.
uint16_t u16_at(std::span<const uint8_t> record, size_t offset)
{
    ByteCursor reader(record.subspan(offset));
    return reader.u16();
}

// One item record: its length fits the bytes left and matches its type exactly, and
// the strings and table entries it names exist.
bool is_item_record(const PackedFile& file, std::span<const uint8_t> record)
{
    // The head is length (2), then type, layer, colour and line type. The colour byte is skipped
    // because any value is taken.
    ByteCursor reader(record);
    reader.skip(2);
    const uint8_t type = reader.u8();
    const uint8_t layer = reader.u8();
    reader.skip(1);
    const uint8_t line_type = reader.u8();
    // Layer and line type are file table numbers, valid from 0 up to the number of records of that
    // table.
    if (!reader.ok() || layer > file.layers.size() || line_type > file.line_types.size())
        return false;
    size_t expected = packed::fixed_record_size(type);
    // A polyline's length follows from its vertex count: 3 vertices need 12 + 72 = 84 bytes. A
    // count above 2730 asks for more than 65535 bytes, which a u16 record length cannot match. The
    // size test keeps the count read inside the record.
    if (type == DXFItemPolyline && record.size() >= packed::kPolylineFixedSize)
        expected = packed::kPolylineFixedSize +
                   packed::kPackedVertexSize * u16_at(record, kVertexCountOffset);
    // An expected length of 0 refuses types the format cannot hold, polyline records shorter than
    // their fixed part, and bytes that are not item types.
    if (expected == 0 || record.size() != expected)
        return false;
    if (!halvern::is_item_type(type))
        return true;
    // Only fields that name strings need checking here; the other fields are numbers taken as they
    // stand.
    switch (halvern::item_kind(type)) {
    case ItemKind::Block:
        return is_ordinal(file, u16_at(record, kBlockNameOffset));
    case ItemKind::Insert:
        return is_ordinal(file, u16_at(record, kInsertNameOffset));
    case ItemKind::Text:
        return is_ordinal(file, u16_at(record, kTextOrdinalOffset));
    case ItemKind::EndBlock:
    case ItemKind::Point:
    case ItemKind::Line:
    case ItemKind::Arc:
    case ItemKind::Polyline:
    case ItemKind::Ellipse:
    case ItemKind::Spline:
    case ItemKind::Face:
    case ItemKind::HeadOnly:
    case ItemKind::Ray:
    case ItemKind::XLine:
    case ItemKind::Composite:
        break;
    }
    return true;
}

// Walks the section record by record, each starting with its own u16 length, which includes
// itself. A POINT (22 bytes) followed by a LINE (38 bytes) fills a section of 60 bytes with count
// 2.
[[nodiscard]] bool parse_items(const PackedFile& file, std::span<const uint8_t> bytes,
                               uint32_t count, std::vector<std::span<const uint8_t>>& records)
{
    size_t offset = 0;
    while (offset < bytes.size()) {
        // The six head bytes must be present before the length is read, so that is_item_record's
        // head reads stay inside the record.
        if (records.size() >= count || bytes.size() - offset < packed::kItemHeadSize)
            return false;
        const uint16_t length = u16_at(bytes, offset);
        // A length below the head size is refused; a length of 0 would otherwise never move offset
        // on.
        if (length < packed::kItemHeadSize || length > bytes.size() - offset)
            return false;
        const auto record = bytes.subspan(offset, length);
        if (!is_item_record(file, record))
            return false;
        records.push_back(record);
        offset += length;
    }
    // The records must use up the section exactly and match its count.
    return records.size() == count;
}

// Loads and checks the whole file; 0, -25 or -1.
[[nodiscard]] int32_t load(FileHandle* stream, PackedFile& file)
{
    // The file head is the u32 magic followed by the u16 size of the string table.
    uint8_t head[packed::kFileHeadSize];
    if (Read(stream, head, sizeof head) != static_cast<int32_t>(sizeof head))
        return halvern::make_error(IoErrObjectInvalid);
    ByteCursor head_reader(head);
    if (head_reader.u32() != DXF_PACKED_MAGIC)
        return halvern::make_error(IoErrObjectInvalid);
    // Being u16, the table size is at most 65535 bytes.
    const uint16_t table_size = head_reader.u16();
    if (const int32_t result = status_code(file.string_block.read(stream, table_size)); result != 0)
        return result;
    if (!split_strings(file))
        return halvern::make_error(IoErrObjectInvalid);

    // Sections must arrive in kSectionOrder, and a kind byte out of place refuses the file. Line
    // types come before layers and both before the items, so each section can be checked against
    // the ones already loaded.
    for (size_t s = 0; s < std::size(packed::kSectionOrder); ++s) {
        uint8_t section_head[packed::kSectionHeadSize];
        if (Read(stream, section_head, sizeof section_head) !=
            static_cast<int32_t>(sizeof section_head))
            return halvern::make_error(IoErrObjectInvalid);
        ByteCursor reader(section_head);
        const uint8_t kind = reader.u8();
        // total is bounded only by what arrives: ByteBlock::read grows with the bytes actually
        // read.
        const uint32_t total = reader.u32();
        const uint32_t count = reader.u32();
        if (kind != static_cast<uint8_t>(packed::kSectionOrder[s]))
            return halvern::make_error(IoErrObjectInvalid);
        if (const int32_t result = status_code(file.sections[s].read(stream, total)); result != 0)
            return result;
        const auto bytes = file.sections[s].bytes();
        bool valid = false;
        switch (packed::kSectionOrder[s]) {
        case SectionKind::LineTypes:
            valid = parse_line_types(file, bytes, count);
            break;
        case SectionKind::Layers:
            valid = parse_layers(file, bytes, count);
            break;
        case SectionKind::BlockItems:
            valid = parse_items(file, bytes, count, file.block_items);
            break;
        case SectionKind::Items:
            valid = parse_items(file, bytes, count, file.items);
            break;
        }
        if (!valid)
            return halvern::make_error(IoErrObjectInvalid);
    }
    // Everything has been checked, and the drawing has not been touched yet.
    return 0;
}

// ---- Applying ---------------------------------------------------------------------------

class Unpacker {
public:
    // Holds references only: drawing and file must outlive the Unpacker.
    Unpacker(DXFDrawingRec& drawing, const PackedFile& file) : m_drawing(drawing), m_file(file) {}

    int32_t apply();

private:
    int32_t apply_line_types();
    int32_t apply_layers();
    int32_t unpack(std::span<const uint8_t> record, ItemBufferRec& target);
    int32_t unpack_insert(ItemRec& item, ByteCursor& reader);
    void resolve_pending_inserts();

    DXFDrawingRec& m_drawing;
    const PackedFile& m_file;
    // The drawing's entry for each table number of the file (0, the unnamed entry,
    // stays 0). A file's numbers are its records' positions, 1 up; the entries they
    // land in differ when a name repeats or the drawing held entries before.
    std::vector<int32_t> m_line_type_entries;
    std::vector<int32_t> m_layer_entries;
    // INSERTs made before their block was defined, resolved once every record is in.
    std::vector<ItemRec*> m_pending;
};

// Line types go first because layers map their line type through m_line_type_entries. Layers come
// before any item, which maps layer numbers. Block items come before the main items, so most
// INSERTs find their block at once. A failure stops the loop, and records already added stay in
// the drawing. resolve_pending_inserts still runs for the INSERTs added so far.
int32_t Unpacker::apply()
{
    int32_t result = apply_line_types();
    if (result == 0)
        result = apply_layers();
    for (size_t i = 0; result == 0 && i < m_file.block_items.size(); ++i)
        result = unpack(m_file.block_items[i], m_drawing.dxf_BlockItemBuffer);
    for (size_t i = 0; result == 0 && i < m_file.items.size(); ++i)
        result = unpack(m_file.items[i], m_drawing.dxf_ItemBuffer);
    resolve_pending_inserts();
    return result;
}

int32_t Unpacker::apply_line_types()
{
    // Slot 0 maps the file's number 0 to the drawing's unnamed entry 0; record n's entry is pushed
    // at slot n.
    m_line_type_entries.assign(1, 0);
    for (const LineTypeRecord& record : m_file.line_types) {
        // Names are never empty nor BYBLOCK here, so index 0 means no memory.
        const int32_t index =
            GetLineType(&m_drawing.dxf_LineTypeTable, m_file.strings[record.name]);
        if (index <= 0)
            return halvern::make_error(IoErrNoMemory);
        m_line_type_entries.push_back(index);
        // The span holds 8 bytes per dash, so this is the record's dash count, at most 255.
        const size_t dashes = record.dashes.size() / packed::kDashSize;
        if (dashes == 0)
            continue;
        auto* lengths =
            static_cast<double*>(AllocVec(static_cast<uint32_t>(dashes * sizeof(double))));
        if (lengths == nullptr)
            return halvern::make_error(IoErrNoMemory);
        ByteCursor reader(record.dashes);
        for (size_t d = 0; d < dashes; ++d)
            lengths[d] = reader.f64();
        // The index came from GetLineType, which returns an entry below lt_N.
        LineTypeDataRec* line_type = m_drawing.dxf_LineTypeTable.lt_LineTypes[index];
        // The entry owns its dashes: a line type that already had some gives them up.
        FreeVec(line_type->ld_Segments);
        line_type->ld_Segments = lengths;
        line_type->ld_NSegments = static_cast<int32_t>(dashes);
    }
    return 0;
}

int32_t Unpacker::apply_layers()
{
    m_layer_entries.assign(1, 0);
    for (const LayerRecord& record : m_file.layers) {
        const int32_t index = GetLayer(&m_drawing.dxf_LayerTable, m_file.strings[record.name]);
        if (index <= 0)
            return halvern::make_error(IoErrNoMemory);
        m_layer_entries.push_back(index);
        LayerDataRec* layer = m_drawing.dxf_LayerTable.lt_Layers[index];
        // The file's colour replaces the colour of a layer that already existed under the same
        // name.
        layer->ld_Colour = record.colour;
        // Checked against the line-type records when the file was loaded.
        layer->ld_LineType = m_line_type_entries[record.line_type];
    }
    return 0;
}

// Gives the item the one comment line "UID=<uid>", from the pool.
bool SetItemUIDComment(ItemRec& item, Pool* pool, uint32_t uid)
{
    // Room for "UID=", the up to 10 digits of a uint32_t and the NUL: 15 bytes.
    char line[32];
    const int32_t length = SPrintf(line, "UID=%u", uid);
    auto** lines = static_cast<char**>(AllocVecPooled(pool, sizeof(char*)));
    auto* copy = static_cast<char*>(AllocVecPooled(pool, static_cast<uint32_t>(length) + 1));
    // Either block may be missing. The one obtained goes back to the pool, so the item never holds
    // half a comment.
    if (lines == nullptr || copy == nullptr) {
        if (lines != nullptr)
            FreeVecPooled(pool, lines);
        if (copy != nullptr)
            FreeVecPooled(pool, copy);
        return false;
    }
    std::memcpy(copy, line, static_cast<size_t>(length) + 1);
    lines[0] = copy;
    item.it_Header.ih_Comments = lines;
    item.it_Header.ih_NumComments = 1;
    return true;
}

int32_t Unpacker::unpack_insert(ItemRec& item, ByteCursor& reader)
{
    // The cursor stands at offset 6, just after the head read by unpack. The ordinal was checked
    // when the file was loaded.
    const char* name = m_file.strings[reader.u16()];
    BlockIdentifierBufferRec* blocks = &m_drawing.dxf_BlockIdentifierBuffer;
    InsertRec& insert = item.it_Insert;
    // A name not yet known is added with block data -1 and then looked up again. This way
    // in_BlockName points to the entry's own copy of the name, and in_BlockIndex is -1 until the
    // block is defined.
    if (IsBlockKnown(blocks, name, &insert.in_BlockName, &insert.in_BlockIndex) == 0 &&
        (AddBlockIdentifier(blocks, name, -1, 0) == 0 ||
         IsBlockKnown(blocks, name, &insert.in_BlockName, &insert.in_BlockIndex) == 0))
        return halvern::make_error(IoErrNoMemory);
    insert.in_ArrayKind = 1;
    // Braced initializers evaluate in order, so x is read before y.
    insert.in_Point = Point3DRec{reader.f64(), reader.f64(), 0.0};
    insert.in_Rotation = reader.f64();
    insert.in_RowAngle = reader.f64();
    // Rows and columns are one byte each. The full record is 6 + 2 + 16 + 8 + 8 + 1 + 8 + 1 + 8 +
    // 8 + 4 = 70 bytes.
    insert.in_Rows = reader.u8();
    insert.in_ColumnAngle = reader.f64();
    insert.in_Columns = reader.u8();
    insert.in_ColumnSpacing = reader.f64();
    insert.in_RowSpacing = reader.f64();
    // The format holds no scale or extrusion, so every INSERT gets unit scale and the +Z
    // extrusion.
    insert.in_Scale = Point3DRec{1.0, 1.0, 1.0};
    insert.in_Extrusion = Point3DRec{0.0, 0.0, 1.0};
    // A uid of 0 gives the item no comment.
    const uint32_t uid = reader.u32();
    if (uid != 0 && !SetItemUIDComment(item, m_drawing.dxf_Pool, uid))
        return halvern::make_error(IoErrNoMemory);
    return 0;
}

// Makes the item of one checked record and appends it to target; 0 or -1.
int32_t Unpacker::unpack(std::span<const uint8_t> record, ItemBufferRec& target)
{
    ByteCursor reader(record);
    reader.skip(2);
    const uint8_t type = reader.u8();
    const uint8_t layer = reader.u8();
    const uint8_t colour = reader.u8();
    const uint8_t line_type = reader.u8();

    // extra is the byte count passed to CreateItem beyond the item itself. For a TEXT it is the
    // string with its NUL. For a polyline of 3 vertices it is 2 * sizeof(VertexRec).
    int64_t extra = 0;
    const char* text = nullptr;
    uint16_t vertices = 0;
    if (type == DXFItemText) {
        text = m_file.strings[u16_at(record, kTextOrdinalOffset)];
        extra = static_cast<int64_t>(std::strlen(text)) + 1;
    } else if (type == DXFItemPolyline) {
        vertices = u16_at(record, kVertexCountOffset);
        extra = (int64_t{vertices} - 1) * int64_t{sizeof(VertexRec)};
    }
    // Both numbers were checked against the table records when the file was loaded.
    ItemRec* item = CreateItem(type, static_cast<int32_t>(extra), m_layer_entries[layer], colour,
                               m_line_type_entries[line_type], m_drawing.dxf_Pool);
    if (item == nullptr)
        return halvern::make_error(IoErrNoMemory);

    int32_t result = 0;
    if (!halvern::is_item_type(type))
        return halvern::make_error(IoErrObjectInvalid);
    switch (halvern::item_kind(type)) {
    // The record is 6 + 2 + 16 = 24 bytes. The item is added before its identifier, so target.ib_N
    // - 1 is its position in the buffer.
    case ItemKind::Block: {
        const char* name = m_file.strings[reader.u16()];
        item->it_Block.bk_Base = Point3DRec{reader.f64(), reader.f64(), 0.0};
        if (AddItem(&m_drawing, &target, item) == 0)
            return halvern::make_error(IoErrNoMemory);
        // For a name an earlier INSERT added with -1, this updates that entry's block data, which
        // resolve_pending_inserts then finds.
        if (AddBlockIdentifier(&m_drawing.dxf_BlockIdentifierBuffer, name, target.ib_N - 1, 0) == 0)
            return halvern::make_error(IoErrNoMemory);
        return 0;
    }
    case ItemKind::EndBlock:
        break;
    case ItemKind::Insert:
        result = unpack_insert(*item, reader);
        break;
    case ItemKind::Point:
        item->it_Point.pt_Point = Point3DRec{reader.f64(), reader.f64(), 0.0};
        break;
    case ItemKind::Line:
        item->it_Line.ln_Start = Point3DRec{reader.f64(), reader.f64(), 0.0};
        item->it_Line.ln_End = Point3DRec{reader.f64(), reader.f64(), 0.0};
        break;
    case ItemKind::Arc: {
        ArcRec& arc = item->it_Arc;
        arc.ar_Centre = Point3DRec{reader.f64(), reader.f64(), 0.0};
        arc.ar_Radius = reader.f64();
        arc.ar_Start = reader.f64();
        arc.ar_End = reader.f64();
        // An ARC is 6 + 16 + 24 + 1 = 47 bytes. The kCounterClockwise byte gives 1; any other byte
        // gives -1.
        arc.ar_Dir = reader.u8() == packed::kCounterClockwise ? 1 : -1;
        break;
    }
    case ItemKind::Text: {
        TextRec& record_text = item->it_Text;
        record_text.tx_Flags = reader.u32();
        record_text.tx_Flags2 = reader.u32();
        record_text.tx_Point = Point3DRec{reader.f64(), reader.f64(), 0.0};
        record_text.tx_Point2 = Point3DRec{reader.f64(), reader.f64(), 0.0};
        record_text.tx_Height = reader.f64();
        record_text.tx_Rotation = reader.f64();
        // tx_Text points just past the TextRec, where extra bytes are copied: the string and its
        // NUL. The cursor stops before the ordinal, which was read above.
        record_text.tx_Text = reinterpret_cast<char*>(&record_text + 1);
        std::memcpy(record_text.tx_Text, text, static_cast<size_t>(extra));
        break;
    }
    case ItemKind::Polyline: {
        PolylineRec& polyline = item->it_Polyline;
        polyline.pl_Flags = reader.u32();
        // Skips the vertex count, which was read above as vertices.
        reader.skip(2);
        polyline.pl_NumVertices = vertices;
        // 24 bytes per vertex: x, y and bulge.
        for (uint16_t v = 0; v < vertices; ++v) {
            VertexRec& vertex = polyline.pl_Vertices[v];
            vertex.vx_Point = Point3DRec{reader.f64(), reader.f64(), 0.0};
            vertex.vx_Bulge = reader.f64();
        }
        // pl_Min and pl_Max are derived from the vertices just read.
        halvern::DXFPolylineCorners(polyline.pl_Vertices, vertices, &polyline.pl_Min,
                                    &polyline.pl_Max);
        break;
    }
    case ItemKind::Ellipse: {
        EllipseRec& ellipse = item->it_Ellipse;
        ellipse.el_Centre = Point3DRec{reader.f64(), reader.f64(), 0.0};
        ellipse.el_MajorAxis = Point3DRec{reader.f64(), reader.f64(), 0.0};
        ellipse.el_Ratio = reader.f64();
        ellipse.el_Start = reader.f64();
        ellipse.el_End = reader.f64();
        ellipse.el_Angle = reader.f64();
        // An ELLIPSE is 6 + 32 + 32 + 1 = 71 bytes, with the same direction rule as an ARC.
        ellipse.el_Dir = reader.u8() == packed::kCounterClockwise ? 1 : -1;
        break;
    }
    // Load refuses records of these kinds, so checked records do not arrive here.
    case ItemKind::Spline:
    case ItemKind::Face:
    case ItemKind::HeadOnly:
    case ItemKind::Ray:
    case ItemKind::XLine:
    case ItemKind::Composite:
        return halvern::make_error(IoErrObjectInvalid);
    }
    if (result != 0)
        return result;
    if (AddItem(&m_drawing, &target, item) == 0)
        return halvern::make_error(IoErrNoMemory);
    // An INSERT whose block is not yet defined is noted, to be resolved once every record is in.
    if (type == DXFItemInsert && item->it_Insert.in_BlockIndex < 0)
        m_pending.push_back(item);
    return 0;
}

// Looks each noted INSERT up again by its name. A BLOCK read later has set the entry's block data,
// so in_BlockIndex now gets it. IsBlockKnown writes nothing for an unknown name, so a block never
// defined leaves -1.
void Unpacker::resolve_pending_inserts()
{
    for (ItemRec* item : m_pending) {
        InsertRec& insert = item->it_Insert;
        IsBlockKnown(&m_drawing.dxf_BlockIdentifierBuffer, insert.in_BlockName,
                     &insert.in_BlockName, &insert.in_BlockIndex);
    }
}

// The file is loaded and checked in full first. The pool is created only after that, so a refused
// file leaves the drawing unchanged.
[[nodiscard]] int32_t read_packed(FileHandle* stream, DXFDrawingRec& drawing)
{
    PackedFile file;
    if (const int32_t result = load(stream, file); result != 0)
        return result;
    if (drawing.dxf_Pool == nullptr) {
        drawing.dxf_Pool = CreatePool(kPoolPuddle, kPoolThreshold);
        if (drawing.dxf_Pool == nullptr)
            return halvern::make_error(IoErrNoMemory);
    }
    Unpacker unpacker(drawing, file);
    return unpacker.apply();
}

}

extern "C" {

HALVERN_API int32_t ReadAPackedDXFFileFP(FileHandle* handle, DXFDrawingRec* drawing) noexcept
{
    if (handle == nullptr || drawing == nullptr)
        return halvern::make_error(IoErrRequiredArgMissing);
    // Vector growth in load and apply can throw. The handler keeps exceptions inside this noexcept
    // C entry point and reports them as a lack of memory.
    try {
        return read_packed(handle, *drawing);
    } catch (const std::bad_alloc&) {
        return halvern::make_error(IoErrNoMemory);
    } catch (...) {
        return halvern::make_error(IoErrNoMemory);
    }
}

HALVERN_API int32_t ReadPackedDXF(const char* path, DXFDrawingRec* drawing) noexcept
{
    if (path == nullptr || drawing == nullptr)
        return halvern::make_error(IoErrRequiredArgMissing);
    // A file that cannot be opened is reported as not found. The stream is closed whatever the
    // read returns.
    FileHandle* stream = Open(path, FileModeRead);
    if (stream == nullptr)
        return halvern::make_error(IoErrObjectNotFound);
    const int32_t result = ReadAPackedDXFFileFP(stream, drawing);
    Close(stream);
    return result;
}

HALVERN_API int32_t ReadAPackedDXFFileMem(const void* buffer, uint32_t length,
                                          DXFDrawingRec* drawing) noexcept
{
    // A null buffer with length 0 is an empty read and returns 0 before the drawing is looked at.
    if (buffer == nullptr && length != 0)
        return halvern::make_error(IoErrRequiredArgMissing);
    if (buffer == nullptr)
        return 0;
    if (drawing == nullptr)
        return halvern::make_error(IoErrRequiredArgMissing);
    // Lengths above INT32_MAX are refused before a stream is opened.
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return halvern::make_error(IoErrObjectNotFound);
    // With the buffer and its length checked, a stream is missing only for want of memory.
    FileHandle* handle = OpenMemory(buffer, length);
    if (handle == nullptr)
        return halvern::make_error(IoErrNoMemory);
    const int32_t result = ReadAPackedDXFFileFP(handle, drawing);
    Close(handle);
    return result;
}
}
