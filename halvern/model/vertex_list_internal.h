// Appending to a vertex list of any length inside the library.
#ifndef HALVERN_MODEL_VERTEX_LIST_INTERNAL_H
#define HALVERN_MODEL_VERTEX_LIST_INTERNAL_H

#include <cstdint>

#include "halvern/items.h"

namespace halvern {

// Appends like DXFVertexListAdd, but a full list doubles its room (at least 100
// vertices) instead of growing by a hundred, so that collecting n vertices copies O(n)
// of them rather than O(n * n / 100). false, with the vertex dropped, when no memory is
// left.
bool VertexListAppend(VertexListRec& list, double x, double y, double z, double bulge,
                      uint32_t flags) noexcept;

// Writes a vertex at the end of a list that has room for it.
inline void VertexListPut(VertexListRec& list, double x, double y, double z, double bulge,
                          uint32_t flags) noexcept
{
    VertexRec& vertex = list.vl_Vertices[list.vl_N++];
    vertex = VertexRec{};
    vertex.vx_Point = Point3DRec{x, y, z};
    vertex.vx_Bulge = bulge;
    vertex.vx_Flags = flags;
}

}

#endif
