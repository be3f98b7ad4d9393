/*
 * Screens: the maker's panel layouts, read by the outside screen-file module QZB.
 *
 * A screen file holds a window description and a list of elements (gadgets, frames,
 * pictures and display fields), each an object of Osmark's class system placed in
 * design coordinates. The module reads the file into a screen-file object of its own
 * (QXScreenFile); Trennic keeps it in a screen record (QXScreenRec), lays the elements
 * out for a target rectangle, draws the screen into a device context and builds an
 * inspector tree of the file's contents.
 *
 * The module: "QZB.dll", that is libQZB.so or QZB.so in the program's folder, then
 * along the search path of the platform library (the folder of the libraries among
 * them). It is bound at the first call that needs it, with six entry points
 * (QZB_AllocFile, QZB_ReadFile, QZB_FreeFile, QZB_ChangeLanguage, QZB_SetSystemFont,
 * QZB_ReadCommonBuffers); a module that lacks one of them is closed again and counts
 * as missing. A call that finds no module fails and the next call tries again; once
 * bound the module stays until Trennic is unloaded. The project does not provide the
 * module: without it QX_LoadScreen answers 2 and QX_SetLocale 0.
 *
 * Lifecycle: QX_NewScreen, QX_LoadScreen, any number of QX_ShowScreen, QX_FreeScreen
 * (after which the record needs QX_NewScreen again). A caller that placed the
 * inspector's tree gadget (sc_TreeGadget) in a window removes it from the window
 * before QX_FreeScreen, which disposes of it. Nothing here locks: one thread (the GUI
 * thread that owns the device context and the objects) at a time.
 */
#ifndef TRENNIC_SCREENS_H
#define TRENNIC_SCREENS_H

#include <stdint.h>

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/geometry_types.h"
#include "osmark/hooks.h"
#include "osmark/memory.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/tree.h"
#include "osmark/windows.h"
#include "platform/win_types.h"
#include "trennic/api.h"
#include "trennic/geometry.h"

TRENNIC_BEGIN_DECLS

/* ----- The screen-file object of the module (Trennic reads it, never writes it) ----- */

/* One table of the file: st_Count entries at st_Entries. The entries' type is the
 * table's (see QXScreenFile). A NULL table means the file has no such part. */
typedef struct QXScreenTable {
    int32_t st_Count;
    void** st_Entries;
} QXScreenTable;

typedef struct QXScreenHeader {
    int32_t fh_Version;
    int32_t fh_Revision;
    char* fh_Title;
    char* fh_Description;
    char* fh_VersionStr;
    char* fh_Copyright;
    char* fh_Author;
} QXScreenHeader;

typedef struct QXScreenFont {
    char* ta_Name;
    uint16_t ta_Size;
    uint32_t ta_Style;
    uint32_t ta_Flags;
    uint8_t ta_Family;
} QXScreenFont;

/* Kinds of tag data (td_Type). */
enum QXTagDataTypes {
    QXTagDataGeneric = 0,
    QXTagDataStrings = 1,  /* td_Data: a NULL-terminated array of strings */
    QXTagDataDouble = 2,   /* td_Data: a pointer to a double */
    QXTagDataPictures = 3, /* td_Data: a NULL-terminated array of BitMap pointers */
    QXTagDataArray = 4
};

typedef struct QXTagDataRec {
    uintptr_t td_Reserved;
    int32_t td_Type;
    void* td_Data;
} QXTagDataRec;

/* Window types (fw_Type). Main types 1 and 2 have borders that hold their own
 * regions: type 1's left and right borders run the window's full height, type 2's
 * top and bottom borders its full width. */
enum QXWindowTypes {
    QXWindowMain1 = 1,
    QXWindowMain2 = 2,
    QXWindowOverlay = 3,
    QXWindowCentral = 4,
    QXWindowPopup = 5
};

/* Bits of fw_WindowFlags. */
#define QX_WINDOW_NO_SCALING 0x1u

