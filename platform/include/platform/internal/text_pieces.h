// The GDI lays a long text out piece by piece, and shapes only the pieces that can reach
// the surface (C++ only, not part of the C interface). Tests count the text it hands to
// Qt, and turn the pieces off to draw long texts whole and compare the pixels.
#ifndef PLATFORM_INTERNAL_TEXT_PIECES_H
#define PLATFORM_INTERNAL_TEXT_PIECES_H

#ifndef __cplusplus
#error "platform/internal/text_pieces.h is C++ only"
#endif

#include <cstdint>

namespace platform {

// Bytes of text handed to Qt to lay out or measure since the process started.
uint64_t text_bytes_laid_out();
// Whether long texts are laid out in pieces (the default) or whole.
void lay_out_long_texts_in_pieces(bool in_pieces);

}

#endif
