// DrawFocusRect looks only at the part of its frame that can show (C++ only, not part of
// the C interface). Tests count the frame pixels it looks at, so that a frame far wider
// than the surface is seen to cost what shows. Test hook: builds with tests export it,
// for the tests of the libraries above.
#ifndef PLATFORM_INTERNAL_FOCUS_RECT_H
#define PLATFORM_INTERNAL_FOCUS_RECT_H

#ifndef __cplusplus
#error "platform/internal/focus_rect.h is C++ only"
#endif

#include <cstdint>

#include "platform/api.h"

namespace platform::test {

// Pixels of focus frames that DrawFocusRect has looked at since the process started.
PLATFORM_API uint64_t FocusRectPixelsVisited() noexcept;

}

#endif
