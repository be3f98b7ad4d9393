/*
 * Image objects: small drawable objects of the class system with a position and a size,
 * used as the renders, labels, frames and knobs of gadgets and requesters.
 *
 * "imageclass" is the base of every image class. Its instance data begins like a plain
 * Image record (left, top, width, height, depth 0xFFFF, data, next), so an image object
 * may stand wherever an Image is accepted; the depth 0xFFFF tells the two apart. The
 * built-in image classes:
 *   "imageclass"       draws its IA_Data bitmap at its natural size;
 *   "fillrectclass"    a rectangle filled with IA_BGPen and an optional pattern, with an
 *                      optional outline in IA_FGPen;
 *   "sysiclass"        one of the 56 system images chosen by SYSIA_Which (symbols and
 *                      patterns);
 *   "buttoniclass"     a copy of a bitmap drawn as a button face in each state, placed
 *                      in its box by its scale flags;
 *   "scaleiclass"      its IA_Data bitmap scaled into its box by its scale flags;
 *   "statescaleiclass" a scaleiclass with one bitmap per image state;
 *   "imagelistclass"   many images of one size kept in strips of a bitmap each.
 *
 * Method messages are records of pointer-wide words whose first word is the method
 * id; positions, sizes and indices are read as 32-bit signed values from their low
 * 32 bits. Every draw, erase and hit method places the image at (x + left, y + top).
 * Images never own their IA_Data, except that buttoniclass owns the copy it makes.
 * NULL objects, messages and raster ports change nothing; unknown tags are ignored.
 */
#ifndef OSMARK_IMAGES_H
#define OSMARK_IMAGES_H

#include "osmark/api.h"
#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/frames.h"
#include "osmark/raster_ports.h"

OSMARK_BEGIN_DECLS

/* Image methods; every image class answers them (517 is answered by none and gives 0). */
enum ImageMethod {
    IM_DRAW = 514,         /* ImageDrawMsg: at the image's own size; 0 */
    IM_HITTEST = 515,      /* ImageHitMsg: 1 when the point lies on the image, ends included */
    IM_ERASE = 516,        /* ImageEraseMsg: the port's back-fill over the image's box; 0 */
    IM_RESERVED = 517,     /* not answered by any image class */
    IM_DRAWFRAME = 518,    /* ImageDrawMsg with a size; classes that do not answer it draw
                             at their own size, and the message's method word becomes 514 */
    IM_FRAMEBOX = 519,     /* ImageFrameBoxMsg: 1 when a frame box was computed, else 0 */
    IM_HITFRAME = 520,     /* ImageHitMsg with a size (the size is not used by imageclass) */
    IM_ERASEFRAME = 521,   /* ImageEraseMsg with a size (likewise) */
    IM_FRAMEPALETTE = 522, /* ImagePaletteMsg: read frame palette entries */
    IM_SETPALETTE = 523    /* ImagePaletteMsg: set frame palette entries */
};

/* Image-list methods. An index is 0 or more, or -1 where said; other negative indices
 * do nothing. */
enum ImageListMethod {
    ILM_REMOVE = 896,    /* ImageListMsg (index -1: the current image): frees the slot */
    ILM_ADD = 897,       /* ImageListMsg (index -1: the first free slot): copies a bitmap
                            into the slot, replacing what it held */
    ILM_DRAW = 898,      /* ImageListDrawMsg: the image of the index at the image's size */
    ILM_DRAWFRAME = 899, /* ImageListDrawMsg with a size */
    ILM_PAINT = 900      /* ImageListMsg (index -1: the current image): paints a bitmap over
                            the image, leaving out the bitmap's pixels of the colour */
};

/* The state word of the draw messages. Values of 7 and more draw as normal. */
enum ImageState {
    ImageStateNormal = 0,
    ImageStateSelected = 1,
    ImageStateDisabled = 2,
    ImageStatePlain = 3, /* no look of its own: drawn as normal */
    ImageStateIndeterminate = 4,
    ImageStateDisabledSelected = 5,
    ImageStateDisabledIndeterminate = 6
};

/* IA_ScaleFlags: how a bitmap is placed in an image's box. Without any flag but
 * ScaleKeepAspect it is centred at its natural size and cut to the box. */
enum ScaleFlags {
    ScaleBoxWidth = 0x1,    /* the target width is the box width */
    ScaleBoxHeight = 0x2,   /* the target height is the box height */
    ScaleRelWidth = 0x4,    /* the target width times box width / IA_ScaleRelWidth */
    ScaleRelHeight = 0x8,   /* the target height times box height / IA_ScaleRelHeight */
    ScaleKeepAspect = 0x10, /* keep the bitmap's aspect ratio */
    ScaleFit = 0x13         /* inside the box, keeping the aspect ratio */
};

/* Image attributes. N creation, S set, G get. Left, top, width and height read back
 * as their low 16 bits, zero-extended (a left of -1 reads 65535). */
