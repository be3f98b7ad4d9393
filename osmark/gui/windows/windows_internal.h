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

// The links of a watch in a chain of watches. A watch lives on the stack, so the chain's
// head holds a stack address only while that watch is alive; linking and unlinking are
// kept out of line, where an inlined constructor would make the optimiser warn that the
// address outlives its frame, which the destructor's unlinking rules out. Not inlined
// either, for the sources compiled in one batch with their definitions.
struct WatchLinks {
    WatchLinks* older = nullptr;
    WatchLinks* newer = nullptr;
};
// Links the watch in as the newest of the chain whose newest is newest.
[[gnu::noinline]] void link_watch(WatchLinks& watch, WatchLinks*& newest);
// Links the watch out of that chain, wherever it stands in it.
[[gnu::noinline]] void unlink_watch(WatchLinks& watch, WatchLinks*& newest);

// The chain of the live watches of one kind on the GUI thread, newest first: a watch links
// itself in as it begins and out as it ends, in any order, and what happens to the things
// watched is told to every watch of the chain.
template <typename Watch>
class WatchChain : private WatchLinks {
public:
    WatchChain(const WatchChain&) = delete;
    WatchChain& operator=(const WatchChain&) = delete;

protected:
    WatchChain() { link_watch(*this, s_newest); }
    ~WatchChain() { unlink_watch(*this, s_newest); }
    // Calls tell(watch) for every live watch, newest first.
    template <typename Tell>
    static void tell_each(Tell tell)
    {
        for (WatchLinks* link = s_newest; link != nullptr; link = link->older)
            tell(static_cast<Watch&>(static_cast<WatchChain&>(*link)));
    }

private:
    static constinit inline WatchLinks* s_newest = nullptr;
};
// Windows that call-backs may close, watched from the GUI thread. CloseWindow_ tells every
// watch of each window that it takes off the open list and of the one whose record it
// frees, so that a watch knows what became of its window whatever is opened after it, at
// the same address too. A watch costs a link in and out of the list of watches; asking it
// reads a flag.
class CloseWatch : public WatchChain<CloseWatch> {
public:
    // One window.
    explicit CloseWatch(const Window* window) : m_window(window) {}
    // The windows of a list taken while they were open: each entry of one that leaves the
    // open list becomes NULL, so that the list names only windows still open.
    CloseWatch(Window** windows, size_t count) : m_windows(windows), m_count(count) {}

    // Whether the window's record was freed since the watch began: nothing of it may be
    // read then.
    bool closed() const { return m_closed; }
    // Whether the window was taken off the open list since the watch began (closed, or
    // with its owner or parent).
    bool detached() const { return m_detached; }
    // Whether the window is open: on the open list, and not taken off it since the watch
    // began.
    bool open() const { return !m_detached && IsWindowValid(m_window) != 0; }

    // Called by CloseWindow_: the window left the open list; freed: its record goes now.
    static void note_close(const Window* window, bool freed);

private:
    const Window* m_window = nullptr;
    Window** m_windows = nullptr;
    size_t m_count = 0;
    bool m_detached = false;
    bool m_closed = false;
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

// A gadget watched through call-backs that may take it out of its window's list, and
// free it: RemoveGList tells every watch of a gadget of the run it takes out, and a
// gadget object's disposal every watch of it, whatever is put in its place after. GUI
// thread only, as CloseWatch.
class GadgetWatch : public WatchChain<GadgetWatch> {
public:
    explicit GadgetWatch(const Gadget* gadget) : m_gadget(gadget) {}

    // Whether the gadget was taken out of its list or disposed of since the watch began;
    // its owner may have freed it then.
    bool removed() const { return m_removed; }
    // Whether the gadget, an object, was disposed of since the watch began.
    bool freed() const { return m_freed; }

