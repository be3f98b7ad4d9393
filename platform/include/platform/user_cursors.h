/*
 * Cursors made by the program: the subset of Win32's user interface that Osmark's
 * pointers call.
 *
 * Provided here: CreateCursor, LoadCursorFromFileA, DestroyCursor, CopyIcon,
 * GetIconInfo and ShowCursor; the cursor resources of a module, which the module
 * registers with platform_register_cursor and LoadCursorW (platform/user_input.h) then
 * finds. The system's cursors (IDC_*) are the window system's: their pictures are not
 * known here, so GetIconInfo gives their hot spot with a transparent picture, and a copy
 * of one stays that system cursor. Cursors shown over a window that Qt backs become Qt
 * cursors; a monochrome cursor's inverted pixels show as the window system can (many
 * draw them black).
 *
 * Cursors are shared by every thread. LoadCursorW's cursors are shared and never freed
 * (DestroyCursor answers TRUE and keeps them); the others are the caller's.
 */
#ifndef PLATFORM_USER_CURSORS_H
#define PLATFORM_USER_CURSORS_H

#include "platform/api.h"
#include "platform/user_icons.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13
#endif

/*
 * A monochrome cursor of width by height pixels (1 to 256 each) from two planes of one
 * bit per pixel, rows of whole 16-bit words, the most significant bit first: and 1 and
 * xor 0 is transparent, and 1 and xor 1 inverts the screen, and 0 is black (xor 0) or
 * white (xor 1). The hot spot is held within the picture. NULL with
 * ERROR_INVALID_PARAMETER for a NULL plane or a size out of range. Free it with
 * DestroyCursor.
 */
PLATFORM_MUST_CHECK PLATFORM_API HCURSOR CreateCursor(HINSTANCE instance, int hot_x, int hot_y,
                                                      int width, int height, const void* and_plane,
                                                      const void* xor_plane) PLATFORM_NOEXCEPT;
/* A cursor from a cursor file (".cur"; a Win32 or Linux path, UTF-8). NULL with
 * ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a file that is not there, and with
 * ERROR_INVALID_DATA for one that is no cursor file that can be read. Free it with
 * DestroyCursor. */
PLATFORM_MUST_CHECK PLATFORM_API HCURSOR LoadCursorFromFileA(LPCSTR path) PLATFORM_NOEXCEPT;
/* Frees a cursor of CreateCursor, LoadCursorFromFileA or CopyIcon; TRUE for the shared
 * ones, which stay. FALSE with ERROR_INVALID_CURSOR_HANDLE for anything else. */
PLATFORM_API BOOL DestroyCursor(HCURSOR cursor) PLATFORM_NOEXCEPT;
/* A new cursor or icon like the one given (free it with DestroyCursor or DestroyIcon);
 * NULL with ERROR_INVALID_CURSOR_HANDLE for a handle that is neither. */
PLATFORM_MUST_CHECK PLATFORM_API HICON CopyIcon(HICON icon) PLATFORM_NOEXCEPT;
/*
 * The hot spot and pictures of a cursor or icon as new bitmaps that the caller deletes:
 * a monochrome cursor has hbmColor NULL and an hbmMask of twice its height (the and-
 * plane above the xor-plane, 1 white); a colour cursor or an icon has a 32-bit hbmColor
 * and a monochrome hbmMask of its size (1 where the screen shows through). FALSE with
 * ERROR_INVALID_CURSOR_HANDLE for a handle that is neither, with
 * ERROR_INVALID_PARAMETER for a NULL record.
 */
PLATFORM_API BOOL GetIconInfo(HICON icon, PICONINFO info) PLATFORM_NOEXCEPT;
/* Raises (show TRUE) or lowers the display count; the cursor shows while it is 0 or
 * more. Answers the new count (0 at the start). */
PLATFORM_API int ShowCursor(BOOL show) PLATFORM_NOEXCEPT;

/*
 * What a module's resources hold: a cursor of the id with the hot spot and planes as
 * CreateCursor takes them. LoadCursorW(module, MAKEINTRESOURCEW(id)) then finds it (the
 * system's cursor ids excepted). FALSE with ERROR_INVALID_PARAMETER as CreateCursor.
 */
PLATFORM_MUST_CHECK PLATFORM_API BOOL
platform_register_cursor(HINSTANCE module, UINT id, int hot_x, int hot_y, int width, int height,
                         const void* and_plane, const void* xor_plane) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
