// The DXF entity parser: recognition of entity names, the state every entity shares,
// and the entities of fixed shape (3DFACE, ARC and CIRCLE, ELLIPSE, INSERT, LINE,
// POINT, RAY, XLINE and the entities kept by their head alone), for both group sources.

#include "dxf/dxf_entity_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dxf/dxf_entity_reader.h"
#include "dxf/dxf_group_list_source.h"
#include "geometry/geometry_internal.h"
#include "model/same_text.h"
#include "model/vertex_list_internal.h"
#include "osmark/memory.h"

namespace halvern::entity {

namespace {

// The index found last (DXFEntityLookups) is tried first, then the names index when
// there is one, before the table is searched.
template <typename Entry>
bool is_entry_named(Entry* const* entries, int32_t count, int32_t index, const char* name)
{
    return index >= 0 && index < count && entries != nullptr && entries[index] != nullptr &&
           entries[index]->ld_Name != nullptr && same_text(entries[index]->ld_Name, name);
}

// The index of name in a table: the last hit, the names index, or the table's own
// look-up (which adds a missing name), whose answer the index then notes.
template <typename Entry, typename LookUp>
int32_t table_index(int32_t& last, Entry* const* entries, int32_t count, TableNameIndex* names,
                    const char* name, LookUp look_up)
{
    if (is_entry_named(entries, count, last, name))
        return last;
    last = names != nullptr ? names->find_or_look_up(entries, count, name, look_up) : look_up();
    return last;
}

int32_t layer_index(DXFEntityLookups& lookups, LayerTableRec& table, const char* name)
{
    return table_index(lookups.layer, table.lt_Layers, table.lt_N, lookups.layer_names, name,
                       [&] { return GetLayer(&table, name); });
}

int32_t line_type_index(DXFEntityLookups& lookups, LineTypeTableRec& table, const char* name)
{
    // BYBLOCK is never a table entry's name to GetLineType, whatever the table holds.
    TableNameIndex* names = same_text(name, "BYBLOCK") ? nullptr : lookups.line_type_names;
    return table_index(lookups.line_type, table.lt_LineTypes, table.lt_N, names, name,
                       [&] { return GetLineType(&table, name); });
}

// The index of the block identifier called name (exactly, as IsBlockKnown finds it),
// -1 when there is none; the identifier found last is tried first, then the names
// index when there is one, before the list is searched.
int32_t block_index(DXFEntityLookups& lookups, const BlockIdentifierBufferRec& blocks,
                    const char* name)
{
    const auto is_named = [&](int32_t index) {
        const BlockIdentifierRec* block = blocks.bib_Blocks[index];
        return block != nullptr && block->bi_Name != nullptr && same_text(block->bi_Name, name);
    };
    if (blocks.bib_Blocks == nullptr)
        return -1;
    int32_t& last = lookups.block;
    if (last >= 0 && last < blocks.bib_N && is_named(last))
        return last;
    TableNameIndex* names = lookups.block_names;
    if (names != nullptr) {
        const int32_t indexed = names->find(blocks.bib_Blocks, blocks.bib_N, name);
        if (indexed >= 0) {
            last = indexed;
            return indexed;
        }
    }
    for (int32_t index = 0; index < blocks.bib_N; ++index) {
        if (is_named(index)) {
            last = index;
            if (names != nullptr)
                names->add(name, index);
            return index;
        }
    }
    return -1;
}

// A layer that entities name but the LAYER table does not define is drawn in white
// (black on a white background), as the program that wrote the file draws it.
constexpr uint32_t kUndefinedLayerColour = 7;

// Coordinate groups of points: x 10 to 18, y 20 to 28, z 30 to 38, by the last digit.
// Inline, so that an entity's own switch over its codes decides the coordinate too.
template <typename Reader>
[[gnu::always_inline]] inline void set_coordinate(Point3DRec& point, int32_t code,
                                                  const Reader& reader)
{
    switch (code / 10) {
    case 1:
        point.x = reader.x();
        break;
    case 2:
        point.y = reader.y();
        break;
    case 3:
        point.z = reader.z();
        break;
    default:
        break;
    }
}

// A direction vector or axis, taken as read.
template <typename Reader>
void set_vector(Point3DRec& vector, int32_t code, const Reader& reader)
{
    switch (code / 10) {
    case 1:
        vector.x = reader.real();
        break;
    case 2:
        vector.y = reader.real();
        break;
    case 3:
        vector.z = reader.real();
        break;
    default:
        break;
    }
}

}

// ---------------------------------------------------------------------------------------
// The stream source and the shared entity state

bool StreamSource::deliver(ItemRec* item) noexcept
{
    item->it_Header.ih_Line = m_line;
    if (AddItem(&m_drawing, &m_target, item) != 0)
        return true;
    FreeVecPooled(m_drawing.dxf_Pool, item);
    fail();
    return false;
}

EntityState::EntityState(DXFDrawingRec* drawing, Point3DRec offset, VertexListRec& vertices,
                         DXFEntityLookups& lookups) noexcept
    : m_drawing(drawing), m_offset(offset), m_vertices(vertices), m_lookups(lookups)
{
}

const DXFTextDecoder& EntityState::text_decoder() const noexcept
{
    static const DXFTextDecoder undeclared;
    return m_lookups.text_decoder != nullptr ? *m_lookups.text_decoder : undeclared;
}

bool EntityState::set_table_entry(int32_t code, const char* text) noexcept
{
    if (m_drawing == nullptr)
        return true;
    // The tables answer the unnamed entry 0 for a name they found no room for: the
    // entity would land there unseen.
    if (code == 8) {
        LayerTableRec& layers = m_drawing->dxf_LayerTable;
        const int32_t known = layers.lt_N;
        m_layer = layer_index(m_lookups, layers, text);
        if (m_layer >= known && m_layer > 0 && layers.lt_Layers[m_layer] != nullptr)
            layers.lt_Layers[m_layer]->ld_Colour = kUndefinedLayerColour;
        return m_layer != 0 || text[0] == '\0';
    }
    m_line_type = line_type_index(m_lookups, m_drawing->dxf_LineTypeTable, text);
    return m_line_type != 0 || text[0] == '\0' || same_text(text, "BYBLOCK");
}

bool EntityState::set_layer(std::string_view raw, const char* text) noexcept
{
    const bool found = set_table_entry(8, name_text(text));
    DXFNameMemo* memo = m_lookups.layer_memo;
    if (found && memo != nullptr && m_drawing != nullptr)
        memo->note(&m_drawing->dxf_LayerTable, raw, m_layer);
    return found;
}

bool EntityState::is_extruded() const noexcept
{
    return !is_zero(m_extrusion.z - 1.0);
}

ItemRec* EntityState::init_entity_item(void* memory, int64_t size, int32_t type,
                                       ExtraBytes extra_bytes) const noexcept
{
    ItemRec* item = init_item(memory, size, type, m_layer, m_colour, m_line_type, extra_bytes);
    item->it_Header.ih_Space = m_space;
    if (m_invisible)
        item->it_Header.ih_Flags |= DXFItemHidden;
    return item;
}

bool EntityState::append_vertex_growing(double x, double y, double z, double bulge,
                                        uint32_t flags) noexcept
{
    return VertexListAppend(m_vertices, x, y, z, bulge, flags);
}

// ---------------------------------------------------------------------------------------
// Entities of fixed shape

template <typename Source>
void read_face(EntityReader<Source>& reader)
{
    FaceRec face{};
    const bool complete = reader.read_fields([&](int32_t code) {
        const int32_t corner = code % 10;
        if (code >= 10 && code <= 33 && corner <= 3)
            set_coordinate(face.fc_Corners[corner], code, reader);
    });
    if (!complete)
        return;
    reader.add_new(DXFItem3DFace, [&](ItemRec& item) { item.it_Face = face; });
}

template <typename Source>
void read_arc(EntityReader<Source>& reader)
{
    ArcRec arc{};
    arc.ar_End = kTwoPi;
    arc.ar_Dir = 1;
    const bool complete = reader.read_to_end([&](int32_t code) {
        if (reader.take_common() || reader.take_extrusion())
            return;
        switch (code) {
        case 10:
        case 20:
        case 30:
            set_coordinate(arc.ar_Centre, code, reader);
            break;
        case 40:
            arc.ar_Radius = reader.real();
            break;
        case 50:
            arc.ar_Start = reader.real() * kRadiansPerDegree;
            break;
        case 51:
            arc.ar_End = reader.real() * kRadiansPerDegree;
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    if (reader.is_extruded())
        DXFExtrudeArc(&arc.ar_Centre.x, &arc.ar_Centre.y, &arc.ar_Centre.z, arc.ar_Radius,
                      &arc.ar_Start, &arc.ar_End, &arc.ar_Dir, &reader.extrusion());
    // For the drawing the height only served the extrusion; a group list keeps it.
    if constexpr (!Source::kKeepsArcHeight)
        arc.ar_Centre.z = 0.0;
    reader.add_new(DXFItemArc, [&](ItemRec& item) { item.it_Arc = arc; });
}

// Ellipse parameters are radians; the drawing reader brings them into range, a group
// list keeps them as given.
template <typename Source>
double ellipse_parameter(double value)
{
    if constexpr (Source::kNormalisesEllipseParameters)
        return DXFNormaliseAngle(value);
    return value;
}

template <typename Source>
void read_ellipse(EntityReader<Source>& reader)
{
    EllipseRec ellipse{};
    ellipse.el_Ratio = 1.0;
    ellipse.el_End = kTwoPi;
    ellipse.el_Dir = 1;
    const bool complete = reader.read_to_end([&](int32_t code) {
        if (reader.take_common() || reader.take_extrusion())
            return;
        switch (code) {
        case 10:
        case 20:
        case 30:
            set_coordinate(ellipse.el_Centre, code, reader);
            break;
        case 11:
        case 21:
        case 31:
            set_vector(ellipse.el_MajorAxis, code, reader);
            break;
        case 40:
            ellipse.el_Ratio = reader.real();
            break;
        case 41:
            ellipse.el_Start = ellipse_parameter<Source>(reader.real());
            break;
        case 42:
            ellipse.el_End = ellipse_parameter<Source>(reader.real());
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    ellipse.el_Angle = std::atan2(ellipse.el_MajorAxis.y, ellipse.el_MajorAxis.x);
    if (reader.is_extruded())
        DXFExtrudeEllipse(&ellipse.el_Centre.x, &ellipse.el_Centre.y, &ellipse.el_Centre.z,
                          &ellipse.el_MajorAxis.x, &ellipse.el_MajorAxis.y, &ellipse.el_MajorAxis.z,
                          &ellipse.el_Ratio, &ellipse.el_Angle, &ellipse.el_Start, &ellipse.el_End,
                          &ellipse.el_Dir, &reader.extrusion());
    reader.add_new(DXFItemEllipse, [&](ItemRec& item) { item.it_Ellipse = ellipse; });
}

template <typename Source>
void read_insert(EntityReader<Source>& reader)
{
    // Only the name is set: clearing the whole buffer cost an INSERT a third of its time.
    char name[DXF_GROUP_VALUE_SIZE];
    name[0] = '\0';
    InsertRec insert{};
    insert.in_ArrayKind = 1;
    insert.in_Scale = Point3DRec{1.0, 1.0, 1.0};
    insert.in_Rows = 1;
    insert.in_Columns = 1;
    insert.in_Extrusion = Point3DRec{0.0, 0.0, 1.0};
    const bool complete = reader.read_fields([&](int32_t code) {
        switch (code) {
        case 2: {
            const char* value = reader.name_text(reader.text());
            const size_t length = std::min(std::strlen(value), sizeof name - 1);
            std::memcpy(name, value, length);
            name[length] = '\0';
            break;
        }
        case 10:
        case 20:
        case 30:
            set_coordinate(insert.in_Point, code, reader);
            break;
        case 41:
            insert.in_Scale.x = reader.real();
            break;
        case 42:
            insert.in_Scale.y = reader.real();
            break;
        case 43:
            insert.in_Scale.z = reader.real();
            break;
        case 44:
            insert.in_ColumnSpacing = reader.real();
            break;
        case 45:
            insert.in_RowSpacing = reader.real();
            break;
        case 50:
            insert.in_Rotation = reader.real() * kRadiansPerDegree;
            break;
        // Array counts are 16-bit fields: a larger number is damage, not a bigger array.
        case 70:
            insert.in_Columns = reader.integer16();
            break;
        case 71:
            insert.in_Rows = reader.integer16();
            break;
        case 210:
        case 220:
        case 230:
            set_vector(insert.in_Extrusion, code - 200, reader);
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    // The rows and columns of an array run along the block's rotated axes.
    insert.in_ColumnAngle = 0.0;
    insert.in_RowAngle = kHalfPi;
    if (insert.in_Rows > 1 || insert.in_Columns > 1) {
        insert.in_ColumnAngle = insert.in_Rotation;
        insert.in_RowAngle = insert.in_Rotation + kHalfPi;
    }
    // Without a drawing there is no block to refer to.
    if (reader.drawing() == nullptr)
        return;
    BlockIdentifierBufferRec& blocks = reader.drawing()->dxf_BlockIdentifierBuffer;
    // The drawing reader meets INSERTs before the blocks they name: it registers the
    // name now and resolves it after the file. A group list only takes known blocks.
    int32_t known = block_index(reader.lookups(), blocks, name);
    if constexpr (Source::kRegistersUnknownBlocks) {
        if (known < 0 && AddBlockIdentifier(&blocks, name, -1, 0) != 0)
            known = block_index(reader.lookups(), blocks, name);
        // Without memory for the identifier there is no name to refer to: the INSERT
        // is lost, and the read says so.
        if (known < 0) {
            reader.fail();
            return;
        }
    }
    // A group list only refers to blocks the drawing knows.
    if (known < 0)
        return;
    const BlockIdentifierRec* block = blocks.bib_Blocks[known];
    insert.in_BlockName = block->bi_Name;
    insert.in_BlockIndex = block->bi_BlockData;
    ItemRec* item = reader.create(DXFItemInsert, 0);
    if (item == nullptr)
        return;
    item->it_Insert = insert;
    // The reader resolves the block again once every block of the file is known.
    if (reader.add(item) && reader.lookups().inserts != nullptr)
        reader.lookups().inserts->note(item, block, insert.in_BlockIndex);
}

template <typename Source>
void read_line(EntityReader<Source>& reader)
{
    LineRec line{};
    // One switch over the six coordinates: the most common entity of a drawing takes
    // its groups without a chain of tests.
    const bool complete = reader.read_fields([&](int32_t code) {
        switch (code) {
        case 10:
            line.ln_Start.x = reader.x();
            break;
        case 20:
            line.ln_Start.y = reader.y();
            break;
        case 30:
            line.ln_Start.z = reader.z();
            break;
        case 11:
            line.ln_End.x = reader.x();
            break;
        case 21:
            line.ln_End.y = reader.y();
            break;
        case 31:
            line.ln_End.z = reader.z();
            break;
        default:
            break;
        }
    });
    if (!complete)
        return;
    reader.add_new(DXFItemLine, [&](ItemRec& item) { item.it_Line = line; });
}

template <typename Source>
void read_point(EntityReader<Source>& reader)
{
    PointRec point{};
    const bool complete = reader.read_fields([&](int32_t code) {
        if (code == 10 || code == 20 || code == 30)
            set_coordinate(point.pt_Point, code, reader);
    });
    if (!complete)
        return;
    reader.add_new(DXFItemPoint, [&](ItemRec& item) { item.it_Point = point; });
}

template <typename Source>
void read_ray(EntityReader<Source>& reader, int32_t type)
{
    RayRec ray{};
    const bool complete = reader.read_fields([&](int32_t code) {
        if (code == 10 || code == 20 || code == 30)
            set_coordinate(ray.ry_Base, code, reader);
        else if (code == 11 || code == 21 || code == 31)
            set_vector(ray.ry_Direction, code, reader);
    });
    if (!complete)
        return;
    Point3DRec& direction = ray.ry_Direction;
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                    direction.z * direction.z);
    if (length < kTolerance || !std::isfinite(length))
        direction = Point3DRec{1.0, 0.0, 0.0};
    else
        direction = Point3DRec{direction.x / length, direction.y / length, direction.z / length};
    reader.add_new(type, [&](ItemRec& item) { item.it_Ray = ray; });
}

template <typename Source>
void read_head_only(EntityReader<Source>& reader, int32_t type)
{
    if (!reader.read_to_end([&](int32_t) { reader.take_common(); }))
        return;
    if (ItemRec* item = reader.create(type, 0))
        reader.add(item);
}

// ---------------------------------------------------------------------------------------
// Recognition

namespace {

enum class EntityKind {
    Face,
    Arc,
    AttDef,
    Attrib,
    Body,
    Dimension,
    Ellipse,
    Insert,
    Leader,
    Line,
    Point,
    Ray,
    XLine,
    Polyline,
    LWPolyline,
    Spline,
    Text,
    Solid,
    MLine,
    MText,
    OleFrame,
    Region,
    Shape,
    Tolerance,
    Trace,
    Viewport
};

struct Keyword {
    std::string_view name;
    EntityKind kind;
};

// Names are matched whole: entities whose names begin like one of these are other
// entities (ARC_DIMENSION and ARCALIGNEDTEXT are no arcs, SOLID3D is no SOLID).
constexpr Keyword kKeywords[] = {
    {"3DFACE", EntityKind::Face},
    {"ARC", EntityKind::Arc},
    {"CIRCLE", EntityKind::Arc},
    {"ATTDEF", EntityKind::AttDef},
    {"ATTRIB", EntityKind::Attrib},
    {"BODY", EntityKind::Body},
    {"DIMENSION", EntityKind::Dimension},
    {"ELLIPSE", EntityKind::Ellipse},
    {"INSERT", EntityKind::Insert},
    {"LEADER", EntityKind::Leader},
    {"LINE", EntityKind::Line},
    {"3DLINE", EntityKind::Line},
    {"POINT", EntityKind::Point},
    {"RAY", EntityKind::Ray},
    {"XLINE", EntityKind::XLine},
    {"POLYLINE", EntityKind::Polyline},
    {"LWPOLYLINE", EntityKind::LWPolyline},
    {"SPLINE", EntityKind::Spline},
    {"TEXT", EntityKind::Text},
    {"SOLID", EntityKind::Solid},
    {"MLINE", EntityKind::MLine},
    {"MTEXT", EntityKind::MText},
    {"OLEFRAME", EntityKind::OleFrame},
    {"REGION", EntityKind::Region},
    {"SHAPE", EntityKind::Shape},
    {"TOLERANCE", EntityKind::Tolerance},
    {"TRACE", EntityKind::Trace},
    {"VIEWPORT", EntityKind::Viewport},
};

// Names are found by a hash of their length and their first and last but one
// characters, which no two keywords share: a name is compared with one keyword at
// most, so that the kinds of entities a file mixes cost no comparisons that the
// processor cannot foresee.
constexpr size_t kKeywordSlots = 64;
// The first odd factor found that puts every keyword into a slot of its own (which the
// build checks below).
constexpr uint32_t kKeywordHashFactor = 1691399;
constexpr size_t kShortestKeyword = 3;
constexpr size_t kLongestKeyword = 10;

constexpr size_t keyword_slot(std::string_view name)
{
    const uint32_t key = static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(name[name.size() - 2]))
                             << 8 |
                         static_cast<uint32_t>(name.size());
    return (key * kKeywordHashFactor) >> 26;
}

struct KeywordSlots {
    std::array<int8_t, kKeywordSlots> keyword{};
    bool distinct = true;
};

constexpr KeywordSlots kKeywordSlotsTable = [] {
    KeywordSlots slots;
    slots.keyword.fill(-1);
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        const std::string_view name = kKeywords[i].name;
        if (name.size() < kShortestKeyword || name.size() > kLongestKeyword)
            slots.distinct = false;
        int8_t& slot = slots.keyword[keyword_slot(name)];
        if (slot >= 0)
            slots.distinct = false;
        slot = static_cast<int8_t>(i);
    }
    return slots;
}();
static_assert(kKeywordSlotsTable.distinct, "two keywords share a slot: choose another factor");

const Keyword* find_keyword(std::string_view name)
{
    if (name.size() < kShortestKeyword || name.size() > kLongestKeyword)
        return nullptr;
    const int8_t index = kKeywordSlotsTable.keyword[keyword_slot(name)];
    if (index < 0)
        return nullptr;
    const Keyword& keyword = kKeywords[static_cast<size_t>(index)];
    if (name.size() != keyword.name.size())
        return nullptr;
    // A few bytes, compared in place.
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != keyword.name[i])
            return nullptr;
    }
    return &keyword;
}

template <typename Source>
void read_entity(EntityReader<Source>& reader, EntityKind kind)
{
    switch (kind) {
    case EntityKind::Face:
        read_face(reader);
        break;
    case EntityKind::Arc:
        read_arc(reader);
        break;
    case EntityKind::Ellipse:
        read_ellipse(reader);
        break;
    case EntityKind::Insert:
        read_insert(reader);
        break;
    case EntityKind::Line:
        read_line(reader);
        break;
    case EntityKind::Point:
        read_point(reader);
        break;
    case EntityKind::Ray:
        read_ray(reader, DXFItemRay);
        break;
    case EntityKind::XLine:
        read_ray(reader, DXFItemXLine);
        break;
    case EntityKind::Polyline:
        read_polyline(reader);
        break;
    case EntityKind::LWPolyline:
        read_lwpolyline(reader);
        break;
    case EntityKind::Spline:
        read_spline(reader);
        break;
    case EntityKind::Text:
        read_text(reader);
        break;
    case EntityKind::MText:
        // The drawing shows an MTEXT as a TEXT item; a group list keeps it an MTEXT.
        if constexpr (Source::kMTextAsText)
            read_mtext(reader);
        else
            read_head_only(reader, DXFItemMText);
        break;
    case EntityKind::AttDef:
        read_head_only(reader, DXFItemAttDef);
        break;
    case EntityKind::Attrib:
        read_head_only(reader, DXFItemAttrib);
        break;
    case EntityKind::Body:
        read_head_only(reader, DXFItemBody);
        break;
    case EntityKind::Dimension:
        read_head_only(reader, DXFItemDimension);
        break;
    case EntityKind::Leader:
        read_head_only(reader, DXFItemLeader);
        break;
    case EntityKind::Solid:
        read_head_only(reader, DXFItemSolid);
        break;
    case EntityKind::MLine:
        read_head_only(reader, DXFItemMLine);
        break;
    case EntityKind::OleFrame:
        read_head_only(reader, DXFItemOleFrame);
        break;
    case EntityKind::Region:
        read_head_only(reader, DXFItemRegion);
        break;
    case EntityKind::Shape:
        read_head_only(reader, DXFItemShape);
        break;
    case EntityKind::Tolerance:
        read_head_only(reader, DXFItemTolerance);
        break;
    case EntityKind::Trace:
        read_head_only(reader, DXFItemTrace);
        break;
    case EntityKind::Viewport:
        read_head_only(reader, DXFItemViewport);
        break;
    }
}

}

template <typename Source>
bool read_named_entity(EntityReader<Source>& reader, std::string_view name)
{
    const Keyword* keyword = find_keyword(name);
    if (keyword == nullptr)
        return false;
    try {
        read_entity(reader, keyword->kind);
    } catch (...) {
        // The knot and weight collections of a spline, and a group list's arranged
        // stretch, are the only memory taken here outside Osmark; when it runs out the
        // entity is lost like any other that cannot be made.
        reader.fail();
    }
    return true;
}

template bool read_named_entity(EntityReader<StreamSource>& reader, std::string_view name);
template bool read_named_entity(EntityReader<ListSource>& reader, std::string_view name);

}

namespace halvern {

int32_t DXFReadEntity(DXFDrawingRec* drawing, DXFGroupStream& groups, const Point3DRec& offset,
                      VertexListRec* vertexList, int32_t* result, ItemBufferRec* target,
                      DXFEntityLookups& lookups, DrawingRegion* region) noexcept
{
    using namespace halvern::entity;
    if (drawing == nullptr || vertexList == nullptr || result == nullptr || target == nullptr)
        return 0;
    StreamSource source(*drawing, groups, result, *target, region);
    EntityReader<StreamSource> reader(source, drawing, offset, *vertexList, lookups);
    // The name is looked up before the next group takes its place.
    return read_named_entity(reader, groups.text_view()) ? 1 : 0;
}

int32_t DXFReadEntity(DXFDrawingRec* drawing, int32_t encoding, char* value, double offsetX,
                      double offsetY, double offsetZ, VertexListRec* vertexList, int32_t* result,
                      ItemBufferRec* target, FileHandle* stream) noexcept
{
    if (value == nullptr || stream == nullptr)
        return 0;
    // The entity's name is the current group of a stream of groups over the caller's
    // buffer.
    DXFGroupStream groups(*stream, encoding, value);
    DXFEntityLookups lookups;
    const int32_t read = DXFReadEntity(drawing, groups, Point3DRec{offsetX, offsetY, offsetZ},
                                       vertexList, result, target, lookups, nullptr);
    // The next 0 group's name is the caller's, in its buffer.
    groups.text();
    return read;
}

}
