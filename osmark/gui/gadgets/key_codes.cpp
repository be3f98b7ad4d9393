// Key codes and their names: the key table made at start-up, and the conversions of a
// key with its qualifiers to text and back.

#include "osmark/key_codes.h"

#include "osmark/array.h"
#include "osmark/exit_list.h"
#include "osmark/gui_msgs.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "gui/gui_thread.h"

#include <cstdio>
#include <cstring>

namespace {

// A run of rows: count key codes from first (or the codes listed), with their names,
// variants and compact codes.
struct KeyRow {
    // The key code the row stands for; the conversions look a row up by it.
    uint32_t key;
    // The number written after the name in word mode, or -1 for none; "f10" has variant 10 and
    // gets "10" appended to its name.
    int32_t variant;
    // A message id handed to GUIMsg for the key's name; put_word uses the id one below it for the
    // short form.
    int32_t name;
    // Up to three characters that InitialiseKeyCodes packs into kc_Compact and StringToKeyCode
    // matches against.
    const char* compact;
};

// Row order decides which row wins when two rows share a key code or a compact code, since both
// lookups return the first match.
constexpr KeyRow kKeyRows[] = {
    {1, -1, -562, "lmb"},    {2, -1, -564, "rmb"},    {3, -1, -568, "can"},
    {4, -1, -566, "mmb"},    {5, -1, -598, "mmo"},    {6, -1, -600, "wup"},
    {7, -1, -602, "wdo"},    {65472, 2, -562, "lm2"}, {65473, 3, -562, "lm3"},
    {65474, 4, -562, "lm4"}, {65475, 5, -562, "lm5"}, {65476, 2, -564, "rm2"},
    {65477, 3, -564, "rm3"}, {65478, 4, -564, "rm4"}, {65479, 5, -564, "rm5"},
    {65480, 2, -566, "mm2"}, {65481, 3, -566, "mm3"}, {65482, 4, -566, "mm4"},
    {65483, 5, -566, "mm5"}, {8, -1, -518, "bac"},    {9, -1, -520, "tab"},
    {12, -1, -522, "cle"},   {13, -1, -524, "ret"},   {19, -1, -526, "pau"},
    {27, -1, -530, "esc"},   {32, -1, -532, "spa"},   {33, -1, -534, "pri"},
    {34, -1, -536, "nex"},   {35, -1, -538, "end"},   {36, -1, -540, "hom"},
    {37, -1, -542, "lef"},   {38, -1, -548, "up"},    {39, -1, -544, "rig"},
    {40, -1, -546, "dow"},   {41, -1, -570, "sel"},   {43, -1, -572, "exe"},
    {44, -1, -574, "sna"},   {45, -1, -550, "ins"},   {46, -1, -552, "del"},
    {47, -1, -576, "hel"},   {96, 0, -560, "np0"},    {97, 1, -560, "np1"},
    {98, 2, -560, "np2"},    {99, 3, -560, "np3"},    {100, 4, -560, "np4"},
    {101, 5, -560, "np5"},   {102, 6, -560, "np6"},   {103, 7, -560, "np7"},
    {104, 8, -560, "np8"},   {105, 9, -560, "np9"},   {106, -1, -578, "np*"},
    {107, -1, -582, "np+"},  {108, -1, -586, "sep"},  {109, -1, -584, "np-"},
    {110, -1, -588, "np."},  {111, -1, -580, "np/"},  {112, 1, -558, "f1"},
    {113, 2, -558, "f2"},    {114, 3, -558, "f3"},    {115, 4, -558, "f4"},
    {116, 5, -558, "f5"},    {117, 6, -558, "f6"},    {118, 7, -558, "f7"},
    {119, 8, -558, "f8"},    {120, 9, -558, "f9"},    {121, 10, -558, "f10"},
    {122, 11, -558, "f11"},  {123, 12, -558, "f12"},  {124, 13, -558, "f13"},
    {125, 14, -558, "f14"},  {126, 15, -558, "f15"},  {127, 16, -558, "f16"},
    {128, 17, -558, "f17"},  {129, 18, -558, "f18"},  {130, 19, -558, "f19"},
    {131, 20, -558, "f20"},  {132, 21, -558, "f21"},  {133, 22, -558, "f22"},
    {134, 23, -558, "f23"},  {135, 24, -558, "f24"},  {144, -1, -554, "num"},
    {20, -1, -528, "cap"},   {145, -1, -556, "scr"},  {91, -1, -590, "lme"},
    {92, -1, -592, "rme"},   {93, -1, -594, "app"},   {229, -1, -596, "pro"},
};
// The count has to be changed with the table, so a row added or dropped by mistake fails the
// build.
static_assert(sizeof kKeyRows / sizeof kKeyRows[0] == 87, "one row per key of the table");

// The key table: one KeyCodeRec block per row of kKeyRows that could be had. Made at
// start-up, before any other thread, and freed at unload; read on the GUI thread
// (gui/gui_thread.h) by the conversions, which check it.
struct KeyTable {
    // Holds pointers stored as uintptr_t, one per KeyCodeRec allocated with AllocVec; null before
    // start-up, after unload, or when ArrayCreate failed.
    Array* rows;
};

KeyTable& key_table()
{
    // constinit makes the null start value fixed at compile time, so no first-call initialisation
    // runs for it.
    constinit static KeyTable table{nullptr};
    return table;
}

// Each qualifier group has two bits, and the lower one is the left side: shift is 0x1 left and 0x2
// right, control 0x4 and 0x8, alt 0x10 and 0x20.
constexpr uint32_t kShift = 0x3;
constexpr uint32_t kControl = 0xC;
constexpr uint32_t kAlt = 0x30;
constexpr uint32_t kCapsLock = 0x400;
// These three arrays are read by the same index, so a button bit, its word and its letter have to
// stay in the same order.
constexpr uint32_t kMouseButtons[] = {0x1000, 0x2000, 0x4000};
// The words of the three mouse buttons: the table's own names.
constexpr int32_t kMouseWords[] = {-562, -566, -564};
constexpr char kMouseLetters[] = {'L', 'M', 'R'};
// Message ids for the side words and the group words; put_word may use the id one below each.
constexpr int32_t kLeftWord = -502;
constexpr int32_t kRightWord = -504;
constexpr int32_t kShiftWord = -512;
constexpr int32_t kAltWord = -514;
constexpr int32_t kControlWord = -516;
// The shift, control and alt keys themselves have no name of their own.
constexpr uint32_t kQualifierKeys[] = {0x10, 0x11, 0x12};

// Puts the first three characters into the top three bytes and leaves the low byte zero: "f10"
// gives 'f'<<24 | '1'<<16 | '0'<<8, and "up" leaves the byte for its third character zero.
constexpr uint32_t pack_compact(const char* text, size_t length)
{
    uint32_t packed = 0;
    for (size_t i = 0; i < 3; ++i) {
        const auto byte = i < length ? static_cast<unsigned char>(text[i]) : 0u;
        // Positions past length stay zero, so a short code equals the same code read from text of
        // that length.
        packed |= static_cast<uint32_t>(byte) << (24 - 8 * i);
    }
    return packed;
}

// Registered on the exit list; it also clears the pointer, so a later lookup finds an empty table
// instead of freed rows.
void free_key_table()
{
    KeyTable& table = key_table();
    if (table.rows == nullptr)
        return;
    // Frees each row before the array itself, because the array only holds the rows' addresses.
    for (uint32_t i = 0; i < ArrayGetCount(table.rows); ++i)
        FreeVec(reinterpret_cast<void*>(ArrayGet(table.rows, i)));
    ArrayDelete(table.rows);
    table.rows = nullptr;
}

const KeyCodeRec* row_of_key(uint32_t key)
{
    KeyTable& table = key_table();
    // A table that was never made counts as empty, so the lookup returns null instead of reading
    // through a null array.
    const uint32_t count = table.rows != nullptr ? ArrayGetCount(table.rows) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* row = reinterpret_cast<const KeyCodeRec*>(ArrayGet(table.rows, i));
        // Linear search that stops at the first row with this key code.
        if (row->kc_KeyCode == key)
            return row;
    }
    return nullptr;
}

