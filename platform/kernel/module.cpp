/*
 * Answers Win32 module queries over the dynamic loader: a module handle is the loader's handle,
 * and the program itself is the handle from dlopen(NULL). Names are looked up only among modules
 * already loaded, addresses are mapped to the module whose file holds them, and a handle is turned
 * back into a path through its link map, with /proc/self/exe standing for the program. Every path
 * handed out goes through copy_path, which gives it the Win32 cut-and-NUL rules.
 */
#include "kernel/make_win32_error.h"
#include "platform/kernel.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

struct MallocFreer {
    void operator()(char* block) const noexcept { std::free(block); }
};

HMODULE to_module(void* handle)
{
    return static_cast<HMODULE>(handle);
}

// The program's own handle; dlopen(NULL) always answers it.
HMODULE program_module()
{
    return to_module(dlopen(nullptr, RTLD_LAZY));
}

std::string executable_path()
{
    char path[PATH_MAX];
    // readlink writes no NUL, so the string is built from the returned length; an error or empty
    // result gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

bool same_file(const char* a, const std::string& b)
{
    // Resolved paths are compared so that links or relative parts cannot hide a match; a path that
    // cannot be resolved never matches.
    char* real_a = realpath(a, nullptr);
    char* real_b = realpath(b.c_str(), nullptr);
    const bool same = real_a != nullptr && real_b != nullptr && std::strcmp(real_a, real_b) == 0;
    std::free(real_a);
    std::free(real_b);
    return same;
}

// Copies a path the way GetModuleFileNameA does on Win32: cut to the buffer with a
// NUL, reporting the cut by returning the buffer size.
DWORD copy_path(std::string_view path, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        platform::make_win32_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A 10-character path in a size-10 buffer gets 9 characters and a NUL and returns 10, the size
    // itself signalling the cut.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        platform::make_win32_error(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    // A full copy clears the last error, so the caller can tell it apart from a cut that also
    // returned a nonzero count.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

}

extern "C" {

PLATFORM_API HMODULE GetModuleHandleA(LPCSTR module_name) noexcept
{
    if (module_name == nullptr)
        return program_module();
    // RTLD_NOLOAD only finds a module that is already loaded and never loads one.
    void* handle = dlopen(module_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        platform::make_win32_error(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // GetModuleHandle does not take a reference: the module stays loaded by whoever
    // loaded it, and the handle stays valid as long as that holds.
    dlclose(handle);
    return to_module(handle);
}

PLATFORM_API BOOL GetModuleHandleExA(DWORD flags, LPCSTR module_name, HMODULE* module) noexcept
{
    if (module == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // On the name path the reference-count flags are not looked at, since GetModuleHandleA keeps
    // no reference.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *module = GetModuleHandleA(module_name);
        return *module != nullptr;
    }
    Dl_info info{};
    // With FROM_ADDRESS, module_name is an address inside the module, and dladdr names the file
    // that holds it.
    if (dladdr(module_name, &info) == 0 || info.dli_fname == nullptr) {
        platform::make_win32_error(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    try {
        // An address inside the program itself is answered with the program's own handle, found by
        // comparing its file with the executable.
        if (same_file(info.dli_fname, executable_path())) {
            *module = program_module();
            return TRUE;
        }
        void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) {
            platform::make_win32_error(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        // The NOLOAD open took a reference; it is kept unless the caller asked for an unchanged
        // count.
        if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)
            dlclose(handle);
        *module = to_module(handle);
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) noexcept
{
    try {
        if (module == nullptr || module == program_module())
            return copy_path(executable_path(), buffer, size);
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            platform::make_win32_error(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // An empty link-map name stands for the program, so the executable's path is reported.
        if (map->l_name == nullptr || map->l_name[0] == '\0')
            return copy_path(executable_path(), buffer, size);
        // The loader's name may be relative or a link; the resolved path is preferred, and the
        // loader's name is used when resolving fails.
        const std::unique_ptr<char, MallocFreer> real(realpath(map->l_name, nullptr));
        return copy_path(real != nullptr ? real.get() : map->l_name, buffer, size);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
}
