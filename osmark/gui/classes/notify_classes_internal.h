// What the classes that are not drawn share: the interconnection behaviour that models
// apply to their members, and the data of "notifyclass", which timers and folder
// watches build on.
#ifndef OSMARK_GUI_CLASSES_NOTIFY_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_NOTIFY_CLASSES_INTERNAL_H

#include "osmark/classes.h"

namespace osmark::notify {

// Posts an attribute-notification message of the context's window (through its message
// function when it has one) with the tag list, the code of its ICNA_Code and the
// qualifier.
void post_notification(const TagItem* tags, const GadgetContext* context, uint32_t qualifier);
// Whether the object is of the class or one below it.
bool is_of_class(Object* object, const Class* cl);
// Passes an announcement on as the interconnection object would, with its own map and
// target; nothing for an object that is no interconnection object, has no target, or is
// passing one on already.
void pass_on(Object* object, const UpdateMsg* message);

// The value that a "notifyclass" object announces when it is a timer.
uintptr_t notify_value(Object* object);

}

#endif
