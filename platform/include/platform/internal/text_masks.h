// The GDI keeps the coverage of each text it draws unturned beside the text's measure,
// and draws the text again from those bytes (C++ only, not part of the C interface).
// Tests turn that off to draw the same texts the long way and compare the pixels.
#ifndef PLATFORM_INTERNAL_TEXT_MASKS_H
#define PLATFORM_INTERNAL_TEXT_MASKS_H

#ifndef __cplusplus
#error "platform/internal/text_masks.h is C++ only"
#endif

namespace platform {

// Whether texts are drawn from their kept coverage (the default) or drawn afresh every
// time. Masks kept before are kept, and used again once this is back on.
void keep_text_masks(bool keep);

}

#endif
