// Window classes: RegisterClassExW, UnregisterClassW, GetClassInfoExW and
// GetClassLongPtrW.

#include "kernel/make_win32_error.h"
#include "user/user_state.h"

#include <QtCore/QString>

#include <map>
#include <new>

namespace platform::user {
namespace {

// Classes beyond the atoms that strings take on Win32 (0xC000 and up).
constexpr ATOM kFirstAtom = 0xC000;
// Win32 refuses more than 40 extra bytes for a class or window.
constexpr int kMaxExtraBytes = 40;

// Every class appears in by_atom; only classes registered with a string name also appear in
// by_key, under their case-folded name.
struct ClassTable {
    std::map<std::u16string, std::shared_ptr<WindowClass>> by_key;
    std::map<ATOM, std::shared_ptr<WindowClass>> by_atom;
    // Counts up from 0xC000; being 16 bits, it wraps to 0 after 0xFFFF is handed out, and from
    // then on string registrations fail.
    ATOM next_atom = kFirstAtom;
};

ClassTable& class_table()
{
    // Allocated once and never freed, so it is still usable during static destruction.
    static ClassTable* table = new ClassTable;
    return *table;
}

std::u16string fold(LPCWSTR name)
{
    // Case folding makes "Edit" and "EDIT" the same key.
    const QString folded = QString::fromUtf16(name).toCaseFolded();
    return std::u16string(reinterpret_cast<const char16_t*>(folded.utf16()),
                          static_cast<size_t>(folded.size()));
}

ATOM atom_of(LPCWSTR name)
{
    // An integer name carries its atom in the pointer's value.
    return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
}

}

// Callers in this file hold the user mutex while they call it; on a miss, or a null name, it sets
// ERROR_CLASS_DOES_NOT_EXIST and returns null.
std::shared_ptr<WindowClass> find_class(LPCWSTR name)
{
    ClassTable& table = class_table();
    if (name != nullptr) {
        if (IS_INTRESOURCE(name)) {
            const auto found = table.by_atom.find(atom_of(name));
            if (found != table.by_atom.end())
                return found->second;
        } else {
            const auto found = table.by_key.find(fold(name));
            if (found != table.by_key.end())
                return found->second;
        }
    }
    make_win32_error(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API ATOM RegisterClassExW(const WNDCLASSEXW* record) noexcept
{
    if (record == nullptr || record->cbSize != sizeof(WNDCLASSEXW) ||
        record->lpszClassName == nullptr || record->lpfnWndProc == nullptr ||
        record->cbClsExtra < 0 || record->cbClsExtra > kMaxExtraBytes || record->cbWndExtra < 0 ||
        record->cbWndExtra > kMaxExtraBytes ||
        (!IS_INTRESOURCE(record->lpszClassName) && record->lpszClassName[0] == u'\0')) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        // The class is filled in before the lock is taken, so the copies do not allocate while it
        // is held.
        auto window_class = std::make_shared<WindowClass>();
        if (!IS_INTRESOURCE(record->lpszClassName)) {
            window_class->name = record->lpszClassName;
            window_class->key = fold(record->lpszClassName);
        }
        window_class->style = record->style;
        window_class->procedure = record->lpfnWndProc;
        window_class->class_extra = record->cbClsExtra;
        window_class->window_extra = record->cbWndExtra;
        window_class->instance = record->hInstance;
        window_class->icon = record->hIcon;
        window_class->small_icon = record->hIconSm;
        window_class->cursor = record->hCursor;
        window_class->background = record->hbrBackground;

        const UserLock lock(user_mutex());
        ClassTable& table = class_table();
        if (IS_INTRESOURCE(record->lpszClassName)) {
            // A class named by an integer uses that integer as its atom and is never added to
            // by_key.
            window_class->atom = atom_of(record->lpszClassName);
            if (window_class->atom == 0 || table.by_atom.contains(window_class->atom)) {
                platform::make_win32_error(window_class->atom == 0 ? ERROR_INVALID_PARAMETER
                                                                   : ERROR_CLASS_ALREADY_EXISTS);
                return 0;
            }
        } else {
            if (table.by_key.contains(window_class->key)) {
                platform::make_win32_error(ERROR_CLASS_ALREADY_EXISTS);
                return 0;
            }
            if (table.next_atom == 0) {
                platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            // The atom is taken only after the name has been checked, so a duplicate name does not
            // use up a number.
            window_class->atom = table.next_atom++;
            table.by_key.emplace(window_class->key, window_class);
        }
        table.by_atom.emplace(window_class->atom, window_class);
        return window_class->atom;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE /*instance*/) noexcept
{
    try {
        const UserLock lock(user_mutex());
        const std::shared_ptr<WindowClass> window_class = find_class(class_name);
        if (window_class == nullptr)
            return FALSE;
        // A class is not removed while windows of it still exist.
        if (window_class->window_count > 0) {
            platform::make_win32_error(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        ClassTable& table = class_table();
        // Windows that still hold the shared pointer keep the class object alive after it leaves
        // the tables.
        table.by_atom.erase(window_class->atom);
        if (!window_class->key.empty())
            table.by_key.erase(window_class->key);
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL GetClassInfoExW(HINSTANCE /*instance*/, LPCWSTR class_name,
                                  LPWNDCLASSEXW info) noexcept
{
    if (info == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const UserLock lock(user_mutex());
        const std::shared_ptr<WindowClass> window_class = find_class(class_name);
        if (window_class == nullptr)
            return FALSE;
        info->cbSize = sizeof(WNDCLASSEXW);
        info->style = window_class->style;
        info->lpfnWndProc = window_class->procedure;
        info->cbClsExtra = window_class->class_extra;
        info->cbWndExtra = window_class->window_extra;
        info->hInstance = window_class->instance;
        info->hIcon = window_class->icon;
        info->hCursor = window_class->cursor;
        info->hbrBackground = window_class->background;
        // The menu name is not kept, so it always reads back as null.
        info->lpszMenuName = nullptr;
        // The caller's own pointer is handed back, whether it is a string or an atom.
        info->lpszClassName = class_name;
        info->hIconSm = window_class->small_icon;
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API ULONG_PTR GetClassLongPtrW(HWND handle, int index) noexcept
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    if (window == nullptr)
        return 0;
    // Every window is assumed to have a class.
    const WindowClass& window_class = *window->window_class;
    // Only these four indexes are answered; any other sets ERROR_INVALID_PARAMETER and gives 0.
    switch (index) {
    case GCL_STYLE:
        return window_class.style;
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(window_class.cursor);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(window_class.background);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(window_class.procedure);
    default:
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
}
}
