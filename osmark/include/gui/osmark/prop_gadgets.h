/*
 * Proportional gadget classes, built on "gadgetclass" (osmark/gadget_classes.h) and
 * "groupgclass" (osmark/composite_gadgets.h):
 *   "propgclass"   a knob that slides along one axis in a framed container; its place is
 *                  kept both as the pot and body of its PropSpecial (its special info)
 *                  and as a list position: the top unit of a total, so many visible.
 *                  Below 2 visible it is a slider of total + 1 levels. Every change of
 *                  the top is announced with GA_ID and PGA_Top (interim while dragged).
 *   "scrollgclass" a scroll bar: a "propgclass" between or beside two arrow buttons that
 *                  step it by one unit; the prop's attributes are passed to it, so it
 *                  announces its top under the scroller's id to the scroller's target.
 *   "slidergclass" a value slider: a number field ("strgclass") beside a knob in
 *                  slider mode, kept in step by a private model that owns the level, its
 *                  minimum and maximum and announces them to the slider's target.
 * Fills and grips stay the caller's; everything else belongs to the gadget. GUI thread
 * only.
 *
 * Attributes: N creation, S set, U update, G get.
 */
#ifndef OSMARK_PROP_GADGETS_H
#define OSMARK_PROP_GADGETS_H

#include "osmark/api.h"

OSMARK_BEGIN_DECLS

#define GA_Increment 0x80030034u /* SU: a value above 0 moves the top (or level) one unit on */
#define GA_Decrement 0x80030035u /* SU: a value above 0 moves it one unit back */

#define PGA_Freedom 0x80031001u            /* NSG: PROP_FREEHORIZ or PROP_FREEVERT (the default) */
#define PGA_Borderless 0x80031002u         /* NS: non-zero: the container has no frame */
#define PGA_HorizPot 0x80031003u           /* NS */
#define PGA_HorizBody 0x80031004u          /* NS */
#define PGA_VertPot 0x80031005u            /* NS */
#define PGA_VertBody 0x80031006u           /* NS */
#define PGA_Total 0x80031007u              /* NSUG: units, 0; negative values are ignored */
#define PGA_Visible 0x80031008u            /* NSUG: units visible at once, 2; negative ignored */
#define PGA_Top 0x80031009u                /* NSUG: the first visible unit, 0; negative ignored */
#define PGA_NewLook 0x8003100Au            /* accepted, no effect */
#define PGA_ContainerFrame 0x8003100Bu     /* NSU: frame id of the container, 16 */
#define PGA_KnobFrame 0x8003100Cu          /* NSU: frame id of the knob, 8 */
#define PGA_HorizContainerFill 0x8003100Du /* NSU: BitMap, the built-in image 8 */
#define PGA_VertContainerFill 0x8003100Eu  /* NSU: BitMap, the built-in image 8 */
#define PGA_HorizKnobFill 0x8003100Fu      /* NSU: BitMap or NULL */
#define PGA_VertKnobFill 0x80031010u       /* NSU: BitMap or NULL */
#define PGA_HorizKnobGrip 0x80031011u      /* NSU: BitMap or NULL, centred on the knob */
#define PGA_VertKnobGrip 0x80031012u       /* NSU: BitMap or NULL */

#define SCROLLA_Placement 0x80034001u  /* NSU: SCROLLPLACE_*, 0 */
#define SCROLLA_ArrowFrame 0x80034002u /* NSU: frame id of the arrow buttons, 2 */

/* Where a scroller's arrows stand; any other value: one at each end. Horizontal and
 * vertical scrollers read 1 and 2 mirrored. */
#define SCROLLPLACE_HORIZLEFT_VERTBOTTOM 1u
#define SCROLLPLACE_HORIZRIGHT_VERTTOP 2u

#define SLIDERA_NumberPlace 0x80035002u  /* NSU: SLIDERPLACE_*, 0; others change nothing */
#define SLIDERA_NumberDigits 0x80035004u /* N: the number field fits this many digits + 1 */
#define SLIDERA_NumberWidth 0x80035005u  /* N: the least number field width; 0: none */
#define SLIDERA_Level 0x80035006u        /* NSUG: the value, held to minimum .. maximum */
#define SLIDERA_Min 0x80035007u          /* NSUG */
#define SLIDERA_Max 0x80035008u          /* NSUG: raised to the minimum when below it */
#define SLIDERA_PropObject 0x80035009u   /* G: the knob member */
#define SLIDERA_NumberObject 0x8003500Au /* G: the number field member */

/* Where a slider's number field stands beside its knob. */
#define SLIDERPLACE_LEFT 0u
#define SLIDERPLACE_RIGHT 1u
#define SLIDERPLACE_ABOVE 2u
#define SLIDERPLACE_BELOW 3u

OSMARK_END_DECLS

#endif
