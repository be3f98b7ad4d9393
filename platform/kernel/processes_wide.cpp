// CreateProcessW: the UTF-16 form of CreateProcessA.

#include "platform/processes.h"

#include "kernel/make_win32_error.h"
#include "platform/kernel.h"

#include <QtCore/QString>

#include <new>
#include <optional>
#include <string>

namespace {

// Converts a UTF-16 argument to a UTF-8 std::string. A null pointer becomes an empty optional, so
// the narrow call still receives null where the caller passed null, rather than an empty string.
std::optional<std::string> utf8(LPCWSTR text)
{
    if (text == nullptr)
        return std::nullopt;
    return QString::fromUtf16(text).toStdString();
}

// Hands out a writable pointer into the held string, since CreateProcessA and STARTUPINFOA take
// these strings as LPSTR. The optional must outlive the call, which the locals of CreateProcessW
// ensure.
LPSTR string_of(std::optional<std::string>& text)
{
    return text ? text->data() : nullptr;
}

}

extern "C" {

PLATFORM_API BOOL CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                                 LPSECURITY_ATTRIBUTES process_attributes,
                                 LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles,
                                 DWORD creation_flags, LPVOID environment,
                                 LPCWSTR current_directory, LPSTARTUPINFOW startup_info,
                                 LPPROCESS_INFORMATION process_information) noexcept
{
    // The fields of startup_info are read below, so null is refused before any conversion is made.
    if (startup_info == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each conversion allocates; a failed allocation turns into ERROR_NOT_ENOUGH_MEMORY instead of
    // leaving this noexcept function.
    try {
        std::optional<std::string> application = utf8(application_name);
        std::optional<std::string> line = utf8(command_line);
        std::optional<std::string> folder = utf8(current_directory);
        std::optional<std::string> desktop = utf8(startup_info->lpDesktop);
        std::optional<std::string> title = utf8(startup_info->lpTitle);
        // Zero-initialised, so the fields not copied below, such as the reserved ones, stay zero;
        // cb gives the narrow structure's own size.
        STARTUPINFOA narrow{};
        narrow.cb = sizeof narrow;
        narrow.lpDesktop = string_of(desktop);
        narrow.lpTitle = string_of(title);
        narrow.dwX = startup_info->dwX;
        narrow.dwY = startup_info->dwY;
        narrow.dwXSize = startup_info->dwXSize;
        narrow.dwYSize = startup_info->dwYSize;
        narrow.dwXCountChars = startup_info->dwXCountChars;
        narrow.dwYCountChars = startup_info->dwYCountChars;
        narrow.dwFillAttribute = startup_info->dwFillAttribute;
        narrow.dwFlags = startup_info->dwFlags;
        narrow.wShowWindow = startup_info->wShowWindow;
        narrow.hStdInput = startup_info->hStdInput;
        narrow.hStdOutput = startup_info->hStdOutput;
        narrow.hStdError = startup_info->hStdError;
        // The converted strings live in this scope until CreateProcessA returns; its result and
        // last error reach the caller unchanged.
        return CreateProcessA(application ? application->c_str() : nullptr, string_of(line),
                              process_attributes, thread_attributes, inherit_handles,
                              creation_flags, environment, folder ? folder->c_str() : nullptr,
                              &narrow, process_information);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}