    // Called by RemoveGList for the run from first to last that it takes out, and for a
    // gadget object as it is freed (first and last the same, freed set).
    static void note_removal(const Gadget* first, const Gadget* last, bool freed = false);

private:
    const Gadget* m_gadget;
    bool m_removed = false;
    bool m_freed = false;
};

// A gadget of a window held across outside code (its class, an image object drawn for it,
// a hook), which may close the window or take the gadget out of its list and free it.
class HeldGadget {
public:
    HeldGadget(const Window* window, const Gadget* gadget) : m_window(window), m_gadget(gadget) {}
    // Whether the window was closed or the gadget taken out meanwhile: neither is touched
    // then.
    bool gone() const { return m_window.closed() || m_gadget.removed(); }
    bool window_closed() const { return m_window.closed(); }
    // Whether the gadget, an object, was disposed of meanwhile.
    bool gadget_freed() const { return m_gadget.freed(); }

private:
    CloseWatch m_window;
    GadgetWatch m_gadget;
};

// An object is about to be freed: a gadget of a run that RemoveGList is letting go is not
// touched after, nor taken for the one that watches hold. Compares addresses only until
// the object proves to be such a gadget. GUI thread only.
void forget_freed_gadget(const void* object);

// Gadgets set aside by address, each to be taken once. Only compared, never read
// through: a gadget's owner may free it meanwhile.
class GadgetTally {
public:
    // Room for count gadgets; throws std::bad_alloc.
    void reserve(size_t count) { m_gadgets.reserve(count); }
    // One more, within the room reserved.
    void add(const Gadget* gadget) { m_gadgets.push_back(Entry{gadget, false}); }
    // Done adding: a gadget added twice is held once.
    void seal();
    // Whether the gadget is held and not taken yet; it counts as taken from now on.
    bool take(const Gadget* gadget);
    size_t left() const { return m_left; }

private:
    struct Entry {
        const Gadget* gadget;
        bool taken;
    };
    std::vector<Entry> m_gadgets; // by address, once sealed
    size_t m_left = 0;
};

// A walk over a window's gadgets that calls their code, which may take gadgets out of
// the list (RemoveGList) and free them, add some, move them, or close the window. The walk
// visits each gadget that stood from the first to the last (or the list's end) when it
// began, once, while it is still in that stretch, and ends. Until the list first changes
// under it, it follows the list; then it keeps aside the gadgets it has still to visit,
// and from there on follows the list again, visiting a gadget it meets when that is one of
// them not visited yet, wherever it now stands in the stretch: put back where it was,
// further on, or in front of the walk's place (met as the walk goes over the stretch once
// more). So each kept gadget is visited at most once, and gadgets that keep moving cannot
// keep the walk going. The stretch keeps its place in the list: it begins behind the
// gadget ahead of the first (at the head when there is none) and ends at the last, or at
// the list's end when the last was the list's last; a gadget moved in front of its
// beginning or behind its last has left it, and the last taken out leaves its place as the
// end. Gadgets added meanwhile are stepped over, unless a new one took the address of a
// kept gadget freed (it is then visited, once). The walk never reads a gadget it has not
// met in the list, so one taken out and freed is never touched. (Short of memory to keep
// aside the gadgets it has still to visit, a walk counts its visits instead: it still
// ends, but a gadget added or moved ahead may then take another's visit.) A walk whose
// window is closed ends at once. Kept on the GUI thread's stack.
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
        if (gadget == nullptr)
            return nullptr;
        if (m_stretch != Stretch::AsLinked)
            return next_since_change();
        m_next = gadget == m_last ? nullptr : gadget->gg_NextGadget;
        return gadget;
    }
    // Whether the window was closed during the walk (its record is gone then).
    bool closed() const { return m_closed; }

    // Called by RemoveGList before it unlinks the run from first to last out of the
    // window's list; before is the gadget ahead of the run (NULL at the head), after the
    // one behind it.
    static void note_removal(const Window* window, const Gadget* first, const Gadget* last,
                             Gadget* before, Gadget* after);
    // Called by AddGList before it links gadgets into the window's list.
    static void note_addition(const Window* window);
    // Called by CloseWindow_ as it frees the window: its walks end.
    static void note_close(const Window* window);

private:
    // How the walk knows the gadgets it has still to visit.
    enum class Stretch {
        AsLinked, // the list has not changed under the walk: every gadget from m_next to
                  // m_last
        Kept,     // m_kept holds them, taken when the list first changed
        Counted   // they could not be kept (no memory): at most m_left more visits, which
                  // still ends the walk, though a gadget added or moved ahead may take one
    };
    // Keeps aside the gadgets left to visit, and the places of the walk and of the
    // stretch, when the list first changes under the walk; till then it ends by itself.
    void keep_stretch();
    Gadget* next_since_change();
    // The gadget at the place behind ahead (the list's head when ahead is NULL).
    Gadget* behind(const Gadget* ahead) const
    {
        return ahead != nullptr ? ahead->gg_NextGadget : m_window->win_FirstGadget;
    }
    const Window* m_window;
    Gadget* m_first; // the gadget the walk began at
    // NULL once the walk is over; till the first change, the gadget to look at next (after
    // it, only compared with NULL).
    Gadget* m_next;
    // The last gadget to look at; NULL: the list's end (or, since the last was taken out,
    // m_stop).
    Gadget* m_last;
    Stretch m_stretch = Stretch::AsLinked;
    // Since the first change, places in the list are held as the gadget ahead of them
    // (NULL: the head), which stays in the list: a run taken out moves a place it held to
    // the gadget ahead of the run.
    Gadget* m_start = nullptr; // ahead of the stretch
    Gadget* m_at = nullptr;    // ahead of the walk's place: the gadget it looked at last
    // Since the last was taken out: the gadget behind the stretch, where the walk ends
    // (NULL: the list's end); a run taken out moves it to the gadget behind the run. Only
    // compared.
    const Gadget* m_stop = nullptr;
    // Stretch::Kept: the gadgets that stood in the stretch at the first change, not yet
    // visited then; taken as they are visited.
    GadgetTally m_kept;
    // Whether a kept gadget was visited since the walk last set out over the stretch:
    // only then may one moved in front of the walk's place wait there.
    bool m_visited_in_round = false;
    uint32_t m_left = 0; // Stretch::Counted: the visits left
    bool m_closed = false;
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