const KeyCodeRec* row_of_compact(uint32_t compact)
{
    KeyTable& table = key_table();
    const uint32_t count = table.rows != nullptr ? ArrayGetCount(table.rows) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* row = reinterpret_cast<const KeyCodeRec*>(ArrayGet(table.rows, i));
        if (row->kc_Compact == compact)
            return row;
    }
    return nullptr;
}

bool is_letter(uint32_t key)
{
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

bool is_alphanumeric(uint32_t key)
{
    return is_letter(key) || (key >= '0' && key <= '9');
}

// Whether caps lock shifts the key: a letter. Of the key codes only A to Z are letters;
// those of 'a' to 'z' are the numeric pad's keys and function keys.
bool is_caps_letter(uint32_t key, uint32_t mode)
{
    if ((mode & KEYNAME_KEYCODE) != 0)
        return key >= 'A' && key <= 'Z';
    return is_letter(key);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Text written into the caller's buffer, cut to its size; the length counts what was
// written.
class Writer {
public:
    // A zero or negative size drops the buffer, so nothing is written and finish returns 0.
    Writer(char* buffer, int32_t size) : m_buffer(size > 0 ? buffer : nullptr), m_size(size) {}

    void put(char c)
    {
        // Keeps one byte free for the terminator: with size 4, "abcdef" leaves "abc" and a length
        // of 3.
        if (m_buffer != nullptr && m_length + 1 < m_size)
            m_buffer[m_length++] = c;
    }
    void put(const char* text)
    {
        for (; text != nullptr && *text != '\0'; ++text)
            put(*text);
    }
    // The short form is the message one id below the long one.
    void put_word(int32_t id, bool short_words) { put(GUIMsg(short_words ? id - 1 : id)); }
    void blank_if_written()
    {
        // Separates words with one blank, but puts none before the first one.
        if (m_written)
            put(' ');
        m_written = true;
    }
    void mark_written() { m_written = true; }
    bool wrote() const { return m_written; }
    int32_t finish()
    {
        // m_length is always below m_size here, so the terminator fits inside the buffer.
        if (m_buffer != nullptr)
            m_buffer[m_length] = '\0';
        return m_length;
    }

private:
    char* m_buffer;
    int32_t m_size;
    int32_t m_length = 0;
    bool m_written = false;
};

// One qualifier group in words: both bits the word, one bit its side and the word.
void put_group_words(Writer& out, uint32_t qualifiers, uint32_t group, int32_t word,
                     bool short_words)
{
    // Only this group's two bits count; for example, 0x4 with the control group gives the left
    // side word followed by the control word.
    const uint32_t bits = qualifiers & group;
    if (bits == 0)
        return;
    out.blank_if_written();
    if (bits != group) {
        // The lower of the group's two bits: for control 0xC & 0x6 = 0x4.
        const uint32_t left = group & (group >> 1);
        out.put_word((bits & left) != 0 ? kLeftWord : kRightWord, short_words);
        out.put(' ');
    }
    out.put_word(word, short_words);
}

// One qualifier group as a compact code: the letter, after its side for one bit.
void put_group_compact(Writer& out, uint32_t qualifiers, uint32_t group, char letter)
{
    // Unlike the word form, nothing separates groups, so the letters run together: "lc", "sa",
    // "rsc".
    const uint32_t bits = qualifiers & group;
    if (bits == 0)
        return;
    if (bits != group) {
        const uint32_t left = group & (group >> 1);
        // One bit set gives a side letter before the group's letter; both bits set give the letter
        // alone.
        out.put((bits & left) != 0 ? 'l' : 'r');
    }
    out.put(letter);
    out.mark_written();
}

void put_key(Writer& out, uint32_t key, uint32_t qualifiers, uint32_t mode)
{
    // Key 0 writes no key, so a text made of qualifiers alone ends with the hyphen.
    if (key == 0)
        return;
    // Without KEYNAME_KEYCODE the key is a character, and only printable ASCII from 0x20 to 0x7E
    // is written.
    if ((mode & KEYNAME_KEYCODE) == 0) {
        if (key >= 0x20 && key < 0x7F)
            out.put(static_cast<char>(key));
        return;
    }
    // These key codes are already shown by their qualifier prefix, so they add nothing after it.
    for (const uint32_t own : kQualifierKeys) {
        if (key == own)
            return;
    }
    if (const KeyCodeRec* row = row_of_key(key); row != nullptr) {
        if ((mode & KEYNAME_COMPACT) != 0) {
            // Writes the bytes from the top down, skipping zero bytes, so a two-letter code like
            // "up" has no trailing gap.
            for (int shift = 24; shift >= 8; shift -= 8) {
                const auto c = static_cast<char>((row->kc_Compact >> shift) & 0xFF);
                if (c != '\0')
                    out.put(c);
            }
        } else {
            out.put_word(row->kc_NameID, (mode & KEYNAME_SHORT) != 0);
            // In word mode the variant number follows the name directly, with no blank between
            // them.
            if (row->kc_Variant >= 0) {
                char number[12];
                std::snprintf(number, sizeof number, "%d", static_cast<int>(row->kc_Variant));
                out.put(number);
            }
        }
        return;
    }
    if (is_alphanumeric(key)) {
        const auto c = static_cast<char>(key);
        out.put((qualifiers & kShift) != 0 ? upper(c) : lower(c));
    }
}

// The qualifier prefixes of a text up to its first hyphen; false when a character adds
// nothing or no hyphen ends them. *key_text is then what follows the hyphen.
[[nodiscard]] bool read_prefixes(const char* text, uint32_t& qualifiers, const char*& key_text)
{
    uint32_t found = 0;
    int side = 0; // 0 none, 1 left, 2 right
    // The side set by a preceding 'l' or 'r' applies only to the next group letter, because it is
    // reset after each use.
    const auto sided = [&side](uint32_t left) {
        // With no side both bits are set: 's' gives 0x3, "ls" gives 0x1 and "rs" gives 0x2.
        const uint32_t bits = side == 1 ? left : side == 2 ? left << 1 : left * 3;
        side = 0;
        return bits;
    };
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
        // The first hyphen ends the prefixes: "lc-F10" gives 0x4 and leaves "F10" as the key text.
        case '-':
            qualifiers = found;
            key_text = c + 1;
            return true;
        // A side letter followed by a hyphen has no effect, so "l-x" reads as no qualifiers.
        case 'l':
            side = 1;
            break;
        case 'r':
            side = 2;
            break;
        case 's':
            found |= sided(0x1);
            break;
        case 'c':
            found |= sided(0x4);
            break;
        case 'a':
            found |= sided(0x10);
            break;
        case 'L':
            found |= 0x1000;
            break;
        case 'M':
            found |= 0x2000;
            break;
        case 'R':
            found |= 0x4000;
            break;
        // Any other character means the text is no prefix list, and the caller then reads the
        // whole text as the key.
        default:
            return false;
        }
    }
    // Reaching the end with no hyphen also fails, so "sc" is read as a key name instead of as
    // qualifiers.
    return false;
}

}

