// What the entity readers share: the values every entity keeps (layer, colour, line
// type, extrusion), the making of its item, and the source its groups come from.
//
// The per-entity code is written once, as templates over the group source: a DXF
// stream (StreamSource, below: the drawing reader's hot path, no virtual call and no
// allocation per group) or a list of groups held in memory (ListSource,
// dxf_group_list_source.h). Where the two must give different items, the entity code
// asks the source's policy constants, which are resolved at compile time.
//
// A source offers:
//   template <typename Take> bool read_to_end(Take take, GroupLayout layout)
//       hands every group of the current stretch (up to the next 0 group) to
//       take(code), then leaves the closing 0 group current; false when the groups ran
//       out first (the entity is then cut off and makes no item).
//   int32_t code() const; const char* text() const     the current group.
//   std::string_view text_view() const                  (optional) text()'s characters,
//                                                       valid until the next group.
//   double real() const; int32_t integer() const        (optional) the current group's
//                                                       number, as StrToDouble and
//                                                       StrToLong read the text.
//   DXFStrippedEnds stripped_ends() const               (optional) the white space a
//                                                       string group lost at its ends.
//   void* allocate(int64_t bytes) const                 memory for an item (bytes as
//                                                       item_size gives them); NULL
//                                                       when it cannot be had.
//   bool deliver(ItemRec* item)                         takes a finished item; false
//                                                       (item freed, failure noted)
//                                                       when it cannot.
//   void fail()                                         notes that memory ran out.
//   void vertex_lost()                                  a vertex found no room.
#ifndef HALVERN_MODEL_DXF_ENTITY_READER_H
#define HALVERN_MODEL_DXF_ENTITY_READER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "halvern/drawing.h"
#include "halvern/items.h"
#include "dxf_entity_parser.h"
#include "dxf_group_reader.h"
#include "dxf_text_encoding.h"
#include "model/drawing_region.h"
#include "model/item_internal.h"
#include "model/make_error.h"
#include "model/same_text.h"
#include "model/vertex_list_internal.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/strings.h"

namespace halvern::entity {

// Group 101 opens an object embedded in an entity (from R2018 on, an MTEXT's "Embedded
// Object", which repeats the entity's insertion point, direction, heights, widths and
// attachment in its own terms). Every group from the marker to the entity's end belongs
// to it and none to the entity: both sources drop them.
inline constexpr int32_t kEmbeddedObjectMarker = 101;

// Which groups of an entity repeat. A stream hands groups over in file order and the
// entity code pairs them as they come; a group list arranges a stretch by this layout
// before handing it over (ListSource).
enum class GroupLayout {
    Fields,      // each code is one field
    Vertices,    // LWPOLYLINE: 10, 20, 30 and 42 repeat once per vertex
    SplinePoints // SPLINE: control and fit points, knots (40) and weights (41) repeat
};

// ---------------------------------------------------------------------------------------
// The stream source: groups straight from the drawing reader's stream.

class StreamSource {
public:
    // Policies: how items from a stream differ from items of a group list.
    static constexpr bool kKeepsArcHeight = false; // ARC centre z dropped
    static constexpr bool kNormalisesEllipseParameters = true;
    static constexpr bool kRegistersUnknownBlocks = true;   // INSERT of a block not yet read
    static constexpr bool kKeepsTextHeight = true;          // TEXT first point z kept
    static constexpr bool kMTextAsText = true;              // MTEXT becomes a TEXT item
    static constexpr bool kCarriesVertexCoordinates = true; // POLYLINE VERTEX coordinates

    // Items come from region when one is given, else from the drawing's pool.
    StreamSource(DXFDrawingRec& drawing, DXFGroupStream& groups, int32_t* result,
                 ItemBufferRec& target, DrawingRegion* region) noexcept
        : m_drawing(drawing), m_groups(groups), m_result(result), m_target(target),
          m_region(region), m_line(groups.line() - 1)
    {
    }

    // The groups come in file order whatever repeats: the layout is the list's concern.
    // When the groups run out the buffer is left empty, so that the caller never takes
    // a stale name for the next entity.
    template <typename Take>
    bool read_to_end(Take take, GroupLayout)
    {
        while (m_groups.next()) {
            const int32_t code = m_groups.code();
            if (code == 0)
                return true;
            if (code == kEmbeddedObjectMarker)
                return skip_to_end();
            take(code);
        }
        return false;
    }

