// What the gadget classes share: the gadget class itself and the box test of gadgets.
#ifndef OSMARK_GUI_CLASSES_GADGET_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_GADGET_CLASSES_INTERNAL_H

#include "osmark/classes.h"
#include "osmark/gadgets.h"

namespace osmark {

// "gadgetclass", or NULL before the classes are set up.
Class* gadget_class() noexcept;
// "buttongclass" and "frbuttonclass", likewise.
Class* button_class() noexcept;
Class* frbutton_class() noexcept;
// Whether the point lies in the gadget's box, edges included.
bool gadget_contains(const Gadget* gadget, int32_t x, int32_t y);

}

#endif