extern "C" {

OSMARK_API void InitialiseKeyCodes(void) noexcept
{
    KeyTable& table = key_table();
    // Registered before the array is made, so unload frees whatever was built even after a partial
    // failure.
    AddExitProc(&LibraryExitList, free_key_table);
    table.rows = ArrayCreate();
    if (table.rows == nullptr)
        return;
    for (const KeyRow& source : kKeyRows) {
        auto* row = static_cast<KeyCodeRec*>(AllocVec(sizeof(KeyCodeRec)));
        // A row that cannot be had is left out.
        if (row == nullptr)
            continue;
        *row = KeyCodeRec{source.key, source.variant, source.name,
                          pack_compact(source.compact, std::strlen(source.compact))};
        // A negative result from ArrayAdd means the row was not stored, so it is freed here and
        // the table simply has fewer rows.
        if (ArrayAdd(table.rows, reinterpret_cast<uintptr_t>(row)) < 0)
            FreeVec(row);
    }
}

OSMARK_API int32_t KeyCodeToString(uint32_t key, uint32_t qualifiers, char* buffer, int32_t size,
                                   uint32_t mode) noexcept
{
    // Reads the key table, which is only used on the GUI thread.
    OSMARK_GUI_THREAD_ONLY();
    // The returned length is what fitted in the buffer, not the length the full text would need.
    Writer out(buffer, size);
    // Caps lock turns the shift of a letter over.
    if ((qualifiers & kCapsLock) != 0 && is_caps_letter(key, mode))
        qualifiers = (qualifiers & kShift) != 0 ? qualifiers & ~kShift : qualifiers | kShift;
    // Word mode writes shift, alt and control groups in that order, then the mouse buttons, each
    // separated by a blank.
    const bool short_words = (mode & KEYNAME_SHORT) != 0;
    if ((mode & KEYNAME_COMPACT) == 0) {
        put_group_words(out, qualifiers, kShift, kShiftWord, short_words);
        put_group_words(out, qualifiers, kAlt, kAltWord, short_words);
        put_group_words(out, qualifiers, kControl, kControlWord, short_words);
        for (size_t i = 0; i < 3; ++i) {
            if ((qualifiers & kMouseButtons[i]) != 0) {
                out.blank_if_written();
                out.put_word(kMouseWords[i], short_words);
            }
        }
    } else {
        // Compact codes run together: "lc-f10".
        put_group_compact(out, qualifiers, kShift, 's');
        // The order matches the word mode; mark_written inside the call makes the hyphen follow.
        put_group_compact(out, qualifiers, kAlt, 'a');
        put_group_compact(out, qualifiers, kControl, 'c');
        for (size_t i = 0; i < 3; ++i) {
            if ((qualifiers & kMouseButtons[i]) != 0) {
                out.put(kMouseLetters[i]);
                out.mark_written();
            }
        }
    }
    // The hyphen separates qualifiers from the key, so a key with no qualifiers is written without
    // it.
    if (out.wrote())
        out.put('-');
    // Gets the qualifiers after the caps lock flip, so a letter's case follows the flipped shift.
    put_key(out, key, qualifiers, mode);
    return out.finish();
}

OSMARK_API int32_t StringToKeyCode(char* text, uint32_t* key, uint32_t* qualifiers,
                                   uint32_t* flags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // A null or empty text converts to nothing, and the outputs stay unchanged.
    if (text == nullptr || text[0] == '\0')
        return 0;
    // The key-code flag is cleared up front, so it only reports what this call found.
    if (flags != nullptr)
        *flags &= ~KEYREAD_KEYCODE;
    const char* reading = text;
    // A null flags pointer takes the prefix path below.
    if (flags != nullptr && (*flags & KEYREAD_PREFIXES) == 0) {
        // Without prefixes, only what follows a hyphen counts.
        if (char* hyphen = std::strchr(text, '-'); hyphen != nullptr && hyphen[1] != '\0') {
            *hyphen = '\0';
            // The caller's text is cut at the hyphen, so it is changed. A lone "-" is not split
            // and is read as the key '-'.
            reading = hyphen + 1;
        }
        // A single character becomes the key directly, and an upper-case letter also gets both
        // shift bits: "A" gives key 'A' with 0x3.
        if (std::strlen(reading) == 1) {
            const char c = reading[0];
            if (key != nullptr)
                *key = static_cast<unsigned char>(c);
            if (qualifiers != nullptr)
                *qualifiers = c >= 'A' && c <= 'Z' ? kShift : 0;
            return 1;
        }
    }
    uint32_t found = 0;
    const char* key_text = reading;
    // A one-character text is never read as prefixes; for a longer one, failed prefixes leave the
    // whole text as the key name.
    if (std::strlen(reading) >= 2 && !read_prefixes(reading, found, key_text)) {
        found = 0;
        key_text = reading;
    }
    uint32_t code = 0;
    bool is_key_code = false;
    const size_t length = std::strlen(key_text);
    // A single key character is a character code; with control it is turned to upper case, so
    // "c-x" gives key 'X'.
    if (length == 1) {
        char c = key_text[0];
        if (c >= 'A' && c <= 'Z')
            found |= kShift;
        // Shift is decided before this upper-casing, so "c-x" gets control alone and "c-X" gets
        // control plus shift.
        if ((found & kControl) != 0)
            c = upper(c);
        code = static_cast<unsigned char>(c);
    } else if (length > 1) {
        // The lookup lower-cases the first three characters, so "F10" matches the table's "f10"
        // (code 121).
        char packed[3] = {};
        for (size_t i = 0; i < 3 && i < length; ++i)
            packed[i] = lower(key_text[i]);
        // The code is packed from at most three characters, the same way InitialiseKeyCodes built
        // kc_Compact.
        const KeyCodeRec* row = row_of_compact(pack_compact(packed, length < 3 ? length : 3));
        if (row == nullptr)
            return 0;
        code = row->kc_KeyCode;
        is_key_code = true;
    }
    // An empty key text, as after "s-", gives code 0 and the call fails.
    if (code == 0)
        return 0;
    if (key != nullptr)
        *key = code;
    if (qualifiers != nullptr)
        *qualifiers = found;
    // The key-code flag is set when the key came from the table or control was given, and left
    // clear for a plain character.
    if (flags != nullptr && (is_key_code || (found & kControl) != 0))
        *flags |= KEYREAD_KEYCODE;
    return 1;
}
}
