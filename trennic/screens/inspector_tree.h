// The screen inspector's inner parts (trennic/screen_inspector.h): building the node
// tree of a loaded screen file, the tree gadget that shows it and the gadget's
// callbacks. The building state is process-wide: one thread at a time.
#ifndef TRENNIC_SCREENS_INSPECTOR_TREE_H
#define TRENNIC_SCREENS_INSPECTOR_TREE_H

#include <cstdint>

#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/tree_gadgets.h"
#include "screens/inspector.h"
#include "trennic/screen_inspector.h"
#include "trennic/screens.h"

namespace trennic {

// Adds a node under the current parent after the current position and makes it the
// position: the text and label are copied into the screen's node pool (a NULL text
// shows empty), the bitmap and image become the node's. NULL when the node cannot be
// made; the bitmap and image are freed then.
QXInspectorNode* AddInspectorNode(QXScreenRec* screen, const char* text, const char* label,
                                  BitMap* bitmap, Object* image, int32_t warning,
                                  int32_t group) noexcept;

// Builds the node tree of the screen's file, after freeing any old nodes. Nothing
// without a file or a node pool.
void BuildInspector(QXScreenRec* screen) noexcept;

// Adds the entries of one tag list of the screen's file at the current place.
void InspectTagList(QXScreenRec* screen, TagItem* list) noexcept;

// A bitmap of the element's object drawn at its own size (as a gadget, else as an
// image), or NULL when the object has no size or memory fails.
BitMap* RenderElementBitMap(Object* object) noexcept;

// Frees every node with its strings, image and bitmap and leaves the tree empty.
void FreeInspectorNodes(QXScreenRec* screen) noexcept;

// The tree gadget's callbacks.
namespace inspector {

int32_t expand_entry(Object* tree, int32_t action, TreeGadgetNode* node,
                     uintptr_t user_data) noexcept;
void render_entry(Object* tree, ListRenderInfo* info, ListCell* cells,
                  uintptr_t user_data) noexcept;
void measure_entry(Object* tree, ListRenderInfo* info, ListCell* cells, uintptr_t user_data,
                   ListCellSize* size) noexcept;
int32_t overflow_box(Object* tree, ListRenderInfo* info, ListCell* cells, RectangleBox* cell_box,
                     RectangleBox* visible_box, RectangleBox* popup_box,
                     uintptr_t user_data) noexcept;
int32_t compare_entries(Object* tree, int32_t data_column, uint32_t state, uintptr_t a, uintptr_t b,
                        uintptr_t user_data) noexcept;
int32_t filter_input(Object* tree, int32_t entry, int32_t column, IDCMPMsg* input,
                     uintptr_t user_data) noexcept;

}

}

#endif
