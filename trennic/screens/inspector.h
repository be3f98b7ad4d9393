// The screen inspector as the screen functions use it: made when a screen file is
// loaded, freed with the screen.
#ifndef TRENNIC_SCREENS_INSPECTOR_H
#define TRENNIC_SCREENS_INSPECTOR_H

#include "trennic/screens.h"

namespace trennic {

// Creates the screen's tree gadget (sc_TreeGadget) and, when that succeeds, builds the
// node tree of the loaded file (sc_File, which has a window description) in
// sc_Inspector from sc_NodePool and fills the gadget. Any old gadget and nodes are
// freed first. Without a node pool or when the gadget cannot be made the screen has no
// inspector.
void CreateInspector(QXScreenRec* screen) noexcept;

// Disposes of the gadget and frees every node with its strings, image and bitmap; the
// tree is empty afterwards. Safe on a screen without inspector.
void FreeInspector(QXScreenRec* screen) noexcept;

}

#endif
