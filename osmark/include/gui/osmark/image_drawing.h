/*
 * Image drawing: the functions through which gadgets, requesters and the image classes
 * draw small pictures. Each accepts a plain Image over a bitmap (osmark/bitmaps.h) or an
 * image object (depth 0xFFFF, osmark/images.h), which is sent the image method instead.
 * Also the built-in 16 by 16 pictures, the line lists (Border) and text items (GUIText)
 * that gadgets hang from themselves, and the system look.
 *
 * The system look is one process-wide style number that the gadget and image classes
 * consult to choose how they draw. Looks are grouped by tens; the base looks 10, 20,
 * 30 and 40 each have a style of their own, every other value draws in the default
 * style (0).
 *
 * Every function accepts NULL for its port, image, border or text and then does
 * nothing; drawing on a locked port is skipped. GUI thread only.
 */
#ifndef OSMARK_IMAGE_DRAWING_H
#define OSMARK_IMAGE_DRAWING_H

#include "osmark/api.h"
#include "osmark/bitmaps.h"
#include "osmark/raster_ports.h"

#include <stdint.h>

OSMARK_BEGIN_DECLS

struct TextAttr;

/* A chain of line lists. Points are relative to left and top plus the position given to
 * DrawBorder. */
typedef struct Border {
    int32_t bd_LeftEdge;
    int32_t bd_TopEdge;
    Colour bd_FrontPen;
    Colour bd_BackPen;
    uint16_t bd_PenWidth;
    int32_t bd_DrawMode;  /* DrawMode, as the raster port's */
    int32_t bd_Count;     /* points */
    const int32_t* bd_XY; /* bd_Count pairs of x, y */
    struct Border* bd_NextBorder;
} Border;

/* A chain of text items. */
typedef struct GUIText {
    int32_t gt_LeftEdge;
    int32_t gt_TopEdge;
    Colour gt_FrontPen;
    Colour gt_BackPen;
    int32_t gt_DrawMode;
    struct TextAttr* gt_TextAttr; /* NULL: the system font */
    const char* gt_Text;
    struct GUIText* gt_NextText;
} GUIText;

/* The number of built-in one-bit pictures (GetImage 0 to 55). */
#define BUILTIN_IMAGE_COUNT 56
/* The built-in colour pictures: a raised button face (also index 9) and a pressed one. */
#define BUILTIN_IMAGE_BUTTON (-1)
#define BUILTIN_IMAGE_BUTTON_PRESSED (-2)

/* A built-in 16 by 16 picture: 0 to 55 one-bit masks (the picture is formed by the
 * cleared bits), 9 and -1 the same raised button face, -2 a pressed one, both drawn on
 * first use; NULL for any other index or when the picture cannot be drawn. The bitmaps
 * belong to the library. */
OSMARK_API BitMap* GetImage(int32_t index) OSMARK_NOEXCEPT;

/* An image object is sent IM_DRAW with the state and look 0; a plain image chain is
 * blitted unscaled, each image at (x + left, y + top), whatever the state. */
OSMARK_API void DrawImageState(RastPort* rp, Image* image, int32_t x, int32_t y,
                               uint32_t state) OSMARK_NOEXCEPT;
OSMARK_API void DrawImage(RastPort* rp, Image* image, int32_t x, int32_t y) OSMARK_NOEXCEPT;
/* An image object is sent IM_DRAWFRAME; a plain image (the first of a chain only) is
 * stretched over width by height at (x + left, y + top). */
OSMARK_API void ScaleImage(RastPort* rp, Image* image, int32_t x, int32_t y, int32_t width,
                           int32_t height) OSMARK_NOEXCEPT;
/* An image object is sent IM_ERASE; a plain image's box at (x, y) is erased with the
 * port's back-fill. */
OSMARK_API void EraseImage(RastPort* rp, Image* image, int32_t x, int32_t y) OSMARK_NOEXCEPT;
/* 1 when the point lies on the image (a plain image's box, edges included), else 0; a
 * NULL image answers 1. */
OSMARK_API int32_t PointInImage(int32_t x, int32_t y, Image* image) OSMARK_NOEXCEPT;
/* An image object's IA_TransPen (0 without one), a plain image's bitmap's transparent
 * colour; 0 for NULL. */
OSMARK_API Colour ImageTransparentColour(Image* image) OSMARK_NOEXCEPT;

/* Draws each line list of the chain in its pens, width and draw mode; the port's pens
 * and draw mode are put back. */
OSMARK_API void DrawBorder(RastPort* rp, const Border* border, int32_t x,
                           int32_t y) OSMARK_NOEXCEPT;
/* Prints each text item of the chain at (x + left, y + top) in its font, pens and draw
 * mode; the port's pens, draw mode and font are put back. */
OSMARK_API void PrintGText(RastPort* rp, const GUIText* text, int32_t x, int32_t y) OSMARK_NOEXCEPT;
/* The width of the first item's text in its own font; 0 when the font cannot be opened. */
OSMARK_API int32_t GUITextLength(RastPort* rp, const GUIText* text) OSMARK_NOEXCEPT;

/* Keeps a process-wide value (0 at start) that nothing else reads; answers the previous
 * one. */
OSMARK_API int32_t SetBltTerm(int32_t value) OSMARK_NOEXCEPT;

/* The system look: 0 at start. A gadget whose look is 1 draws in it. */
OSMARK_API int32_t GetSystemLook(void) OSMARK_NOEXCEPT;
/* Stores the system look. When it differs from the previous one, every custom gadget
 * hears of it (BroadcastGadgetChange with GadgetChangeLook) and every open window
 * repaints its client area. */
OSMARK_API void SetSystemLook(int32_t look) OSMARK_NOEXCEPT;
/* The base look of a look: 0 stays 0, 1 to 9 and negative values give 1, 10 to 19 give
 * 10, 20 to 29 give 20, 30 to 39 give 30, 40 and more give 40. */
OSMARK_API int32_t GetBaseLook(int32_t look) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
