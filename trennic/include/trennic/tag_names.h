/*
 * Tag names: a process-wide table that names the 32-bit attribute tags of Osmark's
 * class system, which screen files store with their elements, and says how each tag's
 * data is to be read (its map number).
 *
 * The table is built when the library is loaded, with 183 built-in names (WA_Left
 * 0x80000064 first, dbPUSHABLE 0x83000015 last), and freed when it is unloaded; tag
 * files add to it. Entries are kept in the order they were added and never removed,
 * and look-ups take the first match: a built-in entry always wins over a later one of
 * the same id or name. When the table could not be made every look-up fails. The
 * table takes no lock: one thread at a time.
 */
#ifndef TRENNIC_TAG_NAMES_H
#define TRENNIC_TAG_NAMES_H

#include <stdint.h>

#include "trennic/api.h"

TRENNIC_BEGIN_DECLS

/* Map numbers: how a tag's data is read. Only the low byte counts. */
enum QXTagMaps {
    QXTagMapGeneric = 0, /* a number */
    QXTagMapString = 1,
    QXTagMapFont = 2,
    QXTagMapPicture = 3,
    QXTagMapData = 4,
    QXTagMapObject = 5,
    QXTagMapNone = 255 /* nothing is known of the data */
};

/* One entry of the table: one AllocVec block that holds its name too. */
typedef struct QXTagNameRec {
    uint32_t tn_ID;
    char* tn_Name; /* the entry's own copy, inside its block */
    int32_t tn_Map;
} QXTagNameRec;

/* The name of the first entry with the id; NULL when no entry has it. The name stays
 * valid while the library is loaded. */
TRENNIC_API const char* QX_TagNameFromID(uint32_t id) TRENNIC_NOEXCEPT;

/* The id of the first entry whose name equals name exactly (case-sensitive); 0 when
 * there is none or name is NULL. */
TRENNIC_API uint32_t QX_IDFromTagName(const char* name) TRENNIC_NOEXCEPT;

/* The map number (its low byte) of the first entry with the id; 255 when no entry has
 * it. */
TRENNIC_API uint8_t QX_MapNameFromID(uint32_t id) TRENNIC_NOEXCEPT;

/*
 * Adds the assignments of the tag file called name to the table. A tag file is text,
 * one statement a line (at most 511 characters; a longer line goes on as the next);
 * what follows the statement on its line is ignored. A statement is a C-like
 * assignment of a 32-bit integer expression, "NAME = expression", which adds NAME with
 * the value as its id and map 255; assignments chain ("A = B = 3" adds B, then A).
 * Expressions know + - * / % (with C's truncating division), unary minus, parentheses,
 * numbers with a base by prefix ("0x", "0b", a leading 0 for octal) and names, whose
 * value is their id (0 for a name the table lacks). Sums, products and negation wrap
 * around in 32 bits.
 *
 * A line adds nothing when its statement is in error: a directive ("#define"), a
 * string, a comment alone, an unknown character where an operand belongs, an operator
 * without its operand, a missing ")", or a division or remainder by 0 or of
 * -2147483648 by -1. A comment after a complete expression ends it ("X = 5 // five"
 * adds X = 5). Nothing happens when the file cannot be opened; a failed read ends it.
 */
TRENNIC_API void QX_ReadTagFile(const char* name) TRENNIC_NOEXCEPT;

TRENNIC_END_DECLS

#endif
