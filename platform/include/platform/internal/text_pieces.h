// The GDI lays a long text out piece by piece, and shapes only the pieces that can reach
// the surface (C++ only, not part of the C interface). Tests count the text it hands to
// Qt, and turn the pieces off to draw long texts whole and compare the pixels. Test
// hooks: builds with tests export them, for the tests of the libraries above.
#ifndef PLATFORM_INTERNAL_TEXT_PIECES_H
#define PLATFORM_INTERNAL_TEXT_PIECES_H

#ifndef __cplusplus
#error "platform/internal/text_pieces.h is C++ only"
#endif

#include <cstdint>

#include "platform/api.h"

namespace platform::test {

// Bytes of text handed to Qt to lay out or measure since the process started.
PLATFORM_API uint64_t TextBytesLaidOut() noexcept;
// Whether long texts are laid out in pieces (the default) or whole.
PLATFORM_API void LayOutLongTextsInPieces(bool in_pieces) noexcept;

}

#endif
