// The message catalogue: an Array of entry pointers in ascending id order, searched by
// halving. Made at start-up step 23 with the built-in texts.

#include "osmark/gui_msgs.h"

#include "core/runtime/startup_steps.h"
#include "osmark/array.h"
#include "osmark/exit_list.h"
#include "osmark/files.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/numbers.h"
#include "osmark/owners.h"
#include "osmark/strings.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

// One catalogue record. The Array holds a pointer to it as a uintptr_t item, and the text it
// points to belongs to the record alone.
struct CatalogueEntry {
    int32_t id;
    char* text; // AllocStr; the entry's own
};

struct BuiltInText {
    int32_t id;
    const char* text;
};

// clang-format off
constexpr BuiltInText kBuiltInTexts[] = {
    // Error codes.
    {-1, "insufficient memory"}, {-2, "bad template"}, {-3, "bad number"},
    {-4, "required argument missing"}, {-5, "keyword needs argument"},
    {-6, "unmatched quotes found"}, {-7, "line is too long"}, {-8, "no default directory"},
    {-9, "object is in use"}, {-10, "object exists"}, {-11, "directory not found"},
    {-12, "object not found"}, {-13, "invalid stream name"}, {-14, "invalid component name"},
    {-15, "disk is write protected"}, {-16, "directory not empty"}, {-17, "seek error"},
    {-18, "disk full"}, {-19, "delete protected"}, {-20, "write protected"},
    {-21, "read protected"}, {-22, "item not implemented"}, {-23, "buffer overflow"},
    {-24, "bad I/O"}, {-25, "object is invalid"}, {-26, "object is unmatched"},
    {-27, "invalid regular expression pattern"}, {-28, "unmatched () in regular expression"},
    {-29, "premature end of regular expression"}, {-30, "regular expression nesting too deep"},
    {-31, "regular expression too big"}, {-32, "object is of wrong type"},
    {-33, "no more entries"}, {-34, "lock error"}, {-35, "system limit reached"},
    {-36, "pipe i/o error"}, {-37, "cancelled by user"}, {-38, "access denied"},
    {-39, "child process failed"}, {-40, "unknown error"},
    // Requester words.
    {-400, "Error"}, {-401, "Warning"}, {-402, "Ok"}, {-403, "error code"}, {-404, "Cancel"},
    {-405, "Open"}, {-406, "Save"}, {-407, "Abort"}, {-408, "Retry"}, {-409, "Ignore"},
    {-410, "Yes"}, {-411, "No"},
    // Key names: the long name, then the short one at the next lower id.
    {-500, "Unknown"},
    {-502, "Left"}, {-503, "Left"}, {-504, "Right"}, {-505, "Right"},
    {-506, "Up"}, {-507, "Up"}, {-508, "Down"}, {-509, "Down"},
    {-510, "Middle"}, {-511, "Middle"}, {-512, "Shift"}, {-513, "Shft"},
    {-514, "Alt"}, {-515, "Alt"}, {-516, "Control"}, {-517, "Ctrl"},
    {-518, "Backspace"}, {-519, "Backspace"}, {-520, "Tab"}, {-521, "Tab"},
    {-522, "Clear"}, {-523, "Clear"}, {-524, "Return"}, {-525, "Ret"},
    {-526, "Pause"}, {-527, "Pause"}, {-528, "Capital lock"}, {-529, "Caps lock"},
    {-530, "Escape"}, {-531, "Esc"}, {-532, "Space"}, {-533, "Spc"},
    {-534, "Page up"}, {-535, "Pgup"}, {-536, "Page down"}, {-537, "Pgdn"},
    {-538, "End"}, {-539, "End"}, {-540, "Home"}, {-541, "Home"},
    {-542, "Left arrow"}, {-543, "Left arrow"}, {-544, "Right arrow"}, {-545, "Right arrow"},
    {-546, "Down arrow"}, {-547, "Down arrow"}, {-548, "Up arrow"}, {-549, "Up arrow"},
    {-550, "Insert"}, {-551, "Ins"}, {-552, "Delete"}, {-553, "Del"},
    {-554, "Number lock"}, {-555, "Num lock"}, {-556, "Scroll lock"}, {-557, "Scroll lock"},
    {-558, "F"}, {-559, "F"}, {-560, "Numeric pad"}, {-561, "Num"},
    {-562, "Left mouse"}, {-563, "Left mouse"}, {-564, "Right mouse"}, {-565, "Right mouse"},
    {-566, "Middle mouse"}, {-567, "Middle mouse"}, {-568, "Cancel"}, {-569, "Cancel"},
    {-570, "Select"}, {-571, "Select"}, {-572, "Execute"}, {-573, "Exe"},
    {-574, "Snapshot"}, {-575, "Snapshot"}, {-576, "Help"}, {-577, "Hlp"},
    {-578, "Multiply"}, {-579, "Mult"}, {-580, "Divide"}, {-581, "Div"},
    {-582, "Add"}, {-583, "Add"}, {-584, "Subtract"}, {-585, "Sub"},
    {-586, "Separator"}, {-587, "Sep"}, {-588, "Decimal"}, {-589, "Dec"},
    {-590, "Left menu"}, {-591, "Left menu"}, {-592, "Right menu"}, {-593, "Right menu"},
    {-594, "Apps"}, {-595, "Apps"}, {-596, "Process"}, {-597, "Proc"},
    {-598, "Mouse move"}, {-599, "Mouse move"}, {-600, "Mouse wheel up"}, {-601, "Wheel up"},
    {-602, "Mouse wheel down"}, {-603, "Wheel down"},
    // Network words.
    {-700, "Network"}, {-701, "Domain"}, {-702, "Server"},
    // The class system's requester.
    {-1000, "Unable to find external class"},
    // Editing words.
    {-1100, "Undo"}, {-1101, "Cut"}, {-1102, "Copy"}, {-1103, "Paste"}, {-1104, "Delete"},
    {-1105, "Select All"},
};
// clang-format on
static_assert(std::size(kBuiltInTexts) == 165, "165 built-in texts");

