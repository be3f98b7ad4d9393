// Fuzz target of the filter's rule language: the input is a rule text, evaluated as a
// condition and run as a statement on an item of each served type in a drawing with one
// closed contour, so that the contour properties are reached too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/expr_evaluator.h"
#include "halvern/halvern.h"
#include "osmark/memory.h"

#include "fuzz_check.h"

namespace {

// Creates an item of the given type in the drawing's pool and appends it to the item buffer.
// Either step failing traps, since the setup does not depend on the input.
ItemRec* add(DXFDrawingRec& drawing, int32_t type, int32_t extra = 0)
{
    ItemRec* item = CreateItem(type, extra, 0, 0, 0, drawing.dxf_Pool);
    FuzzCheck(item != nullptr);
    FuzzCheck(AddItem(&drawing, &drawing.dxf_ItemBuffer, item) == 1);
    return item;
}

void add_line(DXFDrawingRec& drawing, double x1, double y1, double x2, double y2)
{
    ItemRec* line = add(drawing, DXFItemLine);
    line->it_Line.ln_Start = Point3DRec{x1, y1, 0};
    line->it_Line.ln_End = Point3DRec{x2, y2, 0};
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 4096 bytes are skipped.
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    // The pool must exist before the first add, because CreateItem allocates from dxf_Pool.
    drawing.dxf_Pool = CreatePool(0x4000, 0x4000);
    GetLayer(&drawing.dxf_LayerTable, "0");
    // The four lines run (0,0) to (4,0) to (4,4) to (0,4) and back to (0,0), each starting where
    // the last ends, so they close a 4 by 4 square.
    add_line(drawing, 0, 0, 4, 0);
    add_line(drawing, 4, 0, 4, 4);
    add_line(drawing, 4, 4, 0, 4);
    add_line(drawing, 0, 4, 0, 0);
    for (const int32_t type :
         {DXFItemInsert, DXFItemPoint, DXFItemArc, DXFItemText, DXFItemPolyline, DXFItemEllipse,
          DXFItemSpline, DXFItemRay, DXFItemXLine}) {
        ItemRec* item = add(drawing, type, type == DXFItemText ? 4 : 0);
        if (type == DXFItemInsert)
            item->it_Insert.in_ArrayKind = 1;
        if (type == DXFItemArc)
            item->it_Arc.ar_Radius = 1.0;
    }
    // Contouring comes only after every item is added, so the square can join into the contour the
    // rules reach.
    ContourDXFDrawing(&drawing, 1e-6, 1, 0, nullptr, nullptr);
    // ib_N is read after contouring, so the loop covers whatever items the buffer then holds.
    for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
        ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
        int32_t error = 0;
        int32_t position = 0;
        const int32_t value =
            halvern::ExprEvaluateCondition(&drawing, item, text.c_str(), &error, &position);
        FuzzCheck(value == 0 || value == 1);
        // A zero error must come with position -1, and any error with some other position.
        FuzzCheck((error == 0) == (position == -1));
        FuzzCheck(error == 0 || (error >= DXFExprSyntax && error <= DXFExprTooDeep));
        // The reported position may lie at most one past the rule text's end.
        FuzzCheck(position <= static_cast<int32_t>(text.size()) + 1);
        // The statement reuses error and position from the condition, but only error is checked
        // afterwards.
        halvern::ExprRunStatement(&drawing, item, text.c_str(), &error, &position);
        FuzzCheck(error == 0 || (error >= DXFExprSyntax && error <= DXFExprTooDeep));
    }
    FreeDXFDrawing(&drawing);
    return 0;
}
