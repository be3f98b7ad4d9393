/*
 * Key codes and key names: keys, mouse buttons and their qualifiers as text, for the
 * shortcuts of menu items and for key bindings.
 *
 * A key is a key code (the platform's virtual-key code, or one of the codes below for
 * mouse buttons, the wheel and repeated clicks) or a character. Qualifiers are the bits
 * of osmark/messages.h, with the sides told apart: 0x1 left and 0x2 right shift, 0x4
 * left and 0x8 right control, 0x10 left and 0x20 right alt. Names come from the message
 * catalogue (GUIMsg), so they follow its language; the table that links key codes,
 * their names and their compact codes ("f5", "np4", "lmb") is made when the library
 * starts. Everything here belongs to the GUI thread.
 */
#ifndef OSMARK_KEY_CODES_H
#define OSMARK_KEY_CODES_H

#include "osmark/api.h"

OSMARK_BEGIN_DECLS

/* One row of the key table. */
typedef struct KeyCodeRec {
    uint32_t kc_KeyCode;
    int32_t kc_Variant;  /* written after the name (the 5 of "F5"), or -1 */
    int32_t kc_NameID;   /* catalogue id of the long name; the short one is one lower */
    uint32_t kc_Compact; /* up to three lower-case characters, the first in the top byte */
} KeyCodeRec;

/* Key codes of the mouse: buttons, moves, the wheel, and a button clicked 2 to 5 times in
 * a row (the first of four codes each). */
#define KEYCODE_LEFTMOUSE 1u
#define KEYCODE_RIGHTMOUSE 2u
#define KEYCODE_MIDDLEMOUSE 4u
#define KEYCODE_MOUSEMOVE 5u
#define KEYCODE_WHEELUP 6u
#define KEYCODE_WHEELDOWN 7u
#define KEYCODE_LEFTCLICKS 65472u
#define KEYCODE_RIGHTCLICKS 65476u
#define KEYCODE_MIDDLECLICKS 65480u

/* Modes of KeyCodeToString. */
#define KEYNAME_SHORT 0x1u   /* short words ("Shft", "Ctrl") */
#define KEYNAME_KEYCODE 0x2u /* the key is a key code, else a character */
#define KEYNAME_COMPACT 0x4u /* compact codes ("lc-f10") */

/* Flags of StringToKeyCode. */
#define KEYREAD_KEYCODE 0x2u  /* on return: the key is a key code */
#define KEYREAD_PREFIXES 0x4u /* on entry: qualifier prefixes are read */

/*
 * Writes the text of a key and its qualifiers into buffer (at most size - 1 characters
 * and a terminator; a NULL buffer counts as size 0): the qualifier words (shift, alt,
 * control, mouse buttons, a side word before each one-sided qualifier), a hyphen, and
 * the key's name. Caps lock (0x400) turns the shift of a letter over. Answers the
 * number of characters written.
 */
OSMARK_API int32_t KeyCodeToString(uint32_t key, uint32_t qualifiers, char* buffer, int32_t size,
                                   uint32_t mode) OSMARK_NOEXCEPT;
/*
 * Reads a key description: with KEYREAD_PREFIXES (or no flags word), prefixes up to a
 * hyphen ("l"/"r" the side of the next of "s" shift, "c" control, "a" alt; "L", "M", "R"
 * mouse buttons), then the key: one character (upper case adds shift) or a compact code
 * of the table. Without KEYREAD_PREFIXES only the part after a hyphen is read (the text
 * is cut at the hyphen). 1 with the key and qualifiers stored (KEYREAD_KEYCODE set in
 * *flags for a key code, and for any key with control), else 0 (an empty text, an
 * unknown code).
 */
OSMARK_API int32_t StringToKeyCode(char* text, uint32_t* key, uint32_t* qualifiers,
                                   uint32_t* flags) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