// GUIMsg returns this for an id with no entry, and for every id while the catalogue does not
// exist.
constexpr char kMissingText[] = "?????";
constexpr uint32_t kCatalogueGrowth = 100;

// Null until InitialiseGUIMsgs creates the array, and null again once free_catalogue has run.
// Every reader checks for null first.
Array* g_catalogue = nullptr;
// One more than the highest id ever set, and never less than 1. It only rises: setting id 5 makes
// it 6, while the negative built-in ids leave it at 1.
int32_t g_message_offset = 1;
// A flag, not a count. While it is set, SetGUIMsg skips tell_gui, and EndSetGUIMsg tells the GUI
// once for the whole batch.
bool g_batch_open = false;

CatalogueEntry* entry_of(uintptr_t item)
{
    return reinterpret_cast<CatalogueEntry*>(item);
}

// BSearch comparator. The key points to an id and the element points to an array slot holding an
// entry pointer. It compares rather than subtracts, because INT32_MIN minus 1 would overflow.
int32_t compare_id_with_entry(const void* key, const void* element)
{
    const int32_t id = *static_cast<const int32_t*>(key);
    const int32_t entry_id = entry_of(*static_cast<const uintptr_t*>(element))->id;
    return id < entry_id ? -1 : (id > entry_id ? 1 : 0);
}

// The halving search only works because add_entry always inserts in ascending id order.
CatalogueEntry* find_entry(int32_t id)
{
    if (g_catalogue == nullptr || g_catalogue->ar_Count == 0)
        return nullptr;
    const void* found =
        BSearch(&id, g_catalogue->ar_Items, static_cast<int32_t>(g_catalogue->ar_Count),
                sizeof(uintptr_t), compare_id_with_entry);
    return found != nullptr ? entry_of(*static_cast<const uintptr_t*>(found)) : nullptr;
}

// The index before which an entry of id belongs: that of the first entry whose id is
// greater.
uint32_t insertion_index(int32_t id)
{
    const uintptr_t* begin = g_catalogue->ar_Items;
    const uintptr_t* end = begin + g_catalogue->ar_Count;
    // partition_point needs a true-then-false split, which ascending order gives. With ids -40,
    // -2, -1, inserting -3 stops at -2, giving index 1.
    const uintptr_t* place =
        std::partition_point(begin, end, [id](uintptr_t item) { return entry_of(item)->id <= id; });
    return static_cast<uint32_t>(place - begin);
}

// The record takes text only on success. On false the caller still owns text and must free it.
[[nodiscard]] bool add_entry(int32_t id, char* text)
{
    auto* entry = static_cast<CatalogueEntry*>(AllocVec(sizeof(CatalogueEntry)));
    if (entry == nullptr)
        return false;
    entry->id = id;
    entry->text = text;
    const uint32_t count = g_catalogue->ar_Count;
    // An empty array takes index 0 without its items being read.
    ArrayInsert(g_catalogue, count == 0 ? 0 : insertion_index(id),
                reinterpret_cast<uintptr_t>(entry));
    // ArrayInsert reports failure only through an unchanged count, so the record is freed here.
    if (g_catalogue->ar_Count == count) {
        FreeVec(entry);
        return false;
    }
    return true;
}

void tell_gui()
{
    BroadcastGadgetChange(GadgetChangeGUIMsgs);
    RefreshAllWindows();
}

// The global is cleared before anything is freed, so lookups from then on find no catalogue
// instead of freed entries.
void free_catalogue()
{
    Array* catalogue = g_catalogue;
    g_catalogue = nullptr;
    if (catalogue == nullptr)
        return;
    for (uint32_t i = 0; i < catalogue->ar_Count; ++i) {
        CatalogueEntry* entry = entry_of(catalogue->ar_Items[i]);
        FreeStr(entry->text);
        FreeVec(entry);
    }
    ArrayDelete(catalogue);
}

}

