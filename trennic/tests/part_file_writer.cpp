// Part files from descriptions.

#include "part_file_writer.h"

#include <algorithm>
#include <cstring>

namespace kzv {

namespace {

// ---- Bytes ------------------------------------------------------------------------------

class Bytes {
public:
    // Little-endian byte buffer. The put_ methods write through at(), so a write past the current
    // size throws std::out_of_range instead of growing the buffer. Only append and append_u32 grow
    // it.
    explicit Bytes(size_t size = 0) : m_bytes(size, 0) {}

    std::vector<uint8_t>& data() { return m_bytes; }

    void put_u32(size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    }
    void put_u16(size_t offset, uint16_t value)
    {
        m_bytes.at(offset) = static_cast<uint8_t>(value);
        m_bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
    }
    // The double's bit pattern is written as two little-endian words, low word first, which stores
    // all 8 bytes in little-endian order.
    void put_f64(size_t offset, double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put_u32(offset, static_cast<uint32_t>(bits));
        put_u32(offset + 4, static_cast<uint32_t>(bits >> 32));
    }
    // The text and its NUL, cut so that both fit the field; the rest of the field 0.
    void put_text(size_t offset, const std::string& text, size_t field_length)
    {
        // With a field of 4 bytes, "ABCDE" becomes "ABC" and one NUL. A shorter text leaves the
        // rest of the field zero, because the whole field is cleared before the copy.
        const size_t size = std::min(text.size(), field_length - 1);
        std::fill_n(m_bytes.begin() + static_cast<ptrdiff_t>(offset), field_length, uint8_t{0});
        std::memcpy(m_bytes.data() + offset, text.data(), size);
    }
    // A pattern in bytes the format does not interpret.
    void fill_pattern(size_t begin, size_t end)
    {
        // The byte values depend on the absolute index (0xA0 + i % 16), so every byte is 0xA0 to
        // 0xAF. The loop stops at the buffer's end even when end lies beyond it.
        for (size_t i = begin; i < end && i < m_bytes.size(); ++i)
            m_bytes[i] = static_cast<uint8_t>(0xA0 + i % 16);
    }
    void append(const std::vector<uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    void append_u32(uint32_t value)
    {
        // The buffer grows first, so that put_u32, which writes through at(), has room for the
        // word.
        m_bytes.resize(m_bytes.size() + 4);
        put_u32(m_bytes.size() - 4, value);
    }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> u32_bytes(uint32_t value)
{
    Bytes bytes(4);
    bytes.put_u32(0, value);
    return bytes.data();
}

std::vector<uint8_t> text_bytes(const std::string& text, size_t field_length)
{
    Bytes bytes(field_length);
    bytes.put_text(0, text, field_length);
    return bytes.data();
}

// ---- Element layouts ---------------------------------------------------------------------

constexpr size_t kHeadLength = 44;
// Name fields are 78 bytes in the current layout and 33 in the old one. The difference of 45 is
// the shift applied in Element::bytes.
constexpr size_t kNameLength = 78;
constexpr size_t kOldNameLength = 33;

// Kinds whose last name held 33 bytes before 15.2: current length, name offset. Their
// records end with a second copy of the length word.
struct LongNameKind {
    int32_t kind;
    uint32_t length;
    size_t name_offset;
};
// Lengths and name offsets are in the current layout. In the old layout each of these records is
// 45 bytes shorter.
constexpr LongNameKind kLongNameKinds[] = {
    {8, 242, 68},    {9, 226, 68},    {10, 182, 68},   {11, 370, 124},
    {17, 370, 124},  {117, 346, 232}, {118, 222, 100}, {119, 262, 132},
    {120, 274, 140}, {121, 274, 140}, {122, 418, 152}, {123, 378, 148},
    {130, 406, 164}, {140, 382, 136}, {215, 400, 158}, {1000, 142, 60},
};

const LongNameKind* long_name_kind(int32_t kind)
{
    for (const LongNameKind& row : kLongNameKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// Long-name kinds take their length from the table. The others use fixed lengths, and unlisted
// kinds such as tooling get 48.
uint32_t usual_length(int32_t kind)
{
    if (const LongNameKind* row = long_name_kind(kind))
        return row->length;
    switch (kind) {
    case -10:
    case -20:
    case -30:
        return 124;
    case 7:
        return 86; // the text's own bytes are added by text()
    case 1001:
        return 44;
    default:
        return 48;
    }
}

}

Element::Element(int32_t kind) : m_kind(kind), m_length(usual_length(kind))
{
}

Element& Element::layer(uint32_t id)
{
    m_layer = id;
    return *this;
}

Element& Element::colour(uint32_t code)
{
    m_colour = code;
    return *this;
}

Element& Element::line_type(uint32_t code)
{
    m_line_type = code;
    return *this;
}

Element& Element::flags(uint32_t flags)
{
    m_flags = flags;
    return *this;
}

Element& Element::state(uint32_t state)
{
    // 0x1E clears bits 1 to 4 before the new state goes in, so calling state twice keeps only the
    // second value. For example, state 15 sets 0xF << 1 = 0x1E.
    m_flags = (m_flags & ~0x1Eu) | (state & 0xF) << 1;
    return *this;
}

Element& Element::construction()
{
    // This overwrites the 1 that line, circle and arc put at offset 44, because fields are applied
    // in the order they were added.
    return u32(44, 0);
}

// Fields are kept as bytes and only placed when bytes() builds the record, so a later field at the
// same offset wins.
Element& Element::f64(size_t offset, double value)
{
    Bytes bytes(8);
    bytes.put_f64(0, value);
    m_fields.push_back({offset, bytes.data()});
    return *this;
}

Element& Element::i32(size_t offset, int32_t value)
{
    return u32(offset, static_cast<uint32_t>(value));
}

Element& Element::u32(size_t offset, uint32_t value)
{
    m_fields.push_back({offset, u32_bytes(value)});
    return *this;
}

Element& Element::text(size_t offset, const std::string& value, size_t field_length)
{
    m_fields.push_back({offset, text_bytes(value, field_length)});
    return *this;
}

// The length must be given in the current layout. Old-layout records of long-name kinds are still
// shortened by 45 from it.
Element& Element::length(uint32_t length)
{
    m_length = length;
    return *this;
}

std::vector<uint8_t> Element::bytes(Layout layout) const
{
    // Only long-name kinds change between layouts. Other records keep their length and offsets in
    // both layouts.
    const LongNameKind* long_name = layout == Layout::Old ? long_name_kind(m_kind) : nullptr;
    const size_t shrink = long_name != nullptr ? kNameLength - kOldNameLength : 0;
    const uint32_t length = static_cast<uint32_t>(m_length - shrink);
    Bytes record(length);
    // Bytes 24 to 43 are filled with the pattern. The six head words at 0 to 23 and the fields
    // then overwrite what they cover.
    record.fill_pattern(24, kHeadLength);
    // A record shorter than its head (a damaged one) keeps what fits.
    const uint32_t head[] = {length, static_cast<uint32_t>(m_kind), m_colour, m_line_type, m_layer,
                             m_flags};
    for (size_t i = 0; i < std::size(head) && 4 * i + 4 <= length; ++i)
        record.put_u32(4 * i, head[i]);
    // Worked example in the old layout for a rectangular array, kind 8: the length 242 becomes
    // 197, and the name at 68 is cut to 33 bytes. The rows at 146 (68 + 78) move to 101.
    for (const Field& field : m_fields) {
        std::vector<uint8_t> value = field.bytes;
        size_t offset = field.offset;
        // Cutting the name to 33 bytes and zeroing its last byte keeps it NUL-terminated in the
        // shorter field.
        if (long_name != nullptr && offset == long_name->name_offset) {
            // The name in its old, shorter field.
            value.resize(kOldNameLength);
            value.back() = 0;
        } else if (long_name != nullptr && offset >= long_name->name_offset + kNameLength) {
            offset -= shrink;
        }
        // A record too short for a field keeps the part of it that fits.
        if (offset >= record.data().size())
            continue;
        const size_t size = std::min(value.size(), record.data().size() - offset);
        std::copy_n(value.begin(), size, record.data().begin() + static_cast<ptrdiff_t>(offset));
    }
    // The copy of the length goes in last, so it overwrites any field bytes in the final four
    // bytes. For the old kind-8 record it is 197, written at offset 193.
    if (long_name_kind(m_kind) != nullptr && length >= 8)
        record.put_u32(length - 4, length);
    return record.data();
}

Element line(double x1, double y1, double x2, double y2)
{
    // The word 1 at offset 44 marks the line as part geometry. construction() overwrites it with
    // 0.
    return Element(-10).u32(44, 1).f64(48, x1).f64(56, y1).f64(64, x2).f64(72, y2);
}

Element construction_line(double x, double y, double slope, double intercept, double degrees)
{
    // This writes the word 0 at offset 44 directly, so the line is construction geometry without
    // calling construction().
    return Element(-10)
        .u32(44, 0)
        .f64(48, x)
        .f64(56, y)
        .f64(80, slope)
        .f64(88, intercept)
        .f64(96, degrees);
}

Element circle(double cx, double cy, double radius)
{
    return Element(-20).u32(44, 1).f64(48, cx).f64(56, cy).f64(64, radius);
}

Element arc(double cx, double cy, double radius, double first, double second, int32_t direction)
{
    return Element(-30)
        .u32(44, 1)
        .f64(48, cx)
        .f64(56, cy)
        .f64(64, radius)
        .f64(104, first)
        .f64(112, second)
        .i32(120, direction);
}

Element text(double x, double y, double rotation, double height, const std::string& value)
{
    // The record is 85 bytes plus the text and its NUL: "FAR AWAY" gives 94 bytes. The usual
    // length of 86 matches an empty text.
    return Element(7)
        .f64(44, x)
        .f64(52, y)
        .f64(60, rotation)
        .f64(68, height)
        .text(85, value, value.size() + 1)
        .length(static_cast<uint32_t>(85 + value.size() + 1));
}

Element placement(const std::string& block, double x, double y, double rotation)
{
    // Fields behind the 78-byte name start at 68 + 78 = 146, which is where the array builders
    // below put their counts and spacings.
    return Element(10).f64(44, x).f64(52, y).f64(60, rotation).text(68, block, kNameLength);
}

Element rectangular_array(const std::string& block, double x, double y, double rotation,
                          int32_t rows, double row_angle, double row_spacing, int32_t columns,
                          double column_angle, double column_spacing)
{
    return Element(8)
        .f64(44, x)
        .f64(52, y)
        .f64(60, rotation)
        .text(68, block, kNameLength)
        .i32(146, rows)
        .f64(150, row_angle)
        .f64(158, row_spacing)
        .i32(166, columns)
        .f64(170, column_angle)
        .f64(178, column_spacing);
}

Element circular_array(const std::string& block, double cx, double cy, double first_rotation,
                       double radius, double first_x, double first_y, double step, int32_t count)
{
    return Element(9)
        .f64(44, cx)
        .f64(52, cy)
        .f64(60, first_rotation)
        .text(68, block, kNameLength)
        .f64(146, radius)
        .f64(154, first_x)
        .f64(162, first_y)
        .f64(178, step)
        .i32(186, count);
}

Element block_begin(const std::string& name, double base_x, double base_y)
{
    // The name sits at 60, and the table gives kind 1000 a current length of 142.
    return Element(1000).f64(44, base_x).f64(52, base_y).text(60, name, kNameLength);
}

Element block_end()
{
    // Kind 1001 is 44 bytes long, a head and nothing else, so it has no fields.
    return Element(1001);
}

Element tooling(int32_t kind)
{
    return Element(kind);
}

Element tooling_with_word(uint32_t word)
{
    // Kind -1 has the default length of 48, which leaves exactly four bytes for the word at offset
    // 44.
    return Element(-1).u32(44, word);
}

LayerDefinition tooling_layer(const std::string& machine, int32_t id, int32_t kind)
{
    LayerDefinition definition;
    // The kind goes in bits 4 to 11 of the flags: kind 16 gives 0x100.
    definition.flags = static_cast<uint32_t>(kind) << 4;
    definition.id = id;
    definition.name = "Tool " + std::to_string(id);
    definition.second_name = "Tooling of " + machine;
    definition.machine = machine;
    return definition;
}

namespace {

// ---- Headers and sections -----------------------------------------------------------------

constexpr size_t kHeaderLength = 128;
constexpr size_t kMaterialHeaderLength = 256;

std::vector<uint8_t> header(const Part& part)
{
    // The pattern starts at 4 and so skips the format id. The file kind and version words at 52 to
    // 63 and 72 overwrite it.
    Bytes bytes(kHeaderLength);
    bytes.fill_pattern(4, kHeaderLength);
    bytes.put_u32(0, part.format_id);
    bytes.put_u32(52, part.file_kind);
    bytes.put_u32(56, static_cast<uint32_t>(part.version.major));
    bytes.put_u32(60, static_cast<uint32_t>(part.version.minor));
    bytes.put_u32(72, static_cast<uint32_t>(part.version.maintenance));
    return bytes.data();
}

std::vector<uint8_t> material_header(const Part& part)
{
    // After the name (4 to 44) and the thickness (45 to 52), bytes 53 to 72 keep the pattern. So
    // do all bytes after the tolerance, which ends at 86.
    Bytes bytes(kMaterialHeaderLength);
    bytes.fill_pattern(4, kMaterialHeaderLength);
    bytes.put_u32(0, part.material_format_id);
    bytes.put_text(4, part.material.name, 41);
    bytes.put_f64(45, part.material.thickness);
    bytes.put_u32(73, part.material.options);
    bytes.put_f64(77, part.material.clearance);
    bytes.put_u16(85, part.material.tolerance);
    return bytes.data();
}

std::vector<uint8_t> layer_definition(const LayerDefinition& definition, Layout layout)
{
    const bool current = layout == Layout::Current;
    // Current definitions are 8 + 33 + 8 + 78 + 81 = 208 bytes and old ones 8 + 33 + 8 + 33 + 81 =
    // 163. Only the second name's field differs, so the machine name moves from 127 to 82.
    Bytes bytes(current ? 208 : 163);
    bytes.put_u32(0, definition.flags);
    bytes.put_u32(4, static_cast<uint32_t>(definition.id));
    bytes.put_text(8, definition.name, 33);
    bytes.put_f64(41, definition.angle);
    bytes.put_text(49, definition.second_name, current ? 78 : 33);
    bytes.put_text(current ? 127 : 82, definition.machine, 81);
    return bytes.data();
}

// Records the reader steps over, filled with a pattern.
std::vector<uint8_t> filler_records(uint32_t count, size_t length)
{
    // The reader steps over these records, so their content is pattern only. Zero records make an
    // empty vector.
    Bytes bytes(count * length);
    bytes.fill_pattern(0, count * length);
    return bytes.data();
}

void element_records(Bytes& out, const std::vector<Element>& elements, Layout layout)
{
    for (const Element& element : elements)
        out.append(element.bytes(layout));
    // A zero length word ends the records, separately from the count that element_section writes
    // in front of them.
    out.append_u32(0);
}

void element_section(Bytes& out, uint32_t marker, const std::vector<Element>& elements,
                     Layout layout)
{
    out.append_u32(marker);
    // The element count follows this word. It always matches the number of records written, unlike
    // the layer count in front of section A.
    out.append_u32(0x12345678); // not interpreted
    out.append_u32(static_cast<uint32_t>(elements.size()));
    element_records(out, elements, layout);
}

void text_lines(Bytes& out, const std::vector<std::string>& lines, const std::string& line_end)
{
    for (const std::string& line : lines) {
        // Each line is followed by line_end, so the last line ends with it too. No count or
        // terminator follows the lines.
        out.append(std::vector<uint8_t>(line.begin(), line.end()));
        out.append(std::vector<uint8_t>(line_end.begin(), line_end.end()));
    }
}

}

std::vector<uint8_t> write_part(const Part& part)
{
    const Layout layout = part.layout();
    Bytes out;
    out.append(header(part));
    // The material header exists from version 3 on. Without it the section A marker follows the
    // 128-byte header directly.
    if (part.version.at_least(3.0))
        out.append(material_header(part));

    out.append_u32(part.markers[0]);
    // An explicit layer_count lets a part claim more or fewer definitions than it has. The
    // definitions written are always those in layers.
    out.append_u32(part.layer_count.value_or(static_cast<uint32_t>(part.layers.size())));
    for (const LayerDefinition& definition : part.layers)
        out.append(layer_definition(definition, layout));

    // Section B exists only from version 2.2. Its records are 60 bytes each.
    if (part.version.at_least(2.2)) {
        out.append_u32(part.markers[1]);
        out.append_u32(part.section_b_records);
        out.append(filler_records(part.section_b_records, 60));
    }
    out.append_u32(part.markers[2]);
    out.append_u32(part.section_c_records);
    // Section C records are 81 bytes from version 4.01 and 44 before it.
    out.append(filler_records(part.section_c_records, part.version.at_least(4.01) ? 81 : 44));

    element_section(out, part.markers[3], part.blocks, layout);
    element_section(out, part.markers[4], part.elements, layout);
    text_lines(out, part.text_lines, part.line_end);
    return out.data();
}

std::vector<uint8_t> write_nest(const Nest& nest)
{
    const Layout layout = nest.layout();
    Bytes out;
    // A default Part only lends its header layout. Its material and sections are never written
    // here.
    Part head; // the first header is the part file's
    head.format_id = nest.format_id;
    head.file_kind = nest.file_kind;
    head.version = nest.version;
    out.append(header(head));

    out.append_u32(nest.markers[0]);
    out.append_u32(nest.record_count.value_or(nest.records));
    // The record section uses the same lengths as section C of a part file: 81 bytes from 4.01,
    // else 44.
    out.append(filler_records(nest.records, nest.version.at_least(4.01) ? 81 : 44));
    // From 3.3 a block section comes before the placed parts. Before 3.3 the marker in markers[1]
    // is not written at all.
    if (nest.version.at_least(3.3))
        element_section(out, nest.markers[1], nest.blocks, layout);
    element_section(out, nest.markers[2], nest.parts, layout);
    text_lines(out, nest.text_lines, nest.line_end);
    return out.data();
}

std::vector<uint8_t> write_symbol(const Symbol& symbol)
{
    // The pattern starts at 8 so that it leaves the format id and kind alone. The marker and
    // records are appended after byte 128.
    Bytes out(kHeaderLength);
    out.fill_pattern(8, kHeaderLength);
    out.put_u32(0, symbol.format_id);
    out.put_u32(4, symbol.kind);
    // Unlike the element sections of part and nest files, no unused word and no count follow the
    // marker. The records run straight to the zero length word.
    out.append_u32(symbol.marker);
    element_records(out, symbol.elements, Layout::Current);
    return out.data();
}
}
