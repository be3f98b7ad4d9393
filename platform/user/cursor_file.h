// The reader of cursor files (".cur"): a directory of pictures, each a device-
// independent bitmap of twice the cursor's height (the picture above its and-mask)
// with the hot spot in its directory entry. Pictures in PNG form are not read.
//
// Nothing in the file is trusted: every count, size and offset is checked against the
// bytes there are before it is used, and pictures larger than 256 pixels either way are
// refused.
#ifndef PLATFORM_USER_CURSOR_FILE_H
#define PLATFORM_USER_CURSOR_FILE_H

#include "user/cursor_picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform::user {

// The file's picture of 32 by 32 pixels, else its first; none for a damaged file or one
// without a picture that can be read. Throws std::bad_alloc.
std::optional<CursorPicture> read_cursor_file(std::span<const uint8_t> bytes);

}

#endif
