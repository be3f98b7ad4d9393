// The DXF entity parser: one entity of a DXF file into one item of a drawing.
#ifndef HALVERN_MODEL_DXF_ENTITY_PARSER_H
#define HALVERN_MODEL_DXF_ENTITY_PARSER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "halvern/drawing.h"
#include "halvern/items.h"
#include "dxf_group_reader.h"
#include "dxf_name_memo.h"
#include "model/heap_allocator.h"
#include "model/table_name_index.h"
#include "osmark/files.h"

namespace halvern {

class DrawingRegion;
class DXFTextDecoder;

// The INSERT items that a read made, so that the reader resolves their blocks at the
// end without looking at every item of the drawing. An INSERT that the parser made
// comes with the block identifier it refers to and the block index it was given then:
// when the identifier still holds that index at the end, the item is left alone (and
// its memory untouched). complete turns false when one could not be noted (memory):
// the reader then looks at every item, as it would without the list.
struct DXFInsertItems {
    struct Entry {
        ItemRec* item;
        // NULL for an INSERT that must be looked up by its name.
        const BlockIdentifierRec* block;
        int32_t block_index;
    };
    std::vector<Entry, HeapAllocator<Entry>> entries;
    bool complete = true;

    // The list's first block is one the process heap takes from its huge-page arenas
    // (16 KB and more, platform/kernel.h), whose pages the read's buffer has touched
    // already: grown from one entry up, the list would pass through the C library's
    // small blocks and take fresh pages of its heap, a page fault each in a fresh
    // process.
    static constexpr size_t kFirstEntries = (size_t{16} << 10) / sizeof(Entry) + 1;

    void note(ItemRec* item, const BlockIdentifierRec* block, int32_t block_index) noexcept
    {
        try {
            if (entries.capacity() == 0)
                entries.reserve(kFirstEntries);
            entries.push_back(Entry{item, block, block_index});
        } catch (...) {
            complete = false;
        }
    }
};

// The indexes that the entity parser found last for a layer name, a line-type name and
// a block name. Entities on one layer or line type, and INSERTs of one block, follow
// each other in most files: the index found last is tried before the table is searched.
// Names are unique in the tables and the block list, so a name found at that index is
// the answer the search would give; an index that no longer fits (another drawing) is
// only a miss. The drawing reader keeps them from one entity to the next.
//
// A reader of many entities also gives hash indexes of the layer and line-type names,
// which it fills while it reads the tables, and of the block names; a name not found at
// the last index is looked for there before the table is searched, and a name the table
// then answers is added.
struct DXFEntityLookups {
    int32_t layer = 0;
    int32_t line_type = 0;
    int32_t block = 0;
    TableNameIndex* layer_names = nullptr;
    TableNameIndex* line_type_names = nullptr;
    TableNameIndex* block_names = nullptr;
    // The layers of the names as the file spells them, which a reader of many entities
    // keeps (see dxf_name_memo.h); NULL when there is none.
    DXFNameMemo* layer_memo = nullptr;
    // How the file encodes its strings (its header's code page), which its texts and
    // names are read through; NULL reads them as a file that declares none.
    const DXFTextDecoder* text_decoder = nullptr;
    // Where the INSERT items that the parser adds to a buffer are noted, with their
    // blocks; NULL when nobody keeps them.
    DXFInsertItems* inserts = nullptr;
};

// Reads the entity whose name the value buffer holds (its 0 group was just read) up to
// the next 0 group, builds its item from dxf_Pool and appends it to target with
// AddItem. Points are taken relative to (offsetX, offsetY, offsetZ), the base point of
// the block being read; angles arrive in degrees and are stored in radians.
//
// value is the reader's shared buffer of DXF_GROUP_VALUE_SIZE bytes; encoding is the
// result of DXFDetectBinary; vertexList is the reader's scratch list for polylines and
// splines. Returns 0, reading nothing, when the name is not an entity the parser
// knows; else 1, with the value of the next 0 group in the buffer, or an empty buffer
// when the groups ran out (the entity cut off by the end then makes no item). When an
// item cannot be created or added, *result becomes -1.
int32_t DXFReadEntity(DXFDrawingRec* drawing, int32_t encoding, char* value, double offsetX,
                      double offsetY, double offsetZ, VertexListRec* vertexList, int32_t* result,
                      ItemBufferRec* target, FileHandle* stream) noexcept;

// DXFReadEntity over the reader's group stream, whose current group is the entity's 0
// group: the drawing reader's way, which keeps the stream's state (numbers read where
// they lie, the end of the groups) and the lookups from one entity to the next.
// Afterwards the current group is the 0 group that ended the entity, or the groups
// have ended. The item comes from region, the drawing's memory region (see
// model/drawing_region.h), or from dxf_Pool when region is NULL.
int32_t DXFReadEntity(DXFDrawingRec* drawing, DXFGroupStream& groups, const Point3DRec& offset,
                      VertexListRec* vertexList, int32_t* result, ItemBufferRec* target,
                      DXFEntityLookups& lookups, DrawingRegion* region) noexcept;

// The x and y extents of a polyline into min and max (their z 0): every vertex, and
// for each bulged segment the points of its arc at 0, pi/2, pi and 3pi/2 that the arc
// passes. (0, 0) for no vertices.
void DXFPolylineCorners(const VertexRec* vertices, int32_t count, Point3DRec* min,
                        Point3DRec* max) noexcept;

}

#endif
