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
#include "dxf/dxf_text_encoding.h"
#include "geometry/geometry_internal.h"
#include "walk/walker_placement.h"

namespace halvern::entity {

namespace {

// The last text group of an entity, kept while its other groups pass through the
// shared value buffer. Only its text is set: clearing the whole buffer for every entity
// cost more than reading most of them.
struct TextValue {
    char text[DXF_GROUP_VALUE_SIZE];
    size_t length = 0;

    TextValue() noexcept { text[0] = '\0'; }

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

// An aligned or fitted text: sized to run between its points, unless a vertical
// alignment places it (as the renderer takes it).
bool is_fitted(uint32_t flags)
{
    return (flags & (DXFTextFit | DXFTextAligned)) != 0 &&
           (flags & (DXFTextTop | DXFTextBottom | DXFTextMiddle | DXFTextCentreMiddle)) == 0;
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
    // The text in UTF-8, its escapes decoded.
    const std::string_view raw(value.text, value.length);
    std::string decoded;
    const DXFTextDecoder& decoder = reader.text_decoder();
    const bool plain = decoder.is_plain(raw) && !DXFHasTextCodes(raw);
    if (!plain)
        decoder.decode(raw, decoded, DXFTextDecoder::Escapes::Text);
    const std::string_view stored = plain ? raw : std::string_view(decoded);
    // Without a second point the far corner is estimated, a character as wide as high.
    const double length = static_cast<double>(DXFShownLength(stored)) * text.tx_Height;
    if (!has_second_x)
        text.tx_Point2.x = text.tx_Point.x + std::cos(text.tx_Rotation) * length;
    if (!has_second_y)
        text.tx_Point2.y = text.tx_Point.y + text.tx_Height + std::sin(text.tx_Rotation) * length;
    text.tx_Point2.z = 0.0;
    // An aligned or fitted text runs along the line between its points: that line, not
    // group 50 (which writers often leave out), turns it.
    if (is_fitted(flags) && has_second_x && has_second_y) {
        const double dx = text.tx_Point2.x - text.tx_Point.x;
        const double dy = text.tx_Point2.y - text.tx_Point.y;
        const double along = std::atan2(dy, dx);
        if ((!is_zero(dx) || !is_zero(dy)) &&
            !is_zero(std::remainder(along - text.tx_Rotation, 2.0 * kPi)))
            text.tx_Rotation = DXFNormaliseAngle(along);
    }
    text.tx_Flags = flags;
    DXFMatrixRec axes{};
    if (reader.is_extruded() && DXFArbitraryAxisMatrix(&reader.extrusion(), &axes) == 0) {
        double z1 = text.tx_Point.z;
        double z2 = text.tx_Point2.z;
        DXFMatrixPoints(&text.tx_Point.x, &text.tx_Point.y, &z1, &text.tx_Point2.x,
                        &text.tx_Point2.y, &z2, &axes);
        // The text turns with its plane: along the image of its baseline, upside down
        // where the plane is seen from below (an extrusion (0, 0, -1) mirrors it in x).
        TextRec turned = text;
        walk::place_text(axes, turned);
        text.tx_Rotation = turned.tx_Rotation;
        text.tx_Height = turned.tx_Height;
        text.tx_Flags = turned.tx_Flags;
    }
    // The height served the extrusion; only the drawing reader keeps it.
    if constexpr (!Source::kKeepsTextHeight)
        text.tx_Point.z = 0.0;
    add_text_item(reader, text, stored);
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
        // The characters up to the next code or brace are shown as they are: appended
        // at once, not one by one.
        size_t run = at;
        while (run < raw.size() && raw[run] != '\\' && raw[run] != '{' && raw[run] != '}')
            ++run;
        shown.append(raw.data() + at, run - at);
        at = run;
        if (at >= raw.size())
            break;
        const char c = raw[at++];
        // Braces group formatting; they are never shown.
        if (c == '{' || c == '}')
            continue;
        if (at >= raw.size()) {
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
        // \U+XXXX and \M+NXXXX: a character by its number.
        case 'U':
        case 'M': {
            const size_t behind = DXFDecodeEscape(raw, at - 2, shown);
            if (behind != at - 2) {
                at = behind;
                break;
            }
            shown += '\\';
            shown += code;
            break;
        }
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
    bool has_rotation = false;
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

// The directions of an MTEXT in the drawing: along its lines (rotation, and c and s its
// cosine and sine) and up across them, and how its height shows.
struct MTextFrame {
    double rotation;
    double c;
    double s;
    Point3DRec up;
    double height_factor;
    bool is_mirrored;
};

// An MTEXT's insertion point and direction vector are world coordinates; its rotation
// turns it in the plane of its extrusion. Seen from below (an extrusion (0, 0, -1)),
// the plane mirrors the text in x: up across its lines is then the other way round.
// extrusion is NULL for one along the world z axis.
MTextFrame mtext_frame(const MTextPlace& place, const Point3DRec* extrusion)
{
    const bool has_direction = !is_zero(place.direction.x) || !is_zero(place.direction.y);
    MTextFrame frame{};
    frame.rotation =
        has_direction ? std::atan2(place.direction.y, place.direction.x) : place.rotation;
    frame.c = std::cos(frame.rotation);
    frame.s = std::sin(frame.rotation);
    frame.up = Point3DRec{-frame.s, frame.c, 0.0};
    frame.height_factor = 1.0;
    DXFMatrixRec axes{};
    if (extrusion == nullptr || DXFArbitraryAxisMatrix(extrusion, &axes) != 0)
        return frame;
    const auto column = [&](int32_t i) {
        return Point3DRec{axes.m[0][i], axes.m[1][i], axes.m[2][i]};
    };
    const Point3DRec x_axis = column(0);
    const Point3DRec y_axis = column(1);
    // The direction comes as the file gives it: to a unit normal.
    Point3DRec normal = column(2);
    const double normal_size =
        std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    normal = Point3DRec{normal.x / normal_size, normal.y / normal_size, normal.z / normal_size};
    Point3DRec along = place.direction;
    if (!has_direction) {
        along = Point3DRec{x_axis.x * frame.c + y_axis.x * frame.s,
                           x_axis.y * frame.c + y_axis.y * frame.s,
                           x_axis.z * frame.c + y_axis.z * frame.s};
    }
    const double size = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    if (!(size > kTolerance) || !std::isfinite(size))
        return frame;
    along = Point3DRec{along.x / size, along.y / size, along.z / size};
    // Up is the normal across the direction; the drawing shows x and y of both.
    const double up_x = normal.y * along.z - normal.z * along.y;
    const double up_y = normal.z * along.x - normal.x * along.z;
    const double shown = std::hypot(along.x, along.y);
    if (!(shown > kTolerance))
        return frame;
    const double turn = along.x * up_y - along.y * up_x;
    frame.rotation = DXFNormaliseAngle(std::atan2(along.y, along.x));
    frame.c = along.x / shown;
    frame.s = along.y / shown;
    frame.is_mirrored = turn < 0.0;
    frame.up =
        frame.is_mirrored ? Point3DRec{frame.s, -frame.c, 0.0} : Point3DRec{-frame.s, frame.c, 0.0};
    frame.height_factor = std::fabs(turn) / shown;
    return frame;
}

template <typename Source>
void add_mtext_lines(EntityReader<Source>& reader, const MTextPlace& place, std::string_view shown)
{
    const MTextFrame frame =
        mtext_frame(place, reader.is_extruded() ? &reader.extrusion() : nullptr);
    const double rotation = frame.rotation;
    const double c = frame.c;
    const double s = frame.s;
    const Point3DRec& up = frame.up;
    const double height = place.height * frame.height_factor;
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
        double width = static_cast<double>(DXFShownLength(text)) * height;
        if (widest > 0.0)
            width = std::min(width, widest);
        // The point of the attachment's column on this line's base line.
        const double x = place.insertion.x - up.x * drop;
        const double y = place.insertion.y - up.y * drop;
        // Where the base line starts, for a line aligned on its centre or right end.
        const double before = flags == DXFTextCentre  ? width / 2.0
                              : flags == DXFTextRight ? width
                                                      : 0.0;
        TextRec record{};
        record.tx_Point = Point3DRec{x - c * before, y - s * before, 0.0};
        if (flags == 0)
            record.tx_Point2 =
                Point3DRec{x + c * width + up.x * height, y + s * width + up.y * height, 0.0};
        else
            record.tx_Point2 = Point3DRec{x, y, 0.0};
        record.tx_Height = height;
        record.tx_Rotation = rotation;
        record.tx_Oblique = place.oblique;
        record.tx_Flags = flags | (frame.is_mirrored ? uint32_t{DXFTextUpsideDown} : 0u);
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
            place.has_rotation = true;
            break;
        case 51:
            place.oblique = reader.real() * kRadiansPerDegree;
            break;
        case 71:
            place.attachment = reader.integer();
            break;
        case 210:
        case 220:
        case 230:
            reader.take_extrusion();
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    if (!(place.spacing_factor > kTolerance) || !std::isfinite(place.spacing_factor))
        place.spacing_factor = 1.0;
    // Without a direction or a rotation the lines run along the drawing's x axis, in
    // whatever plane the extrusion puts them (as other readers take it): the x axis of a
    // plane seen from below runs the other way.
    if (!place.has_rotation && is_zero(place.direction.x) && is_zero(place.direction.y))
        place.direction = Point3DRec{1.0, 0.0, 0.0};
    // Most MTEXTs hold their text in the 1 group alone, which is read where it lies.
    std::string_view whole(last.text, last.length);
    if (!chunks.empty() || last_leading_blanks > 0) {
        chunks.append(static_cast<size_t>(std::max(last_leading_blanks, 0)), ' ');
        chunks.append(whole);
        whole = chunks;
    }
    // The file's code page first: a second byte of a double-byte character may look
    // like a backslash.
    // A step that would give its text unchanged (an ASCII text, one without %%) is
    // left out rather than copying it.
    const DXFTextDecoder& decoder = reader.text_decoder();
    std::string raw;
    if (!decoder.keeps_bytes(whole)) {
        decoder.decode(whole, raw, DXFTextDecoder::Escapes::Bytes);
        whole = raw;
    }
    std::string codes_resolved;
    mtext_shown_text(whole, codes_resolved);
    if (codes_resolved.find("%%") == std::string::npos) {
        add_mtext_lines(reader, place, codes_resolved);
        return;
    }
    std::string shown;
    decoder.decode_character_numbers(codes_resolved, shown);
    add_mtext_lines(reader, place, shown);
}

template void read_text(EntityReader<StreamSource>& reader);
template void read_text(EntityReader<ListSource>& reader);
template void read_mtext(EntityReader<StreamSource>& reader);

}
