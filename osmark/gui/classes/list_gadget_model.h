// The private model class of list gadgets.
#ifndef OSMARK_GUI_CLASSES_LIST_GADGET_MODEL_H
#define OSMARK_GUI_CLASSES_LIST_GADGET_MODEL_H

#include "osmark/classes.h"

namespace osmark::list {

// Makes the model class once per process (freed at library shut-down); NULL when it
// cannot be made. Its objects take LISTGA_Top, LISTGA_Visible, LISTGA_Total,
// LISTGA_Left, LISTGA_HorizVisible, LISTGA_HorizTotal, the four step attributes and
// GA_ID (creation), keep top and left in range and announce what changed.
Class* make_model_class() noexcept;

}

#endif