typedef struct QXWindowDesc {
    int32_t fw_Type;
    uint32_t fw_WindowFlags;
    int32_t fw_Width;
    int32_t fw_Height;
    int32_t fw_BorderLeft;
    int32_t fw_BorderTop;
    int32_t fw_BorderRight;
    int32_t fw_BorderBottom;
    uintptr_t fw_Reserved1;
    TagItem* fw_Windowtags;
    uintptr_t fw_Reserved2;
    int32_t fw_GroupNumber;
} QXWindowDesc;

/* Element types (oe_Type). */
enum QXElementTypes {
    QXElementDisplay = 0,
    QXElementGadget = 1,
    QXElementAttribute = 2,
    QXElementFrame = 3,
    QXElementPicture = 4,
    QXElementNone = 5
};

/* Bits 0-2 of oe_Flags: the anchor, the layout region the element belongs to (1 left,
 * 2 top, 3 right, 4 bottom border; others the whole window). */
#define QX_ELEMENT_ANCHOR_MASK 0x7u

typedef struct QXScreenElement {
    char* oe_ClassName;
    uint32_t oe_Flags;
    int32_t oe_Type;
    TagItem* oe_TagList;
    uintptr_t oe_Reserved;
    Object* oe_Object; /* NULL when none */
    int32_t oe_ID;     /* also read as a u16 prompt number, then two u8 codes c1, c2 */
    int16_t oe_X;      /* the design box */
    int16_t oe_Y;
    int16_t oe_Width;
    int16_t oe_Height;
} QXScreenElement;

/* The tables' entries: sf_Strings char*, sf_Fonts QXScreenFont*, sf_Pictures BitMap*,
 * sf_TagData QXTagDataRec*, sf_Maps uint8_t* (one map number per tag of the tag list
 * of the same index, ended by 255), sf_TagLists TagItem*, sf_Elements
 * QXScreenElement*. */
typedef struct QXScreenFile {
    QXScreenHeader* sf_Header;
    QXScreenTable* sf_Strings;
    QXScreenTable* sf_Fonts;
    QXScreenTable* sf_Pictures;
    QXScreenTable* sf_TagData;
    QXScreenTable* sf_Maps;
    QXScreenTable* sf_TagLists;
    QXScreenTable* sf_Elements;
    QXWindowDesc* sf_Window; /* NULL: the file describes no window */
} QXScreenFile;

/* ----- What passes to the module ----- */

/* One message section of the language: ls_Count messages numbered from ls_First. */
typedef struct QXLanguageSection {
    char ls_Name[256];
    uint32_t ls_First;
    uint32_t ls_Count;
    uint32_t ls_Reserved; /* 0 */
} QXLanguageSection;

/* The sections given to QZB_ChangeLanguage: four, "common" 0/2000, "msg1" 2000/8000,
 * "unfold1" 10000/2000 and "unfold2" 12000/8000. */
typedef struct QXLanguageSections {
    uint32_t lss_Count;     /* 4 */
    uint32_t lss_Allocated; /* 4 */
    QXLanguageSection* lss_Sections;
} QXLanguageSections;

/* The six entry points of the module, by these names. */
typedef QXScreenFile* (*QZBAllocFileFunc)(void);
/* Non-zero when the file was read into the object; 0 with *error set on failure. */
typedef int32_t (*QZBReadFileFunc)(const char* name, QXScreenFile* file, int32_t* error);
/* Frees the object and everything it holds. */
typedef void (*QZBFreeFileFunc)(QXScreenFile* file);
/* Non-zero on success. */
typedef int32_t (*QZBChangeLanguageFunc)(const QXLanguageSections* sections, const char* helpName,
                                         uintptr_t language1, uintptr_t language2);
typedef void (*QZBSetSystemFontFunc)(int32_t on);
/* 0 on success. */
typedef int32_t (*QZBReadCommonBuffersFunc)(uintptr_t buffer1, uintptr_t buffer2,
                                            uintptr_t buffer3);

/* ----- The screen record ----- */

/* Boxes are RectangleBox (x0, y0, x1, y1); a box is empty when x1 - x0 < 1 or
 * y1 - y0 < 1. The caller allocates the record. */