    int32_t code() const noexcept { return m_groups.code(); }
    const char* text() const noexcept { return m_groups.text(); }
    std::string_view text_view() const noexcept { return m_groups.text_view(); }
    // Numbers straight from the stream: the values StrToDouble and StrToLong give for
    // the text, without making the text.
    double real() const noexcept { return m_groups.real(); }
    int32_t integer() const noexcept { return m_groups.integer(); }
    DXFStrippedEnds stripped_ends() const noexcept { return m_groups.stripped_ends(); }
    void* allocate(int64_t bytes) const noexcept
    {
        if (m_region != nullptr)
            return m_region->allocate(static_cast<uint64_t>(bytes));
        return AllocVecPooled(m_drawing.dxf_Pool, static_cast<uint32_t>(bytes));
    }

    // Gives the item its source line and appends it to the target buffer.
    bool deliver(ItemRec* item) noexcept;
    void fail() noexcept { *m_result = make_error(IoErrNoMemory); }
    // The reader drops a vertex that finds no room and goes on.
    void vertex_lost() noexcept {}

private:
    // Passes over the rest of the entity; false when the groups ran out first.
    bool skip_to_end() noexcept
    {
        while (m_groups.next()) {
            if (m_groups.code() == 0)
                return true;
        }
        return false;
    }

    DXFDrawingRec& m_drawing;
    DXFGroupStream& m_groups;
    int32_t* m_result;
    ItemBufferRec& m_target;
    DrawingRegion* m_region;
    int32_t m_line;
};

// ---------------------------------------------------------------------------------------
// What every entity keeps, whatever its source.

class EntityState {
public:
    // drawing may be NULL (a group list read without one): layer and line type then
    // stay 0, and no block is known.
    // lookups (the parser's last hits) outlives the state.
    EntityState(DXFDrawingRec* drawing, Point3DRec offset, VertexListRec& vertices,
                DXFEntityLookups& lookups) noexcept;

    // The layer (code 8) or the line type (code 6) called text. A layer that the
    // drawing does not know yet (the file's LAYER table left it out) is made with
    // colour 7, the colour such a layer has in the program that wrote the file. false
    // when the table had no room for a new name.
    bool set_table_entry(int32_t code, const char* text) noexcept;
    // The layer (code 8) whose name is raw as the file spells it, when the lookups'
    // memo of names holds raw: true, the layer set; else false, nothing changed.
    // Inline: nearly every entity names a layer that the memo holds.
    bool set_noted_layer(std::string_view raw) noexcept
    {
        const DXFNameMemo* memo = m_lookups.layer_memo;
        if (memo == nullptr || m_drawing == nullptr)
            return false;
        const int32_t noted = memo->find(&m_drawing->dxf_LayerTable, raw);
        if (noted <= 0)
            return false;
        m_layer = noted;
        return true;
    }
    // The layer (code 8) whose name is raw as the file spells it, text the same
    // characters as a C string: set_table_entry of its decoded name, noted in the
    // lookups' memo.
    bool set_layer(std::string_view raw, const char* text) noexcept;
    void set_colour(int32_t colour) noexcept { m_colour = colour; }
    // Group 67: 1 puts the entity into a layout (paper space), 0 into the model.
    void set_space(int32_t space) noexcept { m_space = space != 0 ? 1u : 0u; }
    // Group 60: 1 makes the entity invisible (its item is hidden); 0, and any value
    // the format does not define, leave it visible.
    void set_visibility(int32_t visibility) noexcept { m_invisible = visibility == 1; }
    // One coordinate of the extrusion: code 210, 220 or 230.
    void set_extrusion(int32_t code, double value) noexcept
    {
        (code == 210 ? m_extrusion.x : code == 220 ? m_extrusion.y : m_extrusion.z) = value;
    }
    const Point3DRec& extrusion() const noexcept { return m_extrusion; }
    // The extrusion differs from the world z axis by the tolerance or more.
    bool is_extruded() const noexcept;

