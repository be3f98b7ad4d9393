// The built-in classes as their set-ups made them: one pointer per class that its
// source's instance lookups and superclass calls go through.
#ifndef OSMARK_GUI_CLASSES_BUILT_IN_CLASSES_H
#define OSMARK_GUI_CLASSES_BUILT_IN_CLASSES_H

#include "osmark/classes.h"

namespace osmark {

// One word per built-in class, NULL while it is not made (or could not be). "rootclass"
// is the one class record kept here itself; the private classes (the list gadgets'
// model, the editor) are here too.
//
// Written by the set-ups that InitialiseClasses runs on the GUI thread (at start-up, from
// the library's constructor, before the program's main and so before any thread of it; run
// again later, it checks the thread and does nothing while they stand) and by the
// clean-ups at unload or in ExpungeClasses, which checks the thread too. Read on any
// thread in between: stream, thread, timer and notify objects are used off the GUI thread,
// and their dispatchers find their instance data through these words. Nothing takes a
// lock, since nothing writes them while objects of the classes are in use.
struct BuiltInClasses {
    Class root;
    Class* ic;
    Class* model;
    Class* notify;
    Class* timer;
    Class* file_notify;
    Class* frame_image;
    Class* gadget;
    Class* button;
    Class* frbutton;
    Class* string;
    Class* group;
    Class* drag;
    Class* prop;
    Class* scroller;
    Class* label_button;
    Class* cycle;
    Class* slider;
    Class* list;
    Class* tree;
    Class* popup;
    Class* popup_list;
    Class* stream;
    Class* file_stream;
    Class* memory_stream;
    Class* string_stream;
    Class* expandable_stream;
    Class* thread;
    Class* list_model;
    Class* edit;
};

BuiltInClasses& built_in_classes() noexcept;

}

#endif
