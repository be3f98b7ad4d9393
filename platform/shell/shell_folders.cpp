// Well-known folders on the XDG base folders.

#include "platform/shell_folders.h"

#include "kernel/make_win32_error.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "shell/xdg_folders.h"

#include <QtCore/QString>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A base folder from its variable, or from HOME and the default below it. The XDG
// rules ignore a value that is not an absolute path.
std::optional<std::string> base_folder(const char* variable, const char* default_below_home)
{
    const char* value = std::getenv(variable);
    std::string folder;
    // Only an absolute value of the variable is taken. An unset, empty or relative one falls back
    // to HOME, and a HOME that is unset or relative gives no folder.
    if (value != nullptr && value[0] == '/') {
        folder = value;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return std::nullopt;
        folder = home;
        folder += '/';
        folder += default_below_home;
    }
    // Trailing slashes are trimmed, but a lone "/" is kept: "/home/u/" becomes "/home/u".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::optional<std::string> special_folder(int csidl)
{
    // CSIDL_COMMON_APPDATA and CSIDL_WINDOWS both map to the data folder and CSIDL_APPDATA to the
    // config folder; any other value gives nothing, which the callers report as
    // ERROR_FILE_NOT_FOUND.
    switch (csidl) {
    case CSIDL_COMMON_APPDATA:
    case CSIDL_WINDOWS:
        return platform::xdg_data_home();
    case CSIDL_APPDATA:
        return platform::xdg_config_home();
    default:
        return std::nullopt;
    }
}

bool is_folder(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}

namespace platform {

std::optional<std::string> xdg_data_home()
{
    return base_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> xdg_config_home()
{
    return base_folder("XDG_CONFIG_HOME", ".config");
}

bool make_folders(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (is_folder(folder))
        return true;
    // Each level from the top down; a level that another process makes meanwhile counts.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // For "/a/b" the levels are "/a" and then "/a/b". The search starts at 1, so the root is
        // never made, and the final npos gives the whole path as the last level.
        const std::string level = folder.substr(0, slash);
        // New levels are made with mode 0700. An EEXIST failure passes only when the level is now
        // a folder, so a file of that name still fails.
        if (!is_folder(level) && mkdir(level.c_str(), 0700) != 0 &&
            !(errno == EEXIST && is_folder(level)))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}

extern "C" {

PLATFORM_API BOOL SHGetSpecialFolderPathA(HWND /*owner*/, LPSTR path, int csidl,
                                          BOOL create) noexcept
{
    if (path == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The buffer is emptied first, so every failure after this leaves an empty string.
    path[0] = '\0';
    try {
        // Creation is asked for either by the argument or by CSIDL_FLAG_CREATE in csidl; the flag
        // is stripped before the lookup.
        const bool make = create != FALSE || (csidl & CSIDL_FLAG_CREATE) != 0;
        const std::optional<std::string> folder = special_folder(csidl & ~CSIDL_FLAG_CREATE);
        if (!folder) {
            platform::make_win32_error(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        // MAX_PATH includes the terminator, so the longest folder that fits has MAX_PATH - 1
        // characters.
        if (folder->size() >= MAX_PATH) {
            platform::make_win32_error(ERROR_FILENAME_EXCED_RANGE);
            return FALSE;
        }
        if (make && !platform::make_folders(*folder)) {
            // The last error comes from errno as left by the mkdir or stat call that failed.
            platform::make_win32_error_from_errno();
            return FALSE;
        }
        std::memcpy(path, folder->c_str(), folder->size() + 1);
        return TRUE;
    } catch (...) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) noexcept
{
    try {
        // The Windows directory is the data folder, the same one CSIDL_WINDOWS gives.
        const std::optional<std::string> folder = platform::xdg_data_home();
        if (!folder) {
            platform::make_win32_error(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        // A null or too small buffer gets the size needed with the terminator; success returns the
        // length without it. Example: "/home/u/.local/share" (20 characters) needs 21 and returns
        // 20.
        if (folder->size() + 1 > size || buffer == nullptr)
            return static_cast<UINT>(folder->size() + 1);
        std::memcpy(buffer, folder->c_str(), folder->size() + 1);
        return static_cast<UINT>(folder->size());
    } catch (...) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE /*token*/, DWORD /*flags*/,
                                      LPWSTR path) noexcept
{
    if (path == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return E_INVALIDARG;
    }
    path[0] = 0;
    char folder[MAX_PATH];
    // The ANSI call fills a MAX_PATH buffer and sets the last error itself when it fails. It is
    // passed FALSE, though CSIDL_FLAG_CREATE in csidl still makes the folder.
    if (!SHGetSpecialFolderPathA(owner, folder, csidl, FALSE))
        return E_FAIL;
    try {
        const QString wide = QString::fromUtf8(folder);
        // The check is repeated because UTF-8 and UTF-16 lengths differ; the copy below takes the
        // terminator as well.
        if (wide.size() >= MAX_PATH) {
            platform::make_win32_error(ERROR_FILENAME_EXCED_RANGE);
            return E_FAIL;
        }
        std::memcpy(path, wide.utf16(), static_cast<size_t>(wide.size() + 1) * sizeof(WCHAR));
        return S_OK;
    } catch (...) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return E_FAIL;
    }
}
}