namespace osmark {

void InitialiseGUIMsgs()
{
    g_catalogue = ArrayCreate();
    if (g_catalogue == nullptr)
        return;
    g_catalogue->ar_Growth = kCatalogueGrowth;
    // The built-in texts go in as one batch, so the GUI is told once rather than for each text.
    StartSetGUIMsg();
    for (const BuiltInText& text : kBuiltInTexts)
        SetGUIMsg(text.id, text.text);
    EndSetGUIMsg();
    AddExitProc(&LibraryExitList, free_catalogue);
}

}

extern "C" {

// The pointer stays the entry's own. A later SetGUIMsg of the same id frees it.
OSMARK_API const char* GUIMsg(int32_t id) noexcept
{
    const CatalogueEntry* entry = find_entry(id);
    return entry != nullptr ? entry->text : kMissingText;
}

// A null text is stored as an empty string. The result is 1 when stored and 0 on any failure, and
// failure leaves the catalogue as it was.
OSMARK_API int32_t SetGUIMsg(int32_t id, const char* text) noexcept
{
    if (g_catalogue == nullptr)
        return 0;
    // The copy comes first: when it fails, the entry keeps its old text.
    char* copy = AllocStr(0, text != nullptr ? text : "");
    if (copy == nullptr)
        return 0;
    // An existing id keeps its place in the order, so only its text is swapped.
    if (CatalogueEntry* entry = find_entry(id)) {
        FreeStr(entry->text);
        entry->text = copy;
    } else if (!add_entry(id, copy)) {
        FreeStr(copy);
        return 0;
    }
    // The test stops INT32_MAX + 1 from overflowing, so the offset stays at INT32_MAX.
    if (g_message_offset <= id)
        g_message_offset = id == INT32_MAX ? INT32_MAX : id + 1;
    if (!g_batch_open)
        tell_gui();
    return 1;
}

// Calls do not nest: one EndSetGUIMsg closes any number of starts.
OSMARK_API void StartSetGUIMsg(void) noexcept
{
    g_batch_open = true;
}

// Without an open batch nothing happens, so the GUI is not told twice.
OSMARK_API void EndSetGUIMsg(void) noexcept
{
    if (!g_batch_open)
        return;
    tell_gui();
    g_batch_open = false;
}

OSMARK_API int32_t GetGUIMsgOffset(void) noexcept
{
    return g_message_offset;
}
}

namespace {

bool is_space_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

// A line "<digits and blanks>:<text>" gives the number at its start and the text
// after the colon; any other line gives nothing.
[[nodiscard]] bool parse_message_line(const char* line, int64_t& number, const char*& text)
{
    // A line must begin with a digit. A line starting with a blank or a colon gives nothing.
    if (line[0] < '0' || line[0] > '9')
        return false;
    const char* c = line;
    // Blanks may lie between the digits and the colon.
    while ((*c >= '0' && *c <= '9') || is_space_or_tab(*c))
        ++c;
    if (*c != ':')
        return false;
    number = 0;
    // Only the leading run of digits counts. "12 3:Hi" gives 12 with text "Hi".
    for (const char* digit = line; *digit >= '0' && *digit <= '9'; ++digit) {
        number = number * 10 + (*digit - '0');
        // The 64-bit value stays at most INT32_MAX before each multiply, so it cannot overflow.
        // Larger numbers reject the line.
        if (number > INT32_MAX)
            return false;
    }
    text = c + 1;
    return true;
}

}

extern "C" {

// The result is 1 when at least one line was handed to SetGUIMsg, even if that call failed. A file
// that cannot be opened gives 0.
OSMARK_API int32_t ReadGUIMsgs(int32_t offset, const char* name) noexcept
{
    // The caller's batch is noted so that it can be reopened after this read ends its own.
    const bool batch_was_open = g_batch_open;
    const osmark::StreamOwner stream(Open(name, FileModeRead));
    if (stream == nullptr)
        return 0;
    char line[1024];
    bool any_set = false;
    while (FGets(stream.get(), line, sizeof line) != nullptr) {
        if (line[0] == '\0')
            continue;
        StrStrip(line, 'B');
        int64_t number = 0;
        const char* text = nullptr;
        if (!parse_message_line(line, number, text))
            continue;
        // The id is computed in 64 bits: offset 100 with line "5:Hi" gives 105. Sums outside the
        // 32-bit range are skipped.
        const int64_t id = number + offset;
        if (id < INT32_MIN || id > INT32_MAX)
            continue;
        // A batch opens only at the first usable line, so a file with none never touches the batch
        // or the GUI.
        if (!any_set) {
            StartSetGUIMsg();
            any_set = true;
        }
        SetGUIMsg(static_cast<int32_t>(id), text);
    }
    if (any_set) {
        // The GUI is told even when the caller had a batch open. StartSetGUIMsg then restores that
        // batch for the caller's own EndSetGUIMsg.
        EndSetGUIMsg();
        if (batch_was_open)
            StartSetGUIMsg();
    }
    return any_set ? 1 : 0;
}
}
