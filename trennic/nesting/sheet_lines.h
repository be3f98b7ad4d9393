// The text lines at the end of a nest file: the sheet's size or its outline, drawn on
// the layer "SHEET".
#ifndef TRENNIC_NESTING_SHEET_LINES_H
#define TRENNIC_NESTING_SHEET_LINES_H

#include <cstdint>
#include <span>

#include "halvern/drawing.h"

namespace trennic {

// Adds the outline elements of the lines to dxf_ItemBuffer in their order, or, when no
// line is an outline line, the sheet rectangle (0, 0)-(width, height) as four LINEs,
// when neither side lies within 1e-6 of 0. Items are on "SHEET" (made when missing),
// colour 91, line type 0.
//
// A line whose first "c" begins "c_sheet_x=" or "c_sheet_y=" gives the width or the
// height (the real behind the "="); any other line with a "c" is passed over. A line
// without a "c" whose first "s" begins "sht_dd1[" is an outline line: behind its "=" a
// letter, one separator, then the values, each followed by one separator: "L" (or
// "l") x1, y1, x2, y2 a LINE; "A" (or "a") or "C" centre x, centre y, radius, start and
// end angle (radians) and the direction (an integer, base by prefix) an ARC. Other
// letters add nothing, nor does a line that ends before its last value.
//
// 0, or -1 when memory fails.
[[nodiscard]] int32_t apply_sheet_lines(DXFDrawingRec& drawing, std::span<const uint8_t> text);

}

#endif
