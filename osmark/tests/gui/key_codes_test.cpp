// Key names: keys with their qualifiers written as words or compact codes, and read back.

#include "osmark/gui_msgs.h"
#include "osmark/key_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks KeyCodeToString and StringToKeyCode against tables of key codes, qualifier masks and mode
// or flag bits. It covers long, short and compact names, the caps-lock cases, the buffer limit, a
// word taken from the message catalogue, and compact names read back by the parser. name_of fills
// its 64-byte array with 'x' before the call, so bytes the function did not write stay
// recognisable. It also checks that the returned length equals strlen of the result. The size
// argument lets a test give a smaller limit than the array really has.
std::string name_of(uint32_t key, uint32_t qualifiers, uint32_t mode, int32_t size = 64)
{
    char buffer[64];
    // Without this fill, leftover stack bytes could end the string by chance, and a wrong length
    // could still match strlen.
    std::memset(buffer, 'x', sizeof buffer);
    const int32_t length = KeyCodeToString(key, qualifiers, buffer, size, mode);
    // The answer counts the characters before the terminator, so "Shft-F5" must answer 7.
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(buffer)));
    return buffer;
}

TEST(KeyCodeToString, WritesQualifierWordsAndKeyNames)
{
    struct Row {
        uint32_t key;
        uint32_t qualifiers;
        uint32_t mode;
        const char* text;
    };
    constexpr uint32_t kKeyCode = KEYNAME_KEYCODE;
    // Each row is checked on its own, so no row depends on another. The expected texts show that
    // qualifier bits choose the words, for example 0x3 gives "Shift" and 0x5 gives two
    // side-specific words. A key code with no name still gets its qualifier words and the hyphen,
    // and 0xBA with no qualifiers comes out empty.
    const Row rows[] = {
        {116, 0x3, kKeyCode, "Shift-F5"},
        {116, 0x3, kKeyCode | KEYNAME_SHORT, "Shft-F5"},
        {116, 0x3, kKeyCode | KEYNAME_COMPACT, "s-f5"},
        {116, 0x5, kKeyCode, "Left Shift Left Control-F5"},
        {121, 0x4, kKeyCode | KEYNAME_COMPACT, "lc-f10"},
        {121, 0x22, kKeyCode | KEYNAME_COMPACT, "rsra-f10"},
        {'a', 0x400, 0, "Shift-a"},
        {'a', 0x401, 0, "a"},
        {'7', 0x400, 0, "7"},
        // As key codes only A to Z are letters: 116 is F5 and 97 the pad's 1, not 't'
        // and 'a', so caps lock leaves them unshifted.
        {0x4F, 0x400, kKeyCode, "Shift-O"},
        {0x4F, 0x401, kKeyCode, "o"},
        {116, 0x400, kKeyCode, "F5"},
        {97, 0x400, kKeyCode, "Numeric pad1"},
        {122, 0x401, kKeyCode, "Left Shift-F11"},
        {97, 0x400, kKeyCode | KEYNAME_COMPACT, "np1"},
        // The control key itself has no name: the word and the hyphen remain.
        {0x11, 0xC, kKeyCode, "Control-"},
        {0x4F, 0xC, kKeyCode | KEYNAME_SHORT, "Ctrl-o"},
        {0x4F, 0x3, kKeyCode, "Shift-O"},
        {100, 0, kKeyCode, "Numeric pad4"},
        {100, 0, kKeyCode | KEYNAME_SHORT, "Num4"},
        {65473, 0x1000, kKeyCode, "Left mouse-Left mouse3"},
        {65473, 0x5000, kKeyCode | KEYNAME_COMPACT, "LR-lm3"},
        {0xBA, 0, kKeyCode, ""},
        {0, 0x30, kKeyCode, "Alt-"},
        {7, 0, kKeyCode | KEYNAME_SHORT, "Wheel down"},
    };
    for (const Row& row : rows) {
        // Puts the expected text into every failure message, so the failing row can be found.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(name_of(row.key, row.qualifiers, row.mode), row.text);
    }
}

TEST(KeyCodeToString, NamesFollowTheCatalogue)
{
    // Saves the current catalogue text and sets a new one for the message that supplies the word
    // for qualifier 0xC. The string is restored at the end, so later tests see the catalogue
    // unchanged. A failed EXPECT does not return early, so the restore still runs.
    const std::string old = GUIMsg(-516);
    ASSERT_EQ(SetGUIMsg(-516, "Strg"), 1);
    EXPECT_EQ(name_of(116, 0xC, KEYNAME_KEYCODE), "Strg-F5");
    SetGUIMsg(-516, old.c_str());
}

