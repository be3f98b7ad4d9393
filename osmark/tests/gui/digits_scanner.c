/*
 * A scanner module for the editor's scanner tests, written as a module writer would:
 * in C, against the module header alone, with Osmark's functions left for the program
 * that loads it. Every run of digits is one run of its own style (DIGITS_STYLE), other
 * text style 0; each character is DIGITS_CELL pixels wide; the line height is 20 (unless
 * a test asks for another). It
 * describes its own style and leaves the editor's styles to the editor.
 *
 * Built twice: as "digits" with all seven entry points, and with
 * DIGITS_SCANNER_WITHOUT_SCAN_LINE as "no_scan_line", which lacks ScanLine. The tests
 * steer and watch it through the digits_scanner_* functions of the same loaded file.
 */
#include "osmark/editor_scanners.h"

#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#define DIGITS_STYLE 1
#define DIGITS_CELL 10
#define DIGITS_LINE_HEIGHT 20
#define DIGITS_TEXT_PEN 0x0000C0u
#define DIGITS_BACK_PEN 0xF0F0F0u

static int g_refuse_open;
static int32_t g_line_height = DIGITS_LINE_HEIGHT;
static int g_take_match;
static int g_opens, g_closes, g_setups, g_matches;

EXPORT void digits_scanner_refuse_open(int refuse)
{
    g_refuse_open = refuse;
}

EXPORT void digits_scanner_line_height(int32_t height)
{
    g_line_height = height;
}

EXPORT void digits_scanner_take_match(int take)
{
    g_take_match = take;
}

/* How often an entry point was called: "OpenScanner", "CloseScanner", "SetupScanner" or
 * "ScanMatch"; -1 for any other name. */
EXPORT int digits_scanner_calls(const char* entry)
{
    if (strcmp(entry, "OpenScanner") == 0)
        return g_opens;
    if (strcmp(entry, "CloseScanner") == 0)
        return g_closes;
    if (strcmp(entry, "SetupScanner") == 0)
        return g_setups;
    if (strcmp(entry, "ScanMatch") == 0)
        return g_matches;
    return -1;
}

EXPORT int32_t OpenScanner(Object* editor, void* data)
{
    (void)editor;
    (void)data;
    ++g_opens;
    return g_refuse_open ? 1 : 0;
}

EXPORT int32_t CloseScanner(Object* editor, void* data)
{
    (void)editor;
    (void)data;
    ++g_closes;
    return 0;
}

EXPORT int32_t SetupScanner(Object* editor, void* data)
{
    (void)editor;
    (void)data;
    ++g_setups;
    return 0;
}

#ifndef DIGITS_SCANNER_WITHOUT_SCAN_LINE
static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

EXPORT int32_t ScanLine(Object* editor, void* data, EditLine* line)
{
    int32_t start = 0;
    (void)editor;
    (void)data;
    line->width = 0;
    while (start < line->length) {
        const int digits = is_digit(line->text[start]);
        int32_t end = start + 1;
        EditStyleRun run;
        while (end < line->length && is_digit(line->text[end]) == digits)
            ++end;
        run.style = digits ? DIGITS_STYLE : EDIT_STYLE_TEXT;
        run.length = end - start;
        run.width = run.length * DIGITS_CELL;
        if (PagedArrayAdd(line->runs, &run) < 0)
            return -1;
        line->width += run.width;
        start = end;
    }
    return 0;
}
#endif

EXPORT int32_t GetElementStyle(Object* editor, void* data, int32_t style, Colour* text_pen,
                               Colour* back_pen, struct TextFont** font)
{
    (void)editor;
    (void)data;
    if (style != DIGITS_STYLE)
        return 1;
    *text_pen = DIGITS_TEXT_PEN;
    *back_pen = DIGITS_BACK_PEN;
    *font = NULL;
    return 0;
}

EXPORT int32_t GetScanData(Object* editor, void* data, int32_t query, int32_t* value)
{
    (void)editor;
    (void)data;
    if (query != EDIT_SCAN_LINE_HEIGHT)
        return 1;
    *value = g_line_height;
    return 0;
}

EXPORT int32_t ScanMatch(Object* editor, void* data)
{
    (void)editor;
    (void)data;
    ++g_matches;
    return g_take_match ? 0 : 1;
}
