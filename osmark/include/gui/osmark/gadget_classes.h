/*
 * The gadget classes at the root of every gadget object:
 *   "gadgetclass"   the base: its instance data is the whole Gadget record
 *                   (osmark/gadgets.h), so an object of it stands in a window's gadget
 *                   list; it draws its renders like a boolean gadget;
 *   "buttongclass"  a push button: press, release, drag off and back, and while held a
 *                   repeat after 450 ms, then at most every 40 ms;
 *   "frbuttonclass" a button drawn as a frame image with a label inside it.
 *
 * A new gadget object is a custom gadget (GTYP_CUSTOMGADGET) with no highlight, gadget
 * help on and the system look. It owns only a label made with GA_CopyText; images,
 * borders, texts, pointers, menus and special info stay the caller's. Remove an object
 * from its window's list before disposing of it. Unknown tags are ignored. GUI thread
 * only.
 *
 * Attributes: N creation, S set, G get. Set answers non-zero when a visible attribute
 * changed, so that a set with a context redraws.
 */
#ifndef OSMARK_GADGET_CLASSES_H
#define OSMARK_GADGET_CLASSES_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/gadgets.h"

OSMARK_BEGIN_DECLS

#define GA_Left 0x80030001u         /* NSG */
#define GA_Top 0x80030003u          /* NSG */
#define GA_Width 0x80030005u        /* NSG */
#define GA_Height 0x80030007u       /* NSG */
#define GA_Text 0x80030009u         /* NSG: a plain-string label, not copied */
#define GA_GadgetImage 0x8003000Au  /* NSG: the render, an Image */
#define GA_GadgetBorder 0x8003000Bu /* NSG: the render, a Border chain */
#define GA_SelectImage 0x8003000Cu  /* NSG: the select render, an Image (highlight image) */
#define GA_SelectBorder 0x8003000Du /* NSG: the select render, a Border chain */
#define GA_Highlight 0x8003000Eu    /* NS: GFLG_GADGH* */
#define GA_Disabled 0x8003000Fu     /* NSG: get answers GFLG_DISABLED or 0 */
#define GA_ID 0x80030010u           /* NSG */
#define GA_UserData 0x80030011u     /* NSG */
#define GA_SpecialInfo 0x80030012u  /* NS */
#define GA_Selected 0x80030013u     /* NSG: get answers GFLG_SELECTED or 0 */
#define GA_Immediate 0x80030015u    /* NSG: GACT_IMMEDIATE */
#define GA_RelVerify 0x80030016u    /* NSG: GACT_RELVERIFY */
#define GA_FollowMouse 0x80030017u  /* NSG: GACT_FOLLOWMOUSE */
#define GA_ToggleSelect 0x8003001Cu /* NSG: GACT_TOGGLESELECT */
#define GA_Previous \
    0x8003001Fu                   /* NS: this gadget is stored into the word given (a
                                       previous gadget's link word) */
#define GA_Next 0x80030020u       /* NS */
#define GA_GUIText 0x80030022u    /* NSG: a GUIText chain label */
#define GA_LabelImage 0x80030023u /* NSG: an image label */
#define GA_TabCycle 0x80030024u   /* NSG: GFLG_TABCYCLE */
#define GA_GadgetHelp 0x80030025u /* NSG: GFLG_GADGETHELP */
#define GA_Bounds 0x80030026u     /* NS: four int32_t, left, top, width, height */
#define GA_TextAttr 0x80030028u   /* NSG: the label's font */
#define GA_ReadOnly 0x80030029u   /* NS: no highlight, activation 0: reacts to nothing */
#define GA_Hidden 0x8003002Au     /* NSG: GFLG_HIDDEN; hiding refreshes the area */
#define GA_Pointer 0x8003002Bu    /* NS: the gadget's mouse pointer */
#define GA_Timer 0x8003002Cu      /* NSG: non-zero: GACT_TIMER and the timer word */
#define GA_Image 0x8003002Du      /* NSG: render and select render the same image */
#define GA_Hook \
    0x8003002Eu                      /* NS: a Hook whose five words are copied; called on
                                       every notify with the gadget and the message */
#define GA_ContentsScale 0x8003002Fu /* frbuttonclass NS: scale an image label to fit */
#define GA_CopyText 0x80030030u      /* NS: a plain-string label copied and owned */
#define GA_Justify 0x80030033u       /* frbuttonclass NSG: FText flags of a text label, 12 */
#define GA_DownOnTimer 0x80030036u   /* buttongclass NS: gadget-down messages while held */
#define GA_Look 0x80030038u          /* NSG: 1 the system look (get answers that look) */
#define GA_PopupMenu 0x8003003Bu     /* NS: the popup Menu answered to GM_POPUPQUERY */

/* Private flags of gadget objects (gg_PrivateFlags). */
#define GPRIV_OWNLABEL 0x1u /* the label is a copy that the gadget frees */

OSMARK_END_DECLS

#endif
