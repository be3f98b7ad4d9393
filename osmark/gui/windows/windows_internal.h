// What the window layer's sources share: the lists of windows, the library's window
// procedure, posting messages, gadget methods sent by the window layer, the backing
// bitmap, and the queue's hooks for closing windows.
#ifndef OSMARK_GUI_WINDOWS_WINDOWS_INTERNAL_H
#define OSMARK_GUI_WINDOWS_WINDOWS_INTERNAL_H

#include "osmark/classes.h"
#include "osmark/bitmaps.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"
#include "osmark/windows.h"
#include "platform/user_messages.h"

#include <string>
#include <vector>

namespace osmark::windows {

// ---- Lists --------------------------------------------------------------------------

// The open list (newest first) and the stale list; both belong to the GUI thread, and
// CloseWindow_ changes them under the library lock.
Window*& open_list();
Window*& stale_list();
// Whether the window is on the list; compares pointers only, so any pointer may be asked.
bool is_on_list(const Window* head, const Window* window);
// Whether the record is still a library window, open or stale. CloseWindow_ frees a record
// at once, so after a call-back that may close the window this is all that may be asked.
bool is_library_window(const Window* window);
// The closes so far that took a window off the open list or freed one; GUI thread only.
inline constinit uint32_t g_window_closes = 0;
inline uint32_t closes_so_far()
{
    return g_window_closes;
}

// What a call-back may have undone, asked again only after a counter of such changes
// moved, so that a watch costs a counter's read per call-back; once gone, it stays gone.
class CountedWatch {
public:
    explicit CountedWatch(const uint32_t& changes) : m_changes(changes), m_seen(changes) {}
    template <typename StillThere>
    bool gone(StillThere still_there)
    {
        if (m_gone || m_changes == m_seen)
            return m_gone;
        m_seen = m_changes;
        m_gone = !still_there();
        return m_gone;
    }

private:
    const uint32_t& m_changes;
    uint32_t m_seen;
    bool m_gone = false;
};

// A library window watched through call-backs that may close it.
class CloseWatch {
public:
    explicit CloseWatch(const Window* window) : m_window(window), m_watch(g_window_closes) {}
    // Whether the record was freed since the watch began.
    bool closed()
    {
        return m_watch.gone([this] { return is_library_window(m_window); });
    }

private:
    const Window* m_window;
    CountedWatch m_watch;
};

// ---- The window procedure ---------------------------------------------------------------

LRESULT window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam);

// Forgets a window that goes away (the ticking window, the window under the mouse).
void forget_procedure_window(const Window* window);
// A window closed while a button is held on it takes the press with it: the button, a
// knob's drag, a string gadget's press and the mouse capture.
void forget_press(const Window* window);

// The gadgets from first to last left the window's list: the procedure's state forgets
// them (the help object, the press on the active one).
void forget_gadgets(const Window* window, const Gadget* first, const Gadget* last);

// ---- Posting ------------------------------------------------------------------------------

enum class Filter {
    Apply, // the filter function may take the message first
    Skip
};
// Hands the message to the window: its filter function (with Filter::Apply) may take it,
// else its message function (for IDCMP_WindowChanged its change function first), else
// the queue. Nothing more when the filter closes the window.
void post(Window* window, IDCMPMsg& message, Filter filter);

// What a window's filter function made of a message.
enum class Filtered {
    Passed,      // no filter, or it let the message through
    Taken,       // the filter took the message
    WindowClosed // the filter closed the window, whose record is gone with it
};
// Runs the window's filter function on the message, if it has one. A filter may close
// the window that it is given; after WindowClosed nothing may touch the window.
Filtered filter_message(Window* window, IDCMPMsg* message);

// ---- Gadgets ----------------------------------------------------------------------------

// Whether the gadget is a custom gadget that can take methods.
bool is_custom(const Gadget* gadget);
// The window's context for gadget methods.
GadgetContext context_of(Window* window);
// Sends a method to a custom gadget with the window's context in its second word; 0
// for any other gadget.
uintptr_t send_gadget_method(Window* window, Gadget* gadget, Msg* message);
// Gadget method GM_LAYOUT to every custom gadget of the window, from the gadget on. False
// when a gadget closed the window meanwhile (the rest hear nothing then).
bool lay_out_gadgets(Window* window, Gadget* first, uintptr_t initial);

// ---- Gadget lists changed from call-backs -------------------------------------------------

// The gadgets taken out of any window's list so far (RemoveGList); GUI thread only. A watch
// compares it, so that a list is searched only after a removal.
inline constinit uint32_t g_gadget_removals = 0;

