// What the object system's sources share: the registries and the lookups that
// creation by name and the class makers use.
#ifndef OSMARK_GUI_CLASSES_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_CLASSES_INTERNAL_H

#include "osmark/classes.h"

namespace osmark {

// Makes the class table and the public list; false when memory runs out. Nothing
// when they exist already.
[[nodiscard]] bool create_class_registries() noexcept;

// True from create_class_registries until ExpungeClasses deletes them.
bool class_registries_made() noexcept;

// The first public class, from the head of the public list, that is not superseded
// and whose name equals name without regard to case; NULL when there is none.
Class* find_public_class(const char* name) noexcept;

// The missing-class requester: the class path joined with name, no window.
void show_missing_class_requester(const char* name) noexcept;

// Clears the class path back to "CLASSES:".
void reset_class_path() noexcept;

}

#endif
