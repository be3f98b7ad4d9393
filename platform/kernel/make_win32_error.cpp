/*
 * Records the failing call site through ErrorTrace and returns the code it was given;
 * make_win32_error and make_win32_error_from_errno also store that code as the thread's last
 * error, make_win32_status does not.
 */
#include "kernel/make_win32_error.h"

#include <cerrno>

#include "platform/kernel.h"

namespace platform {

DWORD make_win32_error(DWORD code, platform::SourceSite where) noexcept
{
    ErrorTrace::record(code, where);
    SetLastError(code);
    return code;
}

[[nodiscard]] LONG make_win32_status(LONG code, platform::SourceSite where) noexcept
{
    ErrorTrace::record(code, where);
    return code;
}

DWORD make_win32_error_from_errno(platform::SourceSite where) noexcept
{
    const DWORD code = platform_win32_error_from_errno(errno);
    ErrorTrace::record(code, where);
    SetLastError(code);
    return code;
}

}
