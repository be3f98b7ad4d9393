// The GUI thread: the thread that started the library (ran its start-up steps, which set
// up the classes, menus, pointers and key table; gui_services.cpp keeps it). Windows,
// gadgets, menus, pointers, the class registry and the objects of gadget and image
// classes belong to it, and their state takes no lock.
//
// In builds with tests every public entry of those checks the rule first: off the GUI
// thread it writes "<function> called off the GUI thread" to standard error and aborts,
// or calls the test hook (osmark_testing_gui_thread_hook) and goes on. A product build
// checks nothing.
//
// The toolkit's state lives in named records, one per concern, each beside the code that
// uses it and reached through one accessor, which holds it as its one "constinit static"
// (a search for that lists them all); its comment says which thread may touch it.
// The built-in classes are gui/classes/built_in_classes.h; the class registry, the
// class path, the timers' table (under a lock), the drags, presses, clicks and sorts of
// the gadget classes, the editors' input and command state sit in their classes' sources;
// the window lists, the window procedure's state, pointers, popups and the message queue
// (under the library lock) in gui/windows; menus, help times and the key table in
// gui/gadgets; ports, fonts, regions, frames, pens and brushes, clip units and the dither
// patterns in gui/graphics; the test seams and the GUI thread itself in gui_services.cpp.
// The records that an exported interface hands out by address (the raster-port handler
// and the fill hooks, the caret, the string gadgets' shared buffers) keep their names.
#ifndef OSMARK_GUI_GUI_THREAD_H
#define OSMARK_GUI_GUI_THREAD_H

namespace osmark {

// Makes the calling thread the GUI thread: at start-up, and at shut-down for the thread
// that runs the library's clean-up, whichever that is.
void claim_gui_thread() noexcept;

// True on the GUI thread; one compare with the thread's own id.
bool on_gui_thread() noexcept;

// The rule broken in function: the hook, or a line on standard error and abort.
void report_off_gui_thread(const char* function) noexcept;

}

#if defined(OSMARK_TESTING_SEAMS)
#define OSMARK_GUI_THREAD_ONLY_IF(condition)                        \
    (!(condition) || osmark::on_gui_thread() ? static_cast<void>(0) \
                                             : osmark::report_off_gui_thread(__func__))
#else
#define OSMARK_GUI_THREAD_ONLY_IF(condition) static_cast<void>(0)
#endif
#define OSMARK_GUI_THREAD_ONLY() OSMARK_GUI_THREAD_ONLY_IF(true)

#endif