// Whether the gadget stands in the window's list; compares pointers only.
bool in_gadget_list(const Window* window, const Gadget* gadget);

// A gadget of a library window watched through call-backs that may take it out of the
// list (and free it): the list is searched only after a removal. Ask only while the
// window is still a library window.
class GadgetWatch {
public:
    GadgetWatch(const Window* window, const Gadget* gadget)
        : m_window(window), m_gadget(gadget), m_watch(g_gadget_removals)
    {
    }
    // Whether the gadget left the list since the watch began.
    bool removed()
    {
        return m_watch.gone([this] { return in_gadget_list(m_window, m_gadget); });
    }

private:
    const Window* m_window;
    const Gadget* m_gadget;
    CountedWatch m_watch;
};

// A walk over a window's gadgets that calls their code, which may take gadgets out of
// the list (RemoveGList) and free them, or add some. The walk visits the gadgets that
// stood from the first to the last when it began, in list order, and ends. A gadget taken
// out before the walk reaches it is skipped; the walk never reads a gadget it has not
// reached except through the list, so one taken out and freed is never touched. Gadgets
// added behind the last are not visited, so a walk ends even when its gadgets add
// themselves again at the end. Kept on the GUI thread's stack.
class GadgetWalk {
public:
    // From first to the end of the list, or to last when it is given.
    GadgetWalk(const Window* window, Gadget* first, Gadget* last = nullptr);
    ~GadgetWalk();
    GadgetWalk(const GadgetWalk&) = delete;
    GadgetWalk& operator=(const GadgetWalk&) = delete;

    // The next gadget, or NULL once the walk is over.
    Gadget* next()
    {
        Gadget* gadget = m_next;
        if (gadget != nullptr)
            m_next = gadget == m_last ? nullptr : gadget->gg_NextGadget;
        return gadget;
    }

    // Called by RemoveGList before it unlinks the run from first to last out of the
    // window's list; before is the gadget ahead of the run (NULL at the head), after the
    // one behind it.
    static void note_removal(const Window* window, const Gadget* first, const Gadget* last,
                             Gadget* before, Gadget* after);
    // Called by AddGList before it links gadgets into the window's list: a walk to the
    // list's end is bounded by the gadget that ends it now.
    static void note_addition(const Window* window);

private:
    const Window* m_window;
    Gadget* m_next; // the gadget to visit next; NULL when the walk is over
    Gadget* m_last; // the last gadget to visit; NULL: the list's end, until an addition
    GadgetWalk* m_outer;
};

// ---- Text and icons -----------------------------------------------------------------------

// A UTF-8 text as UTF-16 (NULL: empty); malformed bytes become U+FFFD. May throw
// std::bad_alloc.
std::u16string utf16_of(const char* text);
// The platform style of a window's border, child, drag bar, size and close gadget flags.
DWORD style_of_flags(uint32_t flags);
// A platform icon made from a BitMap, its transparent colour see-through; NULL when it
// cannot be made. The caller destroys it.
HICON icon_of_bitmap(BitMap* bitmap);

// ---- Drawing ------------------------------------------------------------------------------

// Makes, renews or drops the backing bitmap of a super-bitmap window after its client
// size changed.
void renew_backing_bitmap(Window* window);
// A window closed while BufferWindowArea lends it a bitmap's port gets its own ports back
// before they are freed; BufferWindowArea then frees the bitmap's port and leaves the
// record alone.
void return_lent_ports(Window* window);
// Where the window's drawing port and own port are kept: in the record, or, while
// BufferWindowArea lends the window a bitmap's port, with the buffering, which gives
// them back when the refresh returns. What changes the window's own ports meanwhile (a
// resize renewing the backing bitmap) changes them there.
struct KeptPorts {
    RastPort*& rport;
    RastPort*& own_rport;
};
KeptPorts kept_ports(Window* window);

// ---- File lists ------------------------------------------------------------------------------

// A file list (osmark/messages.h) of the names, in one AllocVec block: its tag list, or
// NULL when it cannot be allocated. May throw std::bad_alloc (the vector only).
TagItem* make_file_list(const std::vector<const char*>& names);
// A copy of the file list's names in a new block, or NULL.
TagItem* copy_file_list(const TagItem* list);
// Frees the block of a file list (NULL ignored).
void free_file_list(TagItem* list);

// ---- The queue ------------------------------------------------------------------------------

// Drops every pending message of the window with its data, under the library lock.
void drop_window_messages(const Window* window);

}

#endif
