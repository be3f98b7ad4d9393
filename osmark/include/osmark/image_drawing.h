/*
 * The system look: one process-wide style number that the gadget and image classes
 * consult to choose how they draw. Looks are grouped by tens; the base looks 10, 20,
 * 30 and 40 each have a style of their own, every other value draws in the default
 * style (0).
 */
#ifndef OSMARK_IMAGE_DRAWING_H
#define OSMARK_IMAGE_DRAWING_H

#include "osmark/api.h"

#include <stdint.h>

OSMARK_BEGIN_DECLS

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