    DXFDrawingRec* drawing() noexcept { return m_drawing; }
    const Point3DRec& offset() const noexcept { return m_offset; }
    // How the file encodes its strings.
    const DXFTextDecoder& text_decoder() const noexcept;
    // A name group's value (layer, line type, block) in UTF-8: raw itself, or a text
    // that stays until the next name.
    const char* name_text(const char* raw) noexcept { return text_decoder().name(raw, m_name); }
    VertexListRec& vertices() noexcept { return m_vertices; }
    DXFEntityLookups& lookups() noexcept { return m_lookups; }

protected:
    // Lays out a new item with the entity's layer, colour and line type over size bytes
    // of memory (item_size).
    ItemRec* init_entity_item(void* memory, int64_t size, int32_t type,
                              ExtraBytes extra_bytes) const noexcept;
    // Appends a vertex, growing the list by doubling rather than step by step; false
    // when it found no room. A vertex that finds room is written here, without a call.
    [[nodiscard]] bool append_vertex(double x, double y, double z, double bulge,
                                     uint32_t flags) noexcept
    {
        if (m_vertices.vl_N >= m_vertices.vl_Max) [[unlikely]]
            return append_vertex_growing(x, y, z, bulge, flags);
        VertexListPut(m_vertices, x, y, z, bulge, flags);
        return true;
    }

private:
    [[gnu::noinline]] bool append_vertex_growing(double x, double y, double z, double bulge,
                                                 uint32_t flags) noexcept;

    DXFDrawingRec* m_drawing;
    Point3DRec m_offset;
    VertexListRec& m_vertices;
    DXFEntityLookups& m_lookups;
    int32_t m_layer = 0;
    // An entity without group 62 is BYLAYER, as the format defines; 0 is BYBLOCK.
    int32_t m_colour = DXFColourByLayer;
    int32_t m_line_type = 0;
    uint32_t m_space = 0;
    bool m_invisible = false;
    Point3DRec m_extrusion{0.0, 0.0, 1.0};
    std::string m_name;
};

// The reader that the entity code works with: the shared state over one source.
template <typename Source>
class EntityReader : public EntityState {
public:
    EntityReader(Source& source, DXFDrawingRec* drawing, Point3DRec offset, VertexListRec& vertices,
                 DXFEntityLookups& lookups) noexcept
        : EntityState(drawing, offset, vertices, lookups), m_source(source)
    {
        vertices.vl_N = 0;
    }

    // Reads groups up to the entity's closing 0 group, handing each other group to
    // take(code). true when the 0 group came, false when the groups ran out.
    template <typename Take>
    bool read_to_end(Take take, GroupLayout layout = GroupLayout::Fields)
    {
        return m_source.read_to_end(take, layout);
    }
    // As read_to_end, with the layer, line type and colour groups taken first.
    template <typename Take>
    bool read_fields(Take take, GroupLayout layout = GroupLayout::Fields)
    {
        return read_to_end(
            [&](int32_t group) {
                if (!take_common())
                    take(group);
            },
            layout);
    }

    int32_t code() const noexcept { return m_source.code(); }
    const char* text() const noexcept { return m_source.text(); }
    // The characters of text(), without copying them where the source can.
    std::string_view text_view() const noexcept
    {
        if constexpr (requires(const Source& source) { source.text_view(); })
            return m_source.text_view();
        else
            return std::string_view(text());
    }
    bool is_group(int32_t code, const char* name) const noexcept;

    // StrToDouble and StrToLong of the text, from the source when it has a faster way.
    double real() const noexcept
    {
        if constexpr (requires(const Source& source) { source.real(); })
            return m_source.real();
        else
            return StrToDouble(text(), nullptr);
    }
    int32_t integer() const noexcept
    {
        if constexpr (requires(const Source& source) { source.integer(); })
            return m_source.integer();
        else
            return StrToLong(text(), nullptr, 10);
    }
    // The white space the current string group lost at its ends; none known for a
    // source that cannot tell.
    DXFStrippedEnds stripped_ends() const noexcept
    {
        if constexpr (requires(const Source& source) { source.stripped_ends(); })
            return m_source.stripped_ends();
        else
            return DXFStrippedEnds{};
    }
    // A 16-bit integer group, held to that range whatever the text says.
    int32_t integer16() const noexcept;
    // Coordinates of points, relative to the block's base point.
    double x() const noexcept { return real() - offset().x; }
    double y() const noexcept { return real() - offset().y; }
    double z() const noexcept { return real() - offset().z; }

    // Layer (8), line type (6), colour (62), visibility (60) and space (67); true when
    // the group was one of them.
    bool take_common() noexcept
    {
        // Most groups are none of them: told apart here, without a call per group.
        const int32_t group = code();
        if (group != 8 && group != 6 && group != 62 && group != 60 && group != 67)
            return false;
        take_common_group(group);
        return true;
    }
    // Extrusion groups 210, 220 and 230; true when the group was one of them.
    bool take_extrusion() noexcept
    {
        const int32_t group = code();
        if (group != 210 && group != 220 && group != 230)
            return false;
        set_extrusion(group, real());
        return true;
    }

