/*
 * "cyclegclass": a choice among labels. The gadget shows the active label; a click steps
 * to the next one (with Shift the previous one, both wrapping round), and a press beside
 * the cycle glyph drops down a list of all labels under the gadget, as wide as it, from
 * which one is picked. The labels live in a "popuplistgclass" object that the gadget
 * owns, so list attributes (font, pens, row height) given to the gadget apply to the
 * labels, and the list methods (50 to 66) sent to the gadget go to its list.
 *
 * A change of the active label is announced by the notify method with GA_ID and
 * CYCLEGA_Active (final). A label picked in the drop-down ends the gadget at the next
 * input with the label's index as the termination (a gadget-released message with
 * GA_RelVerify). GUI thread only.
 *
 * Attributes: N creation, S set (and update), G get.
 */
#ifndef OSMARK_CYCLE_GADGETS_H
#define OSMARK_CYCLE_GADGETS_H

#include "osmark/api.h"

OSMARK_BEGIN_DECLS

#define CYCLEGA_Labels 0x80036001u      /* NS: NULL-terminated array of label strings */
#define CYCLEGA_ScaleGlyph 0x80036002u  /* NS: the glyph scaled to fit (ScaleFit) */
#define CYCLEGA_GlyphBitMap 0x80036003u /* NS: a BitMap shown as the glyph (not owned) */
#define CYCLEGA_Active 0x80036004u      /* NSG: index of the active label */
#define CYCLEGA_GlyphImage 0x80036007u  /* NS: an image object as the glyph (not owned) */
#define CYCLEGA_Rows 0x80036008u        /* NS: rows of the drop-down, at least 5 (25) */

OSMARK_END_DECLS

#endif
