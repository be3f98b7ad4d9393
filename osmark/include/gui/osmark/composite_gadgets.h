/*
 * Composite gadget classes, built of the gadget classes (osmark/gadget_classes.h) and
 * the image classes:
 *   "labelbuttongclass" a framed button with a text label beside it; a button object
 *                       over the whole gadget takes the input;
 *   "checkgclass"       a labelled button that toggles: a check box;
 *   "groupgclass"       holds member gadgets (OM_ADDMEMBER, OM_REMMEMBER) and routes the
 *                       gadget methods to them;
 *   "mxgclass"          a group of labelled buttons of which one is chosen.
 * A composite owns its parts and members and disposes of them with itself. Members are
 * added at offsets in the group and then stand at absolute window coordinates. Check
 * boxes and choices without an image of their own get the shared frame images of
 * check boxes and of choices. GUI thread only.
 *
 * Attributes: N creation, S set, G get.
 */
#ifndef OSMARK_COMPOSITE_GADGETS_H
#define OSMARK_COMPOSITE_GADGETS_H

#include "osmark/api.h"

OSMARK_BEGIN_DECLS

#define GA_Members 0x80030037u    /* groupgclass G: the member List */
#define GA_LabelPlace 0x80030039u /* labelbuttongclass, mxgclass NSG: LABELPLACE_* */
#define GA_Spacing \
    0x8003003Au                    /* labelbuttongclass, mxgclass NSG: label gap; mx: gap between
                                     choices (6) */
#define CHECKA_Checked 0x80037001u /* checkgclass NSG: as GA_Selected */
#define MXA_Active 0x80038001u     /* mxgclass NSG: the chosen entry, -1 none */
#define MXA_Labels 0x80038002u     /* mxgclass NSG: NULL-terminated strings; rebuilds the choices */

/* Where the label stands (none of them: left of the button). */
#define LABELPLACE_RIGHT 0x2u /* the default */
#define LABELPLACE_ABOVE 0x4u
#define LABELPLACE_BELOW 0x8u

OSMARK_END_DECLS

#endif