    // A new item with the entity's layer, colour and line type; NULL (and the failure
    // noted) when it cannot be made. extra as CreateItem takes it; a caller that writes
    // every one of those bytes asks for them uncleared.
    ItemRec* create(int32_t type, int64_t extra,
                    ExtraBytes extra_bytes = ExtraBytes::Cleared) noexcept
    {
        const int64_t size = extra < INT32_MIN || extra > INT32_MAX
                                 ? -1
                                 : item_size(type, static_cast<int32_t>(extra));
        void* memory = size < 0 ? nullptr : m_source.allocate(size);
        if (memory == nullptr) {
            m_source.fail();
            return nullptr;
        }
        return init_entity_item(memory, size, type, extra_bytes);
    }
    // Hands the finished item to the source; false when it could not take it.
    bool add(ItemRec* item) noexcept { return m_source.deliver(item); }
    // A new item of type, its payload set by fill, handed to the source.
    template <typename Fill>
    void add_new(int32_t type, Fill fill) noexcept
    {
        if (ItemRec* item = create(type, 0)) {
            fill(*item);
            add(item);
        }
    }
    void fail() noexcept { m_source.fail(); }

    void add_vertex(double x, double y, double z, double bulge, uint32_t flags) noexcept
    {
        if (!append_vertex(x, y, z, bulge, flags))
            m_source.vertex_lost();
    }

private:
    // take_common of a group that is one of them.
    [[gnu::noinline]] void take_common_group(int32_t group) noexcept
    {
        switch (group) {
        case 8: {
            // Most layers are found from the name as it lies in the file, uncopied.
            const std::string_view raw = text_view();
            if (!set_noted_layer(raw) && !set_layer(raw, text()))
                fail();
            break;
        }
        case 6:
            if (!set_table_entry(group, name_text(text())))
                fail();
            break;
        case 62:
            set_colour(integer());
            break;
        case 60:
            set_visibility(integer());
            break;
        case 67:
            set_space(integer());
            break;
        default:
            break;
        }
    }

    Source& m_source;
};

template <typename Source>
bool EntityReader<Source>::is_group(int32_t code, const char* name) const noexcept
{
    const char* value = text();
    return this->code() == code && value != nullptr && same_text(value, name);
}

template <typename Source>
int32_t EntityReader<Source>::integer16() const noexcept
{
    const int32_t value = integer();
    return value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value;
}

// The entity readers, one per kind of entity. Each reads its entity's groups through
// the reader and adds its item when the entity is complete. Instantiated for
// StreamSource and ListSource where they are defined.
template <typename Source>
void read_face(EntityReader<Source>& reader);
template <typename Source>
void read_arc(EntityReader<Source>& reader);
template <typename Source>
void read_ellipse(EntityReader<Source>& reader);
template <typename Source>
void read_insert(EntityReader<Source>& reader);
template <typename Source>
void read_line(EntityReader<Source>& reader);
template <typename Source>
void read_point(EntityReader<Source>& reader);
template <typename Source>
void read_ray(EntityReader<Source>& reader, int32_t type);
template <typename Source>
void read_head_only(EntityReader<Source>& reader, int32_t type);
template <typename Source>
void read_text(EntityReader<Source>& reader);
template <typename Source>
void read_mtext(EntityReader<Source>& reader);
template <typename Source>
void read_spline(EntityReader<Source>& reader);
template <typename Source>
void read_lwpolyline(EntityReader<Source>& reader);
template <typename Source>
void read_polyline(EntityReader<Source>& reader);

// The text an MTEXT shows, from its raw text (the 3 groups and the last 1 group joined):
// inline format codes and grouping braces left out, a line break (\P) as '\n', a stacked
// fraction (\S1^2;) as 1/2, a non-breaking space (\~) as a blank and the escapes \\, \{
// and \} as their characters. May throw std::bad_alloc.
void mtext_shown_text(std::string_view raw, std::string& shown);

// Reads the entity called name (the whole name, compared with each entity keyword).
// false, reading nothing, when no keyword matches. Memory that
// runs out on the way is noted with the source's fail().
template <typename Source>
[[nodiscard]] bool read_named_entity(EntityReader<Source>& reader, std::string_view name);

}

#endif
