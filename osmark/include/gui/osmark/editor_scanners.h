/*
 * Scanner modules of the text editor gadget "editgclass": what a module writer needs.
 *
 * A scanner is a dynamic library in the folder
 * "ENV:\system\classes\gadgets\editgclass\scanners", loaded by the editor's command
 * `open_scanner NAME` (the file NAME in that folder). It cuts the editor's lines into
 * style runs (syntax colouring), describes its styles, answers the editor's questions
 * and may take over the `match` command. It exports, with C linkage, the entry points
 * below under exactly these names; all but ScanMatch are required, and a module that
 * lacks one of them is refused.
 *
 * Every entry point gets the editor object and the editor's instance data first. The
 * instance data is opaque: pass it back unchanged. A scanner reads the lines that it is
 * given (EditLine) and fills their runs; it may call Osmark's exported functions (the
 * runs are a PagedArray: append to them with PagedArrayAdd), which the program that
 * loads it provides.
 */
#ifndef OSMARK_EDITOR_SCANNERS_H
#define OSMARK_EDITOR_SCANNERS_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/paged_array.h"
#include "osmark/raster_ports.h"

OSMARK_BEGIN_DECLS

/* Styles of the editor's own; a scanner's element styles are any other numbers. */
#define EDIT_STYLE_TEXT 0            /* plain text */
#define EDIT_STYLE_PROTECTED (-1)    /* a protected line (EDIT_LINE_PROTECTED) */
#define EDIT_STYLE_SELECTION (-2)    /* the selection */
#define EDIT_STYLE_COMMAND_LINE (-3) /* the command line */
#define EDIT_STYLE_MARKED (-4)       /* a line with EDIT_LINE_MARKED */

/* Bits of EditLine.flags that a scanner may read. */
#define EDIT_LINE_PROTECTED 0x1u
#define EDIT_LINE_MARKED 0x2u

/* One run of a line: length characters in one style, width pixels wide. */
typedef struct EditStyleRun {
    int32_t style;
    int32_t length;
    int32_t width;
} EditStyleRun;

/* A line of the text, or the line being edited. The text is NUL-terminated and length
 * characters long; runs hold EditStyleRun records that cover the text from its start. */
typedef struct EditLine {
    uint32_t flags;
    int32_t length;
    char* text;
    int32_t width; /* pixels of the whole line */
    PagedArray* runs;
} EditLine;

/* GetScanData queries. */
#define EDIT_SCAN_LINE_HEIGHT 1 /* pixels from one line to the next */

/* "OpenScanner": once after loading; 0 accepts, anything else refuses and the module is
 * unloaded again without a call of CloseScanner. */
typedef int32_t (*EditOpenScannerFunc)(Object* editor, void* data);
/* "CloseScanner": before the module is unloaded (by `close_scanner`, by the next
 * `open_scanner`, or when the editor is disposed of, its lines already gone). The result
 * is not read. */
typedef int32_t (*EditCloseScannerFunc)(Object* editor, void* data);
/* "SetupScanner": by `setup_scanner`; every line is scanned again afterwards. The result is
 * not read. */
typedef int32_t (*EditSetupScannerFunc)(Object* editor, void* data);
/* "ScanLine": each time a line is scanned. The line's runs are empty; the scanner appends
 * runs that cover the text and sets the line's width. A line left without runs becomes
 * one run of the editor's default style. The result is not read. */
typedef int32_t (*EditScanLineFunc)(Object* editor, void* data, EditLine* line);
/* "GetElementStyle": the look of a style (any style, the editor's own too): the text and
 * background colours and the font (NULL: the editor's font). 0 when it filled all
 * three; anything else leaves the style to the editor's table. */
typedef int32_t (*EditGetElementStyleFunc)(Object* editor, void* data, int32_t style,
                                           Colour* text_pen, Colour* back_pen,
                                           struct TextFont** font);
/* "GetScanData": a value the editor asks for (EDIT_SCAN_LINE_HEIGHT); 0 when it answered
 * through value, anything else when it has no answer. */
typedef int32_t (*EditGetScanDataFunc)(Object* editor, void* data, int32_t query, int32_t* value);
/* "ScanMatch" (optional): the `match` command; 0 when it did the matching, anything else
 * lets the editor match brackets and comments itself. */
typedef int32_t (*EditScanMatchFunc)(Object* editor, void* data);

OSMARK_END_DECLS

#endif
