/*
 * The maker's nest and symbol files, loaded into a geometry record's drawing
 * (trennic/geometry.h). Of the record they use the version fields and kz_Drawing only.
 *
 * A nest file describes a sheet with placed parts. Little-endian: a 128-byte header as
 * a part file's (format id at 0, file kind 0x02020202 at 52, major, minor and
 * maintenance version at 56, 60 and 72); a record section (marker 0x55AA55AA, count,
 * that many records of 44 bytes, of 81 bytes from version 4.01) that the reader steps
 * over; from version 3.3 a block section as a part file's block definitions; the
 * placed-part section (marker, two words, element records until a zero length word);
 * then text lines with the sheet's size ("c_sheet_x=", "c_sheet_y=") or its outline
 * ("sht_dd1[<n>]=L,x1,y1,x2,y2," a line, "=A," or "=C,cx,cy,r,start,end,dir," an arc).
 *
 * A symbol file is a 128-byte header (0x55AA55AA at 0, 0x03030303 at 4), one marker
 * and element records until a zero length word, in the current layout.
 */
#ifndef TRENNIC_NESTING_H
#define TRENNIC_NESTING_H

#include <stdint.h>

#include "trennic/api.h"
#include "trennic/geometry.h"

TRENNIC_BEGIN_DECLS

/* The file-kind word (offset 52 of the header) of a nest file. */
#define QX_FILE_KIND_NEST 0x02020202u
/* The words at offsets 0 and 4 of a symbol file's header. */
#define QX_SYMBOL_FORMAT_ID 0x55AA55AAu
#define QX_SYMBOL_KIND 0x03030303u

/* The size of the buffer that a part-path callback fills, its NUL included. */
#define QX_PART_PATH_SIZE 512

/*
 * Answers the part file of a part that a nest places: writes the NUL-terminated 8-bit
 * path of the part file called blockName into path (size bytes, QX_PART_PATH_SIZE),
 * or leaves it empty (path[0] is 0 on entry) when there is none. A block name that
 * holds the byte 0x01 names a mirrored part; it is passed as it stands. A path that
 * fills the whole buffer is cut at its last byte.
 */
typedef void (*QXPartPathCallback)(const char* blockName, char* path, int32_t size);

/*
 * Loads the nest file called name into the record's drawing (the record set up with
 * QX_NewGeometry; a pool is created when the drawing has none):
 * - the block section's blocks, as a part file's block definitions;
 * - for each placed part whose block the drawing does not know yet (and whose state is
 *   not 8), the part file that callback answers, loaded with QX_LoadGeometry, becomes
 *   a block of that name: its visible points, lines, arcs and texts (inserts expanded,
 *   polylines split) with its lower-left corner at the block's origin, mirrored
 *   left-right about its own centre when the name holds 0x01. No answer, or a NULL
 *   callback, makes no block; a part file that cannot be read, or whose arrays
 *   multiply into more than 1,000,000 items, an empty one;
 * - each placed part an INSERT of its block (none while the block is unknown);
 * - the outline elements on layer "SHEET" (colour 91), or without them the sheet
 *   rectangle (0, 0)-(width, height) as four LINEs, when both sides are not 0.
 * Then every layer but "0" and "SHEET" is switched off, those two on, and dxf_DrwgSize
 * holds the extents of the visible items; kz_Version, kz_Revision and kz_MaintRev take
 * the file's version.
 *
 * Returns 0; -4 for a NULL name or record; -12 when the file cannot be opened; -24
 * for a short header, marker, word, record section, length word or record, an element
 * length outside 5 to 1024, an element too short for its kind, or placements whose
 * arrays multiply into more than 1,000,000 items; -25 for a format id
 * that CheckFormatID refuses or a wrong marker; -32 when the file kind is not a nest;
 * -1 when memory fails. A short or damaged file is refused before the drawing changes
 * and before any callback; on every failure the record is as it was.
 */
TRENNIC_MUST_CHECK TRENNIC_API int32_t QX_LoadNesting(const char* name, QXGeometryRec* geometry,
                                                      QXPartPathCallback callback) TRENNIC_NOEXCEPT;

/*
 * Loads the symbol file called name into the record's drawing: each element record
 * becomes an item of dxf_ItemBuffer (trennic/elements.h: ElementToItem; no state test,
 * no block brackets), and dxf_DrwgSize holds the extents of the visible items. No
 * layer's visibility changes; the version fields stay.
 *
 * Returns 0; -4 for a NULL name or record; -12 when the file cannot be opened; -24 for
 * a short header, marker, length word or record, an element length outside 5 to 1024
 * or an element too short for its kind; -25 when the word at 0 is not 0x55AA55AA or
 * the marker is wrong; -32 when the word at 4 is not 0x03030303; -1 when memory fails.
 * On failure the record is as it was.
 */
TRENNIC_MUST_CHECK TRENNIC_API int32_t QX_LoadSymbol(const char* name,
                                                     QXGeometryRec* geometry) TRENNIC_NOEXCEPT;

TRENNIC_END_DECLS

#endif