#define IA_Left 0x80020001u            /* imageclass NSG */
#define IA_Top 0x80020002u             /* imageclass NSG */
#define IA_Width 0x80020003u           /* imageclass NSG */
#define IA_Height 0x80020004u          /* imageclass NSG */
#define IA_FGPen 0x80020005u           /* imageclass NSG: Colour, 0 */
#define IA_BGPen 0x80020006u           /* imageclass NSG: Colour, 0xFFFFFF */
#define IA_Data 0x80020007u            /* imageclass NSG: a BitMap for the bitmap images */
#define IA_LineWidth 0x80020008u       /* frame images */
#define IA_Resolution 0x80020009u      /* no image class acts on it */
#define SYSIA_Which 0x8002000Au        /* sysiclass NS: 0 to 55, else drawn as 6 */
#define IA_FillPattern 0x80020010u     /* fillrectclass NS: the pattern BitMap, kept as IA_Data */
#define IA_APatSize 0x80020011u        /* no image class acts on it */
#define IA_Mode 0x80020012u            /* text images */
#define IA_Font 0x80020013u            /* text images */
#define IA_Outline 0x80020014u         /* fillrectclass NSG: draw an outline */
#define IA_Recessed 0x80020015u        /* frame images */
#define IA_DoubleEmboss 0x80020016u    /* no image class acts on it */
#define IA_EdgesOnly 0x80020017u       /* frame images */
#define IA_TransPen 0x80020018u        /* imageclass NSG: Colour, ColourNone */
#define IA_SupportsDisable 0x8002001Au /* G: the answer of GetAttr, nothing stored */
#define IA_FrameType 0x8002001Bu       /* frame images */
#define IA_FillPen 0x8002001Eu         /* frame and text images */
#define IA_ScaleFlags 0x8002001Fu      /* buttoniclass, scaleiclass NSG: ScaleFlags */
#define IA_ScaleRelWidth 0x80020020u   /* buttoniclass, scaleiclass NSG: 16-bit, negative 0 */
#define IA_ScaleRelHeight 0x80020021u  /* buttoniclass, scaleiclass NSG: 16-bit, negative 0 */
#define IA_Clipped 0x80020022u         /* text images */
#define IA_Justification 0x80020023u   /* text images */
#define IA_Underscore 0x80020024u      /* label images */
#define IA_TextAttr 0x80020025u        /* text images */
#define IA_Raised 0x80020026u          /* frame images */
#define IA_FrameEdges 0x80020027u      /* frame images */
#define IA_TextPen 0x80020028u         /* framed text images */
#define IA_FrameMargins 0x80020029u    /* frame images */
#define IA_ShadowPen 0x8002002Bu       /* frame images */
#define IA_LightPen 0x8002002Cu        /* frame images */

/* Image-list attributes. */
#define IMAGELISTA_Current 0x80029001u   /* NSG (and update): a negative index is kept as 0 */
#define IMAGELISTA_Count 0x80029002u     /* G: slots in use */
#define IMAGELISTA_Width 0x80029003u     /* N: width of every image; -1 from the first added */
#define IMAGELISTA_Height 0x80029004u    /* N: likewise */
#define IMAGELISTA_StripSize 0x80029005u /* N: images per strip bitmap; 32 */

/* The number of system images (SYSIA_Which 0 to 55). */
#define SYSTEM_IMAGE_COUNT 56

/* IM_DRAW and IM_DRAWFRAME; the width and height only for IM_DRAWFRAME. */
typedef struct ImageDrawMsg {
    uintptr_t MethodID;
    RastPort* imd_RPort;
    intptr_t imd_X;
    intptr_t imd_Y;
    uintptr_t imd_State; /* ImageState */
    intptr_t imd_Look;   /* the drawing gadget's look number; 0 without one */
    intptr_t imd_Width;
    intptr_t imd_Height;
} ImageDrawMsg;

/* IM_HITTEST and IM_HITFRAME. */
typedef struct ImageHitMsg {
    uintptr_t MethodID;
    intptr_t imh_X;
    intptr_t imh_Y;
    intptr_t imh_Width;
    intptr_t imh_Height;
} ImageHitMsg;

/* IM_ERASE and IM_ERASEFRAME. */
typedef struct ImageEraseMsg {
    uintptr_t MethodID;
    RastPort* ime_RPort;
    intptr_t ime_X;
    intptr_t ime_Y;
    intptr_t ime_Width;
    intptr_t ime_Height;
} ImageEraseMsg;

/* IM_FRAMEBOX: the box a frame image needs around a content box. */
typedef struct ImageFrameBoxMsg {
    uintptr_t MethodID;
    SizeBox* imf_ContentsBox;
    SizeBox* imf_FrameBox; /* out */
    uintptr_t imf_Flags;
    uintptr_t imf_Reserved; /* not read; give 0 */
    intptr_t imf_Look;
} ImageFrameBoxMsg;

/* IM_FRAMEPALETTE and IM_SETPALETTE (the look is not read by IM_SETPALETTE). */
typedef struct ImagePaletteMsg {
    uintptr_t MethodID;
    uintptr_t imp_Reserved; /* not read */
    intptr_t imp_Look;
    intptr_t imp_First;
    intptr_t imp_Count;
    Colour* imp_Colours; /* out for IM_FRAMEPALETTE, in for IM_SETPALETTE */
} ImagePaletteMsg;

/* ILM_REMOVE, ILM_ADD and ILM_PAINT (the bitmap and colour not for ILM_REMOVE). */
typedef struct ImageListMsg {
    uintptr_t MethodID;
    intptr_t ilm_Index;
    BitMap* ilm_BitMap;   /* copied, not kept */
    uintptr_t ilm_Colour; /* ILM_ADD: the slot's transparent colour; ILM_PAINT: the colour
                             left out */
} ImageListMsg;

/* ILM_DRAW and ILM_DRAWFRAME; the width and height only for ILM_DRAWFRAME. */
typedef struct ImageListDrawMsg {
    uintptr_t MethodID;
    intptr_t ild_Index;
    RastPort* ild_RPort;
    intptr_t ild_X;
    intptr_t ild_Y;
    uintptr_t ild_Reserved; /* not read */
    intptr_t ild_Width;
    intptr_t ild_Height;
} ImageListDrawMsg;

OSMARK_END_DECLS

#endif
