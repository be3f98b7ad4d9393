/*
 * Building blocks of the platform's process services that have no Win32 name of
 * their own, exported so that tests can check them directly.
 */
#ifndef PLATFORM_PROCESS_SUPPORT_H
#define PLATFORM_PROCESS_SUPPORT_H

#include "platform/api.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

/*
 * Joins arguments into one Win32 command line, the first being the program: an argument
 * that is empty or holds a blank, tab or double quote is quoted, with backslashes
 * doubled before a quote. The program is split without escapes, so it is quoted only
 * when it is empty, holds a blank or tab or begins with a double quote, and then loses
 * its double quotes (a quoted program cannot hold one); backslashes stay as they are.
 * Writes at most size - 1 characters and a NUL (nothing when buffer is NULL or size
 * is 0); returns the full length of the line without the NUL.
 */
PLATFORM_API size_t platform_build_command_line(const char* const* arguments, size_t count,
                                                char* buffer, size_t size) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
