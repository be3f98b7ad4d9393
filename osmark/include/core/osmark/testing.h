/*
 * Test support: seams through which tests drive Osmark's failure paths and observe
 * its neighbours. Not for use by programs.
 */
#ifndef OSMARK_TESTING_H
#define OSMARK_TESTING_H

#include "osmark/api.h"

OSMARK_BEGIN_DECLS

/*
 * Allocation failure: after `successes` more heap allocations succeed, the next
 * `failures` ones fail (AllocVec, CAllocVec, ReAllocVec and everything built on them).
 * osmark_testing_fail_allocations(0, 0) turns the injection off.
 */
OSMARK_TESTING_API void osmark_testing_fail_allocations(uint32_t successes,
                                                        uint32_t failures) OSMARK_NOEXCEPT;

/*
 * One step of that countdown for an allocator outside Osmark (the test programs'
 * operator new, so that `new` and std::string fail by the same count as AllocVec):
 * 1 when this allocation is to fail, else 0.
 */
OSMARK_TESTING_API int32_t osmark_testing_allocation_fails(void) OSMARK_NOEXCEPT;

/*
 * Where that countdown stands: the successes still to come before the next failure and
 * the failures still to come (either may be NULL). Arming a failure far off and reading
 * the successes left after a call counts the allocations of the call.
 */
OSMARK_TESTING_API void osmark_testing_allocation_countdown(uint32_t* successes,
                                                            uint32_t* failures) OSMARK_NOEXCEPT;

/* The live and the total block counts of AllocVec/FreeVec. */
OSMARK_TESTING_API void osmark_testing_allocation_counts(uint32_t* live,
                                                         uint32_t* total) OSMARK_NOEXCEPT;

/* Names of the start-up steps in the order they ran; *count receives their number. */
OSMARK_TESTING_API const char* const* osmark_testing_startup_steps(uint32_t* count) OSMARK_NOEXCEPT;

/* The argument string that a command line gives (as start-up makes it); free the
 * result with FreeStr. The line is changed in place as at start-up. */
OSMARK_TESTING_API char* osmark_testing_parse_arguments(char* command_line) OSMARK_NOEXCEPT;

/* The palette runs of a frameiclass image in their order: the first index and the
 * count of up to max of them; the number of runs. */
struct Object;
OSMARK_TESTING_API uint32_t osmark_testing_frame_palette_runs(struct Object* image, int32_t* firsts,
                                                              int32_t* counts,
                                                              uint32_t max) OSMARK_NOEXCEPT;

/* The parts of a labelbuttongclass object: its frame button, its hit button and its
 * label (NULL where a part is missing). */
OSMARK_TESTING_API void osmark_testing_label_button_parts(struct Object* button,
                                                          struct Object** parts) OSMARK_NOEXCEPT;

/* The knob of a propgclass object as last drawn: left and top in its container, width
 * and height (box: four words). */
OSMARK_TESTING_API void osmark_testing_prop_knob_box(struct Object* prop,
                                                     int32_t* box) OSMARK_NOEXCEPT;

/*
 * The windows and graphics services as tests see them. Each counter counts calls
 * since load (easy_request: every requester). A requester answer of -3 or below lets
 * the requester behave as it would without a seam; any other value is the answer of
 * every later requester: on the Qt application's thread its window is built and shown
 * first (display or not) and the answer ends its loop at once; elsewhere it answers
 * without a window.
 */
typedef struct OsmarkGuiCounters {
    uint32_t refresh_all_windows;
    uint32_t broadcast_gadget_change;
    uint32_t last_gadget_change;
    uint32_t easy_request;
    uint32_t peek_msg;
    uint32_t process_msgs;
} OsmarkGuiCounters;

OSMARK_TESTING_API void osmark_testing_gui_counters(OsmarkGuiCounters* counters) OSMARK_NOEXCEPT;
OSMARK_TESTING_API void osmark_testing_script_requester(int32_t answer) OSMARK_NOEXCEPT;
/* Called on the Qt application's thread by every later requester, display or not,
 * once its window is shown and before each wait for its next message, with the
 * requester window: the hook feeds it input (posted messages, PutMsg) that ends it.
 * Takes precedence over a scripted answer; NULL removes it. */
struct Window;
typedef void (*OsmarkRequesterHook)(struct Window* window, void* data);
OSMARK_TESTING_API void osmark_testing_requester_hook(OsmarkRequesterHook hook,
                                                      void* data) OSMARK_NOEXCEPT;
/* The title, the formatted body and the formatted button texts ('|' between two) of
 * the last requester; valid until the next one. */
OSMARK_TESTING_API const char* osmark_testing_last_requester_body(void) OSMARK_NOEXCEPT;
OSMARK_TESTING_API const char* osmark_testing_last_requester_title(void) OSMARK_NOEXCEPT;
OSMARK_TESTING_API const char* osmark_testing_last_requester_buttons(void) OSMARK_NOEXCEPT;

/*
 * The GUI thread rule: windows, gadgets, menus, pointers, the class registry and the
 * objects of gadget and image classes belong to the thread that started the library.
 * In builds with tests each of their entries checks it first, and off that thread
 * writes "<function> called off the GUI thread" to standard error and aborts. A hook
 * set here is called instead, with the entry's name, and the entry then goes on; NULL
 * restores the abort.
 */
typedef void (*OsmarkGuiThreadHook)(const char* function, void* data);
OSMARK_TESTING_API void osmark_testing_gui_thread_hook(OsmarkGuiThreadHook hook,
                                                       void* data) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