typedef struct QXScreenRec {
    QXScreenFile* sc_File;     /* owned; NULL when none */
    uintptr_t sc_UserData;     /* the caller's; the library never touches it */
    RectangleBox sc_LayoutBox; /* the target of the last layout; zero at first */
    RectangleBox sc_DesignBox; /* 0, 0, fw_Width, fw_Height of the loaded file */
    Hook* sc_BackFill;         /* the caller's: fills the background; NULL = light grey */
    RectangleBox sc_ClipBox;   /* the caller's: when not empty, the area to repaint */
    RectangleBox sc_AreaBox;   /* the caller's: when not empty, the area that the clip
                                  box is intersected with for the background */
    double sc_ScaleX;          /* design-to-device scale of the last layout */
    double sc_ScaleY;
    Tree sc_Inspector;     /* the inspector's nodes */
    Object* sc_TreeGadget; /* the inspector's "treegclass" gadget, owned */
    Pool* sc_NodePool;     /* the inspector's nodes and strings */
} QXScreenRec;

/* Results of QX_LoadScreen besides the module's own read codes. */
enum QXLoadScreenResults {
    QXLoadScreenOK = 0,
    QXLoadScreenNoMemory = 1, /* the module could not make a screen-file object */
    QXLoadScreenNoModule = 2, /* a NULL argument, or no module to read with */
    QXLoadScreenNoWindow = 3  /* the file describes no window: it is kept, uninspected */
};

/* Clears the record, sets its inspector tree up and creates its node pool (left NULL
 * when memory fails: the screen then has no inspector). NULL is ignored. */
TRENNIC_API void QX_NewScreen(QXScreenRec* screen) TRENNIC_NOEXCEPT;

/*
 * Reads the screen file called name into the record through the module, after freeing
 * what the record held (file and inspector). 2 for a NULL name or screen or without
 * the module; 1 when the module makes no screen-file object; the module's code when
 * the read fails (the object is freed and sc_File cleared); 3 when the file describes
 * no window (sc_File holds it; no design box, no inspector); otherwise the module's
 * code (0): the design box is set and the inspector built.
 */
TRENNIC_MUST_CHECK TRENNIC_API int32_t QX_LoadScreen(const char* name,
                                                     QXScreenRec* screen) TRENNIC_NOEXCEPT;

/* Frees the inspector (its gadget too), the screen file and the node pool. NULL is
 * ignored. */
TRENNIC_API void QX_FreeScreen(QXScreenRec* screen) TRENNIC_NOEXCEPT;

/*
 * Sets Osmark's class path to classPath and gives the module its language: the four
 * message sections with help name "autohelp" and language1, language2 through
 * QZB_ChangeLanguage, then buffer1..3 through QZB_ReadCommonBuffers, then
 * QZB_SetSystemFont(1); all three calls are made. 1, or 0 without the module, when
 * the language call answers 0 or the buffer call a non-zero value.
 */
TRENNIC_API int32_t QX_SetLocale(const char* classPath, uintptr_t language1, uintptr_t language2,
                                 uintptr_t buffer1, uintptr_t buffer2,
                                 uintptr_t buffer3) TRENNIC_NOEXCEPT;

/*
 * Draws the screen into the device context within target (left, top, right, bottom),
 * laying it out first when the target moved or changed size since the last layout.
 * Borders of main types 1 and 2 and the background of the others are filled through
 * sc_BackFill (light grey 0xC0C0C0 without), the inner area of main types black; then
 * frames, pictures, gadgets and displays are drawn in that order. With a clip box only
 * what meets it is drawn. Nothing happens for a NULL argument or a record without a
 * file or window description. The device context's state is kept.
 */
TRENNIC_API void QX_ShowScreen(HDC hdc, QXScreenRec* screen,
                               const RectangleBox* target) TRENNIC_NOEXCEPT;

/* ShowDXFDrawing of the record's kz_Drawing into rect; nothing for a NULL hdc or
 * record. */
TRENNIC_API void QX_ShowGeometry(HDC hdc, QXGeometryRec* geometry,
                                 RectangleRec* rect) TRENNIC_NOEXCEPT;

/* Brings every warning entry of the screen's inspector gadget (placed in window) into
 * view. */
TRENNIC_API void ShowTreeWarnings(Window* window, QXScreenRec* screen) TRENNIC_NOEXCEPT;

TRENNIC_END_DECLS

#endif
