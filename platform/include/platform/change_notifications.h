/*
 * Folder change notifications: the subset of Win32 that the libraries use to learn
 * that a folder's contents changed.
 *
 * Provided here: FindFirstChangeNotificationA, FindNextChangeNotification,
 * FindCloseChangeNotification, on Linux's inotify. A notification handle is waited for
 * with WaitForSingleObject or (Msg)WaitForMultipleObjects (platform/handles.h): it is
 * signalled by the first change of a kind that its filter names, and stays signalled
 * until FindNextChangeNotification, which re-arms it (a change made in between signals
 * it again at once).
 *
 * A folder watched with its subtree is watched in every folder below it as well,
 * folders made later included; when the system's limit of watches is reached, deeper
 * folders go unwatched. Changes made through another name of the same file (a link)
 * are seen only below the folder watched.
 */
#ifndef PLATFORM_CHANGE_NOTIFICATIONS_H
#define PLATFORM_CHANGE_NOTIFICATIONS_H

#include "platform/api.h"
#include "platform/handles.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

/* What a notification watches for. */
#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u   /* files made, removed, renamed */
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u    /* folders made, removed, renamed */
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u  /* permissions, owners, links */
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u        /* a file written */
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u  /* a file written or closed after it */
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020u /* a file read */
#define FILE_NOTIFY_CHANGE_ALL 0x0000003Fu

/*
 * Watches the folder (a Win32 or Linux path, UTF-8) and, with watch_subtree, every
 * folder below it, for the changes of the filter. INVALID_HANDLE_VALUE with the last
 * error: ERROR_INVALID_PARAMETER for a NULL path or a filter without a known bit,
 * ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND for a path that names no folder,
 * ERROR_NOT_ENOUGH_MEMORY or the system's error when it cannot be watched. Close it
 * with FindCloseChangeNotification.
 */
PLATFORM_MUST_CHECK PLATFORM_API HANDLE
FindFirstChangeNotificationA(LPCSTR path, BOOL watch_subtree, DWORD filter) PLATFORM_NOEXCEPT;
/* Re-arms a notification that was signalled. FALSE with ERROR_INVALID_HANDLE for a
 * handle that is no notification. */
PLATFORM_API BOOL FindNextChangeNotification(HANDLE notification) PLATFORM_NOEXCEPT;
/* Stops watching and closes the handle; as FindNextChangeNotification for errors. */
PLATFORM_API BOOL FindCloseChangeNotification(HANDLE notification) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