TEST(KeyCodeToString, KeepsToTheBuffer)
{
    // A size of 4 leaves room for three characters and the terminator. A size of 1 holds the
    // terminator only. A null buffer answers 0 whatever size is given.
    EXPECT_EQ(name_of(116, 0x3, KEYNAME_KEYCODE, 4), "Shi");
    EXPECT_EQ(name_of(116, 0x3, KEYNAME_KEYCODE, 1), "");
    EXPECT_EQ(KeyCodeToString(116, 0x3, nullptr, 64, KEYNAME_KEYCODE), 0);
}

TEST(StringToKeyCode, ReadsPrefixesAndCompactCodes)
{
    struct Row {
        const char* text;
        uint32_t flags_in;
        int32_t answer;
        uint32_t key;
        uint32_t qualifiers;
        uint32_t flags_out;
    };
    constexpr uint32_t kPrefixes = KEYREAD_PREFIXES;
    constexpr uint32_t kKeyCode = KEYREAD_KEYCODE;
    // The answer is 1 when a key was read and 0 otherwise. On the way out the flags gain
    // KEYREAD_KEYCODE when the text named a key code rather than a character. For example, "s-a"
    // stays the character 'a', while "c-a" becomes key 'A' with the key-code bit set.
    const Row rows[] = {
        {"lc-f10", kPrefixes, 1, 121, 0x4, kPrefixes | kKeyCode},
        {"A", kPrefixes, 1, 'A', 0x3, kPrefixes},
        {"np4", kPrefixes, 1, 100, 0, kPrefixes | kKeyCode},
        {"np", kPrefixes, 0, 0, 0, kPrefixes},
        {"s-a", kPrefixes, 1, 'a', 0x3, kPrefixes},
        {"c-a", kPrefixes, 1, 'A', 0xC, kPrefixes | kKeyCode},
        {"rsLa-Esc", kPrefixes, 1, 27, 0x2 | 0x1000 | 0x30, kPrefixes | kKeyCode},
        // A character that is no prefix makes the whole text the key.
        {"tab", kPrefixes, 1, 9, 0, kPrefixes | kKeyCode},
        {"x-", kPrefixes, 0, 0, 0, kPrefixes},
        {"", kPrefixes, 0, 0, 0, kPrefixes},
        // Without prefixes only what follows a hyphen counts.
        {"Shift-B", 0, 1, 'B', 0x3, 0},
        {"Ctrl-F10", 0, 1, 121, 0, kKeyCode},
        // A stale key-code bit does not outlive the call.
        {"q", kPrefixes | kKeyCode, 1, 'q', 0, kPrefixes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char text[32];
        // Gives the call its own char array holding the row text; the longest row text fits in 32
        // bytes with its terminator.
        std::strcpy(text, row.text);
        uint32_t key = 0;
        uint32_t qualifiers = 0;
        uint32_t flags = row.flags_in;
        EXPECT_EQ(StringToKeyCode(text, &key, &qualifiers, &flags), row.answer);
        EXPECT_EQ(flags, row.flags_out);
        // On failure only the answer and the flags are checked, because key and qualifiers are
        // then not specified.
        if (row.answer == 0)
            continue;
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(qualifiers, row.qualifiers);
    }
}

TEST(StringToKeyCode, ReadsBackWhatCompactNamesWrite)
{
    // Round trip with qualifiers 0x24 over a spread of key codes, from 1 up to 65483. Each compact
    // name written into 16 bytes must parse back to the same key and mask. The flags pointer is
    // null, so the parser must work without one.
    for (const uint32_t key : {1u, 8u, 27u, 38u, 96u, 106u, 111u, 112u, 135u, 145u, 229u, 65483u}) {
        SCOPED_TRACE(key);
        char text[16];
        KeyCodeToString(key, 0x24, text, sizeof text, KEYNAME_KEYCODE | KEYNAME_COMPACT);
        uint32_t read = 0;
        uint32_t qualifiers = 0;
        ASSERT_EQ(StringToKeyCode(text, &read, &qualifiers, nullptr), 1);
        EXPECT_EQ(read, key);
        EXPECT_EQ(qualifiers, 0x24u);
    }
}

}
