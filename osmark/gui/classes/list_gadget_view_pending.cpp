// The gadget side of list gadgets until it is built: nothing is laid out, drawn or
// scrolled, no child is made, and the gadget methods go to "gadgetclass". The gadget
// side's own sources replace this file.

#include "gui/classes/list_gadget_internal.h"

namespace osmark::list {

bool make_children(Class*, Object*, ListData&, GadgetContext*)
{
    return true;
}

void lay_out(Object*, ListData&, GadgetContext*)
{
}

void compute_column_positions(Object*, ListData&)
{
}

void render_list(Object*, ListData&, GadgetContext*, uint32_t)
{
}

void draw_rows(Object*, ListData&, GadgetContext*, int32_t, int32_t)
{
}

uintptr_t draw_rows_into(Object*, ListData&, GadgetContext* context, const lmDrawRows&)
{
    return context == nullptr ? static_cast<uintptr_t>(-1) : 0;
}

void draw_header(Object*, ListData&, GadgetContext*, int32_t, bool)
{
}

void scroll_to_top(Object*, ListData&, GadgetContext*, int32_t)
{
}

void scroll_to_left(Object*, ListData&, GadgetContext*, int32_t)
{
}

void scroll_rows(Object*, ListData&, GadgetContext*, int32_t, int32_t)
{
}

uintptr_t dispatch_gadget_method(Class* cl, Object* object, Msg* message)
{
    return DoSuperMethodA(cl, object, message);
}

void close_popup(Object*, ListData&)
{
}

uintptr_t edit_cell(Class*, Object*, ListData&, const lmEdit&)
{
    return 1;
}

void end_edit(Object*, ListData&, GadgetContext*)
{
}

void text_render(Object*, ListRenderInfo*, ListCell*, uintptr_t)
{
}

void cell_render(Object*, ListRenderInfo*, ListCell*, uintptr_t)
{
}

void text_measure(Object*, ListRenderInfo*, ListCell*, uintptr_t, ListCellSize* size)
{
    if (size != nullptr)
        *size = ListCellSize{0, 0};
}

void cell_measure(Object*, ListRenderInfo*, ListCell*, uintptr_t, ListCellSize* size)
{
    if (size != nullptr)
        *size = ListCellSize{0, 0};
}

void free_buffer(ListData&)
{
}

}
