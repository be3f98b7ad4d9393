// TEXT and MTEXT entities, both made into TEXT items: the text stored behind the
// record, the first alignment point, and a second point that stands for the far
// corner of the text when the file gives none.
//
// An MTEXT holds several lines and inline format codes, a TEXT item one plain line: an
// MTEXT becomes one TEXT item per line that shows something, each below the one before
// by the MTEXT's line spacing. Centre and right attachments align every line by its
// own drawn width, through the alignment flags and the second point (the alignment
// point on the line's base line), as a TEXT entity aligned that way is drawn; the
// first point is the start of the base line that a character as wide as high gives,
// so that the items' points span the lines.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "dxf/dxf_entity_reader.h"
#include "dxf/dxf_group_list_source.h"
#include "geometry/geometry_internal.h"

namespace halvern::entity {

namespace {

// The last text group of an entity, kept while its other groups pass through the
// shared value buffer.
struct TextValue {
    char text[DXF_GROUP_VALUE_SIZE] = "";
    size_t length = 0;

    void take(const char* value)
    {
        length = std::min(std::strlen(value), sizeof text - 1);
        std::memcpy(text, value, length);
        text[length] = '\0';
    }
};

// A TEXT item holding the record and the text; the flags are set once the item is in
// the drawing.
template <typename Source>
void add_text_item(EntityReader<Source>& reader, const TextRec& record, std::string_view value)
{
    // The text and its NUL fill the extra bytes.
    ItemRec* item =
        reader.create(DXFItemText, static_cast<int64_t>(value.size()) + 1, ExtraBytes::Uncleared);
    if (item == nullptr)
        return;
    TextRec& text = item->it_Text;
    const uint32_t flags = record.tx_Flags;
    text = record;
    text.tx_Flags = 0;
    text.tx_Text = reinterpret_cast<char*>(&item->it_Text + 1);
    std::memcpy(text.tx_Text, value.data(), value.size());
    text.tx_Text[value.size()] = '\0';
    if (reader.add(item))
        text.tx_Flags = flags;
}

uint32_t generation_flags(int32_t value)
{
    uint32_t flags = 0;
    if ((value & 2) != 0)
        flags |= DXFTextBackward;
    if ((value & 4) != 0)
        flags |= DXFTextUpsideDown;
    return flags;
}

uint32_t horizontal_flags(int32_t value)
{
    switch (value) {
    case 1:
        return DXFTextCentre;
    case 2:
        return DXFTextRight;
    case 3:
        return DXFTextAligned;
    case 4:
        return DXFTextCentreMiddle;
    case 5:
        return DXFTextFit;
    default:
        return 0;
    }
}

uint32_t vertical_flags(int32_t value)
{
    switch (value) {
    case 1:
        return DXFTextBottom;
    case 2:
        return DXFTextMiddle;
    case 3:
        return DXFTextTop;
    default:
        return 0;
    }
}

}

template <typename Source>
void read_text(EntityReader<Source>& reader)
{
    TextValue value;
    TextRec text{};
    uint32_t flags = 0;
    // A second point on an axis is still a second point: only a missing one is
    // estimated.
    bool has_second_x = false;
    bool has_second_y = false;
    const bool complete = reader.read_to_end([&](int32_t code) {
        if (reader.take_common() || reader.take_extrusion())
            return;
        switch (code) {
        case 1:
            value.take(reader.text());
            break;
        case 10:
            text.tx_Point.x = reader.x();
            break;
        case 20:
            text.tx_Point.y = reader.y();
            break;
        case 30:
            text.tx_Point.z = reader.z();
            break;
        case 11:
            text.tx_Point2.x = reader.x();
            has_second_x = true;
            break;
        case 21:
            text.tx_Point2.y = reader.y();
            has_second_y = true;
            break;
        case 40:
            text.tx_Height = reader.real();
            break;
        case 50:
            text.tx_Rotation = reader.real() * kRadiansPerDegree;
            break;
        case 51:
            text.tx_Oblique = reader.real() * kRadiansPerDegree;
            break;
        case 71:
            flags |= generation_flags(reader.integer());
            break;
        case 72:
            flags |= horizontal_flags(reader.integer());
            break;
        case 73:
            flags |= vertical_flags(reader.integer());
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    // Without a second point the far corner is estimated, a character as wide as high.
    const double length = static_cast<double>(value.length) * text.tx_Height;
    if (!has_second_x)
        text.tx_Point2.x = text.tx_Point.x + std::cos(text.tx_Rotation) * length;
    if (!has_second_y)
        text.tx_Point2.y = text.tx_Point.y + text.tx_Height + std::sin(text.tx_Rotation) * length;
    text.tx_Point2.z = 0.0;
    if (reader.is_extruded()) {
        double z1 = text.tx_Point.z;
        double z2 = text.tx_Point2.z;
        DXFExtrudePoints(&text.tx_Point.x, &text.tx_Point.y, &z1, &text.tx_Point2.x,
                         &text.tx_Point2.y, &z2, &reader.extrusion());
    }
    // The height served the extrusion; only the drawing reader keeps it.
    if constexpr (!Source::kKeepsTextHeight)
        text.tx_Point.z = 0.0;
    text.tx_Flags = flags;
    add_text_item(reader, text, std::string_view(value.text, value.length));
}

// ---------------------------------------------------------------------------------------
// MTEXT

namespace {

// A line of an MTEXT lies this many heights below the one before at the spacing factor
// 1: the spacing of the program that writes MTEXT.
constexpr double kLineSpacing = 5.0 / 3.0;

// The position of the argument's end: behind the ';' that closes it, or the end of the
// text when none does.
size_t skip_argument(std::string_view text, size_t at)
{
    const size_t end = text.find(';', at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// A stacked fraction from at up to its ';': the numerator and the denominator with a
// '/' between, whichever of '^', '/' and '#' the file stacks them with.
size_t append_stack(std::string_view text, size_t at, std::string& shown)
{
    while (at < text.size() && text[at] != ';') {
        const char c = text[at++];
        if (c == '\\' && at < text.size()) {
            shown += text[at++];
            continue;
        }
        shown += (c == '^' || c == '#') ? '/' : c;
    }
    return at < text.size() ? at + 1 : at;
}

}

void mtext_shown_text(std::string_view raw, std::string& shown)
{
    shown.clear();
    shown.reserve(raw.size());
    size_t at = 0;
    while (at < raw.size()) {
        const char c = raw[at++];
        // Braces group formatting; they are never shown.
        if (c == '{' || c == '}')
            continue;
        if (c != '\\' || at >= raw.size()) {
            shown += c;
            continue;
        }
        const char code = raw[at++];
        switch (code) {
        case 'P':
            shown += '\n';
            break;
        case '~':
            shown += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            shown += code;
            break;
        // Underline, overline and strike-through on and off.
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            break;
        // Font, height, colour, alignment, obliquing, width, tracking and paragraph
        // settings: each runs to its ';'.
        case 'f':
        case 'F':
        case 'H':
        case 'C':
        case 'c':
        case 'A':
        case 'Q':
        case 'W':
        case 'T':
        case 'p':
            at = skip_argument(raw, at);
            break;
        case 'S':
            at = append_stack(raw, at, shown);
            break;
        default:
            // Not a code this reader knows: shown as written.
            shown += '\\';
            shown += code;
            break;
        }
    }
}

namespace {

// What an MTEXT says of its place and its lines.
struct MTextPlace {
    Point3DRec insertion{};
    Point3DRec direction{};
    double height = 0.0;
    double box_width = 0.0;  // 41: the width the lines are kept within
    double text_width = 0.0; // 42: the width of the widest line
    double rotation = 0.0;
    double oblique = 0.0;
    double spacing_factor = 1.0;
    int32_t attachment = 7;
};

bool is_blank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The alignment flag of an attachment's column: left (none), centre or right.
uint32_t column_flags(int32_t attachment)
{
    switch (attachment) {
    case 2:
    case 5:
    case 8:
        return DXFTextCentre;
    case 3:
    case 6:
    case 9:
        return DXFTextRight;
    default:
        return 0;
    }
}

// How far the first line's base line lies below the attachment point, for lines
// lines of the height at the spacing: the top row puts the top of the first line
// there, the middle row the middle of the block, the bottom row the last line's base
// line. Attachments the format does not define are taken as bottom left.
double first_base_line_drop(int32_t attachment, double height, double spacing, size_t lines)
{
    const double block = height + spacing * static_cast<double>(lines - 1);
    switch (attachment) {
    case 1:
    case 2:
    case 3:
        return height;
    case 4:
    case 5:
    case 6:
        return height - block / 2.0;
    default:
        return height - block;
    }
}

template <typename Source>
void add_mtext_lines(EntityReader<Source>& reader, const MTextPlace& place, std::string_view shown)
{
    double rotation = place.rotation;
    if (!is_zero(place.direction.x) || !is_zero(place.direction.y))
        rotation = std::atan2(place.direction.y, place.direction.x);
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const double height = place.height;
    const double spacing = kLineSpacing * height * place.spacing_factor;
    // No line is wider than the widest one, nor than the box the lines are kept in.
    double widest = place.text_width > kTolerance ? place.text_width : place.box_width;
    if (!(widest > kTolerance) || !std::isfinite(widest))
        widest = 0.0;

    const size_t lines = static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')) + 1;
    const uint32_t flags = column_flags(place.attachment);
    double drop = first_base_line_drop(place.attachment, height, spacing, lines);
    size_t begin = 0;
    for (size_t line = 0; line < lines; ++line, drop += spacing) {
        size_t end = shown.find('\n', begin);
        if (end == std::string_view::npos)
            end = shown.size();
        const std::string_view text = shown.substr(begin, end - begin);
        begin = end + 1;
        if (is_blank(text))
            continue;
        double width = static_cast<double>(text.size()) * height;
        if (widest > 0.0)
            width = std::min(width, widest);
        // The point of the attachment's column on this line's base line.
        const double x = place.insertion.x + s * drop;
        const double y = place.insertion.y - c * drop;
        // Where the base line starts, for a line aligned on its centre or right end.
        const double before = flags == DXFTextCentre  ? width / 2.0
                              : flags == DXFTextRight ? width
                                                      : 0.0;
        TextRec record{};
        record.tx_Point = Point3DRec{x - c * before, y - s * before, 0.0};
        if (flags == 0)
            record.tx_Point2 =
                Point3DRec{x + c * width - s * height, y + s * width + c * height, 0.0};
        else
            record.tx_Point2 = Point3DRec{x, y, 0.0};
        record.tx_Height = height;
        record.tx_Rotation = rotation;
        record.tx_Oblique = place.oblique;
        record.tx_Flags = flags;
        add_text_item(reader, record, text);
    }
}

}

template <typename Source>
void read_mtext(EntityReader<Source>& reader)
{
    MTextPlace place;
    // The text runs through the 3 groups in order and ends with the last 1 group. A
    // long text is cut into them anywhere, so the blanks that reading took off the
    // ends of a chunk belong to the text.
    std::string chunks;
    TextValue last;
    int32_t last_leading_blanks = 0;
    const bool complete = reader.read_fields([&](int32_t code) {
        switch (code) {
        case 1:
            last.take(reader.text());
            last_leading_blanks = reader.stripped_ends().start;
            break;
        case 3: {
            const DXFStrippedEnds blanks = reader.stripped_ends();
            chunks.append(static_cast<size_t>(std::max(blanks.start, 0)), ' ');
            chunks += reader.text();
            chunks.append(static_cast<size_t>(std::max(blanks.end, 0)), ' ');
            break;
        }
        case 10:
            place.insertion.x = reader.x();
            break;
        case 20:
            place.insertion.y = reader.y();
            break;
        case 11:
            place.direction.x = reader.real();
            break;
        case 21:
            place.direction.y = reader.real();
            break;
        case 31:
            place.direction.z = reader.real();
            break;
        case 40:
            place.height = reader.real();
            break;
        case 41:
            place.box_width = reader.real();
            break;
        case 42:
            place.text_width = reader.real();
            break;
        case 44:
            place.spacing_factor = reader.real();
            break;
        case 50:
            place.rotation = reader.real() * kRadiansPerDegree;
            break;
        case 51:
            place.oblique = reader.real() * kRadiansPerDegree;
            break;
        case 71:
            place.attachment = reader.integer();
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    if (!(place.spacing_factor > kTolerance) || !std::isfinite(place.spacing_factor))
        place.spacing_factor = 1.0;
    chunks.append(static_cast<size_t>(std::max(last_leading_blanks, 0)), ' ');
    chunks.append(last.text, last.length);
    std::string shown;
    mtext_shown_text(chunks, shown);
    add_mtext_lines(reader, place, shown);
}

template void read_text(EntityReader<StreamSource>& reader);
template void read_text(EntityReader<ListSource>& reader);
template void read_mtext(EntityReader<StreamSource>& reader);

}
